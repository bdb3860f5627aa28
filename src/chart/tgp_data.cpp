// TGP: running the panes' formulas; a pane's bars.
#include "chart/tgp.h"
#include "formula/futures_info.h"

namespace corvane {

bool PaneValueAt(const TChartPane& pane, std::string_view name, int index, double& out) {
  return pane.Result() && pane.Result()->ValueAt(name, index, out);
}

const Tbian* PaneSeries(const TChartPane& pane, std::string_view name) {
  return pane.Result() ? pane.Result()->Find(name) : nullptr;
}

int PaneBarCount(const TChartPane& pane) { return pane.Result() ? pane.Result()->BarCount() : 0; }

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
  const bool ok = pane.Run();
  publish(pane);
  if (!ok) reportError(pane);
  return ok;
}

void TGP::publish(TChartPane& pane) {
  std::shared_ptr<const SeriesTable>& bars = pane.mainbian == FS_Main_->mainbian ? tickSnapshot_ : barSnapshot_;
  if (!bars || bars->version != pane.mainbian->version) bars = SnapshotSeries(*pane.mainbian);
  pane.Publish(MakeRunResult(pane, bars), pane.Generation());
}

void TGP::publishStale() {
  auto stale = [](const TChartPane& p, const std::shared_ptr<const SeriesTable>& bars) {
    return !p.Result() || p.PublishedGeneration() != p.Generation() || !bars ||
           p.Result()->bars != bars || bars->version != p.mainbian->version;
  };
  auto check = [&](TChartPane& p) {
    if (stale(p, p.mainbian == FS_Main_->mainbian ? tickSnapshot_ : barSnapshot_)) publish(p);
  };
  if (options_.showTimeSharing) {
    check(*FS_Main_);
    check(*FS_VOL_);
  } else {
    for (int i = 0; i < FTechWindows; ++i) check(*GS_[i]);
  }
}

void TGP::RunFinished(TChartPane& pane) { publish(pane); }

bool TGP::RunShownPanes() {
  bool ok = true;
  for (int i = 0; i < FTechWindows; ++i) ok = runPane(*GS_[i]) && ok;
  return ok;
}

void TGP::BarsCleared() {
  // The instrument's name and code stay: only its data goes.
  options_.periodCaption.clear();
  setTitles();
  view_.ForgetBars();
  forEachPane([](TChartPane& p) {
    p.ClearBars();
    p.Prevclose = kInvalid;
    p.CurGS = false;
  });
  FCURGS = 1;
  GS_[1]->CurGS = true;
  ReDraw();
}

void TGP::BarsChanged(bool scrollToEnd) {
  if (scrollToEnd) view_.ShowNewest(data_.BarCount());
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
