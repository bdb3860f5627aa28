// User lines without a window system: anchors and pixels, the figures of the
// tools, handles and hit areas, selecting / moving / reshaping, and capturing
// new lines with the mouse on a laid-out chart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "chart/chart_input.h"
#include "chart/cursor.h"
#include "chart/tgp.h"
#include "chart/userlines.h"
#include "chart_fixture.h"
#include "common/paths.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

// A pane 800 x 400 with margins 50 left, 70 right, 20 top, 16 bottom: the
// plotting rectangle is columns 50 ... 730, rows 20 ... 384 (364 rows).
PaneGeometry pane(double minV, double maxV, double scale = 5, int leftBar = 0) {
  PaneGeometry g;
  g.m = 50;
  g.W = 800;
  g.r = 70;
  g.H = 400;
  g.t = 20;
  g.b = 16;
  g.MinValue = minV;
  g.MaxValue = maxV;
  g.scale = scale;
  g.leftBar = leftBar;
  g.barCount = 5000;
  return g;
}

XXLine tool(int type, std::array<int, 3> bars = {}, std::array<float, 3> prices = {}) {
  XXLine l;
  l.FType = static_cast<std::uint8_t>(type);
  l.Fweek = wsDay;
  l.FPointCount = ToolPointCount(type);
  l.FXX = bars;
  l.FYY = prices;
  l.oldfxx = bars;
  l.oldfyy = prices;
  return l;
}

std::vector<const FigureItem*> items(const Figure& f, FigKind kind) {
  std::vector<const FigureItem*> v;
  for (const FigureItem& it : f.items)
    if (it.kind == kind) v.push_back(&it);
  return v;
}

TEST(UserLineTools, PointCounts) {
  const std::vector<std::pair<int, int>> cases = {{1, 2},  {2, 2},  {3, 2},  {4, 2},  {5, 3},  {6, 3},  {7, 2},
                                                  {8, 2},  {9, 3},  {10, 2}, {11, 2}, {12, 2}, {15, 2}, {16, 2},
                                                  {17, 2}, {20, 2}, {21, 2}, {22, 1}, {23, 1}, {24, 1}, {29, 1},
                                                  {30, 1}, {32, 1}, {50, 1}, {51, 1}};
  for (auto [type, n] : cases) EXPECT_EQ(ToolPointCount(type), n) << type;
  EXPECT_FALSE(IsDrawingTool(0));
  EXPECT_FALSE(IsDrawingTool(25));
  EXPECT_FALSE(IsDrawingTool(26));
  EXPECT_FALSE(IsDrawingTool(85));
  EXPECT_TRUE(IsDrawingTool(24));
  EXPECT_TRUE(IsDrawingTool(32));
}

TEST(UserLineAnchors, PixelRoundTripAtSeveralZoomsAndScrolls) {
  for (double scale : {1.5, 5.0, 5.25, 9.0, 20.0})
    for (int left : {0, 37, 900}) {
      const PaneGeometry g = pane(3000, 4000, scale, left);
      for (int bar : {left, left + 3, left + 60})
        for (double price : {3000.0, 3333.3, 3999.0}) {
          const Pt p = AnchorPixel(g, bar, price);
          EXPECT_EQ(AnchorBar(g, p.x), bar) << "scale " << scale << " left " << left << " bar " << bar;
          // One row holds 1000 / 364 of a price.
          EXPECT_NEAR(AnchorPrice(g, p.y), price, 1000.0 / 364 + 1e-6) << scale << " " << price;
        }
    }
}

TEST(UserLineAnchors, ZoomingKeepsTheLineOnItsBars) {
  XXLine l = tool(1, {100, 120, 0}, {3500, 3700, 0});
  const PaneGeometry before = pane(3000, 4000, 5, 80), after = pane(3000, 4000, 10, 95);
  const auto a = LinePixels(l, before), b = LinePixels(l, after);
  EXPECT_EQ(AnchorBar(after, b[0].x), 100);
  EXPECT_EQ(AnchorBar(after, b[1].x), 120);
  EXPECT_EQ(b[1].x - b[0].x, 200);  // 20 bars of 10 pixels
  EXPECT_EQ(a[1].x - a[0].x, 100);
  EXPECT_EQ(a[0].y, b[0].y);
}

