// TGP: construction, panes, layout and properties.
#include "chart/tgp.h"

#include "formula/funcstr.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/paths.h"

namespace corvane {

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
  if (!catalogue_) {
    builtinCatalogue().GetList(kFuncTypeAll, allFormulas_);
    builtinCatalogue().GetList(kFuncTypeAdvanced, advancedFormulas_);
  }
  rebuildTabList();
  FS_Main_ = std::make_unique<TChartPane>();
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
  for (int i = 2; i < kPaneCount; ++i)
    if (i - 2 < static_cast<int>(mainFormulas_.size())) formulas_.LoadWfc(*GS_[i], mainFormulas_[i - 2]);
  formulas_.LoadWfc(main, "MA");
  main.CurGS = true;
  markLowestPane();
  forEachPane([](TChartPane& p) { p.Prevclose = kInvalid; });
  lines_.Current = &main;
  SetBarWidth(50);
  setTitles();
  std::error_code ec;
  std::filesystem::create_directories(homePath("temp"), ec);  // a missing temp folder only matters to exports
}

TGP::~TGP() = default;

void TGP::SetCatalogue(const FormulaCatalogue* catalogue, std::vector<std::string> mainFormulas) {
  catalogue_ = catalogue;
  mainFormulas_ = std::move(mainFormulas);
  rebuildTabList();
}

void TGP::rebuildTabList() {
  const std::vector<std::string>& group =
      FTabType == 1 ? allFormulas_ : FTabType == 2 ? advancedFormulas_ : mainFormulas_;
  FTabList = {"指标", "全部", "高级"};
  FTabList.insert(FTabList.end(), group.begin(), group.end());
}

bool TGP::SelectTabGroup(int group) {
  if (group < 0 || group > 2 || group == FTabType) return false;
  FTabType = group;
  rebuildTabList();
  ReDraw();
  return true;
}

void TGP::SetTabGroups(std::vector<std::string> all, std::vector<std::string> advanced) {
  allFormulas_ = std::move(all);
  advancedFormulas_ = std::move(advanced);
  rebuildTabList();
}

const FormulaCatalogue* TGP::catalogue() const { return catalogue_ ? catalogue_ : defaultCatalogue(); }

void TGP::forEachPane(const std::function<void(TChartPane&)>& f) {
  for (auto& p : GS_) f(*p);
  f(*FS_Main_);
  f(*FS_VOL_);
}

void TGP::reportError(const TChartPane& pane) {
  if (OnError) OnError(pane.FErrorString);
}

// --- panes ---

void TGP::markLowestPane() {
  for (int i = 0; i < kPaneCount; ++i) GS_[i]->ShowBottom = false;
  GS_[FTechWindows - 1]->ShowBottom = options_.showBottomAxis;
}

void TGP::SetTechWindows(int v) {
  if (v == FTechWindows || v < 1 || v > kPaneCount) return;
  GS_[FCURGS]->CurGS = false;
  GS_[FTechWindows - 1]->ShowBottom = false;
  for (int i = FTechWindows; i < v; ++i) runPane(*GS_[i]);
  FTechWindows = v;
  GS_[v - 1]->ShowBottom = options_.showBottomAxis;
  FCURGS = std::min(FCURGS, v - 1);
  GS_[FCURGS]->CurGS = true;
  defaultLayout();
  ReDraw();
}

bool TGP::SetCurWin(int WIN) {
  if (WIN < 1 || WIN > FTechWindows) return false;
  GS_[FCURGS]->CurGS = false;
  FCURGS = WIN - 1;
  GS_[FCURGS]->CurGS = true;
  ReDraw();
  return true;
}

void TGP::DelCurWin() {
  if (options_.showTimeSharing || FTechWindows < 2 || FCURGS < 1) return;
  GS_[FCURGS]->CurGS = false;
  // The removed pane moves to the last shown place; the panes after it move up.
  std::rotate(GS_.begin() + FCURGS, GS_.begin() + FCURGS + 1, GS_.begin() + FTechWindows);
  --FTechWindows;
  FCURGS = std::min(FCURGS, FTechWindows - 1);
  GS_[FCURGS]->CurGS = true;
  GS_[FTechWindows]->ShowBottom = false;
  markLowestPane();
  view_.FFSH = 0;
  ReDraw();
}

TChartPane* TGP::paneOfWin(int WIN) {
  if (WIN < 1 || WIN > kPaneCount) return nullptr;
  return GS_[WIN - 1].get();
}

TChartPane* TGP::currentPane() {
  if (options_.showTimeSharing) return lines_.Current == FS_VOL_.get() ? FS_VOL_.get() : FS_Main_.get();
  return GS_[FCURGS].get();
}

// --- layout ---

