// What a pane draws, computed without a painter: number formats, value ranges,
// axis rows, title items, high/low labels and the date axis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "chart/pane_scene.h"
#include "chart/tgp.h"
#include "chart_fixture.h"
#include "scene_digest.h"
#include "common/paths.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

TEST(AxisFormatTest, CharactersOfTheBandDecideWidthDecimalsAndDivisor) {
  struct Case {
    double max;
    int band, digit;
    int width, decimals;
    double dh;
    double sample;
    const char* printed;
  } cases[] = {
      {3500, 50, 8, 5, 0, 1, 3499.6, " 3500"},
      {350.5, 50, 8, 3, 2, 1, 350.5, "350.50"},
      {12.3, 50, 8, 2, 3, 1, -12.3, "12.300"},  // absolute value
      {1234567, 50, 8, 5, 0, 100, 1234567, "12346"},
      {-5, 50, 8, 2, 3, 1, -5, "5.000"},
      {12345678901234.0, 50, 8, 8, 2, 1, 1.5, "    1.50"},
      {0.001, 50, 8, 1, 3, 1, 0.001, "0.001"},
      {99999, 50, 8, 5, 0, 1, 99999, "99999"},
      {999999, 50, 8, 5, 0, 10, 999999, "100000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max);
    AxisFormat f = ComputeAxisFormat(c.max, c.band, c.digit);
    EXPECT_EQ(f.width, c.width);
    EXPECT_EQ(f.decimals, c.decimals);
    EXPECT_EQ(f.dh, c.dh);
    EXPECT_EQ(f.Format(c.sample), c.printed);
  }
  EXPECT_EQ(SplitDecimals("3500.25"), (std::pair<std::string, std::string>{"3500.", "25"}));
  EXPECT_EQ(SplitDecimals("-7"), (std::pair<std::string, std::string>{"-7", ""}));
}

// A series over bars 0..4 and a plot made from it.
struct Series {
  std::vector<double> v;
  PlotArg arg() const {
    PlotArg a;
    a.series = v.data();
    a.len = static_cast<int>(v.size());
    return a;
  }
};
Plot plotOf(PlotKind kind, std::vector<PlotArg> args, bool nodraw = false) {
  Plot p;
  p.kind = kind;
  p.args = std::move(args);
  p.attrs.nodraw = nodraw;
  return p;
}
PlotArg num(double v) {
  PlotArg a;
  a.isNumber = true;
  a.number = v;
  return a;
}

TEST(ValueRangeTest, EntriesWidenTheRangeByTheirKind) {
  const double X = kInvalid;
  Series s{{5, 7, X, 3, 100}}, cond{{1, 1, 1, 1, 1}}, other{{20, 30, 40, 50, 60}};
  struct Case {
    const char* what;
    std::vector<Plot> plots;
    int nLeft, nRight;
    double max, min;
  } cases[] = {
      {"visible bars only, invalid skipped", {plotOf(PlotKind::SyLine, {s.arg()})}, 0, 4, 7, 3},
      {"flat range widens by 0.001", {plotOf(PlotKind::SyLine, {num(100)})}, 0, 4, 100.001, 99.999},
      {"nothing valid", {plotOf(PlotKind::SyLine, {s.arg()})}, 2, 3, 0.001, -0.001},
      {"nodraw does not count", {plotOf(PlotKind::SyLine, {s.arg()}), plotOf(PlotKind::SyLine, {num(1000)}, true)}, 0, 4, 7, 3},
      {"stickline takes its prices, not the condition", {plotOf(PlotKind::StickLine, {num(-50), s.arg(), num(9)})}, 0, 4, 9, 3},
      {"drawtext takes its price", {plotOf(PlotKind::DrawText, {num(-50), other.arg()})}, 1, 3, 40, 30},
      {"drawkline takes all four", {plotOf(PlotKind::DrawKLine, {num(1), num(2), num(-3), num(4)})}, 0, 4, 4, -3},
      {"stickbar takes both", {plotOf(PlotKind::StickBar, {num(1), num(8)})}, 0, 4, 8, 1},
      // Positions and colours are not values: a fraction-placed text leaves the range alone.
      {"drawtext_fix", {plotOf(PlotKind::SyLine, {other.arg()}), plotOf(PlotKind::DrawTextFix, {num(1), num(0.5)})}, 0, 2, 30, 20},
      {"drawrectrel", {plotOf(PlotKind::SyLine, {other.arg()}), plotOf(PlotKind::DrawRectRel, {num(0), num(1000)})}, 0, 2, 30, 20},
      {"drawband takes its two curves", {plotOf(PlotKind::DrawBand, {s.arg(), num(255), other.arg(), num(65280)})}, 0, 2, 30, 5},
      {"twr takes P1", {plotOf(PlotKind::Twr, {s.arg()})}, 3, 5, 100, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RangeInput in;
    in.plots = &c.plots;
    in.nLeft = c.nLeft;
    in.nRight = c.nRight;
    ValueRange r = ComputeValueRange(in);
    EXPECT_NEAR(r.max, c.max, 1e-9);
    EXPECT_NEAR(r.min, c.min, 1e-9);
  }
}

TEST(ValueRangeTest, BarsAndTheTimeSharingRules) {
  Series close{{10, 10.5, 10.2}}, hi{{11, 12, 10.6}}, lo{{9.5, 10, 9}};
  std::vector<Plot> none;
  RangeInput in;
  in.plots = &none;
  in.nRight = 3;
  PlotArg h = hi.arg(), l = lo.arg(), c = close.arg();
  in.high = &h;
  in.low = &l;
  in.close = &c;
  ValueRange r = ComputeValueRange(in);
  EXPECT_EQ(r.max, 12);
  EXPECT_EQ(r.min, 9);
  // FsAll: symmetric around the previous close.
  in.high = in.low = nullptr;
  in.timeSharingPrice = true;
  in.fsAll = true;
  in.prevClose = 10.1;
  r = ComputeValueRange(in);
  EXPECT_NEAR(r.max, 10.5, 1e-9);
  EXPECT_NEAR(r.min, 9.7, 1e-9);
  // PR10: the 10 % band when it holds everything.
  in.fsAll = false;
  in.pr10 = true;
  r = ComputeValueRange(in);
  EXPECT_NEAR(r.max, 11.11, 1e-9);
  EXPECT_NEAR(r.min, 9.09, 1e-9);
}

TEST(HighLowTest, NeighbourhoodExtremesOfTheVisibleBars) {
  std::vector<double> high(40, 10), low(40, 5);
  high[5] = 20;   // a high
  low[30] = 1;    // a low (its high below the others, so not a high as well)
  high[30] = 9;
  auto pts = FindHighsLows(high.data(), low.data(), 40, 0, 40);
  bool sawHigh = false, sawLow = false;
  for (auto p : pts) {
    if (p.bar == 5) sawHigh = p.high;
    if (p.bar == 30) sawLow = !p.high;
    // Bars within 10 of the high are neither highs nor lows of their own.
    EXPECT_FALSE(p.high && p.bar != 5 && std::abs(p.bar - 5) <= 10) << p.bar;
  }
  EXPECT_TRUE(sawHigh);
  EXPECT_TRUE(sawLow);
}

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setProgramDir(dir.path());
    chart = std::make_unique<TGP>(&catalogue, charttest::mainGroup());
    chart->SetSize(1000, 618);
  }
  void feedDays(const std::vector<int>& dates, const std::vector<double>& closes) {
    const int n = static_cast<int>(dates.size());
    std::vector<double> d(dates.begin(), dates.end()), t(n, 0), o(closes), h(n), l(n), a(n, 1), v(n, 5);
    for (int i = 0; i < n; ++i) {
      h[i] = closes[i] + 1;
      l[i] = closes[i] - 1;
    }
    chart->Data().SetSeries("date", d.data(), n, false);
    chart->Data().SetSeries("time", t.data(), n, false);
    chart->Data().SetSeries("open", o.data(), n, false);
    chart->Data().SetSeries("high", h.data(), n, false);
    chart->Data().SetSeries("low", l.data(), n, false);
    chart->Data().SetSeries("close", closes.data(), n, false);
    chart->Data().SetSeries("amount", a.data(), n, false);
    chart->Data().SetSeries("vol", v.data(), n, true);
  }
  const PaneScene& scene(int i) { return *chart->Scene().Of(chart->GS(i)); }

  corvane::testing::TempDir dir;
  charttest::TestCatalogue catalogue;
  std::unique_ptr<TGP> chart;
};