TEST(UserLineFigures, PercentageAndRetracementLevels) {
  // Rows 20 ... 384 for prices 250 ... 0 (a wide range so every level fits).
  const PaneGeometry g = pane(0, 250);
  struct Case {
    int type;
    double from, to;
    std::vector<std::pair<double, std::string>> dotted;  // price, label start
    std::vector<double> aqua;
  };
  const std::vector<Case> cases = {
      {12, 100, 200,
       {{112.5, " 12.5%"}, {125, " 25.0%"}, {137.5, " 37.5%"}, {150, " 50.0%"}, {162.5, " 62.5%"},
        {175, " 75.0%"}, {187.5, " 87.5%"}},
       {}},
      {11, 10, 20,
       {{12.5, " 25.0%"}, {13.33, " 33.3%"}, {14, " 40.0%"}, {15, " 50.0%"}, {16.2, " 62.0%"}, {17.86, " 78.6%"}},
       {16.2, 17.86}},
  };
  for (const Case& c : cases) {
    XXLine l = tool(c.type);
    const Pt p1{100, g.ValueToY(c.from)}, p2{200, g.ValueToY(c.to)};
    const Figure f = BuildFigure(l, {p1, p2, p2}, g, 16);
    std::vector<const FigureItem*> dotted, labels;
    for (const FigureItem& it : f.items) {
      if (it.kind == FigKind::Line && it.pen == FigPen::Dot) dotted.push_back(&it);
      if (it.kind == FigKind::Text) labels.push_back(&it);
    }
    ASSERT_EQ(dotted.size(), c.dotted.size()) << c.type;
    const double step = 250.0 / 364;  // price of one row
    for (std::size_t i = 0; i < c.dotted.size(); ++i) {
      EXPECT_NEAR(dotted[i]->value, c.dotted[i].first, 2 * step) << c.type << " level " << i;
      EXPECT_EQ(dotted[i]->a.x, 50);
      EXPECT_EQ(dotted[i]->b.x, 730);
      const bool aqua = std::any_of(c.aqua.begin(), c.aqua.end(),
                                    [&](double v) { return std::abs(v - c.dotted[i].first) < 1e-9; });
      EXPECT_EQ(dotted[i]->ownColour, aqua) << c.type << " level " << i;
      EXPECT_EQ(dotted[i]->width, aqua ? 2 : 0);
      if (aqua) {
        EXPECT_EQ(dotted[i]->colour, 0xFFFF00u);
      }
    }
    // Labels: the base, 100 %, then one per level, each one text line above its row at column 52.
    ASSERT_EQ(labels.size(), c.dotted.size() + 2);
    EXPECT_EQ(labels[0]->text.rfind("  Base", 0), 0u) << labels[0]->text;
    EXPECT_EQ(labels[1]->text.rfind("100.0%", 0), 0u) << labels[1]->text;
    for (std::size_t i = 0; i < c.dotted.size(); ++i) {
      EXPECT_EQ(labels[i + 2]->text.rfind(c.dotted[i].second, 0), 0u) << labels[i + 2]->text;
      EXPECT_EQ(labels[i + 2]->a.x, 52);
      EXPECT_EQ(labels[i + 2]->a.y, dotted[i]->a.y - 16);
    }
  }
}

TEST(UserLineFigures, GoldenExtensionHasOneLineAtItsBase) {
  const PaneGeometry g = pane(0, 1000);
  const Figure f = BuildFigure(tool(10), {Pt{100, g.ValueToY(100)}, Pt{200, g.ValueToY(200)}, Pt{}}, g, 16);
  const auto lines = items(f, FigKind::Line);
  ASSERT_FALSE(lines.empty());
  const int baseRow = lines[0]->a.y;  // the solid base line comes first
  int atBase = 0, dotted = 0;
  for (const FigureItem* it : lines) {
    atBase += it->a.y == baseRow;
    dotted += it->pen == FigPen::Dot;
  }
  EXPECT_EQ(atBase, 1);
  EXPECT_EQ(dotted, 23);
}

TEST(UserLineFigures, GoldenLevelsOnlyInsideThePane) {
  const PaneGeometry g = pane(90, 110);
  const Pt p{100, g.ValueToY(100)};
  const Figure f = BuildFigure(tool(8), {p, p, p}, g, 16);
  // Base 100: only 100 +- 0.236 ... would leave 76.4 ... 123.6; of them only the solid base fits.
  for (const FigureItem* it : items(f, FigKind::Line)) {
    EXPECT_GT(it->a.y, 20);
    EXPECT_LT(it->a.y, 384);
  }
  ASSERT_EQ(items(f, FigKind::Line).size(), 1u);
  EXPECT_EQ(items(f, FigKind::Line)[0]->pen, FigPen::Solid);
}

