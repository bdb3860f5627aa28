// The renderer paints what the model laid out: pixels at computed places.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <algorithm>
#include <cstdlib>

#include "chart/pane_scene.h"
#include "chart/theme.h"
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

// A scene paints the same picture whatever happens to the chart after its
// layout: colours, bar style, focus, tabs, user lines and the line being drawn
// all come from the scene.
TEST(ScenePixels, AScenePaintsWhatItHoldsWhateverTheChartBecame) {
  ChartFixture f(800, 600);
  f.feed(sampleBars());
  f.chart->SetOption(&ChartOptions::showTabBar, true);
  const QImage before = f.draw();
  const ChartScene scene = f.chart->Scene();
  QImage painted;
  f.renderer.render(*f.chart, scene, painted);
  ASSERT_EQ(painted, before);
  // The main pane's left axis line is drawn in the line colour.
  const PaneScene& main = scene.panes.at(0).scene;
  EXPECT_EQ(hex(px(painted, main.m, main.H / 2)), hex(scene.lineColor));

  f.chart->Look().background = kWhite;
  f.chart->Look().fillStyle = wCenter;
  f.chart->GS(0).Focus = true;
  f.chart->GS(0).KStype = ksClose;
  f.chart->Tabs().SelectGroup(1);
  XXLine line;
  line.FType = 0;
  line.Fweek = static_cast<std::uint8_t>(f.chart->GS(0).ZhouQi);
  line.FColor = kRed;
  line.FXX = {5, 25, 0};
  line.FYY = {105, 118, 0};
  f.chart->GS(0).FLine.push_back(line);
  f.chart->Pointer().FCursorType = ctDrawLine;
  f.chart->Pointer().FLineCount = 1;
  f.chart->Lines().Current = &f.chart->GS(0);
  QImage again;
  f.renderer.render(*f.chart, scene, again);
  EXPECT_TRUE(again == before) << "the painter read the chart instead of the scene";
}

TEST(CandlePixels, UpDownAndDojiBodiesAndWicks) {
  ChartFixture f(800, 600);
  f.feed(sampleBars());
  ASSERT_TRUE(f.chart->Formulas().SetWFCString(1, "X:=1;"));  // candles only
  f.chart->SetBarScale(10);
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

TEST(CandlePixels, BarChartTicksOpenLeftCloseRightInLighterColours) {
  ChartFixture f(800, 600);
  f.feed(sampleBars());
  ASSERT_TRUE(f.chart->Formulas().SetWFCString(1, "X:=1;"));
  f.chart->SetBarScale(10);
  f.chart->SetOption(&ChartOptions::barStyle, ksAmericia);
  QImage img = f.draw();
  const PaneScene& s = f.scene(0);
  // Bar 27 rises 104 -> 116 (light red), bar 28 falls 116 -> 105 (light aqua).
  struct Case {
    int bar;
    double open, close;
    std::uint32_t colour;
  } cases[] = {{27, 104, 116, 0x3232FF}, {28, 116, 105, 0xFFFF54}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bar);
    const int x = s.X(c.bar), xc = s.Xc(c.bar);
    EXPECT_EQ(hex(px(img, x + 1, s.Y(c.open))), hex(c.colour)) << "open tick on the left";
    EXPECT_EQ(hex(px(img, xc + 2, s.Y(c.close))), hex(c.colour)) << "close tick on the right";
    EXPECT_EQ(hex(px(img, x + 1, s.Y(c.close))), hex(kBlack));
    EXPECT_EQ(hex(px(img, xc + 2, s.Y(c.open))), hex(kBlack));
  }
  // Closes only: the wick without ticks.
  f.chart->SetOption(&ChartOptions::barStyle, ksClose);
  img = f.draw();
  EXPECT_EQ(hex(px(img, s.X(27) + 1, s.Y(104))), hex(kBlack));
  EXPECT_EQ(hex(px(img, s.Xc(27), s.Y(110))), hex(0x3232FF));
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
      EXPECT_EQ(f.chart->View().GSH(i), c.heights[i]);
      EXPECT_EQ(f.chart->View().PaneTop(i), top);
      const PaneScene& s = f.scene(i);
      EXPECT_EQ(s.H, c.heights[i]);
      // The frame's top line and the left axis line in the line colour.
      EXPECT_EQ(hex(px(img, s.m + 3, top)), hex(kMaroon));
      EXPECT_EQ(hex(px(img, s.m, top + s.H / 2)), hex(kMaroon));
      // Only the lowest pane has the date axis.
      EXPECT_EQ(s.dateAxisY >= 0, i == c.panes - 1);
      top += c.heights[i];
    }
    EXPECT_EQ(top + kTabHeight, c.height);
  }
}