TEST_F(SceneTest, TitlesWithParametersValuesAndArrows) {
  charttest::feedBars(*chart, 50);
  ASSERT_TRUE(chart->Formulas().SetWFCString(2, "N:=INPUT(1,100,12,12);M:=INPUT(1,100,26,26);A:CLOSE;B:CLOSE*0+7,NODRAW;"
                                     "C:REF(CLOSE,1)-CLOSE+1;5;"));
  chart->GS(1).Ftechname = "macd";
  chart->RunShownPanes();  // the pane shows the name from its next run on
  chart->ReDraw();
  const PaneScene& s = scene(1);
  EXPECT_EQ(s.title, "MACD(12_26)");
  ASSERT_EQ(s.titleItems.size(), 3u) << "the drawn constant 5 has no item";
  EXPECT_EQ(s.titleItems[0].text, "A:" + s.format.FormatPlain(59) + " ↑");
  EXPECT_EQ(s.titleItems[1].text, "B:" + s.format.FormatPlain(7) + " -");  // nodraw still shows
  EXPECT_EQ(s.titleItems[2].text, "C:" + s.format.FormatPlain(0) + " -");
  // The main pane: name and period with the adjustment.
  chart->SetOption(&ChartOptions::instrumentName, "螺纹");
  chart->SetOption(&ChartOptions::periodCaption, "日线");
  chart->SetOption(&ChartOptions::rightsAdjustment, qsBefore);
  EXPECT_EQ(scene(0).title, "螺纹(日线.前复权)");
  chart->SetOption(&ChartOptions::showInstrument, false);
  EXPECT_EQ(scene(0).title, "已隐藏(日线.前复权)");
  // With the cursor on bar 0 every arrow is "-".
  chart->SetOption(&ChartOptions::showCursor, true);
  chart->SetLeftBar(1);
  chart->Pointer().curx = 0;
  chart->Pointer().cury = -2;
  chart->ReDraw();
  for (const TitleItem& t : scene(1).titleItems) EXPECT_TRUE(t.text.ends_with(" -")) << t.text;
}