TEST(UserLineFigures, TimeZones) {
  const PaneGeometry g = pane(0, 100, 5);
  // Fibonacci zones from the bar under column 100: centre trunc(10 * 5 + 2.5) + 50 - 1 = 101.
  const Figure fib = BuildFigure(tool(17), {Pt{60, 50}, Pt{100, 50}, Pt{}}, g, 16);
  std::vector<int> xs;
  for (const FigureItem* it : items(fib, FigKind::Line)) xs.push_back(it->a.x - 101);
  ASSERT_GE(xs.size(), 7u);
  EXPECT_EQ(std::vector<int>(xs.begin(), xs.begin() + 7), (std::vector<int>{0, 0, 5, 10, 20, 35, 60}));
  EXPECT_LT(xs.back() + 101, 730);
  // Fixed series: the first line labelled 1, then n(k-1) bars out labelled n(k).
  const Figure fixed = BuildFigure(tool(18), {Pt{60, 50}, Pt{100, 50}, Pt{}}, g, 16);
  const auto lines = items(fixed, FigKind::Line);
  const auto labels = items(fixed, FigKind::Text);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0]->a.x, 101);
  EXPECT_EQ(labels[0]->text, "1");
  EXPECT_EQ(lines[1]->a.x, 106);
  EXPECT_EQ(labels[1]->text, "5");
  EXPECT_EQ(lines[2]->a.x, 126);
  EXPECT_EQ(labels[2]->text, "9");
  EXPECT_LE(lines.size(), 23u);
  // Equal cycles: both columns to their bars' centres, 40 pixels = 8 bars apart.
  const Figure cycles = BuildFigure(tool(16), {Pt{142, 50}, Pt{100, 50}, Pt{}}, g, 16);
  const auto cl = items(cycles, FigKind::Line);
  ASSERT_GE(cl.size(), 3u);
  EXPECT_EQ(cl[0]->a.x, 101);
  EXPECT_EQ(cl[1]->a.x, 141);
  EXPECT_EQ(items(cycles, FigKind::Text)[0]->text, "间隔8");
  EXPECT_TRUE(BuildFigure(tool(16), {Pt{100, 50}, Pt{101, 50}, Pt{}}, g, 16).items.empty());
}

TEST(UserLineFigures, LinesThroughThePane) {
  const PaneGeometry g = pane(0, 100);
  // Extended line, flat: nothing; upright: the full height.
  EXPECT_TRUE(BuildFigure(tool(2), {Pt{100, 200}, Pt{300, 200}, Pt{}}, g, 16).items.empty());
  Figure up = BuildFigure(tool(2), {Pt{100, 100}, Pt{100, 300}, Pt{}}, g, 16);
  ASSERT_EQ(up.items.size(), 1u);
  EXPECT_EQ(up.items[0].a, (Pt{100, 20}));
  EXPECT_EQ(up.items[0].b, (Pt{100, 384}));
  // 45 degrees through (100, 100): reaches the top at column 20 (clipped to 50, row 50) and the bottom at 384.
  Figure diag = BuildFigure(tool(2), {Pt{100, 100}, Pt{200, 200}, Pt{}}, g, 16);
  ASSERT_EQ(diag.items.size(), 1u);
  EXPECT_EQ(diag.items[0].a, (Pt{50, 50}));
  EXPECT_EQ(diag.items[0].b, (Pt{384, 384}));
  // Channel: the parallel through P3 40 rows below; the mirror 40 rows above (type 5 only).
  Figure ch6 = BuildFigure(tool(6), {Pt{100, 100}, Pt{200, 200}, Pt{150, 190}}, g, 16);
  Figure ch5 = BuildFigure(tool(5), {Pt{100, 100}, Pt{200, 200}, Pt{150, 190}}, g, 16);
  ASSERT_EQ(ch6.items.size(), 2u);
  ASSERT_EQ(ch5.items.size(), 3u);
  EXPECT_EQ(ch6.items[1].a, (Pt{50, 90}));    // row = column + 40
  EXPECT_EQ(ch5.items[2].a, (Pt{60, 20}));    // row = column - 40 reaches the top at column 60
  EXPECT_EQ(ch5.items[2].b.y - ch5.items[2].b.x, -40);
  // Ray: to the right edge; upright ray to the top.
  Figure ray = BuildFigure(tool(4), {Pt{100, 200}, Pt{200, 200}, Pt{}}, g, 16);
  EXPECT_EQ(ray.items[0].b, (Pt{730, 200}));
  Figure rayUp = BuildFigure(tool(4), {Pt{100, 200}, Pt{100, 150}, Pt{}}, g, 16);
  EXPECT_EQ(rayUp.items[0].b, (Pt{100, 20}));
  // Arrow: two strokes of length ~8 from P2 back towards P1.
  Figure arrow = BuildFigure(tool(3), {Pt{100, 100}, Pt{200, 100}, Pt{}}, g, 16);
  ASSERT_EQ(arrow.items.size(), 3u);
  EXPECT_EQ(arrow.items[1].b, (Pt{192, 104}));
  EXPECT_EQ(arrow.items[2].b, (Pt{192, 96}));
  EXPECT_EQ(BuildFigure(tool(3), {Pt{100, 100}, Pt{100, 100}, Pt{}}, g, 16).items.size(), 1u);
  // Horizontal line with its price one text line above at column 2; vertical line over the plot.
  Figure h = BuildFigure(tool(29), {Pt{300, 202}, Pt{}, Pt{}}, g, 16);
  EXPECT_EQ(h.items[0].a, (Pt{50, 202}));
  EXPECT_EQ(h.items[0].b, (Pt{730, 202}));
  EXPECT_EQ(h.items[1].a, (Pt{2, 186}));
  EXPECT_EQ(h.items[1].text, "50.000");
  Figure v = BuildFigure(tool(30), {Pt{300, 202}, Pt{}, Pt{}}, g, 16);
  EXPECT_EQ(v.items[0].a, (Pt{300, 20}));
  EXPECT_EQ(v.items[0].b, (Pt{300, 384}));
}