TEST(IndicatorPixels, ConstantLinedotRowAndColorstickSigns) {
  ChartFixture f(800, 600);
  f.feed(sampleBars());
  f.chart->SetBarScale(10);
  ASSERT_TRUE(f.chart->Formulas().SetWFCString(2, "S:IF(CLOSE>OPEN,5,-3),COLORSTICK;0,LINEDOT,COLORWHITE;"));
  QImage img = f.draw();
  const PaneScene& s = f.scene(1);
  const int top = f.chart->View().PaneTop(1);
  ASSERT_TRUE(s.drawable);
  const int y0 = top + s.Y(0);
  // The dotted zero line: every second column from the left axis.
  int white = 0, other = 0;
  for (int x = s.m + 2; x < s.e - 2; ++x) (px(img, x, y0) == kWhite ? white : other)++;
  EXPECT_GT(white, 5);
  EXPECT_GT(other, 5);
  EXPECT_EQ(hex(px(img, s.m + 10, y0)), hex(kWhite));
  EXPECT_NE(hex(px(img, s.m + 11, y0)), hex(kWhite));
  // Sticks from the zero row: red upwards for 5 (bar 27 rises), aqua downwards for -3 (bar 28 falls).
  EXPECT_EQ(hex(px(img, s.Xc(27), top + s.Y(2.5))), hex(kRed));
  EXPECT_EQ(hex(px(img, s.Xc(28), top + s.Y(-1.5))), hex(kAqua));
  EXPECT_EQ(hex(px(img, s.Xc(28), top + s.Y(2.5))), hex(kBlack)) << "nothing above the zero row";
  EXPECT_EQ(hex(px(img, s.Xc(28) + 1, top + s.Y(-1.5))), hex(kBlack)) << "a stick is one pixel wide";
}

TEST(AxisPixels, DottedGridRowsAndTheLastPriceBox) {
  ChartFixture f(800, 600);
  f.feed(sampleBars());
  ASSERT_TRUE(f.chart->Formulas().SetWFCString(1, "X:=1;"));
  f.chart->SetBarScale(10);
  QImage img = f.draw();
  const PaneScene& s = f.scene(0);
  ASSERT_GE(s.labels.size(), 3u);
  // A grid row in the middle: line colour and background alternate left of the bars.
  const int y = s.labels[1].y;
  for (int x = s.m + 2; x < s.m + 12; ++x)
    EXPECT_EQ(hex(px(img, x, y)), hex((x - s.m) % 2 == 0 ? kMaroon : kBlack)) << x;
  // The last close 110 in a grey box with a red frame in the left band.
  ASSERT_TRUE(s.lastPrice.shown);
  const int yb = s.Y(110);
  EXPECT_EQ(s.lastPrice.top, yb - 7);
  EXPECT_EQ(s.lastPrice.bottom, yb + s.g - 4);
  // The box from (1, top) to (m - 1, bottom), its right and bottom edges inside.
  EXPECT_EQ(hex(px(img, 1, yb)), hex(kRed));
  EXPECT_EQ(hex(px(img, s.m - 2, yb)), hex(kRed));
  EXPECT_NE(hex(px(img, s.m - 1, yb)), hex(kRed));
  EXPECT_EQ(hex(px(img, 10, s.lastPrice.top)), hex(kRed));
  EXPECT_EQ(hex(px(img, 10, s.lastPrice.bottom - 1)), hex(kRed));
  EXPECT_EQ(hex(px(img, 2, s.lastPrice.top + 1)), hex(0x808080));
  // Its number in white inside the box.
  int whites = 0;
  for (int x = 2; x < s.m - 1; ++x)
    for (int yy = s.lastPrice.top + 1; yy < s.lastPrice.bottom; ++yy) whites += px(img, x, yy) == kWhite;
  EXPECT_GT(whites, 10);
}