TEST_F(SceneTest, MaxEqualsMinPutsTheLineInTheMiddle) {
  charttest::feedBars(*chart, 30);
  ASSERT_TRUE(chart->Formulas().SetWFCString(2, "X:CLOSE*0+100;"));
  chart->ReDraw();
  const PaneScene& s = scene(1);
  EXPECT_NEAR(s.range.max, 100.001, 1e-9);
  EXPECT_NEAR(s.range.min, 99.999, 1e-9);
  EXPECT_NEAR(s.Y(100), (s.t + s.H - s.b) / 2.0, 1.0);
  EXPECT_EQ(s.geo.MaxValue, s.range.max);
  EXPECT_EQ(s.nRight, 30);
}

TEST_F(SceneTest, AxisRowsAndTheirLabels) {
  charttest::feedBars(*chart, 30);
  ASSERT_TRUE(chart->Formulas().SetWFCString(2, "X:CLOSE-25;"));  // -15 .. 14: both signs
  chart->ReDraw();
  const PaneScene& s = scene(1);
  // 150-pixel pane, title margin 21, bottom 8: min(4, trunc(121 / 22) + 1) = 4 rows of 30.25.
  ASSERT_EQ(s.labels.size(), 5u);
  EXPECT_EQ(s.labels[0].y, s.t);
  EXPECT_EQ(s.labels[1].y, s.t + 30);
  EXPECT_EQ(s.labels[4].y, s.t + 121);
  EXPECT_EQ(s.labels[0].value, s.range.max);
  EXPECT_EQ(s.labels[4].value, s.range.min);
  EXPECT_EQ(s.labels[0].colour, 0x0000FFu);  // red above 0
  EXPECT_EQ(s.labels[4].colour, 0xFF0000u);  // blue below 0
  EXPECT_EQ(s.labels[4].text, s.format.Format(s.range.min));
}