TEST(UserLineFigures, ArcsFansRectanglesMarksAndTexts) {
  const PaneGeometry g = pane(0, 100);
  struct ArcCase {
    Pt p1, p2;
    Pt topLeft, bottomRight;
    int start;
  };
  // Radii 40 x 30 in each of the four placements of P2 around P1.
  const std::vector<ArcCase> arcs = {
      {{300, 100}, {260, 130}, {260, 100}, {340, 160}, 90},   // lower-left: centre (S, V)
      {{300, 100}, {340, 130}, {300, 70}, {380, 130}, 180},   // lower-right: centre (U, E)
      {{300, 100}, {260, 70}, {220, 70}, {300, 130}, 0},      // upper-left: centre (U, E)
      {{300, 100}, {340, 70}, {260, 40}, {340, 100}, 270},    // upper-right: centre (S, V)
  };
  for (const ArcCase& c : arcs) {
    Figure f = BuildFigure(tool(7), {c.p1, c.p2, Pt{}}, g, 16);
    ASSERT_EQ(f.items.size(), 1u);
    EXPECT_EQ(f.items[0].a, c.topLeft) << c.start;
    EXPECT_EQ(f.items[0].b, c.bottomRight) << c.start;
    EXPECT_EQ(f.items[0].startAngle, c.start);
    EXPECT_EQ(f.items[0].spanAngle, 180);
    EXPECT_EQ(BuildFigure(tool(7), {c.p1, c.p2, Pt{}}, g, 16, true).items.size(), 2u);  // with its chord
  }
  // Fan: vertical to the top (P2 above), horizontal to the right edge, ray through P2, 8 dotted rays.
  Figure fan = BuildFigure(tool(20), {Pt{100, 300}, Pt{200, 100}, Pt{}}, g, 16);
  const auto fl = items(fan, FigKind::Line);
  ASSERT_EQ(fl.size(), 11u);
  EXPECT_EQ(fl[0]->b, (Pt{100, 20}));
  EXPECT_EQ(fl[1]->b, (Pt{730, 300}));
  EXPECT_EQ(items(fan, FigKind::Text)[0]->a, (Pt{200, 200}));  // 2:1 at (U, E + (V - E) / 2)
  EXPECT_EQ(items(fan, FigKind::Text)[1]->a, (Pt{150, 100}));  // 2:1 at (S + (U - S) / 2, V)
  EXPECT_TRUE(BuildFigure(tool(20), {Pt{200, 300}, Pt{100, 100}, Pt{}}, g, 16).items.empty());
  Figure speed = BuildFigure(tool(19), {Pt{100, 300}, Pt{200, 0 + 150}, Pt{}}, g, 16);
  EXPECT_EQ(items(speed, FigKind::Text)[0]->a, (Pt{200, 250}));
  EXPECT_EQ(items(speed, FigKind::Text)[1]->a, (Pt{200, 200}));
  // Rectangle from any two corners; marks at (S - 8, E); a text box from its point, clipped to 200 x 200.
  Figure r = BuildFigure(tool(21), {Pt{300, 100}, Pt{200, 150}, Pt{}}, g, 16);
  EXPECT_EQ(r.items[0].a, (Pt{200, 100}));
  EXPECT_EQ(r.items[0].b, (Pt{300, 150}));
  EXPECT_EQ(BuildFigure(tool(22), {Pt{300, 100}, Pt{}, Pt{}}, g, 16).items[0].kind, FigKind::UpArrow);
  EXPECT_EQ(BuildFigure(tool(23), {Pt{300, 100}, Pt{}, Pt{}}, g, 16).items[0].a, (Pt{292, 100}));
  XXLine t = tool(24);
  t.FString = "突破";
  t.FFontSize = 12;
  Figure tf = BuildFigure(t, {Pt{300, 150}, Pt{}, Pt{}}, g, 16);
  EXPECT_EQ(tf.items[0].text, "突破");
  EXPECT_TRUE(tf.items[0].clipped);
  EXPECT_EQ(tf.items[0].a, (Pt{300, 150}));  // starts at the point placed
  EXPECT_EQ(tf.items[0].clip, (TRect{300, 150, 500, 350}));
  EXPECT_EQ(tf.items[0].fontSize, 12);
}

TEST(UserLineFigures, RulerMeasures) {
  const PaneGeometry g = pane(0, 364 + 0.0, 5);  // one price per row: row r has price 384 - r
  // From row 284 (100) to row 184 (200), 50 pixels = 10 bars.
  EXPECT_EQ(RulerText(g, {100, 284}, {150, 184}), "距离 10,涨跌 100.00,涨幅100.00％  数值:200.00");
  Figure f = BuildFigure(tool(32), {Pt{100, 284}, Pt{150, 184}, Pt{}}, g, 16);
  ASSERT_EQ(f.items.size(), 2u);
  EXPECT_EQ(f.items[1].a, (Pt{125, 284}));
  EXPECT_EQ(f.items[1].colour, 0x00FF00u);
}