TEST(TabBarPixels, BackgroundSelectedGroupAndGreenFiller) {
  ChartFixture f(300, 400, {"MACD", "MACD", "MACD", "MACD", "MACD", "MACD", "MACD"});
  f.feed(sampleBars());
  QImage img = f.draw();
  const int y = 400 - kTabHeight + 2;
  // Background 28 lighter than black; the first group tab selected (0x505050);
  // the tabs that do not fit give way to green.
  EXPECT_EQ(hex(px(img, 299, y)), hex(0x008000));
  EXPECT_EQ(hex(px(img, 1, y)), hex(0x505050));
  bool sawTabBackground = false;
  for (int x = 0; x < 270; ++x) sawTabBackground |= px(img, x, y) == 0x1C1C1C;
  EXPECT_TRUE(sawTabBackground);
  // A wide chart holds every tab: no green.
  ChartFixture wide(1400, 400);
  wide.feed(sampleBars());
  QImage all = wide.draw();
  EXPECT_EQ(hex(px(all, 1399, y)), hex(0x1C1C1C));
}

}  // namespace
}  // namespace corvane::viewtest

namespace corvane::viewtest {
namespace {

// Odd data never breaks the painting: no bars, one bar, values that are not
// numbers or far out of range, tiny and huge zoom, tiny and one-pane charts.
TEST(RobustPainting, OddDataAndSizes) {
  for (int bars : {0, 1, 3, 200}) {
    SCOPED_TRACE(bars);
    ChartFixture f(500, 400);
    std::vector<Bar> b;
    for (int i = 0; i < bars; ++i) b.push_back({10.0 + i, 12.0 + i, 9.0 + i, 11.0 + i});
    if (bars) f.feed(b);
    const bool ran = f.chart->Formulas().SetWFCString(2, "A:C*1E300*1E300;B:0/0;C1:C*1E200,COLORSTICK;D:C,VOLSTICK;"
                                              "DRAWTEXT(1,C*1E300,'x');STICKLINE(1,0,C*1E250,3,0);"
                                              "DRAWBAND(C,255,C*1E300,65280);TWR(C*1E300);BTX(A);DRAWNUMBER(1,C,C*1E300);");
    EXPECT_TRUE(ran || bars == 0) << f.chart->GS(1).FErrorString;
    for (double scale : {0.22, 1.0, 5.0, 300.0}) {
      f.chart->SetBarScale(scale);
      QImage img = f.draw();
      EXPECT_EQ(img.size(), QSize(500, 400));
    }
    f.chart->SetTechWindows(1);
    f.chart->SetSize(12, 12);
    EXPECT_EQ(f.draw().size(), QSize(12, 12));
    f.chart->SetSize(5, 5);
    EXPECT_EQ(f.draw().size(), QSize(5, 5));
    f.chart->SetOption(&ChartOptions::showTimeSharing, true);
    f.chart->SetSize(300, 200);
    EXPECT_EQ(f.draw().size(), QSize(300, 200));
  }
}

}  // namespace
}  // namespace corvane::viewtest