TEST_F(SceneTest, DailyDateAxisYearsMonthsAndNoOverlaps) {
  std::vector<int> dates;
  std::vector<double> closes;
  // Two bars a month from October 2019 to March 2020.
  for (int ym : {201910, 201911, 201912, 202001, 202002, 202003})
    for (int d : {3, 17}) {
      dates.push_back(ym * 100 + d);
      closes.push_back(10);
    }
  feedDays(dates, closes);
  chart->SetBarScale(30);
  chart->ReDraw();
  const PaneScene& s = scene(2);
  ASSERT_GE(s.dateAxisY, 0);
  std::vector<std::string> texts;
  for (const DateMark& m : s.dateMarks)
    if (!m.text.empty()) texts.push_back(m.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"2019年", "11", "12", "2020年", "2", "3"}));
  // Narrow bars: labels that would run into the one before are left out, ticks stay.
  chart->SetBarScale(2);
  chart->ReDraw();
  int ticks = 0, lastRight = -1000;
  for (const DateMark& m : scene(2).dateMarks) {
    ticks += m.tick;
    if (m.text.empty()) continue;
    EXPECT_GE(m.textX, lastRight) << m.text;
    lastRight = m.textX + chart->Metrics.TextWidth(m.text);
  }
  EXPECT_EQ(ticks, 5);
}

// Bars of a month or longer name the years only: a month label on every
// quarterly bar said "12 12 12" where the other quarters did not fit.
TEST_F(SceneTest, LongPeriodDateAxesNameTheYears) {
  std::vector<int> dates;
  for (int y : {2019, 2020, 2021})
    for (int md : {331, 630, 1031, 1231}) dates.push_back(y * 10000 + md);
  const std::vector<double> closes(dates.size(), 10);
  for (TWeekStyle period : {wsMonth, wsDay45, wsJi, wsYear}) {
    chart->Data().Clear();
    chart->SetOption(&ChartOptions::period, period);
    feedDays(dates, closes);
    chart->SetBarScale(30);
    chart->ReDraw();
    std::vector<std::string> texts;
    for (const DateMark& m : scene(2).dateMarks)
      if (!m.text.empty()) texts.push_back(m.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"2020年", "2021年"})) << period;
  }
}

TEST_F(SceneTest, MinuteDateAxisDaysAndRoundTimes) {
  // Two days of 120 one-minute bars from 09:01.
  const int n = 240;
  std::vector<double> d(n), t(n), o(n, 10), h(n, 11), l(n, 9), c(n, 10), a(n, 1), v(n, 1);
  for (int i = 0; i < n; ++i) {
    d[i] = i < 120 ? 20240102 : 20240103;
    const int m = 9 * 60 + 1 + i % 120;
    t[i] = m / 60 * 100 + m % 60;
  }
  chart->SetOption(&ChartOptions::period, wsmin1);
  for (auto [name, col] : std::initializer_list<std::pair<const char*, std::vector<double>*>>{
           {"date", &d}, {"time", &t}, {"open", &o}, {"high", &h}, {"low", &l}, {"close", &c}, {"amount", &a}})
    chart->Data().SetSeries(name, col->data(), n, false);
  chart->Data().SetSeries("vol", v.data(), n, true);
  chart->SetBarScale(3.7);  // every bar visible
  chart->ReDraw();
  std::vector<std::string> texts;
  int lastRight = -1000;
  for (const DateMark& m : scene(2).dateMarks) {
    if (m.text.empty()) continue;
    texts.push_back(m.text);
    EXPECT_GE(m.textX, lastRight + 4) << m.text;
    lastRight = m.textX + chart->Metrics.TextWidth(m.text);
  }
  // 30-minute steps (90 pixels want at least 25 bars); the new day by its date wins
  // over the time 11:00 on the bar before it.
  EXPECT_EQ(texts, (std::vector<std::string>{"09:30", "10:00", "10:30", "01/03", "09:30", "10:00", "10:30", "11:00"}));
}