TEST(UserLineHandles, HandlesAndHitAreas) {
  const PaneGeometry g = pane(0, 100);
  // Two points: corners and edge middles in order P1, middle of P1's row, (U, E), ...
  LineHandles two = ComputeHandles(tool(1), {Pt{100, 200}, Pt{200, 100}, Pt{}}, g);
  ASSERT_EQ(two.count, 8);
  const Pt centres[8] = {{100, 200}, {150, 200}, {200, 200}, {200, 150},
                         {200, 100}, {150, 100}, {100, 100}, {100, 150}};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(two.rec[i], (TRect{centres[i].x - 5, centres[i].y - 5, centres[i].x + 5, centres[i].y + 5})) << i;
  EXPECT_TRUE(RectContains(two.body, 120, 120));
  struct OneCase {
    int type;
    TRect handle, body;
  };
  const std::vector<OneCase> ones = {
      {22, {295, 95, 305, 105}, {290, 90, 310, 110}},
      {29, {680, 50, 780, 150}, {50, 95, 730, 105}},
      {30, {250, -30, 350, 70}, {295, 20, 305, 384}},
      {24, {275, 75, 325, 125}, {300, 100, 500, 300}},  // the text's box below and right of the point
  };
  for (const OneCase& c : ones) {
    LineHandles h = ComputeHandles(tool(c.type), {Pt{300, 100}, Pt{}, Pt{}}, g);
    EXPECT_EQ(h.count, 1);
    EXPECT_EQ(h.rec[0], c.handle) << c.type;
    EXPECT_EQ(h.body, c.body) << c.type;
  }
  LineHandles three = ComputeHandles(tool(6), {Pt{100, 200}, Pt{200, 100}, Pt{150, 300}}, g);
  EXPECT_EQ(three.count, 3);
  EXPECT_EQ(three.rec[2], (TRect{145, 295, 155, 305}));
  EXPECT_EQ(three.body, (TRect{100, 100, 200, 300}));
}

class LineEditTest : public ::testing::Test {
 protected:
  // Price 0 ... 364 over rows 384 ... 20 (one price per row); 5 pixels per bar.
  PaneGeometry g = pane(0, 364);
  TChartPane p;
  void SetUp() override { p.ZhouQi = wsDay; }
  // The pixel of an anchor.
  Pt at(int bar, double price) { return AnchorPixel(g, bar, price); }
};

TEST_F(LineEditTest, PanMovesEveryAnchorAndReleaseKeepsThem) {
  p.FLine = {tool(1, {10, 30, 0}, {100, 200, 0})};
  const Pt mid{(at(10, 100).x + at(30, 200).x) / 2, (at(10, 100).y + at(30, 200).y) / 2};
  EXPECT_EQ(PressOnLines(p, g, mid.x, mid.y), ctPan);
  EXPECT_TRUE(p.FLine[0].Bedit);
  EXPECT_EQ(p.FLine[0].nCtrPt, 8);
  DragLines(p, g, ctPan, mid.x, mid.y, mid.x + 25, mid.y - 50);
  EXPECT_EQ(p.FLine[0].FXX[0], 15);
  EXPECT_EQ(p.FLine[0].FXX[1], 35);
  EXPECT_FLOAT_EQ(p.FLine[0].FYY[0], 150);
  EXPECT_FLOAT_EQ(p.FLine[0].FYY[1], 250);
  EXPECT_EQ(p.FLine[0].oldfxx[0], 10);  // still the press's anchors while held
  EndDrag(p);
  EXPECT_EQ(p.FLine[0].oldfxx[0], 15);
  // A press beside it clears the selection.
  EXPECT_EQ(PressOnLines(p, g, 700, 30), ctNone);
  EXPECT_FALSE(p.FLine[0].Bedit);
}

TEST_F(LineEditTest, HandlesReshapeTheirCoordinatesOnly) {
  struct Case {
    int handle;
    std::array<int, 2> bars;
    std::array<float, 2> prices;
  };
  // Dragging 10 bars right and 40 up from each handle of the line 10/100 -> 30/200.
  const std::vector<Case> cases = {
      {0, {20, 30}, {140, 200}}, {1, {10, 30}, {140, 200}}, {2, {10, 40}, {140, 200}}, {3, {10, 40}, {100, 200}},
      {4, {10, 40}, {100, 240}}, {5, {10, 30}, {100, 240}}, {6, {20, 30}, {100, 240}}, {7, {20, 30}, {100, 200}},
  };
  for (const Case& c : cases) {
    p.FLine = {tool(21, {10, 30, 0}, {100, 200, 0})};
    const LineHandles h = ComputeHandles(p.FLine[0], LinePixels(p.FLine[0], g), g);
    const int x = (h.rec[c.handle].Left + h.rec[c.handle].Right) / 2;
    const int y = (h.rec[c.handle].Top + h.rec[c.handle].Bottom) / 2;
    ASSERT_EQ(PressOnLines(p, g, x, y), ctEdit) << c.handle;
    EXPECT_EQ(p.FLine[0].nCtrPt, c.handle);
    DragLines(p, g, ctEdit, x, y, x + 50, y - 40);
    EXPECT_EQ(p.FLine[0].FXX[0], c.bars[0]) << c.handle;
    EXPECT_EQ(p.FLine[0].FXX[1], c.bars[1]) << c.handle;
    EXPECT_FLOAT_EQ(p.FLine[0].FYY[0], c.prices[0]) << c.handle;
    EXPECT_FLOAT_EQ(p.FLine[0].FYY[1], c.prices[1]) << c.handle;
  }
  // Three points: handle j moves point j.
  p.FLine = {tool(6, {10, 30, 20}, {100, 200, 50})};
  const Pt third = at(20, 50);
  ASSERT_EQ(PressOnLines(p, g, third.x, third.y), ctEdit);
  EXPECT_EQ(p.FLine[0].nCtrPt, 2);
  DragLines(p, g, ctEdit, third.x, third.y, third.x - 10, third.y + 20);
  EXPECT_EQ(p.FLine[0].FXX, (std::array<std::int32_t, 3>{10, 30, 18}));
  EXPECT_FLOAT_EQ(p.FLine[0].FYY[2], 30);
}

