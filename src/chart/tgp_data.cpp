// TGP: running the panes' formulas; a pane's bars.
#include "chart/tgp.h"
#include "formula/futures_info.h"

namespace corvane {

bool PaneValueAt(TChartPane& pane, std::string_view name, int index, double& out) {
  Tbian* b = pane.check(name);
  if (!b || index < 0 || index >= b->len || !isValid(b->value[index])) return false;
  out = b->value[index];
  return true;
}

void TChartPane::ClearBars() {
  // The program survives as it is: moved out and back, neither copied nor
  // written out as text again (this runs for every pane at every step).
  std::string keepText = std::move(pgs), keepStripped = std::move(pg);
  std::vector<CompiledLine> keepLines = std::move(program);
  std::vector<std::string> keepTexts = std::move(pg1);
  auto keepParams = ParamStr;
  ClearData();
  mainbian->clear();  // a pane sharing its parent's bars empties them too
  pgs = std::move(keepText);
  pg = std::move(keepStripped);
  program = std::move(keepLines);
  pg1 = std::move(keepTexts);
  ParamStr = keepParams;
}

void TGP::supplyFinance(TChartPane& pane) {
  // The time-sharing panes hold ticks, whose "amount" is the other quantity column.
  if (pane.ShowFs) return;
  supplyFuturesFinance(pane, pane.HostFinance);
}

bool TGP::runPane(TChartPane& pane) {
  if (pane.program.empty()) return true;  // a pane without an indicator shows frame and title only
  supplyFinance(pane);
  if (pane.Run()) return true;
  reportError(pane);
  return false;
}

bool TGP::RunShownPanes() {
  bool ok = true;
  for (int i = 0; i < FTechWindows; ++i) ok = runPane(*GS_[i]) && ok;
  return ok;
}

void TGP::BarsCleared() {
  // The instrument's name and code stay: only its data goes.
  options_.periodCaption.clear();
  setTitles();
  view_.FLeftBar = 0;
  forEachPane([](TChartPane& p) {
    p.ClearBars();
    p.Prevclose = kInvalid;
    p.CurGS = false;
  });
  FCURGS = 1;
  GS_[1]->CurGS = true;
  view_.FOldFScale = view_.FScale;
  ReDraw();
}

void TGP::BarsChanged(bool scrollToEnd) {
  if (scrollToEnd) view_.FLeftBar = data_.BarCount() + 1;
  RunShownPanes();
  if (!options_.showTimeSharing) ReDraw();
}

void TGP::TicksChanged() {
  if (!options_.showTimeSharing) return;
  runTimeSharing();
  ReDraw();
}

void TGP::runTimeSharing() {
  runPane(*FS_Main_);
  runPane(*FS_VOL_);
}

}  // namespace corvane