TEST_F(SceneTest, VolstickWithoutOpenAndCloseReportsAndSkips) {
  // A pane of its own bars with only a close series.
  chart->K_Main().ClearBars();
  std::vector<double> c = {1, 2, 3};
  chart->Data().SetSeries("close", c.data(), 3, true);
  ASSERT_TRUE(chart->Formulas().SetWFCString(2, "V:CLOSE,VOLSTICK;"));
  chart->ReDraw();
  const PaneScene& s = scene(1);
  ASSERT_FALSE(s.plots.empty());
  EXPECT_TRUE(s.plots[0].skip);
  EXPECT_NE(s.errors.find("v:volstick输出需要开盘,收盘原始数据!"), std::string::npos);
  chart->ReDraw();  // reported once
  const std::string& e = scene(1).errors;
  EXPECT_EQ(e.find("volstick"), e.rfind("volstick"));
}

// DRAWNUMBER_FIX with a condition or number that is neither series nor number:
// the pane scene's errors name the part, the chart tells it once, nothing is drawn.
TEST_F(SceneTest, DrawNumberFixReportsItsCondAndNumberErrors) {
  std::vector<std::string> told;
  chart->OnError = [&](const std::string& e) { told.push_back(e); };
  charttest::feedBars(*chart, 20);
  const std::string cond = "DRAWNUMBER_FIX(COND,X,Y,TYPE,NUMBER)中COND错误!";
  const std::string number = "DRAWNUMBER_FIX(COND,X,Y,TYPE,NUMBER)中NUMBER错误!";
  struct Case {
    const char* program;
    std::string error;  // empty: draws
  } cases[] = {
      {"DRAWNUMBER_FIX(NOSUCH,0.5,0.5,1,C);", cond},
      {"DRAWNUMBER_FIX('ABC',0.5,0.5,1,C);", cond},
      {"DRAWNUMBER_FIX(1,0.5,0.5,1,NOSUCH);", number},
      {"DRAWNUMBER_FIX(NOSUCH,0.5,0.5,1,NOSUCH2);", cond},  // the condition is looked at first
      {"DRAWNUMBER_FIX(C>O,0.5,0.5,1,C);", ""},
      {"DRAWNUMBER_FIX(1,0.5,0.5,1,3.5);", ""},
      {"DRAWNUMBER(NOSUCH,C,C);", ""},  // the other directives draw nothing without a word
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    told.clear();
    ASSERT_TRUE(chart->Formulas().SetWFCString(2, c.program));
    chart->ReDraw();
    chart->ReDraw();
    const PaneScene& s = scene(1);
    ASSERT_FALSE(s.plots.empty());
    const Plot& p = s.plots.back();
    EXPECT_EQ(p.skip, !c.error.empty());
    EXPECT_EQ(s.drawError, c.error);
    if (c.error.empty()) {
      EXPECT_TRUE(told.empty());
      EXPECT_EQ(s.errors.find("DRAWNUMBER_FIX"), std::string::npos);
    } else {
      EXPECT_EQ(told, std::vector<std::string>{c.error});  // once, not at every layout
      EXPECT_NE(s.errors.find(c.error), std::string::npos);
    }
  }
  // Each new bar runs the pane again: the error stays in the pane's scene but is not told again.
  ASSERT_TRUE(chart->Formulas().SetWFCString(2, "DRAWNUMBER_FIX(1,0.5,0.5,1,NOSUCH);"));
  chart->ReDraw();
  told.clear();
  chart->Data().AddBar(20200301, 930, 30, 31, 29, 30, 1, 5, 0, 0);
  EXPECT_TRUE(told.empty());
  EXPECT_NE(scene(1).errors.find(number), std::string::npos);
}