TEST_F(LineEditTest, OtherPeriodsHiddenLinesAndMarksAreNotHit) {
  XXLine weekly = tool(29, {10, 0, 0}, {100, 0, 0});
  weekly.Fweek = wsWeek;
  XXLine mark = tool(50, {10, 0, 0}, {100, 0, 0});
  p.FLine = {weekly, mark};
  const Pt a = at(10, 100);
  EXPECT_EQ(PressOnLines(p, g, a.x, a.y), ctNone);
  p.ZhouQi = wsWeek;  // back on the weekly chart it is hit again
  EXPECT_EQ(PressOnLines(p, g, a.x + 100, a.y), ctPan);
  EXPECT_TRUE(p.FLine[0].Bedit);
  EXPECT_FALSE(p.FLine[1].Bedit);
  p.FShowLine = false;
  EXPECT_EQ(PressOnLines(p, g, a.x + 100, a.y), ctNone);
}

// Capturing asks the chart only for what LineCaptureHost offers: a host that
// is no chart, with two panes of 400 rows (tops 0 and 400), takes a line into
// the pane pressed, at that pane's anchors, held inside its plotting rectangle.
class TwoPaneCaptureHost final : public LineCaptureHost {
 public:
  TChartPane upper, lower;
  ChartPointer pointer;
  UserLineStore lines{*this};
  ChartOptions options;
  PaneGeometry geometry = pane(0, 364);
  int redraws = 0;

  TChartPane& BarPane(int i) override { return i == 0 ? upper : lower; }
  TChartPane& TimeSharingPane(bool) override { return upper; }
  void Redraw() override { ++redraws; }
  void ReportError(const std::string&) override {}
  ChartPointer& Pointer() override { return pointer; }
  UserLineStore& Lines() override { return lines; }
  const ChartOptions& Options() const override { return options; }
  ChartHit HitAt(int x, int y) override {
    const int i = y < 400 ? 0 : 1;
    return {static_cast<TWeiStyle>(static_cast<int>(TWeiStyle::wsGS1) + i), &BarPane(i), i};
  }
  int ShownPaneCount() const override { return 2; }
  TChartPane& ShownPane(int i) override { return BarPane(i); }
  PaneGeometry ShownPaneGeometry(int, int) override { return geometry; }
  int ShownPaneTop(int i) const override { return 400 * i; }
};

TEST(LineCaptureHostTest, LineGoesToThePressedPaneThroughTheHostAlone) {
  TwoPaneCaptureHost host;
  host.options.instrumentCode = "RBL8";
  LineCapture capture(host);
  capture.Choose({1, 0x00FF00, 3, "线段"});
  EXPECT_EQ(host.pointer.FCursorType, ctDrawLine);
  EXPECT_EQ(host.lines.Current, &host.upper);  // a chosen tool starts on the main pane
  // Rows 400 + 120 and 400 + 220 of the control: rows 120 and 220 of the lower pane.
  ASSERT_TRUE(capture.Press(300, 520));
  EXPECT_EQ(capture.Pane(), &host.lower);
  EXPECT_EQ(capture.PaneIndex(), 1);
  EXPECT_EQ(host.lines.Current, &host.lower);
  TRect confine;
  ASSERT_TRUE(capture.ConfineRect(confine));
  EXPECT_EQ(confine.Left, 50);
  EXPECT_EQ(confine.Right, 730);
  EXPECT_EQ(confine.Top, 420);
  EXPECT_EQ(confine.Bottom, 784);
  capture.Move(900, 950);  // beyond the pane: held at its plotting rectangle's corner
  EXPECT_EQ(host.pointer.FLine.FXX[1], 730);
  EXPECT_EQ(static_cast<int>(host.pointer.FLine.FYY[1]), 784);
  capture.Release(400, 620);
  EXPECT_EQ(host.pointer.FCursorType, ctNone);
  EXPECT_TRUE(host.upper.FLine.empty());
  ASSERT_EQ(host.lower.FLine.size(), 1u);
  const XXLine& l = host.lower.FLine[0];
  EXPECT_EQ(l.FType, 1);
  EXPECT_EQ(l.FColor, 0x00FF00u);
  EXPECT_EQ(l.FLineWidth, 3);
  EXPECT_EQ(l.fcode, "RBL8");
  // Columns 300 and 400 at 5 pixels a bar from column 50: bars 50 and 70; one
  // value a row from 364 at row 20: rows 120 and 220 are about 264 and 164.
  EXPECT_EQ(l.FXX[0], 50);
  EXPECT_EQ(l.FXX[1], 70);
  EXPECT_NEAR(l.FYY[0], 264, 1.0);
  EXPECT_NEAR(l.FYY[1], 164, 1.0);
  EXPECT_GE(host.redraws, 4);  // choose, press, move, release each ask for a redraw
}