void TGP::defaultLayout() {
  int a = view_.AvailablePaneHeight();
  view_.FGSH = DefaultPaneHeights(a, FTechWindows);
  view_.FOLDHD = a;
}

void TGP::SetSize(int width, int height) {
  width_ = width;
  height_ = height;
  int a = view_.AvailablePaneHeight();
  if (view_.FFSH != 0) {
    view_.FGSH = ResizePaneHeights(view_.FGSH, FTechWindows, view_.FOLDHD, a);
    // The time-sharing panes keep their split and fill the new height.
    if (view_.FFSH + view_.FVOLH > 0 && view_.FFSH + view_.FVOLH != height) {
      view_.FFSH =
          static_cast<std::int32_t>(static_cast<std::int64_t>(view_.FFSH) * height / (view_.FFSH + view_.FVOLH));
      view_.FVOLH = height - view_.FFSH;
    }
  } else {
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
  const std::string name = options_.showInstrument ? options_.instrumentName : "已隐藏";
  const std::string label = options_.showInstrument ? options_.instrumentCode : "已隐藏";
  for (TChartPane* p : {GS_[0].get(), FS_Main_.get()}) {
    p->StkName = name;
    p->StkLabel = label;
  }
  GS_[0]->Week = options_.periodCaption;
}

void TGP::ReDraw() {
  if (FLock || width_ < 10 || height_ < 10) return;
  if (pointer_.curx > width_ && pointer_.cury != -2) pointer_.HideCursor();
  if (view_.FGSH[0] == 0) defaultLayout();
  if (options_.showTimeSharing && view_.FFSH == 0) {
    FsSplit sp = SplitTimeSharing(height_, FTechWindows);
    view_.FFSH = sp.FSH;
    view_.FVOLH = sp.VOLH;
  }
  LayoutChart(*this, LiveLayoutRequest(*this), scene_);
  if (!options_.showTimeSharing) {
    // The visible window the layout settled on becomes the chart's.
    const VisibleWindowState& s = scene_.window;
    view_.FLeftBar = s.FLeftBar;
    view_.FScale = s.FScale;
    view_.FOldFScale = s.OldFScale;
    view_.FOLDWD = s.OLDWD;
    view_.visibleCount_ = s.visibleCount;
  }
  tellLayoutErrors();
  ++redraws_;
  if (OnRepaint) OnRepaint();
  if (!options_.showTimeSharing) view_.FOldLeftBar = view_.FLeftBar;
}

void TGP::EndUpdate() {
  FLock = false;
  ReDraw();
}

// --- properties ---

void TGP::SetOptions(const ChartOptions& o) {
  if (o == options_) return;
  // Only what the caller changed is applied: a new period brings its own caption
  // unless the caption was changed too.
  const ChartOptions old = options_;
  const bool wasLocked = FLock;
  FLock = true;  // the setters below lay nothing out; one redraw at the end
  if (o.barWidth != old.barWidth) SetBarWidth(o.barWidth);
  if (o.period != old.period) SetZhouQi(o.period);
  if (o.barStyle != old.barStyle) SetKStyle(o.barStyle);
  if (o.rightsAdjustment != old.rightsAdjustment) SetQuanStyle(o.rightsAdjustment);
  if (o.prevClose != old.prevClose) SetPrevClose(o.prevClose);
  if (o.highQuality != old.highQuality) SetHigh(o.highQuality);
  if (o.showTopAxis != old.showTopAxis) SetShowTop(o.showTopAxis);
  if (o.showBottomAxis != old.showBottomAxis) SetShowBottom(o.showBottomAxis);
  if (o.showLeftAxis != old.showLeftAxis) SetShowLeft(o.showLeftAxis);
  if (o.showRightAxis != old.showRightAxis) SetShowRight(o.showRightAxis);
  if (o.showTabBar != old.showTabBar) SetShowTab(o.showTabBar);
  if (o.showHighLow != old.showHighLow) SetShowHighLow(o.showHighLow);
  if (o.showBar3d != old.showBar3d) SetShowBar3d(o.showBar3d);
  if (o.showCurrentPane != old.showCurrentPane) SetShowCurWindow(o.showCurrentPane);
  if (o.showCursor != old.showCursor) SetShowCursor(o.showCursor);
  if (o.showInstrument != old.showInstrument) SetShowCode(o.showInstrument);
  if (o.showTimeSharing != old.showTimeSharing) SetShowFs(o.showTimeSharing);
  if (o.lineColor != old.lineColor) SetLineColor(o.lineColor);
  if (o.timeSharingPoints != old.timeSharingPoints) SetfsCount(o.timeSharingPoints);
  if (o.priceScale != old.priceScale) Setzuobiao(o.priceScale);
  if (o.instrumentName != old.instrumentName) SetStkName(o.instrumentName);
  if (o.instrumentCode != old.instrumentCode) SetStkLabel(o.instrumentCode);
  if (o.periodCaption != old.periodCaption) SetWeek(o.periodCaption);
  FLock = wasLocked;
  ReDraw();
}

void TGP::SetBarWidth(int v) {
  options_.barWidth = v;
  forEachPane([v](TChartPane& p) { p.FBarWidth = v; });
}

void TGP::SetZhouQi(TWeekStyle v) {
  if (v > wsNone) return;
  options_.period = v;
  forEachPane([v](TChartPane& p) { p.ZhouQi = v; });
  options_.periodCaption = std::string(ZhouQiCaption(v));
  setTitles();
  ReDraw();
}

void TGP::SetKStyle(TKStyple v) {
  options_.barStyle = v;
  forEachPane([v](TChartPane& p) { p.KStype = v; });
  ReDraw();
}

void TGP::SetQuanStyle(TQuanStyle v) {
  options_.rightsAdjustment = v;
  GS_[0]->SetQuanStyle(v);
  RunShownPanes();
  ReDraw();
}

void TGP::SetPrevClose(double v) {
  options_.prevClose = v;
  forEachPane([v](TChartPane& p) { p.Prevclose = v; });
  ReDraw();
}

void TGP::SetHigh(bool v) {
  options_.highQuality = v;
  forEachPane([v](TChartPane& p) { p.High = v; });
  ReDraw();
}

void TGP::SetShowTop(bool v) {
  options_.showTopAxis = v;
  GS_[0]->ShowTop = v;
  ReDraw();
}

void TGP::SetShowBottom(bool v) {
  options_.showBottomAxis = v;
  markLowestPane();
  FS_VOL_->ShowBottom = v;
  ReDraw();
}

void TGP::SetShowLeft(bool v) {
  options_.showLeftAxis = v;
  for (int i = 0; i < FTechWindows; ++i) GS_[i]->ShowLeft = v;
  FS_Main_->ShowLeft = FS_VOL_->ShowLeft = v;
  ReDraw();
}

void TGP::SetShowRight(bool v) {
  options_.showRightAxis = v;
  for (int i = 0; i < FTechWindows; ++i) GS_[i]->ShowRight = v;
  FS_Main_->ShowRight = FS_VOL_->ShowRight = v;
  ReDraw();
}

void TGP::SetShowTab(bool v) {
  if (v == options_.showTabBar) return;
  int oldA = view_.FOLDHD != 0 ? view_.FOLDHD : height_;
  options_.showTabBar = v;
  int a = view_.AvailablePaneHeight();
  view_.FGSH = ResizePaneHeights(view_.FGSH, FTechWindows, oldA, a);
  view_.FOLDHD = a;
  ReDraw();
}

void TGP::SetShowHighLow(bool v) {
  options_.showHighLow = v;
  // Every pane that draws bars follows the switch, not only the main pane.
  for (auto& p : GS_) p->FHighLow = v;
  ReDraw();
}

void TGP::SetShowBar3d(bool v) {
  options_.showBar3d = v;
  forEachPane([v](TChartPane& p) { p.KBar3d = v; });
  ReDraw();
}

void TGP::SetShowCurWindow(bool v) {
  options_.showCurrentPane = v;
  forEachPane([v](TChartPane& p) { p.ShowCurWindow = v; });
  ReDraw();
}

void TGP::SetShowCursor(bool v) {
  options_.showCursor = v;
  forEachPane([v](TChartPane& p) { p.Cursor = v; });
  ReDraw();
}

void TGP::SetShowCode(bool v) {
  options_.showInstrument = v;
  setTitles();
  ReDraw();
}

void TGP::SetShowFs(bool v) {
  options_.showTimeSharing = v;
  ReDraw();
}

void TGP::SetLineColor(std::uint32_t v) {
  options_.lineColor = v;
  forEachPane([v](TChartPane& p) { p.LineColor = v; });
  ReDraw();
}

void TGP::SetfsCount(int v) {
  options_.timeSharingPoints = std::max(10, v);
  forEachPane([this](TChartPane& p) { p.FfsCount = options_.timeSharingPoints; });
  ReDraw();
}

void TGP::Setzuobiao(TZuoBiao v) {
  options_.priceScale = v;
  ReDraw();
}

void TGP::SetStkName(const std::string& v) {
  options_.instrumentName = v;
  setTitles();
  ReDraw();
}

void TGP::SetStkLabel(const std::string& v) {
  options_.instrumentCode = v;
  setTitles();
  ReDraw();
}

void TGP::SetWeek(const std::string& v) {
  options_.periodCaption = v;
  setTitles();
  ReDraw();
}

}  // namespace corvane
