// Layout of the whole chart: a function of the model and a size, writing only
// the scene.
#include "chart/chart_scene.h"

#include <algorithm>
#include <array>

#include "chart/tgp.h"
#include "common/paths.h"

namespace corvane {

// A linear search by pane pointer; returns nullptr when the pane was not laid out in this scene.
const PaneScene* ChartScene::Of(const TChartPane& pane) const {
  for (const ShownPaneScene& p : panes)
    if (p.pane == &pane) return &p.scene;
  return nullptr;
}

// Gives the pane's slot in panes, or -1; the line capture below uses -1 to mean the pane being
// drawn on is not shown.
int ChartScene::IndexOf(const TChartPane* pane) const {
  for (int i = 0; i < static_cast<int>(panes.size()); ++i)
    if (panes[i].pane == pane) return i;
  return -1;
}

std::vector<std::string> ChartScene::Errors() const {
  std::vector<std::string> out;
  for (const ShownPaneScene& p : panes)
    if (!p.scene.errors.empty()) out.push_back(p.scene.errors);
  return out;
}

// The time-sharing view shows its two panes; otherwise the first FTechWindows panes of GS_ are
// shown, in order.
std::vector<const TChartPane*> TGP::ShownPanes() const {
  std::vector<const TChartPane*> out;
  if (options_.showTimeSharing) {
    out = {FS_Main_.get(), FS_VOL_.get()};
  } else {
    for (int i = 0; i < FTechWindows; ++i) out.push_back(GS_[i].get());
  }
  return out;
}

// Captures the chart's own size, tab option and pointer, so laying out with this request
// reproduces the live picture.
LayoutRequest LiveLayoutRequest(const TGP& chart) {
  return {chart.Width(), chart.Height(), chart.Options().showTabBar, chart.Pointer().curx, chart.Pointer().cury};
}

ChartScene LayoutChart(const TGP& chart, const LayoutRequest& request) {
  ChartScene out;
  LayoutChart(chart, request, out);
  return out;
}

// `out` may hold a previous layout: its pane scenes are reused below rather than rebuilt from
// empty.
void LayoutChart(const TGP& chart, const LayoutRequest& req, ChartScene& out) {
  const int n = chart.FTechWindows;
  // Pane heights at the requested size, as SetSize and the tab bar option would make them.
  PaneHeights heights = chart.View().PaneHeightList();
  std::int32_t fsh = chart.View().FSH(), volh = chart.View().VOLH();
  int oldAvailable = chart.View().OLDHD();
  // A request for a different size recomputes the heights locally; the chart's own view is only
  // read.
  if (req.width != chart.width_ || req.height != chart.height_) {
    const int a = AvailableHeight(req.height, chart.options_.showTabBar);
    if (fsh != 0) {
      heights = ResizePaneHeights(heights, n, oldAvailable, a);
      if (fsh + volh > 0 && fsh + volh != req.height) {
        // The split is scaled in 64 bits so the product cannot overflow: fsh 300, volh 100 and a
        // height of 600 give fsh 450 and volh 150.
        fsh = static_cast<std::int32_t>(static_cast<std::int64_t>(fsh) * req.height / (fsh + volh));
        volh = req.height - fsh;
      }
    } else {
      // When fsh is zero, the time-sharing split has never been set, so both the split and the
      // pane heights take their defaults.
      const FsSplit s = SplitTimeSharing(req.height, n);
      fsh = s.FSH;
      volh = s.VOLH;
      heights = DefaultPaneHeights(a, n);
    }
    oldAvailable = a;
  }
  // When the tab option differs, the heights are resized from the old available height (the full
  // height if that is unknown) to what the new option leaves.
  if (req.showTab != chart.options_.showTabBar)
    heights = ResizePaneHeights(heights, n, oldAvailable != 0 ? oldAvailable : req.height,
                                AvailableHeight(req.height, req.showTab));
  // A first height of zero means no heights exist yet, so defaults fill the space left by the
  // requested tab option.
  if (heights[0] == 0) heights = DefaultPaneHeights(AvailableHeight(req.height, req.showTab), n);

  out.width = req.width;
  out.height = req.height;
  out.timeSharing = chart.options_.showTimeSharing;
  out.showTab = req.showTab;
  const ViewState& view = chart.View();
  VisibleWindowState w = view.Window();
  w.visibleCount = 0;
  if (!chart.options_.showTimeSharing) {
    // The range the view settled for this extent; a picture of another width
    // asks where it would settle there.
    ViewExtent extent = chart.CurrentViewExtent();
    extent.width = req.width;
    // The settled window is reused when the extent matches; otherwise WindowAt is asked for the
    // window at the new width.
    w = extent == view.SettledFor() ? view.Window() : view.WindowAt(extent);
  } else if (fsh == 0) {
    const FsSplit sp = SplitTimeSharing(req.height, n);
    fsh = sp.FSH;
    volh = sp.VOLH;
  }
  out.window = w;
  out.heights = heights;
  out.fsh = fsh;
  out.volh = volh;

  // The panes' scenes of the last layout give their storage and parsed lists to
  // the new ones: in place when the same panes are shown in the same order.
  std::array<const TChartPane*, kPaneCount> shown{};
  std::size_t count = 0;
  if (chart.options_.showTimeSharing) {
    shown[count++] = chart.FS_Main_.get();
    shown[count++] = chart.FS_VOL_.get();
  } else {
    for (int i = 0; i < n; ++i) shown[count++] = chart.GS_[i].get();
  }
  bool same = out.panes.size() == count;
  for (std::size_t i = 0; same && i < count; ++i) same = out.panes[i].pane == shown[i];
  // When the order changes, each new slot takes the old scene of the same pane; that old entry's
  // pane is nulled so it cannot match twice, and a newly shown pane starts with an empty scene.
  if (!same) {
    std::vector<ShownPaneScene> before = std::move(out.panes);
    out.panes.clear();
    out.panes.resize(count);
    for (std::size_t i = 0; i < count; ++i)
      for (ShownPaneScene& old : before)
        if (old.pane == shown[i]) {
          out.panes[i].scene = std::move(old.scene);
          old.pane = nullptr;
          break;
        }
  }
  int next = 0;
  // Each call fills the next slot, so the calls must follow the order of `shown` above.
  auto build = [&](const TChartPane& pane, int top, int height, bool ts, bool volume, int cursorBar) {
    ShownPaneScene& entry = out.panes[next++];
    entry.pane = &pane;
    entry.top = top;
    entry.height = height;
    SceneInput in;
    in.width = req.width;
    in.height = height;
    in.leftBar = ts ? 0 : w.FLeftBar;
    in.scale = w.FScale;
    in.timeSharing = ts;
    in.volumePane = volume;
    in.fsAll = chart.Look().timeSharingFullWidth;
    in.pr10 = chart.Look().tenPercentRange;
    in.fsCol = chart.Look().timeSharingRows;
    in.fsCount = chart.options_.timeSharingPoints;
    in.cursorBar = cursorBar;
    in.quan = chart.options_.rightsAdjustment;
    in.hideDates = chart.options_.hideDates;
    BuildPaneScene(pane, in, chart.Metrics, entry.scene);
  };

  const int curx = req.curx, cury = req.cury;
  if (chart.options_.showTimeSharing) {
    // Title values follow the cursor's tick while the cursor is shown.
    int tick = -1;
    const TChartPane& fs = *chart.FS_Main_;
    const int m = fs.ShowLeft ? chart.options_.barWidth : 0, r = fs.ShowRight ? chart.options_.barWidth : 0;
    const double scale = chart.options_.timeSharingPoints > 0
                             ? static_cast<double>(req.width - r - m) / chart.options_.timeSharingPoints
                             : 0;
    // Example: width 800, both margins 50 and 240 points give a scale of 700/240 ≈ 2.92, so curx
    // 350 maps to tick 300/2.92 ≈ 102.
    if (chart.options_.showCursor && cury >= 0 && curx >= m && scale > 0) tick = static_cast<int>((curx - m) / scale);
    build(fs, 0, fsh, true, false, tick);
    build(*chart.FS_VOL_, fsh, volh, true, true, tick);
  } else {
    // Title values follow the cursor's bar while the cursor is shown.
    int cursorBar = -1;
    if (chart.options_.showCursor && curx >= 0) {
      // With cury of -2, curx is taken as the bar index itself rather than as a pixel.
      if (cury == -2) {
        cursorBar = curx;
      } else if (cury >= 0) {
        const int m = chart.GS_[0]->ShowLeft ? chart.options_.barWidth : 0;
        // Example: margin 50, FScale 8, FLeftBar 200 and curx 130 give bar 80/8 + 200 = 210.
        if (curx >= m && w.FScale > 0) cursorBar = static_cast<int>((curx - m) / w.FScale) + w.FLeftBar;
      }
    }
    const PaneHeights tops = PaneTops(heights);
    for (int i = 0; i < n; ++i) build(*chart.GS_[i], tops[i], heights[i], false, false, cursorBar);
  }
  LayoutTradeLines(chart, out);

  out.background = chart.Look().background;
  out.fillColor = chart.Look().fillColor;
  out.fillStyle = chart.Look().fillStyle;
  out.lineColor = chart.options_.lineColor;
  // The tab bar shows in the bar view only.
  if (out.showTab && !out.timeSharing) {
    out.tabs = chart.Tabs().List();
    out.tabGroup = chart.Tabs().Group();
    out.currentFormula.clear();
    // FCURGS is checked against n because it may name a pane that is not shown.
    if (chart.FCURGS >= 0 && chart.FCURGS < n)
      if (const auto& run = chart.GS_[chart.FCURGS]->Result()) out.currentFormula = toUpperAscii(run->name);
  } else {
    out.tabs.clear();
    out.tabGroup = -1;
    out.currentFormula.clear();
  }
  out.capture = {};
  const ChartPointer& pointer = chart.Pointer();
  // A capture exists only while a line is being drawn with at least one point placed and its pane
  // is shown.
  const int capturing = pointer.FCursorType == ctDrawLine && pointer.FLineCount >= 1 && chart.Lines().Current
                            ? out.IndexOf(chart.Lines().Current)
                            : -1;
  if (capturing >= 0) {
    out.capture.paneIndex = capturing;
    out.capture.points = pointer.FLineCount;
    out.capture.line = pointer.FLine;
    for (int i = 0; i < 3; ++i) {
      out.capture.x[i] = pointer.FLine.FXX[i];
      // y is made relative to the top of its pane; x stays in the units of FXX.
      out.capture.y[i] = static_cast<int>(pointer.FLine.FYY[i]) - out.panes[capturing].top;
    }
  }
}

void TGP::AdoptScene(ChartScene scene) { scene_ = std::move(scene); }

void TGP::tellLayoutErrors() {
  // A directive's error is told once for a program, not at every layout.
  std::vector<std::string> tell;
  for (const ShownPaneScene& p : scene_.panes) {
    const PaneScene& sc = p.scene;
    // The key joins the program text and the error, so the same error under a changed program is
    // told again; no error gives an empty key, which re-arms the pane for later errors.
    const std::string key = sc.drawError.empty() ? std::string() : p.pane->pgs + "\n" + sc.drawError;
    std::string& told = toldDrawErrors_[p.pane];
    if (key != told) {
      told = key;
      if (!key.empty()) tell.push_back(sc.drawError);
    }
  }
  // Told after every pane is laid out: a listener may show a window and draw again.
  if (OnError)
    for (const auto& e : tell) OnError(e);
}

}  // namespace corvane
