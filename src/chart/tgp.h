// TGP: the chart model. It owns the twelve panes (K_Main = GS[0], GS[1..9],
// FS_Main, FS_VOL) and the display options (Options(), see chart_options.h).
// Its parts, each with a header of its own: Data() the bars and ticks fed in
// (chart_data.h), View() the time scale and pane heights (view_state.h),
// Lines() the user lines and their files (user_line_store.h), Formulas() which
// formula each pane runs (formula_binding.h), Trades() the trading side's lines
// (trade_lines.h), Pointer() the cursor and mouse state (chart_pointer.h),
// Look() the background and the pane fill (chart_look.h), Tabs() the formula
// tab bar (tab_bar.h) and Events() what the input handling tells the program
// (chart_events.h). Its configuration file: chart_config.h.
// It neither paints nor handles input: a view calls ReDraw (or is told through
// OnRepaint) and reads what was laid out from Scene() (see chart_scene.h);
// layout itself never writes into the model.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "chart/chart_data.h"
#include "chart/chart_events.h"
#include "chart/chart_look.h"
#include "chart/chart_options.h"
#include "chart/chart_pointer.h"
#include "chart/chart_scene.h"
#include "chart/formula_binding.h"
#include "chart/chart_types.h"
#include "chart/layout.h"
#include "chart/pane_scene.h"
#include "chart/tab_bar.h"
#include "chart/trade_lines.h"
#include "chart/user_line_store.h"
#include "chart/view_state.h"
#include "formula/catalogue.h"
#include "market/price.h"

namespace corvane {

// Caption of a period as the chart's title shows it ("日线", "5分钟" ...).
std::string_view ZhouQiCaption(TWeekStyle ws);

// It is the ChartInputHost of its mouse and keyboard handling (chart_input.h):
// the input reaches the chart only through that interface.
class TGP : public ChartInputHost, private ChartData::Host, private FormulaBinding::Host {
 public:
  // catalogue: where pane formulas are looked up by name (null: the default
  // catalogue at the time of each lookup). mainFormulas: the names of the main
  // formula group, shown on the tab bar after "指标", "全部", "高级" and used for
  // the default indicators of GS[2..9].
  explicit TGP(const FormulaCatalogue* catalogue = nullptr, std::vector<std::string> mainFormulas = {});
  ~TGP();
  TGP(const TGP&) = delete;
  TGP& operator=(const TGP&) = delete;

  // Replaces the catalogue and the main formula list (the tab list is rebuilt;
  // the panes keep their formulas until ReStoreWfc).
  void SetCatalogue(const FormulaCatalogue* catalogue, std::vector<std::string> mainFormulas);
  const std::vector<std::string>& MainFormulas() const override { return mainFormulas_; }

  // --- callbacks ---
  std::function<void(const std::string& error)> OnError;  // a pane failed to run or load
  std::function<void()> OnRepaint;                         // the model changed: repaint now

  std::string Name = "gp1";  // control name: its entry in the configuration file (chart_config.h)

  // --- panes ---
  TChartPane& K_Main() { return *GS_[0]; }
  TChartPane& GS(int i) { return *GS_[i]; }  // 0..9 in display order
  TChartPane& FS_Main() { return *FS_Main_; }
  TChartPane& FS_VOL() { return *FS_VOL_; }
  const TChartPane& K_Main() const { return *GS_[0]; }
  const TChartPane& GS(int i) const { return *GS_[i]; }
  const TChartPane& FS_Main() const { return *FS_Main_; }
  const TChartPane& FS_VOL() const { return *FS_VOL_; }
  int TechWindows() const { return FTechWindows; }
  void SetTechWindows(int v);  // 1..10; others ignored
  int CURGS() const override { return FCURGS; }
  // Makes pane WIN (1-based: GS[WIN - 1]) the current one and redraws; false
  // when WIN is not a shown pane.
  bool SetCurrentPane(int WIN) override;
  // Removes the current pane from the shown ones (it moves behind them); not
  // the main pane, not a lone pane, nor in the time-sharing view.
  void DeleteCurrentPane();

  // --- the bars and ticks: feeding and reading them (see chart_data.h) ---
  ChartData& Data() { return data_; }
  const ChartData& Data() const { return data_; }

