// TGP: the configuration file (its codec is chart_config).
#include "chart/chart_config.h"
#include "chart/tgp.h"
#include "common/paths.h"
#include "common/text.h"
#include "formula/formulafile.h"

namespace corvane {

namespace {
// Both saving and loading build the path from the same name, so a configuration saved under a name
// is the one loaded under it.
std::filesystem::path configPath(const std::string& sname) { return homePath("set/" + sname + ".zb"); }
}  // namespace

bool TGP::saveConFig(const std::string& sname) {
  std::filesystem::path path = configPath(sname);
  std::string bytes;
  std::optional<std::string_view> existing;
  // A missing or unreadable file leaves `existing` empty, so the encoder gets no old bytes and
  // writes from the new settings alone.
  if (std::filesystem::exists(path) && readFileBytes(path, bytes)) existing = bytes;
  ChartConfig config;
  config.period = static_cast<int>(options_.period);
  for (int i = 0; i < kPaneCount; ++i) config.programs[i] = GS_[i]->pgs;
  bool damaged = false;
  const std::string text = EncodeChartConfig(existing, Name, config, &damaged);
  // A `damaged` flag from the encoder is only reported; the save still goes ahead and overwrites
  // the file.
  if (damaged && OnError) OnError("配置文件格式错误,已重写: " + path.string());
  std::error_code ec;
  // An error in creating the directory is ignored here; any resulting failure shows up through
  // replaceFileBytes below.
  std::filesystem::create_directories(path.parent_path(), ec);
  std::string error;
  if (!replaceFileBytes(path, text, &error)) {
    if (OnError) OnError("配置文件无法保存: " + path.string() + " " + error);
    return false;
  }
  return true;
}

bool TGP::LoadConfig(const std::string& sname) {
  std::filesystem::path path = configPath(sname);
  std::string bytes;
  // A missing or unreadable file returns false without calling OnError, unlike a file that fails
  // to decode.
  if (!std::filesystem::exists(path) || !readFileBytes(path, bytes)) return false;
  return LoadConfigText(bytes, path.string());
}

bool TGP::LoadConfigText(std::string_view text, const std::string& where) {
  const std::optional<ChartConfig> config = DecodeChartConfig(text, Name);
  if (!config) {
    if (OnError) OnError("配置文件格式错误: " + where);
    return false;
  }
  // The period is optional: when the decoded configuration has none, the current period stays.
  if (config->period) SetOption(&ChartOptions::period, static_cast<TWeekStyle>(*config->period));
  for (int i = 0; i < kPaneCount; ++i) formulas_.Install(*GS_[i], config->programs[i]);
  ReDraw();
  return true;
}

}  // namespace corvane
