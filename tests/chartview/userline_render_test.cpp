// User lines on the painted chart: a trend line's pixels, the period rule,
// a selected line's lime handles and fuchsia outline, the line being drawn.
#include <gtest/gtest.h>

#include "chart/userlines.h"
#include "render_fixture.h"

namespace corvane {
namespace {

using viewtest::Bar;
using viewtest::ChartFixture;
using viewtest::hex;
using viewtest::px;

constexpr std::uint32_t kYellow = 0x00FFFF, kLime = 0x00FF00, kFuchsia = 0xFF00FF;

struct LineFixture : ChartFixture {
  LineFixture() : ChartFixture(800, 600) {
    std::vector<Bar> bars;
    for (int i = 0; i < 100; ++i) bars.push_back({100.0 + i % 20, 103.0 + i % 20, 98.0 + i % 20, 101.0 + i % 20});
    feed(bars);
    draw();
  }
  XXLine line(int type, std::array<int, 3> bars, std::array<float, 3> prices) {
    XXLine l;
    l.FType = static_cast<std::uint8_t>(type);
    l.Fweek = wsDay;
    l.FPointCount = ToolPointCount(type);
    l.FColor = kYellow;
    l.FXX = bars;
    l.FYY = prices;
    return l;
  }
};

TEST(UserLinePainting, TrendLinePixelsFollowTheirBarsInTheirPeriodOnly) {
  LineFixture f;
  const PaneGeometry g = f.scene(0).geo;
  const int first = g.leftBar;
  f.chart->K_Main().FLine = {f.line(1, {first + 10, first + 60, 0}, {105, 115, 0})};
  QImage img = f.draw();
  const auto p = LinePixels(f.chart->K_Main().FLine[0], f.scene(0).geo);
  // Points along the segment are the line colour.
  for (double t : {0.1, 0.3, 0.5, 0.7, 0.9}) {
    const int x = static_cast<int>(p[0].x + (p[1].x - p[0].x) * t);
    const double y = p[0].y + (p[1].y - p[0].y) * t;
    bool hit = false;
    for (int dy = -1; dy <= 1; ++dy) hit |= px(img, x, static_cast<int>(y) + dy) == kYellow;
    EXPECT_TRUE(hit) << "at " << x << "," << y << ": " << hex(px(img, x, static_cast<int>(y)));
  }
  // On the weekly chart the daily line is not drawn.
  f.chart->K_Main().FLine[0].Fweek = wsWeek;
  img = f.draw();
  const int mx = (p[0].x + p[1].x) / 2, my = (p[0].y + p[1].y) / 2;
  for (int dy = -1; dy <= 1; ++dy) EXPECT_NE(px(img, mx, my + dy), kYellow);
}

TEST(UserLinePainting, SelectedLineShowsLimeHandlesAndAFuchsiaOutline) {
  LineFixture f;
  const int first = f.scene(0).geo.leftBar;
  XXLine l = f.line(1, {first + 20, first + 50, 0}, {104, 116, 0});
  l.Bedit = true;
  f.chart->K_Main().FLine = {l};
  const QImage img = f.draw();
  const PaneGeometry g = f.scene(0).geo;
  const auto p = LinePixels(l, g);
  const LineHandles h = ComputeHandles(l, p, g);
  for (int i = 0; i < 8; ++i) {
    const int cx = (h.rec[i].Left + h.rec[i].Right) / 2, cy = (h.rec[i].Top + h.rec[i].Bottom) / 2;
    // Off the handle's centre (the line may run through it), inside its square.
    EXPECT_EQ(px(img, cx + 3, cy - 3), kLime) << "handle " << i;
    EXPECT_EQ(px(img, cx - 3, cy + 3), kLime) << "handle " << i;
  }
  // The outline between two handles: dotted fuchsia along P2's row.
  int fuchsia = 0;
  for (int x = std::min(p[0].x, p[1].x) + 8; x < std::max(p[0].x, p[1].x) - 8; ++x) fuchsia += px(img, x, p[1].y) == kFuchsia;
  EXPECT_GT(fuchsia, 5);
}

TEST(UserLinePainting, LineUnderConstructionAndRuler) {
  LineFixture f;
  TGP& c = *f.chart;
  c.Pointer().FCursorType = ctDrawLine;
  c.Lines().Current = &c.K_Main();
  c.Pointer().FLineCount = 1;
  c.Pointer().FLine = f.line(1, {200, 400, 400}, {100, 100, 100});  // control pixels while drawn
  c.Pointer().FLine.FColor = 0x0000FF;
  QImage img = f.draw();
  EXPECT_EQ(px(img, 300, 100), 0x0000FFu);
  EXPECT_EQ(px(img, 205, 96), 0x0000FFu);  // the square at the first point
  c.Pointer().FLine.FType = kToolRuler;
  c.Pointer().FLine.FPointCount = 1;
  img = f.draw();
  EXPECT_EQ(px(img, 300, 100), 0x0000FFu);
  int lime = 0;  // the measurement text from the middle column on the first row
  for (int x = 300; x < 420; ++x)
    for (int y = 100; y < 118; ++y) lime += px(img, x, y) == kLime;
  EXPECT_GT(lime, 20);
  c.Pointer().FCursorType = ctNone;
  img = f.draw();
  EXPECT_NE(px(img, 300, 100), 0x0000FFu);  // leaves nothing behind
}

}  // namespace
}  // namespace corvane