  // --- formulas of the panes ---
  // Installing, saving and restoring the panes' formulas (see formula_binding.h).
  FormulaBinding& Formulas() override { return formulas_; }
  // Runs the indicator of every shown pane (K_Main and GS[1..TechWindows-1]);
  // false when one failed (each failure raises OnError).
  bool RunShownPanes();

  // --- the trading side's lines: pending orders, position, stop, target (see trade_lines.h) ---
  TradeLines& Trades() override { return trades_; }
  const TradeLines& Trades() const { return trades_; }

  // --- user lines (their actions, the pane taking new lines, the .DGS files) ---
  UserLineStore& Lines() override { return lines_; }
  const UserLineStore& Lines() const { return lines_; }

  // --- drawing state ---
  // Settles the visible range in the view state, lays the chart out for drawing
  // (LayoutChart at the control's size), keeps the scene, tells new layout errors
  // and asks the view to repaint. Nothing while locked or smaller than 10 x 10 pixels.
  void ReDraw();
  // The scene of the last ReDraw: what painters, hit tests and the cursor read.
  const ChartScene& Scene() const override { return scene_; }
  // Makes `scene` the last layout (a scene LayoutChart made for this chart),
  // without telling errors or repainting.
  void AdoptScene(ChartScene scene);
  void BeginUpdate() override { FLock = true; }
  void EndUpdate() override;
  bool Locked() const { return FLock; }
  int RedrawCount() const { return redraws_; }  // layouts made by ReDraw
  // Measures of the chart font used by the layout (a painter installs its own).
  TextMetrics Metrics;
  // Panes shown, top to bottom (the two time-sharing panes in the time-sharing
  // view); the scene of the last layout holds what each draws.
  std::vector<const TChartPane*> ShownPanes() const;

  // Size of the control (a resize applies the resize rule).
  void SetSize(int width, int height);
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  // The time scale and the pane geometry (see view_state.h).
  ViewState& View() { return view_; }
  const ViewState& View() const override { return view_; }
  // What the visible range depends on now: the width, the main pane's axis bands, the bars.
  ViewExtent CurrentViewExtent() const;
  // Moves of the time scale (see ViewState), redrawn when they change something.
  void SetLeftBar(int v);
  void SetBarScale(double v);
  void ZoomIn() override;
  void ZoomOut() override;
  void DragBy(int pixels) override;

  // --- display options (see chart_options.h) ---
  const ChartOptions& Options() const override { return options_; }
  // Applies every option of `options` that differs from the current ones (a
  // changed period brings its caption unless the caption changes too) and
  // redraws once; nothing when none differs.
  void SetOptions(const ChartOptions& options);
  // Sets one option, e.g. SetOption(&ChartOptions::showTimeSharing, true). It is
  // handed to the panes and redrawn even when it held that value already (the
  // panes may have drifted: a period brings its caption back, a previous close
  // reaches panes that Data().Clear() emptied). Rules of the options: a period past
  // wsNone is ignored, timeSharingPoints below 10 becomes 10, barWidth lays
  // nothing out and an unchanged tab bar does nothing.
  template <class T>
  void SetOption(T ChartOptions::*option, std::type_identity_t<T> value) {
    ChartOptions changed = options_;
    changed.*option = std::move(value);
    applyOptions(changed, &(changed.*option));
  }

  // --- the background, the pane fill and the time-sharing axis (see chart_look.h) ---
  ChartLook& Look() { return look_; }
  const ChartLook& Look() const { return look_; }

  // --- the formula tab bar (see tab_bar.h) ---
  TabBar& Tabs() override { return tabs_; }
  const TabBar& Tabs() const override { return tabs_; }

  // --- cursor and mouse state: kept by the input handling, read by layout ---
  ChartPointer& Pointer() override { return pointer_; }
  const ChartPointer& Pointer() const { return pointer_; }

  // --- what the input handling tells the program (see chart_events.h) ---
  ChartEvents& Events() override { return events_; }
  const ChartEvents& Events() const { return events_; }

