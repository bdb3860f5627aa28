/*
 * Maps a control pixel to what lies under it, using the chart's current view metrics. HitTest
 * handles the time-sharing view first, then the tab bar, then the bar-view panes in order, and
 * falls back to BoundaryAt for rows between panes. LayoutTabBar and TabAt share one TabBarLayout,
 * so clicks match the drawn tabs. User lines are found by projecting their anchors through
 * PaneGeometry and measuring pixel distance. Trade lines are found from the shapes already laid
 * out in the scene.
 */
#include "chart/hittest.h"

#include <algorithm>
#include <cmath>

#include "chart/chart_scene.h"
#include "chart/tgp.h"

namespace corvane {

namespace {

// A pane that shows its right axis reserves BarWidth columns at the control's right edge. Points
// there hit nothing.
int rightBand(const TGP& chart, const TChartPane& pane) { return pane.ShowRight ? chart.Options().barWidth : 0; }

bool overTabBar(const TGP& chart, int y) { return chart.Options().showTabBar && y >= chart.Height() - kTabHeight; }

TWeiStyle paneWei(int i) { return static_cast<TWeiStyle>(static_cast<int>(TWeiStyle::wsGS1) + i); }

}  // namespace

ChartHit HitTest(TGP& chart, int x, int y) {
  ChartHit hit;
  // Outside the control the default hit is returned: wsNone, a null pane and index -1.
  if (x < 0 || y < 0 || x >= chart.Width() || y >= chart.Height()) return hit;
  if (chart.Options().showTimeSharing) {
    TChartPane& fs = chart.FS_Main();
    if (x >= chart.Width() - rightBand(chart, fs)) return hit;
    const int fsh = chart.View().FSH();
    // Rows fsh-1 and fsh form the splitter. With fsh 200, rows 0..198 hit FS_Main, rows 199 and
    // 200 resize, and rows 201 and below hit FS_VOL.
    if (y == fsh - 1 || y == fsh) {
      hit.wei = TWeiStyle::wsFSize;
    } else if (y < fsh) {
      hit = {TWeiStyle::wsFS, &fs, 0};
    } else {
      hit = {TWeiStyle::wsVol, &chart.FS_VOL(), 1};
    }
    return hit;
  }
  if (overTabBar(chart, y)) {
    hit.wei = TWeiStyle::wsTab;
    return hit;
  }
  const int n = chart.TechWindows();
  // With a single pane, every point outside the tab bar is K_Main, and the right band is not
  // checked.
  if (n == 1) return {TWeiStyle::wsGS1, &chart.K_Main(), 0};
  for (int i = 0; i < n; ++i) {
    TChartPane& pane = chart.GS(i);
    const int top = chart.View().PaneTop(i), bottom = top + chart.View().GSH(i);
    // The strict comparisons leave each pane's top row and its bottom row (top + GSH) unclaimed,
    // so those rows reach the boundary test below.
    if (y > top && y < bottom && x < chart.Width() - rightBand(chart, pane)) return {paneWei(i), &pane, i};
  }
  int b = BoundaryAt(chart, y);
  // The band excluded here is the one of the pane below the boundary.
  if (b >= 0 && x < chart.Width() - rightBand(chart, chart.GS(b + 1))) hit.wei = TWeiStyle::wsKSize;
  return hit;
}

int BoundaryAt(const TGP& chart, int y) {
  for (int i = 0; i + 1 < chart.TechWindows(); ++i) {
    const int boundary = chart.View().PaneTop(i + 1);
    // Three rows count: boundary-1, boundary and boundary+1. The first matching boundary wins.
    if (y >= boundary - 1 && y <= boundary + 1) return i;
  }
  return -1;
}

TabBarLayout LayoutTabBar(const std::vector<std::string>& captions, int controlWidth, int controlHeight,
                          const TextWidthFn& textWidth) {
  TabBarLayout l;
  l.top = controlHeight - kTabHeight;
  int x = 0;
  for (const std::string& caption : captions) {
    const int w = textWidth(caption) + 9;
    // Each tab is 9 pixels wider than its caption. With width 300 and tabs of 100, the tabs at 0
    // and 100 fit (ends 100 and 200 are at most 271), but the one at 200 would end at 300, so the
    // filler starts at 200.
    if (x + w > controlWidth - 29) {
      l.fillerLeft = x;
      return l;
    }
    l.tabs.push_back({x, w});
    x += w;
  }
  // When every caption fits, fillerLeft stays -1 and nothing is filled.
  return l;
}

int TabAt(const TabBarLayout& layout, int x) {
  for (std::size_t i = 0; i < layout.tabs.size(); ++i)
    if (x >= layout.tabs[i].left && x < layout.tabs[i].left + layout.tabs[i].width) return static_cast<int>(i);
  return -1;
}

LinePoint UserLinePoint(const XXLine& line, int i, const PaneGeometry& g, int paneTop) {
  LinePoint p;
  // FXX may be fractional. The x adds half the body width to the bar's offset, and the whole sum
  // is truncated once.
  p.x = g.m + static_cast<int>(g.scale * (line.FXX[i] - g.leftBar) + BarBodyWidth(g.scale) / 2);
  p.y = paneTop + g.ValueToY(line.FYY[i]);
  return p;
}

double DistanceToSegment(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double len2 = dx * dx + dy * dy;
  // A zero-length segment gives t = 0, which is the distance to a.
  double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

int UserLineAt(const TChartPane& pane, const PaneGeometry& g, int paneTop, int x, int y, int tolerance) {
  if (!pane.FShowLine) return -1;
  int best = -1;
  // The extra half pixel lets a distance equal to tolerance count. Strict < keeps the earlier line
  // on a tie.
  double bestDistance = tolerance + 0.5;
  for (std::size_t k = 0; k < pane.FLine.size(); ++k) {
    const XXLine& line = pane.FLine[k];
    if (static_cast<int>(line.Fweek) != pane.ZhouQi) continue;
    // Type 51 always counts as one point. Other types clamp FPointCount into 1..3, so a stored 0
    // counts as 1.
    const int points = line.FType == 51 ? 1 : std::clamp(line.FPointCount, 1, 3);
    LinePoint p[3];
    for (int i = 0; i < points; ++i) p[i] = UserLinePoint(line, i, g, paneTop);
    double d;
    if (points == 1) {
      switch (line.FType) {
        case 29: case 50: d = std::abs(y - p[0].y); break;  // horizontal lines across the pane
        case 30: case 51: d = std::abs(x - p[0].x); break;  // vertical lines over the pane
        default: d = std::hypot(x - p[0].x, y - p[0].y);
      }
    } else {
      d = DistanceToSegment(x, y, p[0].x, p[0].y, p[1].x, p[1].y);
      if (points == 3) d = std::min(d, DistanceToSegment(x, y, p[1].x, p[1].y, p[2].x, p[2].y));
    }
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(k);
    }
  }
  return best;
}

namespace {
bool inside(const TRect& r, int x, int y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }
}  // namespace

TradeLineHit TradeLineAt(const ChartScene& scene, int x, int y, int tolerance) {
  const std::vector<TradeLineShape>& lines = scene.trades.lines;
  auto acts = [](const TradeLineShape& l) { return l.line.draggable || l.line.closable; };
  // The boxes are painted over every line, later ones over earlier ones.
  for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i) {
    const TradeLineShape& l = lines[i];
    if (!acts(l)) continue;
    // Within one line the close box is checked before the label. Lines that are neither draggable
    // nor closable are skipped.
    if (l.line.closable && inside(l.close, x, y)) return {i, true};
    if (inside(l.label, x, y)) return {i, false};
  }
  TradeLineHit hit;
  // Any d up to tolerance qualifies. Because the scan runs from the last line and uses strict <,
  // the later (topmost) line wins a tie.
  int best = tolerance + 1;
  for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i) {
    const TradeLineShape& l = lines[i];
    const int d = std::abs(y - l.y);
    if (acts(l) && x >= l.left && x < l.right && d < best) {
      hit.line = i;
      best = d;
    }
  }
  return hit;
}

}  // namespace corvane
