/*
 * Tests the pure layout arithmetic: default and rescaled pane heights, pane tops and the
 * time-sharing split, the window of visible bars as the scale and width change, and the
 * conversions between bars, values and pixels, including margins.
 */
#include <gtest/gtest.h>

#include "chart/layout.h"

namespace corvane {
namespace {

TEST(PaneHeights, DefaultLayoutGivesTheMainPaneTwoShares) {
  struct Case {
    int available, n;
    std::vector<int> expected;
  };
  // The unit u is available div (n+1). Pane 0 gets 2u, the others u, and the last pane the
  // remainder: for 601/4, u = 120, giving 240, 120, 120 and 601 − 480 = 121. Panes past n stay 0.
  const Case cases[] = {
      {600, 3, {300, 150, 150}},
      {601, 4, {240, 120, 120, 121}},
      {600, 1, {600}},        // one pane: u = 300 and pane 0 gets 2u
      {100, 10, {18, 9, 9, 9, 9, 9, 9, 9, 9, 10}},
      {0, 3, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    PaneHeights h = DefaultPaneHeights(c.available, c.n);
    for (int i = 0; i < kPaneCount; ++i)
      EXPECT_EQ(h[i], i < static_cast<int>(c.expected.size()) ? c.expected[i] : 0)
          << c.available << "/" << c.n << " pane " << i;
  }
}

TEST(PaneHeights, ResizeScalesOrFallsBackToTheDefault) {
  PaneHeights h = DefaultPaneHeights(600, 3);  // 300 150 150
  PaneHeights same = ResizePaneHeights(h, 3, 600, 600);
  EXPECT_EQ(same, h);
  // Each height is truncated after scaling, so 150 + 75 + 75 = 300 leaves one row, which goes to
  // the last pane.
  PaneHeights half = ResizePaneHeights(h, 3, 600, 301);  // x = 0.5017: 150 75 75, shortfall 1 to the last
  EXPECT_EQ(half[0], 150);
  EXPECT_EQ(half[1], 75);
  EXPECT_EQ(half[2], 76);
  // A user layout 500/50/50 scaled to 300: 250 25 25 exactly.
  PaneHeights custom{500, 50, 50};
  PaneHeights scaled = ResizePaneHeights(custom, 3, 600, 300);
  EXPECT_EQ(scaled[0], 250);
  EXPECT_EQ(scaled[2], 25);
  // No previous layout: the default one.
  EXPECT_EQ(ResizePaneHeights(custom, 3, 0, 600), DefaultPaneHeights(600, 3));
  // Heights that no longer add up (shortfall >= a div (n+1)): the default layout.
  PaneHeights broken{10, 10, 10};
  EXPECT_EQ(ResizePaneHeights(broken, 3, 600, 600), DefaultPaneHeights(600, 3));
}

TEST(PaneHeights, TopsAndTimeSharingSplit) {
  PaneHeights tops = PaneTops(DefaultPaneHeights(601, 4));
  EXPECT_EQ(tops[0], 0);
  EXPECT_EQ(tops[1], 240);
  EXPECT_EQ(tops[3], 480);
  // The entry after the last pane holds the total height.
  EXPECT_EQ(tops[4], 601);
  EXPECT_EQ(SplitTimeSharing(600, 1).FSH, 600);
  EXPECT_EQ(SplitTimeSharing(600, 1).VOLH, 0);
  // FSH is two thirds, truncated (400 of 601), and VOLH takes the rest. With 1 as the second
  // argument, FSH takes everything.
  EXPECT_EQ(SplitTimeSharing(601, 3).FSH, 400);
  EXPECT_EQ(SplitTimeSharing(601, 3).VOLH, 201);
  // The tab bar takes 18 rows.
  EXPECT_EQ(AvailableHeight(618, true), 600);
  EXPECT_EQ(AvailableHeight(618, false), 618);
}

// Makes the current and old fields equal, so only what a test changes afterwards counts as a
// change.
VisibleWindowState state(int leftBar, double scale, int oldwd) {
  VisibleWindowState s;
  s.FLeftBar = s.OldLeftBar = leftBar;
  s.FScale = s.OldFScale = scale;
  s.OLDWD = oldwd;
  return s;
}

TEST(VisibleWindow, ZoomKeepsTheRightEdgeBar) {
  VisibleWindowState s = state(100, 5, 1000);
  s.FScale = 5.25;
  VisibleWindowState r = ComputeVisibleWindow(s, 1000, 50, 0, 5000);
  EXPECT_EQ(r.visibleCount, 177);  // trunc(930 / 5.25)
  // At scale 5 the old window held trunc(930/5) = 186 bars. LeftBar moves by 186 − 177, so bar 286
  // stays at the right edge.
  EXPECT_EQ(r.FLeftBar, 100 + 186 - 177);
  EXPECT_EQ(r.OldFScale, 5.25);
}

TEST(VisibleWindow, TooFewBarsHalvesTheScaleOnce) {
  VisibleWindowState s = state(0, 300, 1000);
  VisibleWindowState r = ComputeVisibleWindow(s, 1000, 50, 0, 100);
  // 100 bars filled only 3 slots at scale 300, so the scale halves once to 150, giving 6 visible
  // bars.
  EXPECT_EQ(r.FScale, 150);
  EXPECT_EQ(r.visibleCount, 6);
  // Never below 1 by this rule.
  VisibleWindowState tiny = ComputeVisibleWindow(state(0, 1.5, 25), 25, 0, 0, 100);
  // Halving 1.5 would give 0.75, so the scale is held at 1.
  EXPECT_EQ(tiny.FScale, 1);
}

TEST(VisibleWindow, ClampsToTheBarsAndNeverGoesNegative) {
  struct Case {
    int leftBar, width, oldWidth, bars, expectedLeft;
  };
  const Case cases[] = {
      {0, 1000, 1000, 0, 0},        // no bars
      {9000, 1000, 1000, 10001, 9000},
      {9999, 1000, 1000, 10001, 10001 - 186},  // scrolled past the end
      {0, 1000, 1000, 50, 0},       // fewer bars than fit
      // Resized wider at the right end: the last bar stays in view.
      {10001 - 186, 1500, 1000, 10001, 10001 - 286},
      // Resized much narrower near the start: not negative.
      {0, 200, 1000, 10001, 186 - 26},
      {0, 1500, 1000, 100, 0},
  };
  for (const Case& c : cases) {
    VisibleWindowState r = ComputeVisibleWindow(state(c.leftBar, 5, c.oldWidth), c.width, 50, 0, c.bars);
    EXPECT_EQ(r.FLeftBar, c.expectedLeft) << c.leftBar << " " << c.width << " " << c.bars;
    EXPECT_GE(r.FLeftBar, 0);
    EXPECT_EQ(r.OLDWD, c.width);
  }
}

TEST(PaneCoordinates, BarsAndValuesToPixelsAndBack) {
  EXPECT_EQ(BarBodyWidth(2), 2);
  EXPECT_EQ(BarBodyWidth(5), 4);
  EXPECT_EQ(BarBodyWidth(8), 7);
  EXPECT_EQ(BarBodyWidth(10), 8);
  PaneGeometry g;
  g.m = 50;
  g.W = 1000;
  g.r = 20;
  g.H = 300;
  g.t = 20;
  g.b = 10;
  g.MinValue = 100;
  // N is the pixels per unit of value: (300 − 20 − 10) rows over a range of 270 gives 1.
  g.MaxValue = 370;  // N = 270 / 270 = 1
  g.scale = 5;
  g.leftBar = 10;
  g.barCount = 500;
  EXPECT_EQ(g.BarLeft(10), 50);
  EXPECT_EQ(g.BarLeft(12), 60);
  EXPECT_EQ(g.BarCentre(12), 62);  // Q = 4
  // BarAt maps column 64 to leftBar + (64 − 50) div 5 = 12.
  EXPECT_EQ(g.BarAt(64), 12);
  EXPECT_EQ(g.BarAt(50), 10);
  // VisibleRight is leftBar + 186, capped at barCount, as the next check shows.
  EXPECT_EQ(g.VisibleRight(), 10 + 186);
  g.barCount = 100;
  EXPECT_EQ(g.VisibleRight(), 100);
  EXPECT_EQ(g.ValueToY(100), 290);
  EXPECT_EQ(g.ValueToY(370), 20);
  EXPECT_DOUBLE_EQ(g.YToValue(20), 370);
  EXPECT_DOUBLE_EQ(g.YToValue(290), 100);
  g.MaxValue = g.MinValue;  // empty range: N = 0
  EXPECT_EQ(g.PixelsPerValue(), 0);
  // With N = 0 every value maps to the bottom row.
  EXPECT_EQ(g.ValueToY(500), 290);
  PaneGeometry fs = PaneGeometry::TimeSharing(g, 100);
  // 100 time-sharing positions spread over 930 pixels give 9.3 per position, starting from
  // position 0.
  EXPECT_DOUBLE_EQ(fs.scale, 9.3);
  EXPECT_EQ(fs.leftBar, 0);
}

TEST(PaneCoordinates, Margins) {
  PaneMargins bar = ComputePaneMargins(15, true, true, true, false, 50, false);
  EXPECT_EQ(bar.t, 20);  // 15 div 3 + 15
  EXPECT_EQ(bar.b, 25);  // 7 + 18
  EXPECT_EQ(bar.m, 50);
  EXPECT_EQ(bar.r, 0);
  PaneMargins plain = ComputePaneMargins(15, false, false, false, true, 50, false);
  EXPECT_EQ(plain.t, 7);
  EXPECT_EQ(plain.b, 7);
  EXPECT_EQ(plain.m, 0);
  EXPECT_EQ(plain.r, 50);
  PaneMargins fs = ComputePaneMargins(15, false, false, true, true, 50, true);
  // With these flags the time-sharing margins are 0 above and 2 below.
  EXPECT_EQ(fs.t, 0);
  EXPECT_EQ(fs.b, 2);
}

}  // namespace
}  // namespace corvane