namespace corvane::viewtest {
namespace {

// With High a slanted line is blended into its neighbours; without, it is plain.
TEST(HighLines, SlantedLinesBlendOnlyWithTheHighSwitch) {
  for (bool high : {false, true}) {
    SCOPED_TRACE(high);
    ChartFixture f(600, 400);
    std::vector<Bar> b;
    for (int i = 0; i < 40; ++i) b.push_back({100.0 + 3 * i, 100.0 + 3 * i, 100.0 + 3 * i, 100.0 + 3 * i});
    f.feed(b);
    ASSERT_TRUE(f.chart->Formulas().SetWFCString(2, "A:C,COLORWHITE;"));
    f.chart->SetBarScale(10);
    f.chart->SetOption(&ChartOptions::highQuality, high);
    QImage img = f.draw();
    const PaneScene& s = f.scene(1);
    const int top = f.chart->View().PaneTop(1);
    int blended = 0, white = 0;
    for (int x = s.Xc(30); x < s.Xc(31); ++x)
      for (int y = s.t; y < s.H - s.b; ++y) {
        const std::uint32_t c = px(img, x, top + y);
        const int r = c & 0xFF, g = (c >> 8) & 0xFF, bl = (c >> 16) & 0xFF;
        if (c == kWhite) ++white;
        else if (r == g && g == bl && r > 20 && r < 235) ++blended;
      }
    if (high) {
      EXPECT_GT(blended, 5);
    } else {
      EXPECT_EQ(blended, 0);
      EXPECT_GT(white, 5);
    }
  }
}


// Under every theme the pane titles, each of their values and the axis values
// stand out from the background: each text's place holds pixels of at least the
// chart's least contrast (white values on the white background held none).
TEST(ThemePixels, TitlesValuesAndAxisValuesReadOnEveryTheme) {
  for (const ChartTheme& theme : ChartThemes())
  for (bool focus : {false, true}) {  // a focused chart fills its titles' background
    ChartFixture f(800, 600);
    f.feed(sampleBars());
    f.chart->Look().background = theme.background;
    for (int i = 0; i < kPaneCount; ++i) f.chart->GS(i).Focus = focus;
    const QImage img = f.draw();
    if (const char* dir = std::getenv("CORVANE_APP_PICS"))
      img.save(QString::fromStdString(std::string(dir) + "/theme-" + hex(theme.background) + ".png"));
    const QFont font = f.renderer.font();
    QFont decimals = font;
    decimals.setPixelSize(font.pixelSize() - 1);
    const QFontMetrics fm(font), fmDec(decimals);
    auto width = [&](const std::string& text) {
      auto [head, tail] = SplitDecimals(text);
      return fm.horizontalAdvance(QString::fromStdString(head)) + fmDec.horizontalAdvance(QString::fromStdString(tail));
    };
    // Pixels in r (image coordinates) that read on the background.
    auto inked = [&](const QRect& r, std::uint32_t bg) {
      int n = 0;
      for (int y = std::max(r.top(), 0); y <= std::min(r.bottom(), img.height() - 1); ++y)
        for (int x = std::max(r.left(), 0); x <= std::min(r.right(), img.width() - 1); ++x)
          n += ContrastRatio(px(img, x, y), bg) >= kMinChartContrast;
      return n;
    };
    const auto panes = f.chart->ShownPanes();
    int values = 0;
    for (int i = 0; i < static_cast<int>(panes.size()); ++i) {
      const PaneScene& s = *f.chart->Scene().Of(*panes[i]);
      const int top = f.chart->View().PaneTop(i);
      const int tw = fm.horizontalAdvance(QString::fromStdString(s.title));
      if (!s.title.empty())
        EXPECT_GT(inked(QRect(s.m + 2, top + 2, tw, s.g - 2), focus ? 0x800040 : theme.background), 20)
            << theme.caption << " title of pane " << i << (focus ? " focused" : "");
      int x = s.m + 2 + tw + (s.title.empty() ? 0 : 6);
      for (const TitleItem& item : s.titleItems) {
        const int w = width(item.text);
        if (x + w > s.e) break;
        EXPECT_GT(inked(QRect(x, top + 2, w, s.g - 2), theme.background), 10)
            << theme.caption << " pane " << i << " " << item.text;
        x += w + 9;
        ++values;
      }
      if (!s.current)  // the current pane's band has its own shade
        for (const AxisLabel& l : s.labels)
          if (!l.text.empty() && s.showLeft)
            EXPECT_GT(inked(QRect(0, top + l.top, s.m - 2, s.g - 2), theme.background), 5)
                << theme.caption << " axis " << l.text;
    }
    EXPECT_GE(values, 3) << theme.caption;
  }
  // The white theme's title is dark: its darkest pixel is near black.
  ChartFixture f(800, 600);
  f.feed(sampleBars());
  f.chart->Look().background = 0xFFFFFF;
  const QImage img = f.draw();
  const PaneScene& s = f.scene(0);
  std::uint32_t darkest = 0xFFFFFF;
  for (int y = 2; y < s.g; ++y)
    for (int x = s.m + 2; x < s.m + 40; ++x)
      if (ContrastRatio(px(img, x, y), 0xFFFFFF) > ContrastRatio(darkest, 0xFFFFFF)) darkest = px(img, x, y);
  EXPECT_GT(ContrastRatio(darkest, 0xFFFFFF), 10) << hex(darkest);
}

}  // namespace
}  // namespace corvane::viewtest