TEST_F(SceneTest, CandlesComeFirstAndTradeMarksFindTheirBars) {
  charttest::feedBars(*chart, 20);
  chart->ReDraw();
  const PaneScene& s = scene(0);
  ASSERT_FALSE(s.plots.empty());
  EXPECT_EQ(s.plots.front().kind, PlotKind::DrawKLine);
  EXPECT_TRUE(s.lastPrice.shown);
  chart->K_Main().BSMark = {{0, 20200110, 930}, {1, 20200112, 930}, {5, 20200113, 930}, {1, 20990101, 930}};
  chart->ReDraw();
  std::vector<int> icons;
  for (const auto& m : scene(0).marks) icons.push_back(m.icon);
  // B, S, another mode keeps S, a mark off the series is skipped.
  EXPECT_EQ(icons, (std::vector<int>{7, 8, 8}));
  EXPECT_EQ(scene(0).marks[0].x, s.Xc(9) - 8);

  // A fill of a minute bar shown on daily bars: the day's bar holds it.
  chart->K_Main().BSMark = {{0, 20200110, 1431}};
  chart->ReDraw();
  ASSERT_EQ(scene(0).marks.size(), 1u);
  EXPECT_EQ(scene(0).marks[0].x, s.Xc(9) - 8);
}

TEST_F(SceneTest, ABuyAndASellOnOneBarAreBothSeen) {
  charttest::feedBars(*chart, 20);  // rising: bar 0 lowest, bar 19 highest
  struct Case {
    const char* what;
    int bar;
    bool roomAroundIt;
  } cases[] = {{"a bar in the middle", 9, true}, {"the newest and highest bar", 19, false},
               {"the oldest and lowest bar", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int date = 20200101 + c.bar;
    chart->K_Main().BSMark = {{0, date, 930}, {1, date, 930}};
    chart->ReDraw();
    const PaneScene& s = scene(0);
    ASSERT_EQ(s.marks.size(), 2u);
    const PaneScene::IconMark &buy = s.marks[0], &sell = s.marks[1];
    EXPECT_EQ(buy.icon, 7);
    EXPECT_EQ(sell.icon, 8);
    EXPECT_EQ(buy.x, s.Xc(c.bar) - 8);
    EXPECT_EQ(sell.x, s.Xc(c.bar) - 8);
    // Two 16 x 16 pictures that do not cover each other, inside the pane.
    EXPECT_TRUE(buy.y + 16 <= sell.y || sell.y + 16 <= buy.y) << buy.y << " / " << sell.y;
    for (const PaneScene::IconMark* m : {&buy, &sell}) {
      EXPECT_GE(m->y, 0);
      EXPECT_LE(m->y + 16, s.H);
    }
    if (c.roomAroundIt) {
      EXPECT_GE(buy.y, s.Y(s.low.at(c.bar)));        // the buy below the low
      EXPECT_LE(sell.y + 16, s.Y(s.high.at(c.bar)));  // the sell above the high
    }
  }
}

TEST_F(SceneTest, ThePricePaneKeepsRoomAboveAndBelowTheBars) {
  std::vector<int> dates;
  std::vector<double> falling, rising, flat;
  for (int i = 0; i < 120; ++i) {
    dates.push_back(20200101 + i);
    falling.push_back(3000 - 7 * i);
    rising.push_back(1000 + 3 * i);
    flat.push_back(50);
  }
  for (const std::vector<double>* closes : {&falling, &rising, &flat}) {
    feedDays(dates, *closes);
    ASSERT_TRUE(chart->Formulas().SetWFCString(2, "X:CLOSE;"));
    chart->ReDraw();
    const PaneScene& s = scene(0);
    double hi = -1e300, lo = 1e300;
    for (int i = s.nLeft; i < s.nRight; ++i) {
      hi = std::max(hi, s.high.at(i));
      lo = std::min(lo, s.low.at(i));
    }
    const int rows = s.H - s.t - s.b;
    const int above = s.geo.ValueToY(hi) - s.t, below = s.H - s.b - s.geo.ValueToY(lo);
    SCOPED_TRACE(std::to_string(hi) + " .. " + std::to_string(lo));
    EXPECT_GE(above, s.g);
    EXPECT_GE(below, s.g);
    EXPECT_LE(above, rows / 4);
    EXPECT_LE(below, rows / 4);
    // The axis shows the range drawn.
    EXPECT_EQ(s.range.max, s.geo.MaxValue);
    EXPECT_EQ(s.labels.front().value, s.geo.MaxValue);
    // An indicator pane spans exactly its values.
    const PaneScene& x = scene(1);
    double top = -1e300;
    for (int i = x.nLeft; i < x.nRight; ++i) top = std::max(top, x.close.at(i));
    if (closes != &flat) EXPECT_EQ(x.geo.MaxValue, top);
  }
}

// A layout made at any size, with or without the tab bar or the cursor, writes
// nothing into the model, leaves the chart's own scene as it was, and keeps the
// errors it finds in its scene.
TEST_F(SceneTest, LayingOutWritesOnlyTheScene) {
  charttest::feedBars(*chart, 120);
  ASSERT_TRUE(chart->Formulas().SetWFCString(2, "V:CLOSE,VOLSTICK;DRAWNUMBER_FIX(NOSUCH,0.5,0.5,1,C);"));
  chart->SetOption(&ChartOptions::showCursor, true);
  chart->Pointer().curx = 300;
  chart->Pointer().cury = 100;
  chart->ReDraw();
  const std::string model = charttest::ModelDigest(*chart), live = charttest::SceneDigest(chart->Scene());
  ASSERT_NE(live.find("DRAWNUMBER_FIX"), std::string::npos) << "the pane's error is in the scene";
  struct Case {
    const char* what;
    LayoutRequest request;
  } cases[] = {
      {"own size", LiveLayoutRequest(*chart)},
      {"smaller", {640, 400, true, -1, -1}},
      {"larger, no tab bar", {1600, 1000, false, -1, -1}},
      {"cursor on another bar", {1000, 618, true, 120, 200}},
      {"keyboard cursor", {1000, 618, true, 50, -2}},
  };
  for (bool timeSharing : {false, true}) {
    chart->SetOption(&ChartOptions::showTimeSharing, timeSharing);
    const std::string before = charttest::ModelDigest(*chart), scene = charttest::SceneDigest(chart->Scene());
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (timeSharing ? " (time-sharing)" : ""));
      const ChartScene copy = LayoutChart(*chart, c.request);
      EXPECT_EQ(copy.width, c.request.width);
      EXPECT_EQ(copy.panes.size(), timeSharing ? 2u : 3u);
      EXPECT_EQ(charttest::ModelDigest(*chart), before);
      EXPECT_EQ(charttest::SceneDigest(chart->Scene()), scene);
      if (!timeSharing) {
        EXPECT_NE(copy.panes[1].scene.errors.find("DRAWNUMBER_FIX"), std::string::npos);
      }
    }
  }
  chart->SetOption(&ChartOptions::showTimeSharing, false);
  EXPECT_EQ(charttest::SceneDigest(chart->Scene()), live);
  EXPECT_EQ(chart->GS(1).FErrorString.find("DRAWNUMBER_FIX"), std::string::npos);
}

