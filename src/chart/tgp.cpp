// TGP: construction, panes, layout and properties.
#include "chart/tgp.h"

#include "formula/funcstr.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "chart/cursor.h"
#include "chart/hittest.h"
#include "chart/navigation.h"
#include "common/paths.h"

namespace corvane {

// The table is indexed directly by the period's enum value, so its order must follow TWeekStyle; a
// period past wsNone gets an empty caption.
std::string_view ZhouQiCaption(TWeekStyle ws) {
  static constexpr std::string_view captions[] = {
      "1分钟", "3分钟", "5分钟", "10分钟", "15分钟", "30分钟", "60分钟", "120分钟", "240分钟",
      "480分钟", "日线", "周线", "月线", "45天", "季线", "年线", "分笔线", "自定义"};
  return ws <= wsNone ? captions[ws] : std::string_view{};
}

TGP::TGP(const FormulaCatalogue* catalogue, std::vector<std::string> mainFormulas)
    : catalogue_(catalogue), mainFormulas_(std::move(mainFormulas)) {
  // Without a catalogue of its own the chart takes the built-in one and its main group.
  if (!catalogue_ && mainFormulas_.empty()) builtinCatalogue().GetList(kFuncTypeOrdinary, mainFormulas_);
  // With a catalogue of its own the chart never sets the "全部" and "高级" groups here, so those tabs
  // list no formulas.
  if (!catalogue_) {
    std::vector<std::string> all, advanced;
    builtinCatalogue().GetList(kFuncTypeAll, all);
    builtinCatalogue().GetList(kFuncTypeAdvanced, advanced);
    tabs_.SetGroups(std::move(all), std::move(advanced));
  }
  tabs_.SetMainGroup(mainFormulas_);
  tabs_.OnChanged = [this] { ReDraw(); };
  FS_Main_ = std::make_unique<TChartPane>();
  // FS_VOL is built from FS_Main and reads its ticks, so FS_Main must get the shared ticks before
  // FS_VOL exists.
  data_.ShareTicks(*FS_Main_);
  FS_Main_->ShowTop = true;
  FS_Main_->ShowRight = true;
  FS_Main_->ShowFs = true;
  FS_Main_->Main = true;
  FS_VOL_ = std::make_unique<TChartPane>(FS_Main_.get());  // reads the ticks of FS_Main
  FS_VOL_->ShowTop = false;
  FS_VOL_->ShowBottom = true;
  FS_VOL_->ShowRight = true;
  FS_VOL_->ShowFs = true;
  formulas_.LoadWfc(*FS_Main_, "Fs");
  formulas_.LoadWfc(*FS_VOL_, "fsvol");

  GS_[0] = std::make_unique<TChartPane>();
  // GS_[0] gets the shared bars before the other bar panes are built from it, as those read the
  // bars through it.
  data_.ShareBars(*GS_[0]);  // the panes made below share them through K_Main
  TChartPane& main = *GS_[0];
  main.ZhouQi = wsDay;
  main.ShowRight = true;
  main.Main = true;
  main.KBar3d = true;
  main.FFileName = homePath("set/main.zb").string();
  for (int i = 1; i < kPaneCount; ++i) {
    GS_[i] = std::make_unique<TChartPane>(&main);
    GS_[i]->ZhouQi = wsDay;
  }
  formulas_.LoadWfc(*GS_[1], "vol");
  // The main formulas fill GS_[2] onward in order while they last: with three names GS_[2], GS_[3]
  // and GS_[4] get one each and the later panes load nothing.
  for (int i = 2; i < kPaneCount; ++i)
    if (i - 2 < static_cast<int>(mainFormulas_.size())) formulas_.LoadWfc(*GS_[i], mainFormulas_[i - 2]);
  formulas_.LoadWfc(main, "MA");
  main.CurGS = true;
  // FTechWindows starts at 3, so GS_[2] is the first pane marked lowest.
  markLowestPane();
  forEachPane([](TChartPane& p) { p.Prevclose = kInvalid; });
  lines_.Current = &main;
  // SetOption forces the width onto every pane even if the options already hold 50, and a forced
  // bar width skips the redraw, so construction lays nothing out.
  SetOption(&ChartOptions::barWidth, 50);
  setTitles();
  std::error_code ec;
  // The error code is read by nothing, so a failure to make the folder does not stop construction.
  std::filesystem::create_directories(homePath("temp"), ec);  // a missing temp folder only matters to exports
}

TGP::~TGP() = default;

void TGP::SetCatalogue(const FormulaCatalogue* catalogue, std::vector<std::string> mainFormulas) {
  catalogue_ = catalogue;
  mainFormulas_ = std::move(mainFormulas);
  // Only the main group of the tab bar is rebuilt; the "全部" and "高级" groups keep what they held.
  tabs_.SetMainGroup(mainFormulas_);
}

// A null catalogue is resolved on each call, so a default catalogue replaced later is the one that
// is used.
const FormulaCatalogue* TGP::catalogue() const { return catalogue_ ? catalogue_ : defaultCatalogue(); }

void TGP::forEachPane(const std::function<void(TChartPane&)>& f) {
  // Every bar pane is visited, shown or hidden, then the two time-sharing panes.
  for (auto& p : GS_) f(*p);
  f(*FS_Main_);
  f(*FS_VOL_);
}

void TGP::reportError(const TChartPane& pane) { ReportError(pane.FErrorString); }

void TGP::ReportError(const std::string& text) {
  // With no handler set, the error is dropped.
  if (OnError) OnError(text);
}

// --- panes ---

void TGP::markLowestPane() {
  // All bar panes lose the bottom axis first, so after a reorder or a count change only the lowest
  // shown pane keeps it.
  for (int i = 0; i < kPaneCount; ++i) GS_[i]->ShowBottom = false;
  GS_[FTechWindows - 1]->ShowBottom = options_.showBottomAxis;
}

void TGP::SetTechWindows(int v) {
  if (v == FTechWindows || v < 1 || v > kPaneCount) return;
  GS_[FCURGS]->CurGS = false;
  GS_[FTechWindows - 1]->ShowBottom = false;
  // Panes that become shown run their formula first; growing from 3 to 5 runs GS_[3] and GS_[4],
  // while shrinking runs nothing.
  for (int i = FTechWindows; i < v; ++i) runPane(*GS_[i]);
  FTechWindows = v;
  GS_[v - 1]->ShowBottom = options_.showBottomAxis;
  // The current pane is clamped into the shown range: with FCURGS 4 and v 2 it becomes 1.
  FCURGS = std::min(FCURGS, v - 1);
  GS_[FCURGS]->CurGS = true;
  // The default layout replaces every pane height, including heights the user dragged.
  defaultLayout();
  ReDraw();
}

bool TGP::SetCurrentPane(int WIN) {
  if (WIN < 1 || WIN > FTechWindows) return false;
  GS_[FCURGS]->CurGS = false;
  FCURGS = WIN - 1;
  GS_[FCURGS]->CurGS = true;
  ReDraw();
  return true;
}

void TGP::DeleteCurrentPane() {
  if (options_.showTimeSharing || FTechWindows < 2 || FCURGS < 1) return;
  GS_[FCURGS]->CurGS = false;
  // The removed pane moves to the last shown place; the panes after it move up.
  std::rotate(GS_.begin() + FCURGS, GS_.begin() + FCURGS + 1, GS_.begin() + FTechWindows);
  --FTechWindows;
  // The current index stays where it was and now names the pane that followed, or the new last
  // pane.
  FCURGS = std::min(FCURGS, FTechWindows - 1);
  GS_[FCURGS]->CurGS = true;
  GS_[FTechWindows]->ShowBottom = false;
  markLowestPane();
  // A zero time-sharing height makes the next SetSize recompute the split and take the default
  // pane heights rather than scale the old ones.
  view_.FFSH = 0;
  ReDraw();
}

TChartPane* TGP::paneOfWin(int WIN) {
  // The bound is kPaneCount, not the shown count, so hidden panes can be reached too.
  if (WIN < 1 || WIN > kPaneCount) return nullptr;
  return GS_[WIN - 1].get();
}

TChartPane* TGP::currentPane() {
  // In the time-sharing view the volume pane is current only when the user lines point at it;
  // otherwise it is the main time-sharing pane.
  if (options_.showTimeSharing) return lines_.Current == FS_VOL_.get() ? FS_VOL_.get() : FS_Main_.get();
  return GS_[FCURGS].get();
}

// --- layout ---

void TGP::defaultLayout() {
  int a = availablePaneHeight();
  view_.FGSH = DefaultPaneHeights(a, FTechWindows);
  // FOLDHD records the height these panes were made for; later resizes scale from it.
  view_.FOLDHD = a;
}

void TGP::SetSize(int width, int height) {
  width_ = width;
  height_ = height;
  int a = availablePaneHeight();
  // A nonzero FFSH means a layout was already made, so the bar panes are scaled from the old
  // available height to the new one.
  if (view_.FFSH != 0) {
    view_.FGSH = ResizePaneHeights(view_.FGSH, FTechWindows, view_.FOLDHD, a);
    // The time-sharing panes keep their split and fill the new height.
    if (view_.FFSH + view_.FVOLH > 0 && view_.FFSH + view_.FVOLH != height) {
      // The 64-bit product keeps the split from overflowing: FFSH 300 and FVOLH 100 at a new
      // height of 600 give FFSH 300 * 600 / 400 = 450 and FVOLH 150.
      view_.FFSH =
          static_cast<std::int32_t>(static_cast<std::int64_t>(view_.FFSH) * height / (view_.FFSH + view_.FVOLH));
      view_.FVOLH = height - view_.FFSH;
    }
  } else {
    // First sizing: a fresh time-sharing split, then the default pane heights.
    FsSplit s = SplitTimeSharing(height, FTechWindows);
    view_.FFSH = s.FSH;
    view_.FVOLH = s.VOLH;
    defaultLayout();
  }
  ReDraw();
  view_.FOLDHD = a;
}

// The panes' names follow the chart's (set when a name, the period or the code
// switch changes, so a layout finds them in place).
void TGP::setTitles() {
  // When the instrument is hidden, the name and the code both read "已隐藏".
  const std::string name = options_.showInstrument ? options_.instrumentName : "已隐藏";
  const std::string label = options_.showInstrument ? options_.instrumentCode : "已隐藏";
  // Only the main bar pane and the main time-sharing pane carry the names; only GS_[0] carries the
  // period caption.
  for (TChartPane* p : {GS_[0].get(), FS_Main_.get()}) {
    p->StkName = name;
    p->StkLabel = label;
  }
  GS_[0]->Week = options_.periodCaption;
}

void TGP::ReDraw() {
  // Results are published even when the lock or a tiny size stops the layout below.
  publishStale();
  if (FLock || width_ < 10 || height_ < 10) return;
  if (pointer_.curx > width_ && pointer_.cury != -2) pointer_.HideCursor();
  // A zero first height means no layout has been made yet, e.g. a ReDraw before any SetSize.
  if (view_.FGSH[0] == 0) defaultLayout();
  if (options_.showTimeSharing && view_.FFSH == 0) {
    FsSplit sp = SplitTimeSharing(height_, FTechWindows);
    view_.FFSH = sp.FSH;
    view_.FVOLH = sp.VOLH;
  }
  // The bar view's visible range follows the data and the view; layout only reads it.
  if (!options_.showTimeSharing) view_.Settle(CurrentViewExtent());
  // The layout reads the model and writes only scene_; the new errors, the counter and the repaint
  // callback follow it.
  LayoutChart(*this, LiveLayoutRequest(*this), scene_);
  tellLayoutErrors();
  ++redraws_;
  if (OnRepaint) OnRepaint();
}

ViewExtent TGP::CurrentViewExtent() const {
  const TChartPane& main = *GS_[0];
  // A side band counts only when the main pane shows that axis: width 800, right band only and
  // barWidth 50 give {800, 0, 50, bars}.
  return {width_, main.ShowLeft ? options_.barWidth : 0, main.ShowRight ? options_.barWidth : 0, data_.BarCount()};
}

void TGP::SetLeftBar(int v) {
  if (view_.SetLeftBar(v, data_.BarCount())) ReDraw();
}

void TGP::SetBarScale(double v) {
  if (view_.SetScale(v)) ReDraw();
}

void TGP::ZoomIn() {
  if (view_.ZoomIn(width_)) ReDraw();
}

void TGP::ZoomOut() {
  if (view_.ZoomOut()) ReDraw();
}

void TGP::DragBy(int pixels) {
  if (view_.DragBy(pixels)) ReDraw();
}

void TGP::EndUpdate() {
  // The lock is a flag, not a count: one EndUpdate unlocks after any number of BeginUpdate calls,
  // and it always redraws.
  FLock = false;
  ReDraw();
}

// --- display options ---

void TGP::SetOptions(const ChartOptions& o) {
  // An identical set of options neither applies nor redraws anything.
  if (o == options_) return;
  applyOptions(o, nullptr);
}

void TGP::applyOptions(const ChartOptions& o, const void* forced) {
  // Only what the caller changed (or forced) is applied, in the fields' order: a
  // new period brings its own caption unless the caption was changed too.
  const ChartOptions old = options_;
  // A field applies when it is the forced one (matched by address inside `o`) or differs from the
  // old value; SetOptions passes no forced field, so it always redraws.
  auto apply = [forced](const auto& field, const auto& was) { return &field == forced || field != was; };
  // A single option lays out again as it always did, except these.
  bool redraw = true;
  if (forced == &o.barWidth) redraw = false;
  if (forced == &o.showTabBar && o.showTabBar == old.showTabBar) redraw = false;
  if (forced == &o.period && o.period > wsNone) redraw = false;
  const bool wasLocked = FLock;
  // The lock keeps the calls below (RunShownPanes, setTitles) from laying out; the caller's own
  // lock state is put back at the end.
  FLock = true;  // nothing below lays out; one redraw at the end

  if (apply(o.barWidth, old.barWidth)) {
    options_.barWidth = o.barWidth;
    forEachPane([v = o.barWidth](TChartPane& p) { p.FBarWidth = v; });
  }
  // A period past wsNone is ignored, along with its caption.
  if (apply(o.period, old.period) && o.period <= wsNone) {
    options_.period = o.period;
    forEachPane([v = o.period](TChartPane& p) { p.ZhouQi = v; });
    // The caption follows the period, but the caption field is applied later, so a caption the
    // caller changed too wins; a new week period alone gives "周线".
    options_.periodCaption = std::string(ZhouQiCaption(o.period));
    setTitles();
  }
  if (apply(o.barStyle, old.barStyle)) {
    options_.barStyle = o.barStyle;
    forEachPane([v = o.barStyle](TChartPane& p) { p.KStype = v; });
  }
  if (apply(o.rightsAdjustment, old.rightsAdjustment)) {
    options_.rightsAdjustment = o.rightsAdjustment;
    GS_[0]->SetQuanStyle(o.rightsAdjustment);
    // A change of rights adjustment reruns the shown panes' formulas.
    RunShownPanes();
  }
  if (apply(o.prevClose, old.prevClose)) {
    options_.prevClose = o.prevClose;
    forEachPane([v = o.prevClose](TChartPane& p) { p.Prevclose = v; });
  }
  if (apply(o.highQuality, old.highQuality)) {
    options_.highQuality = o.highQuality;
    forEachPane([v = o.highQuality](TChartPane& p) { p.High = v; });
  }
  if (apply(o.showTopAxis, old.showTopAxis)) {
    options_.showTopAxis = o.showTopAxis;
    GS_[0]->ShowTop = o.showTopAxis;
  }
  if (apply(o.showBottomAxis, old.showBottomAxis)) {
    options_.showBottomAxis = o.showBottomAxis;
    // The bottom axis goes to the lowest shown bar pane and to the time-sharing volume pane.
    markLowestPane();
    FS_VOL_->ShowBottom = o.showBottomAxis;
  }
  if (apply(o.showLeftAxis, old.showLeftAxis)) {
    options_.showLeftAxis = o.showLeftAxis;
    // Only the panes shown now take it; hidden ones keep their value.
    for (int i = 0; i < FTechWindows; ++i) GS_[i]->ShowLeft = o.showLeftAxis;
    FS_Main_->ShowLeft = FS_VOL_->ShowLeft = o.showLeftAxis;
  }
  if (apply(o.showRightAxis, old.showRightAxis)) {
    options_.showRightAxis = o.showRightAxis;
    for (int i = 0; i < FTechWindows; ++i) GS_[i]->ShowRight = o.showRightAxis;
    FS_Main_->ShowRight = FS_VOL_->ShowRight = o.showRightAxis;
  }
  // A forced but unchanged tab bar setting does nothing here.
  if (apply(o.showTabBar, old.showTabBar) && o.showTabBar != options_.showTabBar) {
    // The panes keep their shares of the height the tab bar gives or takes.
    const int oldA = view_.FOLDHD != 0 ? view_.FOLDHD : height_;
    options_.showTabBar = o.showTabBar;
    const int a = availablePaneHeight();
    view_.FGSH = ResizePaneHeights(view_.FGSH, FTechWindows, oldA, a);
    view_.FOLDHD = a;
  }
  if (apply(o.showHighLow, old.showHighLow)) {
    options_.showHighLow = o.showHighLow;
    // Every pane that draws bars follows the switch, not only the main pane.
    for (auto& p : GS_) p->FHighLow = o.showHighLow;
  }
  if (apply(o.showBar3d, old.showBar3d)) {
    options_.showBar3d = o.showBar3d;
    forEachPane([v = o.showBar3d](TChartPane& p) { p.KBar3d = v; });
  }
  if (apply(o.showCurrentPane, old.showCurrentPane)) {
    options_.showCurrentPane = o.showCurrentPane;
    forEachPane([v = o.showCurrentPane](TChartPane& p) { p.ShowCurWindow = v; });
  }
  if (apply(o.showCursor, old.showCursor)) {
    options_.showCursor = o.showCursor;
    forEachPane([v = o.showCursor](TChartPane& p) { p.Cursor = v; });
  }
  if (apply(o.showInstrument, old.showInstrument)) {
    options_.showInstrument = o.showInstrument;
    setTitles();
  }
  if (apply(o.showTimeSharing, old.showTimeSharing)) options_.showTimeSharing = o.showTimeSharing;
  if (apply(o.hideDates, old.hideDates)) options_.hideDates = o.hideDates;
  if (apply(o.lineColor, old.lineColor)) {
    options_.lineColor = o.lineColor;
    forEachPane([v = o.lineColor](TChartPane& p) { p.LineColor = v; });
  }
  if (apply(o.timeSharingPoints, old.timeSharingPoints)) {
    // Fewer than 10 points becomes 10: a 5 is stored and given to every pane as 10.
    options_.timeSharingPoints = std::max(10, o.timeSharingPoints);
    forEachPane([v = options_.timeSharingPoints](TChartPane& p) { p.FfsCount = v; });
  }
  // It is only stored; no pane field is set from it.
  if (apply(o.priceScale, old.priceScale)) options_.priceScale = o.priceScale;
  if (apply(o.instrumentName, old.instrumentName)) {
    options_.instrumentName = o.instrumentName;
    setTitles();
  }
  if (apply(o.instrumentCode, old.instrumentCode)) {
    options_.instrumentCode = o.instrumentCode;
    setTitles();
  }
  if (apply(o.periodCaption, old.periodCaption)) {
    options_.periodCaption = o.periodCaption;
    setTitles();
  }

  FLock = wasLocked;
  // A single redraw covers all the fields applied above, unless one of the suppressing cases held.
  if (redraw) ReDraw();
}

// --- what the input handling asks of the chart ---

ChartHit TGP::HitAt(int x, int y) { return HitTest(*this, x, y); }
int TGP::ShownPaneCount() const { return corvane::ShownPaneCount(*this); }
TChartPane& TGP::ShownPane(int index) { return corvane::ShownPane(*this, index); }
PaneGeometry TGP::ShownPaneGeometry(int index, int lineHeight) {
  return corvane::ShownPaneGeometry(*this, index, lineHeight);
}
int TGP::ShownPaneTop(int index) const { return corvane::ShownPaneTop(*this, index); }

void TGP::SelectTimeSharingPane(bool volume) {
  // Exactly one of the two time-sharing panes is marked current.
  FS_Main_->CurGS = !volume;
  FS_VOL_->CurGS = volume;
  ReDraw();
}

void TGP::SelectBarPane(int index) {
  // The index is 0-based; SetCurrentPane takes it 1-based and marks the pane again.
  for (auto& pane : GS_) pane->CurGS = false;
  SetCurrentPane(index + 1);
}

bool TGP::ZoomTimeSharing(bool in) { return in ? FsZoomIn(*this) : FsZoomOut(*this); }
bool TGP::MoveTimeSharingBoundary(int dy) { return MoveFsBoundary(*this, dy); }
// BoundaryAt picks the pane boundary at that row, which is then moved by dy pixels.
bool TGP::MoveBoundaryAt(int row, int dy) { return MovePaneBoundary(*this, BoundaryAt(*this, row), dy); }
void TGP::ToggleMaximised() { ToggleMaximise(*this); }
bool TGP::SetPaneCountKey(int digit) { return corvane::SetPaneCountKey(*this, digit); }
void TGP::UpdateCursorFields(int lineHeight) { corvane::UpdateCursorFields(*this, lineHeight); }

}  // namespace corvane
