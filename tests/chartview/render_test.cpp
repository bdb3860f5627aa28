// The renderer paints what the model laid out: pixels at computed places.
#include <gtest/gtest.h>

#include "chart/pane_scene.h"
#include "render_fixture.h"

namespace corvane::viewtest {
namespace {

constexpr std::uint32_t kRed = 0x0000FF, kAqua = 0xFFFF00, kBlack = 0x000000, kWhite = 0xFFFFFF,
                        kMaroon = 0x000080;

// 30 bars between 100 and 120; bar 27 rises, 28 falls, 29 is a doji.
std::vector<Bar> sampleBars() {
  std::vector<Bar> bars;
  for (int i = 0; i < 27; ++i) bars.push_back({110, 112, 108, 111, 100 + i});
  bars.push_back({104, 118, 102, 116, 300});  // up
  bars.push_back({116, 119, 103, 105, 200});  // down
  bars.push_back({110, 114, 106, 110, 150});  // doji
  return bars;
}

TEST(CandlePixels, UpDownAndDojiBodiesAndWicks) {
  ChartFixture f(800, 600);
  f.feed(sampleBars());
  ASSERT_TRUE(f.chart->SetWFCString(1, "X:=1;"));  // candles only
  f.chart->SetScale(10);
  QImage img = f.draw();
  const PaneScene& s = f.scene(0);
  ASSERT_TRUE(s.drawable);
  ASSERT_EQ(s.nRight, 30);
  ASSERT_EQ(s.Q, 8);
  struct Case {
    int bar;
    double open, high, low, close;
    std::uint32_t frame, inside;
  } cases[] = {
      {27, 104, 118, 102, 116, kRed, kBlack},  // rising: hollow
      {28, 116, 119, 103, 105, kAqua, kAqua},  // falling: filled
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bar);
    const int x = s.X(c.bar), xc = s.Xc(c.bar);
    const int top = std::min(s.Y(c.open), s.Y(c.close)), bottom = std::max(s.Y(c.open), s.Y(c.close));
    int mid = (top + bottom) / 2;
    for (const AxisLabel& l : s.labels)
      if (l.y == mid) ++mid;  // off the dotted grid rows
    EXPECT_EQ(hex(px(img, x, mid)), hex(c.frame)) << "left edge of the body";
    EXPECT_EQ(hex(px(img, x + 7, mid)), hex(c.frame)) << "right edge of the body";
    EXPECT_EQ(hex(px(img, x + 2, mid)), hex(c.inside)) << "inside the body";
    EXPECT_EQ(hex(px(img, x + 8, mid)), hex(kBlack)) << "gap after the body";
    EXPECT_EQ(hex(px(img, xc, s.Y(c.high) + 1)), hex(c.frame)) << "upper wick";
    EXPECT_EQ(hex(px(img, xc, s.Y(c.low) - 1)), hex(c.frame)) << "lower wick";
    EXPECT_EQ(hex(px(img, xc + 1, s.Y(c.high) + 1)), hex(kBlack)) << "wick is one pixel wide";
  }
  // Doji: a one-pixel-high red line at the open row, the wick above and below.
  const int x = s.X(29), y = s.Y(110);
  for (int dx = 0; dx < 8; ++dx) EXPECT_EQ(hex(px(img, x + dx, y)), hex(kRed)) << dx;
  EXPECT_EQ(hex(px(img, x, y - 1)), hex(kBlack));
  EXPECT_EQ(hex(px(img, x, y + 1)), hex(kBlack));
  EXPECT_EQ(hex(px(img, s.Xc(29), s.Y(114) + 1)), hex(kRed));
}

TEST(PaneLayout, ThreeAndFourPanesStackWithFramesAtTheirTops) {
  struct Case {
    int panes, height;
    std::vector<int> heights;
  } cases[] = {
      {3, 618, {300, 150, 150}},
      {4, 619, {240, 120, 120, 121}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.panes);
    ChartFixture f(700, c.height, {"MACD", "MACD", "MACD"});
    f.feed(sampleBars());
    f.chart->SetTechWindows(c.panes);
    QImage img = f.draw();
    ASSERT_EQ(static_cast<int>(f.chart->ShownPanes().size()), c.panes);
    int top = 0;
    for (int i = 0; i < c.panes; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(f.chart->GSH(i), c.heights[i]);
      EXPECT_EQ(f.chart->PaneTop(i), top);
      const PaneScene& s = f.scene(i);
      EXPECT_EQ(s.H, c.heights[i]);
      // The frame's top line and the left axis line in the line colour.
      EXPECT_EQ(hex(px(img, s.m + 3, top)), hex(kMaroon));
      EXPECT_EQ(hex(px(img, s.m, top + s.H / 2)), hex(kMaroon));
      // Only the lowest pane has the date axis.
      EXPECT_EQ(s.dateAxisY >= 0, i == c.panes - 1);
      top += c.heights[i];
    }
    EXPECT_EQ(top + TGP::FTABH, c.height);
  }
}

}  // namespace
}  // namespace corvane::viewtest
