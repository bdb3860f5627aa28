// Drawing directives at computed places: STICKLINE widths and fills, DRAWICON
// and DRAWTEXT on their bars, TWR and BTX box colours, DRAWBAND sides.
#include <gtest/gtest.h>

#include "chart/pane_scene.h"
#include "render_fixture.h"

namespace corvane::viewtest {
namespace {

constexpr std::uint32_t kBlack = 0x000000;

// Bars that rise by 1 every bar from 100 (open 0.5 below the close).
std::vector<Bar> rising(int n) {
  std::vector<Bar> out;
  for (int i = 0; i < n; ++i) out.push_back({99.5 + i, 101.0 + i, 99.0 + i, 100.0 + i});
  return out;
}

struct Drawn {
  ChartFixture f{800, 600};
  QImage img;
  int top = 0;
  const PaneScene* s = nullptr;
  Drawn(double scale, const std::string& program, std::vector<Bar> bars = rising(40)) {
    f.feed(bars);
    f.chart->SetBarScale(scale);
    EXPECT_TRUE(f.chart->Formulas().SetWFCString(2, program)) << f.chart->GS(1).FErrorString;
    img = f.draw();
    top = f.chart->View().PaneTop(1);
    s = &f.scene(1);
  }
  std::uint32_t at(int x, int y) const { return px(img, x, top + y); }
};

TEST(DirectivePixels, SticklineHalfWidthFromBodyWidthAndFill) {
  // Q = 4 at 5 pixels per bar: width 3 gives half-width trunc(4 x 3 / 6) = 2.
  Drawn wide(5, "A:C;STICKLINE(1,100,200,3,0),COLORRED;");
  const PaneScene& s = *wide.s;
  const int i = s.nRight - 1, xc = s.Xc(i), y = s.Y(120);
  for (int dx = -2; dx <= 1; ++dx) EXPECT_EQ(hex(wide.at(xc + dx, y)), hex(0x0000FF)) << dx;
  EXPECT_NE(hex(wide.at(xc + 2, y)), hex(0x0000FF));
  // Width 1: half-width 0, a one-pixel line.
  Drawn thin(5, "A:C;STICKLINE(1,100,200,1,0),COLORRED;");
  const PaneScene& t = *thin.s;
  const int x2 = t.Xc(t.nRight - 1), y2 = t.Y(120);
  EXPECT_EQ(hex(thin.at(x2, y2)), hex(0x0000FF));
  EXPECT_NE(hex(thin.at(x2 - 1, y2)), hex(0x0000FF));
  EXPECT_NE(hex(thin.at(x2 + 1, y2)), hex(0x0000FF));
  // Empty -1 at 12 pixels per bar: a dotted hollow box, background inside.
  Drawn dotted(12, "A:C;STICKLINE(1,100,200,6,-1),COLORYELLOW;");
  const PaneScene& d = *dotted.s;
  const int xd = d.Xc(d.nRight - 1), c = static_cast<int>(d.Q * 6 / 6);
  const int yTop = std::min(d.Y(100), d.Y(200));
  int yellow = 0, dark = 0;
  for (int y = yTop + 2; y < yTop + 22; ++y) (dotted.at(xd - c, y) == 0x00FFFF ? yellow : dark)++;
  EXPECT_GT(yellow, 5);
  EXPECT_GT(dark, 5);
  EXPECT_EQ(hex(dotted.at(xd, yTop + 10)), hex(kBlack)) << "hollow";
}

TEST(DirectivePixels, IconsAndTextsSitOnTheirBarsWhereTheConditionIsOne) {
  Drawn d(12, "A:C;DRAWICON(C=139,C,1);DRAWTEXT(C=137,C,'X'),COLORYELLOW;DRAWTEXT((C=135)*2,C,'Y'),COLORGREEN;");
  const PaneScene& s = *d.s;
  // The red up arrow: centred on the last bar, its bottom edge at the close.
  const int i = 39, xc = s.Xc(i), y = s.Y(139);
  bool red = false;
  for (int dy = 1; dy <= 16; ++dy)
    for (int dx = -6; dx <= 6; ++dx) red |= d.at(xc + dx, y - dy) == 0xFF0000 || (d.at(xc + dx, y - dy) & 0xFF) > 200;
  EXPECT_TRUE(red);
  // Text "X" left-aligned at the bar's left edge around the row of the close.
  bool yellow = false;
  for (int dy = -8; dy <= 8; ++dy)
    for (int dx = 0; dx < 12; ++dx) yellow |= d.at(s.X(37) + dx, s.Y(137) + dy) == 0x00FFFF;
  EXPECT_TRUE(yellow);
  // A condition of 2 draws nothing.
  bool green = false;
  for (int dy = -8; dy <= 8; ++dy)
    for (int dx = 0; dx < 12; ++dx) green |= d.at(s.X(35) + dx, s.Y(135) + dy) == 0x00FF00;
  EXPECT_FALSE(green);
}

TEST(DirectivePixels, TwrAndBtxOverARisingSeries) {
  // TWR: red boxes from the previous value to the current one.
  Drawn twr(12, "X:C,NODRAW;TWR(X);");
  const PaneScene& s = *twr.s;
  const int i = s.nRight - 1;
  const int yMid = (s.Y(100 + i) + s.Y(99 + i)) / 2;
  EXPECT_EQ(hex(twr.at(s.X(i) + 2, yMid)), hex(0x0000FF));
  // BTX: only box 1 (0x0221F7).
  Drawn btx(12, "X:C,NODRAW;BTX(X);");
  const PaneScene& b = *btx.s;
  const int yb = (b.Y(100 + i) + b.Y(99 + i)) / 2;
  EXPECT_EQ(hex(btx.at(b.X(i) + 2, yb)), hex(0x0221F7));
  // Falling: only box 4 (0x03F163).
  std::vector<Bar> down;
  for (int k = 0; k < 40; ++k) down.push_back({200.5 - k, 201.0 - k, 199.0 - k, 200.0 - k});
  Drawn fall(12, "X:C,NODRAW;BTX(X);", down);
  const PaneScene& f = *fall.s;
  const int yf = (f.Y(200 - i) + f.Y(201 - i)) / 2;
  EXPECT_EQ(hex(fall.at(f.X(i) + 2, yf)), hex(0x03F163));
}

TEST(DirectivePixels, DrawbandFillsEachSideInItsColour) {
  // A above B on the first half, below on the second.
  Drawn d(12, "A:IF(C<=130,C+5,C-5);B:C;DRAWBAND(A,255,B,65280);");
  const PaneScene& s = *d.s;
  const int above = 28, below = 37;
  EXPECT_EQ(hex(d.at(s.Xc(above), s.Y(100 + above + 2.5))), hex(0x0000FF));
  EXPECT_EQ(hex(d.at(s.Xc(below), s.Y(100 + below - 2.5))), hex(0x00FF00));
}

}  // namespace
}  // namespace corvane::viewtest