 private:
  const FormulaCatalogue* catalogue() const;
  void reportError(const TChartPane& pane);
  bool runPane(TChartPane& pane);
  // Before a pane runs: the finance record of a futures contract (see futures_info.h).
  void supplyFinance(TChartPane& pane);
  void runTimeSharing();
  friend void LayoutChart(const TGP& chart, const LayoutRequest& request, ChartScene& out);
  // --- what the parts ask of the chart (chart_parts.h, chart_data.h, formula_binding.h) ---
  TChartPane& BarPane(int i) override { return *GS_[i]; }
  TChartPane& TimeSharingPane(bool volume) override { return volume ? *FS_VOL_ : *FS_Main_; }
  void Redraw() override { ReDraw(); }
  void ReportError(const std::string& text) override;
  TWeekStyle Period() const override { return options_.period; }
  bool TimeSharingShown() const override { return options_.showTimeSharing; }
  void BarsCleared() override;
  void BarsChanged(bool scrollToEnd) override;
  void TicksChanged() override;
  float CursorValue() const override { return pointer_.CursorIn(0).value; }
  const FormulaCatalogue* FormulaSource() const override { return catalogue(); }
  TChartPane& CurrentPane() override { return *currentPane(); }
  void PrepareRun(TChartPane& pane) override { supplyFinance(pane); }
  void RunFinished(TChartPane& pane) override;
  // --- what the input handling asks of the chart (ChartInputHost, chart_parts.h) ---
  ChartHit HitAt(int x, int y) override;
  int ShownPaneCount() const override;
  TChartPane& ShownPane(int index) override;
  PaneGeometry ShownPaneGeometry(int index, int lineHeight) override;
  int ShownPaneTop(int index) const override;
  const std::string& ControlName() const override { return Name; }
  int BarCount() const override { return data_.BarCount(); }
  void SelectTimeSharingPane(bool volume) override;
  void SelectBarPane(int index) override;
  bool ZoomTimeSharing(bool in) override;
  bool MoveTimeSharingBoundary(int dy) override;
  bool MoveBoundaryAt(int row, int dy) override;
  void ToggleMaximised() override;
  bool SetPaneCountKey(int digit) override;
  void SetCursorShown(bool shown) override { SetOption(&ChartOptions::showCursor, shown); }
  void UpdateCursorFields(int lineHeight) override;
  // A new result of `pane`'s formula object for the pane to show.
  void publish(TChartPane& pane);
  // Publishes the shown panes whose object ran, cleared or got new bars since.
  void publishStale();
  void defaultLayout();
  int availablePaneHeight() const { return AvailableHeight(height_, options_.showTabBar); }
  void markLowestPane();
  void setTitles();
  void tellLayoutErrors();
  TChartPane* paneOfWin(int WIN);
  TChartPane* currentPane();
  void forEachPane(const std::function<void(TChartPane&)>& f);
  // Applies the options of `o` that differ from the current ones and the one at
  // `forced` (a field of `o`, or null) even when equal; see SetOption.
  void applyOptions(const ChartOptions& o, const void* forced);

  const FormulaCatalogue* catalogue_ = nullptr;
  std::vector<std::string> mainFormulas_;
  std::array<std::unique_ptr<TChartPane>, kPaneCount> GS_;
  std::unique_ptr<TChartPane> FS_Main_, FS_VOL_;

  std::int32_t FTechWindows = 3;
  std::int32_t FCURGS = 0;
  int width_ = 0, height_ = 0;
  bool FLock = false;
  int redraws_ = 0;

  ChartOptions options_;
  ChartLook look_;
  TabBar tabs_;
  ChartEvents events_;
  ChartScene scene_;  // the last layout
  std::shared_ptr<const SeriesTable> barSnapshot_, tickSnapshot_;  // the bars of the published results
  UserLineStore lines_{static_cast<ChartPaneHost&>(*this)};
  TradeLines trades_;
  ChartPointer pointer_;
  ViewState view_;
  FormulaBinding formulas_{static_cast<FormulaBinding::Host&>(*this)};
  ChartData data_{static_cast<ChartData::Host&>(*this)};
  std::map<const TChartPane*, std::string> toldDrawErrors_;  // what was told of each pane's directives
};

}  // namespace corvane
