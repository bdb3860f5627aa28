/*
 * Mouse and key edits of a TGP's pane heights, pane count, time-sharing point count and user
 * lines. Each function checks its limits first and changes nothing when they fail. Boundary drags
 * copy the height list, change two neighbours and write the whole list back with SetPaneHeights.
 */
#include "chart/navigation.h"

#include <algorithm>

#include "chart/tgp.h"

namespace corvane {

bool MovePaneBoundary(TGP& chart, int upper, int dy) {
  if (upper < 0 || upper + 1 >= chart.TechWindows() || dy == 0) return false;
  PaneHeights h = chart.View().PaneHeightList();
  // Example: heights 200 and 100 with dy 50 give 250 and 50; dy 85 would leave 15 below, which
  // fails the 20-pixel limit.
  const int above = h[upper] + dy, below = h[upper + 1] - dy;
  if (above <= kMinDraggedPaneHeight || below <= kMinDraggedPaneHeight) return false;
  h[upper] = above;
  h[upper + 1] = below;
  chart.View().SetPaneHeights(h);
  return true;
}

bool MoveFsBoundary(TGP& chart, int dy) {
  const int fsh = chart.View().FSH() + dy;
  // With a chart height of 500, the new price pane height must lie in 101 … 399.
  if (dy == 0 || fsh <= 100 || fsh >= chart.Height() * 4 / 5) return false;
  chart.View().SetTimeSharingHeights(fsh, chart.Height() - fsh);
  return true;
}

void ToggleMaximise(TGP& chart) {
  const int cur = chart.CURGS(), n = chart.TechWindows();
  if (cur < 1 || cur >= n) return;
  // The panes share the height above the tab bar, so a maximised pane keeps its
  // bottom (and the date axis) clear of the tabs.
  const int a = AvailableHeight(chart.Height(), chart.Options().showTabBar);
  if (chart.View().GSH(0) + chart.View().GSH(cur) == a) {
    chart.View().SetPaneHeights(DefaultPaneHeights(a, n));
  } else {
    // Only pane 0 and the current pane get a height here; e.g. a = 600 gives 300 and 300.
    PaneHeights h{};
    h[0] = a / 2;
    h[cur] = a - h[0];
    chart.View().SetPaneHeights(h);
  }
  chart.ReDraw();
}

bool SetPaneCountKey(TGP& chart, int digit) {
  if (chart.Options().showTimeSharing || digit < 0 || digit > 9) return false;
  // Alt+0 stands for ten panes; asking for the count already shown returns false without a change.
  const int v = digit == 0 ? 10 : digit;
  if (v == chart.TechWindows()) return false;
  chart.SetTechWindows(v);
  return true;
}

bool FsZoomIn(TGP& chart) {
  // Zooming in is refused once the ticks reach the point count; e.g. 240 points and 200 ticks give
  // 230.
  if (chart.Data().TickCount() >= chart.Options().timeSharingPoints) return false;
  chart.SetOption(&ChartOptions::timeSharingPoints, chart.Options().timeSharingPoints - 10);
  return true;
}

bool FsZoomOut(TGP& chart) {
  // Zooming out is refused once the points reach ten times the tick count.
  if (chart.Options().timeSharingPoints >= 10 * chart.Data().TickCount()) return false;
  chart.SetOption(&ChartOptions::timeSharingPoints, chart.Options().timeSharingPoints + 10);
  return true;
}

int DeleteSelectedLines(TChartPane* pane) {
  if (!pane) return 0;
  auto& lines = pane->FLine;
  const auto before = lines.size();
  // Erase-remove keeps the remaining lines in their order; the count returned is the size
  // difference.
  lines.erase(std::remove_if(lines.begin(), lines.end(), [](const XXLine& l) { return l.Bedit; }), lines.end());
  return static_cast<int>(before - lines.size());
}

int SelectAllLines(TChartPane* pane) {
  if (!pane) return 0;
  int n = 0;
  for (XXLine& l : pane->FLine) {
    // Text marks with their guide lines are never selectable.
    if (l.FType == 50 || l.FType == 51) continue;
    l.Bedit = true;
    ++n;
  }
  return n;
}

}  // namespace corvane