// Capturing lines on a laid-out chart: 1000 x 618, panes 300, 150, 150.
class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setProgramDir(dir.path());
    chart = std::make_unique<TGP>(&catalogue, charttest::mainGroup());
    chart->SetSize(1000, 618);
    charttest::feedBars(*chart, 300);
    chart->SetOption(&ChartOptions::instrumentCode, "RBL8");
    chart->ReDraw();
    input = std::make_unique<ChartInput>(*chart);
  }
  void choose(int picture, std::uint32_t colour = 0x0000FF, int width = 2) {
    input->capture().Choose({picture, colour, width, ""});
  }
  PaneGeometry geo(int i = 0) { return ShownPaneGeometry(*chart, i, input->lineHeight); }
  testing::TempDir dir;
  charttest::TestCatalogue catalogue;
  std::unique_ptr<TGP> chart;
  std::unique_ptr<ChartInput> input;
};

TEST_F(CaptureTest, TwoPointLineIsPressDragRelease) {
  choose(1);
  EXPECT_EQ(chart->Pointer().FCursorType, ctDrawLine);
  EXPECT_EQ(chart->Lines().Current, &chart->K_Main());
  input->MouseDown(300, 100);
  EXPECT_EQ(chart->Pointer().FLineCount, 1);
  EXPECT_EQ(input->Shape(), MouseShape::Draw);
  TRect confine;
  ASSERT_TRUE(input->capture().ConfineRect(confine));
  EXPECT_EQ(confine.Top, geo().t);
  EXPECT_EQ(confine.Bottom, 300 - geo().b);
  input->MouseMove(350, 150, true);
  EXPECT_EQ(chart->Pointer().FLine.FXX[1], 350);
  input->MouseMove(400, 900, true);  // held inside the pane
  EXPECT_EQ(static_cast<int>(chart->Pointer().FLine.FYY[1]), confine.Bottom);
  input->MouseMove(400, 120, true);
  input->MouseUp(400, 120);
  EXPECT_EQ(chart->Pointer().FCursorType, ctNone);
  ASSERT_EQ(chart->K_Main().FLine.size(), 1u);
  const XXLine& l = chart->K_Main().FLine[0];
  const PaneGeometry g = geo();
  EXPECT_EQ(l.FType, 1);
  EXPECT_EQ(l.FColor, 0x0000FFu);
  EXPECT_EQ(l.FLineWidth, 2);
  EXPECT_EQ(l.Fweek, wsDay);
  EXPECT_EQ(l.fcode, "RBL8");
  EXPECT_EQ(l.FXX[0], g.BarAt(300));
  EXPECT_EQ(l.FXX[1], g.BarAt(400));
  EXPECT_FLOAT_EQ(l.FYY[0], static_cast<float>(g.YToValue(100)));
  EXPECT_FLOAT_EQ(l.FYY[1], static_cast<float>(g.YToValue(120)));
  // Drawn back where it was captured (bar centres).
  const auto px = LinePixels(l, g);
  EXPECT_NEAR(px[0].x, 300, 5);
  EXPECT_NEAR(px[1].y, 120, 1);
}

TEST_F(CaptureTest, ThreeAndOnePointToolsAndTheRuler) {
  choose(6);
  input->MouseDown(200, 100);
  input->MouseUp(300, 150);
  EXPECT_EQ(chart->Pointer().FLineCount, 2);
  EXPECT_EQ(chart->Pointer().FCursorType, ctDrawLine);
  input->MouseMove(250, 200, false);  // the third point follows the mouse
  EXPECT_EQ(chart->Pointer().FLine.FXX[2], 250);
  input->MouseDown(260, 210);
  input->MouseUp(260, 210);
  ASSERT_EQ(chart->K_Main().FLine.size(), 1u);
  EXPECT_EQ(chart->K_Main().FLine[0].FPointCount, 3);
  EXPECT_EQ(chart->K_Main().FLine[0].FXX[2], geo().BarAt(260));

  choose(29);
  input->MouseDown(500, 150);
  input->MouseUp(500, 150);
  ASSERT_EQ(chart->K_Main().FLine.size(), 2u);
  EXPECT_EQ(chart->K_Main().FLine[1].FType, 29);

  choose(kToolRuler);
  input->MouseDown(300, 100);
  input->MouseMove(400, 200, true);
  EXPECT_EQ(chart->Pointer().FLineCount, 1);  // measuring while held
  input->MouseUp(400, 200);
  EXPECT_EQ(chart->Pointer().FCursorType, ctNone);
  EXPECT_EQ(chart->K_Main().FLine.size(), 2u);  // nothing left behind

  // A line on an indicator pane goes to that pane with its own coordinates.
  choose(1);
  input->MouseDown(300, 330);
  input->MouseUp(350, 400);
  ASSERT_EQ(chart->GS(1).FLine.size(), 1u);
  EXPECT_EQ(chart->Lines().LastPressed, &chart->GS(1));
}