// Laying a chart out, twice and at two sizes, through a const model: every pane
// keeps exactly the series its formula's run made. A value the drawing list names
// as a single number still reads on every bar; a name only the drawing list
// mentions (a date field) was made when the run was published, never by the
// layout, and draws what the published result holds.
TEST_F(SceneTest, LayingOutAConstModelCreatesNoSeries) {
  charttest::feedBars(*chart, 120);
  struct Case {
    const char* formula;
    std::size_t plot, arg;  // the argument looked at in pane 1's scene
    double value;           // its value at bar 0; kInvalid: not bound
  } cases[] = {
      {"N:=5;STICKLINE(C>O,H,L,N,0);", 0, 3, 5},
      {"A:10;", 0, 0, 10},
      {"M:=3;A:C;DRAWNUMBER(C>=O,L,M);", 1, 2, 3},
      {"A:C;PARTLINE(C,C>=O,RGB(255,0,0),C<O,RGB(0,255,0));", 1, 0, 10},
      {"A:C;STICKLINE(C>=O,YEAR,L,3,0);", 1, 1, 2020},
      {"A:C;DRAWTEXT(C>=O,L,'YEAR');", 1, 2, kInvalid},  // a quoted text is never a series
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    ASSERT_TRUE(chart->Formulas().SetWFCString(2, c.formula));
    const TGP& model = *chart;
    const std::string before = charttest::ModelDigest(*chart);
    const ChartScene first = LayoutChart(model, LiveLayoutRequest(model));
    const ChartScene second = LayoutChart(model, {700, 450, false, -1, -1});
    EXPECT_EQ(charttest::ModelDigest(*chart), before);
    EXPECT_EQ(charttest::SceneDigest(LayoutChart(model, LiveLayoutRequest(model))), charttest::SceneDigest(first));
    const PaneScene& pane = first.panes.at(1).scene;
    ASSERT_GT(pane.plots.size(), c.plot);
    const PlotArg& a = pane.plots[c.plot].arg(c.arg);
    if (c.value == kInvalid) {
      EXPECT_FALSE(a.ok()) << a.text;
    } else {
      EXPECT_EQ(a.at(0), c.value) << a.text;
      EXPECT_EQ(a.at(119), c.value + (c.value == 10 && c.plot == 1 ? 119 : 0)) << a.text;
    }
    EXPECT_EQ(second.panes.at(1).scene.plots.size(), pane.plots.size());
  }
}

