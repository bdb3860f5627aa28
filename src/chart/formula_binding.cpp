#include "chart/formula_binding.h"

#include "chart/tgp.h"
#include "common/paths.h"
#include "common/text.h"
#include "formula/formulafile.h"

namespace corvane {

namespace {
inline constexpr const char* kNoDataRun = "公式长度为零或原始数据为零!";
}  // namespace

bool FormulaBinding::Install(TChartPane& pane, const std::string& text) {
  if (text.empty()) {
    pane.Clear();
    pane.pgs.clear();
    return true;
  }
  chart_.supplyFinance(pane);
  if (pane.SetProgText(text)) return true;
  bool installed = pane.pgs == text && !pane.pg1.empty();
  if (installed && pane.getdatalen() == 0 && pane.FErrorString == kNoDataRun) return true;
  chart_.reportError(pane);
  return false;
}

bool FormulaBinding::LoadWfc(TChartPane& pane, std::string_view Wfc) {
  const FormulaCatalogue* cat = chart_.catalogue();
  std::string text = cat ? cat->GetStr(Wfc) : std::string();
  if (text.empty()) return false;
  pane.FFileName = homePath("set/" + std::string(Wfc) + ".Wfc").string();
  Install(pane, text);
  return true;
}

bool FormulaBinding::SetWFCFile(int WIN, const std::string& FileName) {
  TChartPane* pane = chart_.paneOfWin(WIN);
  if (!pane) return false;
  chart_.supplyFinance(*pane);
  if (pane->loadprogram(FileName)) return true;
  if (pane->getdatalen() == 0 && pane->FErrorString == kNoDataRun) return true;
  chart_.reportError(*pane);
  return false;
}

bool FormulaBinding::SetWFCString(int WIN, const std::string& Text) {
  TChartPane* pane = chart_.paneOfWin(WIN);
  return pane && Install(*pane, Text);
}

bool FormulaBinding::SetWFCZY(int WIN, std::string_view Name) {
  TChartPane* pane = chart_.paneOfWin(WIN);
  return pane && LoadWfc(*pane, Name);
}

bool FormulaBinding::SetWFCCurFile(const std::string& FileName) {
  TChartPane* pane = chart_.currentPane();
  chart_.supplyFinance(*pane);
  if (pane->loadprogram(FileName)) return true;
  if (pane->getdatalen() == 0 && pane->FErrorString == kNoDataRun) return true;
  chart_.reportError(*pane);
  return false;
}

bool FormulaBinding::SetWFCCurString(const std::string& Text) { return Install(*chart_.currentPane(), Text); }

bool FormulaBinding::SetWFCCurZY(std::string_view Name) { return LoadWfc(*chart_.currentPane(), Name); }

bool FormulaBinding::SaveWfcFile(int WIN, const std::string& FileName) {
  TChartPane* pane = chart_.paneOfWin(WIN);
  if (!pane) return false;
  std::filesystem::path path(FileName);
  if (path.is_relative()) path = homePath(FileName);
  return replaceFileBytes(path, encodeFormulaFile(pane->pgs));
}

void FormulaBinding::ReStoreWfc() {
  LoadWfc(chart_.FS_Main(), "FS");
  LoadWfc(chart_.FS_VOL(), "FSVOL");
  LoadWfc(chart_.GS(0), "MA");
  LoadWfc(chart_.GS(1), "VOL");
  // Every pane, shown or not: one beyond the group starts without indicator.
  for (int i = 2; i < kPaneCount; ++i) {
    if (i - 2 < static_cast<int>(chart_.MainFormulas().size())) {
      LoadWfc(chart_.GS(i), chart_.MainFormulas()[i - 2]);
    } else {
      Install(chart_.GS(i), {});
      chart_.GS(i).FFileName.clear();
    }
  }
  chart_.ReDraw();
}

}  // namespace corvane
