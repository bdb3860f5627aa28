// TGP: the formulas of the panes and the configuration file (its codec is chart_config).
#include "chart/chart_config.h"
#include "chart/tgp.h"
#include "common/paths.h"
#include "common/text.h"
#include "formula/formulafile.h"

namespace corvane {

namespace {
inline constexpr const char* kNoDataRun = "公式长度为零或原始数据为零!";

std::filesystem::path configPath(const std::string& sname) { return homePath("set/" + sname + ".zb"); }
}  // namespace

// Installs a program text; an empty text leaves the pane without indicator. A
// run that fails only because no bars are loaded yet is not an error.
bool TGP::installProgram(TChartPane& pane, const std::string& text) {
  if (text.empty()) {
    pane.Clear();
    pane.pgs.clear();
    return true;
  }
  supplyFinance(pane);
  if (pane.SetProgText(text)) return true;
  bool installed = pane.pgs == text && !pane.pg1.empty();
  if (installed && pane.getdatalen() == 0 && pane.FErrorString == kNoDataRun) return true;
  reportError(pane);
  return false;
}

bool TGP::LoadWfc(TChartPane& pane, std::string_view Wfc) {
  const FormulaCatalogue* cat = catalogue();
  std::string text = cat ? cat->GetStr(Wfc) : std::string();
  if (text.empty()) return false;
  pane.FFileName = homePath("set/" + std::string(Wfc) + ".Wfc").string();
  installProgram(pane, text);
  return true;
}

bool TGP::SetWFCFile(int WIN, const std::string& FileName) {
  TChartPane* pane = paneOfWin(WIN);
  if (!pane) return false;
  supplyFinance(*pane);
  if (pane->loadprogram(FileName)) return true;
  if (pane->getdatalen() == 0 && pane->FErrorString == kNoDataRun) return true;
  reportError(*pane);
  return false;
}

bool TGP::SetWFCString(int WIN, const std::string& Text) {
  TChartPane* pane = paneOfWin(WIN);
  return pane && installProgram(*pane, Text);
}

bool TGP::SetWFCZY(int WIN, std::string_view Name) {
  TChartPane* pane = paneOfWin(WIN);
  return pane && LoadWfc(*pane, Name);
}

bool TGP::SetWFCCurFile(const std::string& FileName) {
  TChartPane* pane = currentPane();
  supplyFinance(*pane);
  if (pane->loadprogram(FileName)) return true;
  if (pane->getdatalen() == 0 && pane->FErrorString == kNoDataRun) return true;
  reportError(*pane);
  return false;
}

bool TGP::SetWFCCurString(const std::string& Text) { return installProgram(*currentPane(), Text); }

bool TGP::SetWFCCurZY(std::string_view Name) { return LoadWfc(*currentPane(), Name); }

bool TGP::SaveWfcFile(int WIN, const std::string& FileName) {
  TChartPane* pane = paneOfWin(WIN);
  if (!pane) return false;
  std::filesystem::path path(FileName);
  if (path.is_relative()) path = homePath(FileName);
  return replaceFileBytes(path, encodeFormulaFile(pane->pgs));
}

void TGP::ReStoreWfc() {
  LoadWfc(*FS_Main_, "FS");
  LoadWfc(*FS_VOL_, "FSVOL");
  LoadWfc(*GS_[0], "MA");
  LoadWfc(*GS_[1], "VOL");
  // Every pane, shown or not: one beyond the group starts without indicator.
  for (int i = 2; i < kPaneCount; ++i) {
    if (i - 2 < static_cast<int>(mainFormulas_.size())) {
      LoadWfc(*GS_[i], mainFormulas_[i - 2]);
    } else {
      installProgram(*GS_[i], {});
      GS_[i]->FFileName.clear();
    }
  }
  ReDraw();
}

bool TGP::saveConFig(const std::string& sname) {
  std::filesystem::path path = configPath(sname);
  std::string bytes;
  std::optional<std::string_view> existing;
  if (std::filesystem::exists(path) && readFileBytes(path, bytes)) existing = bytes;
  ChartConfig config;
  config.period = static_cast<int>(FZhouQi);
  for (int i = 0; i < kPaneCount; ++i) config.programs[i] = GS_[i]->pgs;
  bool damaged = false;
  const std::string text = EncodeChartConfig(existing, Name, config, &damaged);
  if (damaged && OnError) OnError("配置文件格式错误,已重写: " + path.string());
  std::error_code ec;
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
  if (!std::filesystem::exists(path) || !readFileBytes(path, bytes)) return false;
  return LoadConfigText(bytes, path.string());
}

bool TGP::LoadConfigText(std::string_view text, const std::string& where) {
  const std::optional<ChartConfig> config = DecodeChartConfig(text, Name);
  if (!config) {
    if (OnError) OnError("配置文件格式错误: " + where);
    return false;
  }
  if (config->period) SetZhouQi(static_cast<TWeekStyle>(*config->period));
  for (int i = 0; i < kPaneCount; ++i) installProgram(*GS_[i], config->programs[i]);
  ReDraw();
  return true;
}

}  // namespace corvane
