/*
 * Routes formula programs into chart panes and reports failures through the host. Every entry
 * point ends in Install (program text) or installFile (formula file), which wrap the pane's run in
 * the host's PrepareRun and RunFinished and pass any error that remains to ReportError. Callers
 * give 1-based pane numbers, and paneOfWin maps them to bar panes. LoadWfc looks a name up in the
 * host's catalogue and records the matching home-directory file name before it installs.
 * ReStoreWfc applies the default indicators to every pane and then redraws once.
 */
#include "chart/formula_binding.h"

#include "chart/chart_types.h"
#include "chart/layout.h"
#include "common/paths.h"
#include "common/text.h"
#include "formula/catalogue.h"
#include "formula/formulafile.h"

namespace corvane {

namespace {
inline constexpr const char* kNoDataRun = "公式长度为零或原始数据为零!";
}  // namespace

TChartPane* FormulaBinding::paneOfWin(int WIN) {
  // WIN 1 gives BarPane(0) and WIN kPaneCount gives BarPane(9). Values such as 0 or 11 give null,
  // so the public setters return false without touching any pane.
  if (WIN < 1 || WIN > kPaneCount) return nullptr;
  return &host_.BarPane(WIN - 1);
}

bool FormulaBinding::Install(TChartPane& pane, const std::string& text) {
  // Empty text skips PrepareRun but still calls RunFinished, so the cleared pane shows its empty
  // state. It always counts as success.
  if (text.empty()) {
    pane.Clear();
    pane.pgs.clear();
    host_.RunFinished(pane);
    return true;
  }
  host_.PrepareRun(pane);
  const bool ran = pane.SetProgText(text);
  host_.RunFinished(pane);
  if (ran) return true;
  // A failed run still succeeds when the pane kept this text (pgs equals it, pg1 non-empty), no
  // bars are loaded and the error is exactly kNoDataRun. Any other failure is reported.
  bool installed = pane.pgs == text && !pane.pg1.empty();
  if (installed && pane.getdatalen() == 0 && pane.FErrorString == kNoDataRun) return true;
  host_.ReportError(pane.FErrorString);
  return false;
}

bool FormulaBinding::LoadWfc(TChartPane& pane, std::string_view Wfc) {
  const FormulaCatalogue* cat = host_.FormulaSource();
  std::string text = cat ? cat->GetStr(Wfc) : std::string();
  if (text.empty()) return false;
  // The file name is set before Install runs. LoadWfc returns true whenever the catalogue has
  // text, even when Install fails.
  pane.FFileName = homePath("set/" + std::string(Wfc) + ".Wfc").string();
  Install(pane, text);
  return true;
}

bool FormulaBinding::installFile(TChartPane& pane, const std::string& FileName) {
  host_.PrepareRun(pane);
  const bool ran = pane.loadprogram(FileName);
  host_.RunFinished(pane);
  if (ran) return true;
  // Unlike Install, this does not check that the program was kept; no data plus kNoDataRun is
  // enough.
  if (pane.getdatalen() == 0 && pane.FErrorString == kNoDataRun) return true;
  host_.ReportError(pane.FErrorString);
  return false;
}

bool FormulaBinding::SetWFCFile(int WIN, const std::string& FileName) {
  TChartPane* pane = paneOfWin(WIN);
  return pane && installFile(*pane, FileName);
}

bool FormulaBinding::SetWFCString(int WIN, const std::string& Text) {
  TChartPane* pane = paneOfWin(WIN);
  return pane && Install(*pane, Text);
}

bool FormulaBinding::SetWFCZY(int WIN, std::string_view Name) {
  TChartPane* pane = paneOfWin(WIN);
  return pane && LoadWfc(*pane, Name);
}

bool FormulaBinding::SetWFCCurFile(const std::string& FileName) { return installFile(host_.CurrentPane(), FileName); }

bool FormulaBinding::SetWFCCurString(const std::string& Text) { return Install(host_.CurrentPane(), Text); }

bool FormulaBinding::SetWFCCurZY(std::string_view Name) { return LoadWfc(host_.CurrentPane(), Name); }

bool FormulaBinding::SaveWfcFile(int WIN, const std::string& FileName) {
  TChartPane* pane = paneOfWin(WIN);
  if (!pane) return false;
  std::filesystem::path path(FileName);
  // A relative name is resolved under the home directory. An absolute name is written as given.
  if (path.is_relative()) path = homePath(FileName);
  return replaceFileBytes(path, encodeFormulaFile(pane->pgs));
}

void FormulaBinding::ReStoreWfc() {
  LoadWfc(host_.TimeSharingPane(false), "FS");
  LoadWfc(host_.TimeSharingPane(true), "FSVOL");
  LoadWfc(host_.BarPane(0), "MA");
  LoadWfc(host_.BarPane(1), "VOL");
  // Every pane, shown or not: one beyond the group starts without indicator.
  const std::vector<std::string>& group = host_.MainFormulas();
  for (int i = 2; i < kPaneCount; ++i) {
    // Panes 2..9 take group[0..7]. With a group of 3 names, panes 2, 3 and 4 get them, and panes
    // 5..9 are installed empty and have their file names cleared.
    if (i - 2 < static_cast<int>(group.size())) {
      LoadWfc(host_.BarPane(i), group[i - 2]);
    } else {
      Install(host_.BarPane(i), {});
      host_.BarPane(i).FFileName.clear();
    }
  }
  host_.Redraw();
}

}  // namespace corvane