// A layout at another size (or without the tab bar) is the one the chart draws
// after the same resize.
TEST_F(SceneTest, ALayoutAtAnotherSizeIsWhatTheResizedChartDraws) {
  charttest::feedBars(*chart, 300);
  chart->SetTechWindows(4);
  struct Case {
    const char* what;
    int width, height;
    bool tab, timeSharing;
  } cases[] = {
      {"smaller", 700, 450, true, false},
      {"larger", 1500, 900, true, false},
      {"tab bar hidden", 1000, 618, false, false},
      {"time-sharing, smaller", 640, 400, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A second chart made the same way, then resized.
    TGP resized(&catalogue, charttest::mainGroup());
    resized.SetSize(1000, 618);
    charttest::feedBars(resized, 300);
    resized.SetTechWindows(4);
    resized.SetOption(&ChartOptions::showTimeSharing, c.timeSharing);
    chart->SetOption(&ChartOptions::showTimeSharing, c.timeSharing);
    ASSERT_EQ(chart->View().LeftBar(), resized.View().LeftBar());
    const ChartScene copy = LayoutChart(*chart, {c.width, c.height, c.tab, -1, -1});
    resized.BeginUpdate();
    resized.SetSize(c.width, c.height);
    resized.SetOption(&ChartOptions::showTabBar, c.tab);
    resized.EndUpdate();
    // The same layout but for the panes' addresses: compare from the first size line on, pane by pane.
    ASSERT_EQ(copy.panes.size(), resized.Scene().panes.size());
    EXPECT_EQ(copy.heights, resized.Scene().heights);
    for (std::size_t i = 0; i < copy.panes.size(); ++i) {
      EXPECT_EQ(copy.panes[i].top, resized.Scene().panes[i].top) << i;
      EXPECT_EQ(copy.panes[i].height, resized.Scene().panes[i].height) << i;
      const PaneGeometry &a = copy.panes[i].scene.geo, &b = resized.Scene().panes[i].scene.geo;
      EXPECT_EQ(a.leftBar, b.leftBar) << i;
      EXPECT_EQ(a.scale, b.scale) << i;
      EXPECT_EQ(a.MaxValue, b.MaxValue) << i;
      EXPECT_EQ(copy.panes[i].scene.labels.size(), resized.Scene().panes[i].scene.labels.size()) << i;
    }
    EXPECT_EQ(chart->Width(), 1000);
  }
}

}  // namespace
}  // namespace corvane