TEST_F(CaptureTest, PressesBesideThePanesAndCancelledTextsStoreNothing) {
  choose(1);
  input->MouseDown(300, 610);  // the tab bar
  EXPECT_EQ(chart->Pointer().FLineCount, 0);
  input->MouseUp(300, 610);
  EXPECT_EQ(chart->Pointer().FCursorType, ctNone);
  EXPECT_TRUE(chart->K_Main().FLine.empty());

  bool accept = false;
  input->capture().OnAskText = [&](XXLine& l) {
    l.FString = "高点";
    l.FColor = 0x00FF00;
    l.FFontSize = 12;
    return accept;
  };
  choose(kToolText);
  input->MouseDown(300, 100);
  input->MouseUp(300, 100);
  EXPECT_TRUE(chart->K_Main().FLine.empty());
  accept = true;
  choose(kToolText);
  input->MouseDown(300, 100);
  input->MouseUp(300, 100);
  ASSERT_EQ(chart->K_Main().FLine.size(), 1u);
  EXPECT_EQ(chart->K_Main().FLine[0].FString, "高点");
  EXPECT_EQ(chart->K_Main().FLine[0].FFontSize, 12);
}

TEST_F(CaptureTest, StripButtonsThatAreNotTools) {
  chart->K_Main().FLine = {tool(1, {10, 20, 0}, {10, 20, 0})};
  choose(kToolHide);
  // Hidden: pressed button.
  input->capture().Choose({kToolHide, 0, 1, ""}, true);
  EXPECT_FALSE(chart->K_Main().FShowLine);
  input->capture().Choose({kToolHide, 0, 1, ""}, false);
  EXPECT_TRUE(chart->K_Main().FShowLine);
  choose(1);
  choose(kToolMouse);
  EXPECT_EQ(chart->Pointer().FCursorType, ctNone);
  choose(kToolClear);
  EXPECT_TRUE(chart->K_Main().FLine.empty());
}

TEST_F(CaptureTest, ContinuousDrawingStartsTheLastToolAtTheRelease) {
  chart->Pointer().BLXHX = true;
  choose(1);
  input->MouseDown(200, 100);
  input->MouseUp(250, 120);
  ASSERT_EQ(chart->K_Main().FLine.size(), 1u);
  // A press beside the line in browse mode: the tool again, its first point at the release.
  input->MouseDown(600, 200);
  EXPECT_EQ(chart->Pointer().FCursorType, ctDrawLine);
  input->MouseUp(600, 200);
  EXPECT_EQ(chart->Pointer().FLineCount, 1);
  input->MouseMove(700, 220, false);
  input->MouseDown(700, 220);
  input->MouseUp(700, 220);
  ASSERT_EQ(chart->K_Main().FLine.size(), 2u);
  EXPECT_EQ(chart->K_Main().FLine[1].FXX[0], geo().BarAt(600));
  EXPECT_EQ(chart->K_Main().FLine[1].FXX[1], geo().BarAt(700));
}

TEST_F(CaptureTest, SelectMoveAndDeleteWithTheMouse) {
  choose(1);
  input->MouseDown(300, 100);
  input->MouseUp(400, 200);
  ASSERT_EQ(chart->K_Main().FLine.size(), 1u);
  const int before = chart->K_Main().FLine[0].FXX[0];
  input->MouseMove(350, 150, false);
  EXPECT_EQ(input->Shape(), MouseShape::Hand);
  input->MouseDown(350, 150);
  EXPECT_EQ(chart->Pointer().FCursorType, ctPan);
  EXPECT_TRUE(chart->K_Main().FLine[0].Bedit);
  input->MouseMove(400, 150, true);
  input->MouseUp(400, 150);
  EXPECT_EQ(chart->Pointer().FCursorType, ctNone);
  EXPECT_EQ(chart->K_Main().FLine[0].FXX[0], before + static_cast<int>(50 / chart->View().Scale()));
  chart->Lines().SetSelectedColor(0x123456);
  EXPECT_EQ(chart->K_Main().FLine[0].FColor, 0x123456u);
  EXPECT_TRUE(input->KeyDown(ChartKey::Delete));
  EXPECT_TRUE(chart->K_Main().FLine.empty());
}

}  // namespace
}  // namespace corvane
