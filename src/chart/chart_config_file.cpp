// The configuration file of a chart: its entry read and written (the codec is chart_config.cpp).
#include <filesystem>

#include "chart/chart_config.h"
#include "chart/tgp.h"
#include "common/paths.h"
#include "common/text.h"
#include "formula/formulafile.h"

namespace corvane {

namespace {
std::filesystem::path configPath(const std::string& name) { return homePath("set/" + name + ".zb"); }
}  // namespace

bool SaveChartConfig(const TGP& chart, const std::string& name) {
  std::filesystem::path path = configPath(name);
  std::string bytes;
  std::optional<std::string_view> existing;
  // A file that exists but cannot be read is treated like no file: existing stays nullopt, so the
  // new text holds only this chart's entry.
  if (std::filesystem::exists(path) && readFileBytes(path, bytes)) existing = bytes;
  ChartConfig config;
  // The chart's current period is always set, so every save writes "zhouqi".
  config.period = static_cast<int>(chart.Options().period);
  for (int i = 0; i < kPaneCount; ++i) config.programs[i] = chart.GS(i).pgs;
  bool damaged = false;
  const std::string text = EncodeChartConfig(existing, chart.Name, config, &damaged);
  // The damaged notice comes before the write, so it is reported even when the save then fails.
  if (damaged && chart.OnError) chart.OnError("配置文件格式错误,已重写: " + path.string());
  std::error_code ec;
  // Errors are left in ec and not checked; the write below reports the failure.
  std::filesystem::create_directories(path.parent_path(), ec);
  std::string error;
  if (!replaceFileBytes(path, text, &error)) {
    if (chart.OnError) chart.OnError("配置文件无法保存: " + path.string() + " " + error);
    return false;
  }
  return true;
}

bool LoadChartConfig(TGP& chart, const std::string& name) {
  std::filesystem::path path = configPath(name);
  std::string bytes;
  // A missing or unreadable file returns false without calling OnError; only text that does not
  // decode is reported.
  if (!std::filesystem::exists(path) || !readFileBytes(path, bytes)) return false;
  return LoadChartConfigText(chart, bytes, path.string());
}

bool LoadChartConfigText(TGP& chart, std::string_view text, const std::string& where) {
  const std::optional<ChartConfig> config = DecodeChartConfig(text, chart.Name);
  if (!config) {
    if (chart.OnError) chart.OnError("配置文件格式错误: " + where);
    return false;
  }
  // Without a stored period, the chart keeps the period it already has.
  if (config->period) chart.SetOption(&ChartOptions::period, static_cast<TWeekStyle>(*config->period));
  // Every pane is installed, with an empty program for panes the entry does not name, so programs
  // from a previous load are replaced.
  for (int i = 0; i < kPaneCount; ++i) chart.Formulas().Install(chart.GS(i), config->programs[i]);
  // A single redraw runs after all panes are installed.
  chart.ReDraw();
  return true;
}

}  // namespace corvane
