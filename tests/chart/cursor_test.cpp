// The cursor's bar and value in each pane, the overlay of cross lines and axis
// boxes, and the text and place of the value window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chart/chart_input.h"
#include "chart/cursor.h"
#include "chart/tgp.h"
#include "chart/value_window.h"
#include "chart_fixture.h"
#include "common/paths.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

// 1000 x 618, panes 300, 150, 150; g = 16 gives the main pane t = 21, b = 8 and
// the lowest pane b = 26 (date axis).
class CursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setProgramDir(dir.path());
    chart = std::make_unique<TGP>(&catalogue, charttest::mainGroup());
    chart->SetSize(1000, 618);
  }
  // Bars with dates of January 2020 from the 1st, volumes and amounts that show.
  void feed(int n) {
    std::vector<double> date(n), time(n, 930), open(n), high(n), low(n), close(n), amount(n), vol(n);
    for (int i = 0; i < n; ++i) {
      date[i] = 20200101 + i;
      close[i] = 10 + i;
      open[i] = close[i] - 0.5;
      high[i] = close[i] + 1;
      low[i] = close[i] - 1;
      vol[i] = 123456;
      amount[i] = 98765432;
    }
    for (auto [name, v] : {std::pair{"date", &date}, {"time", &time}, {"open", &open}, {"high", &high},
                           {"low", &low}, {"close", &close}, {"amount", &amount}})
      chart->Data().SetSeries(name, v->data(), n, false);
    chart->Data().SetSeries("vol", vol.data(), n, true);
  }
  // Gives a pane of the last layout the value range min..max.
  void setRange(const TChartPane& pane, double min, double max) {
    ChartScene scene = chart->Scene();
    for (ShownPaneScene& p : scene.panes)
      if (p.pane == &pane) {
        p.scene.geo.MinValue = min;
        p.scene.geo.MaxValue = max;
      }
    chart->AdoptScene(std::move(scene));
  }
  testing::TempDir dir;
  charttest::TestCatalogue catalogue;
  std::unique_ptr<TGP> chart;
};

TEST_F(CursorTest, ValueWindowTextOfABar) {
  feed(20);
  const std::string monday5 =
      "　 日期:2020/01/06/一\r\n 　开盘:14.5000\r\n　 最高:16.0000\r\n 　最低:14.0000\r\n 　收盘:15.0000\r\n"
      " 成交量:123456\r\n 成交额:9876.54万\r\n　 涨跌:7.1429%\r\n　 振幅:14.29%";
  EXPECT_EQ(ValueWindowBarText(*chart, 5), monday5);
  // Bar 1 has a previous bar, bar 0 none; outside the series there is no text.
  EXPECT_NE(ValueWindowBarText(*chart, 1).find("　 涨跌:10.0000%"), std::string::npos);
  EXPECT_EQ(ValueWindowBarText(*chart, 0).find("涨跌"), std::string::npos);
  EXPECT_NE(ValueWindowBarText(*chart, 0).find(":2020/01/01/三"), std::string::npos);
  EXPECT_EQ(ValueWindowBarText(*chart, 20), "");
  EXPECT_EQ(ValueWindowBarText(*chart, -1), "");

  chart->Pointer().paneCursors[0].value = 12.34f;
  EXPECT_NE(ValueWindowBarText(*chart, 5).find("/一\r\n 　数值:12.3400\r\n 　开盘:"), std::string::npos);
  chart->SetOption(&ChartOptions::period, wsMin5);  // shorter than a day: the time follows the date
  EXPECT_NE(ValueWindowBarText(*chart, 5).find("/一\r\n 　时间: 09:30\r\n 　数值:"), std::string::npos);
  chart->SetOption(&ChartOptions::showInstrument, false);  // the training hides when the bars happened
  const std::string hidden = ValueWindowBarText(*chart, 5);
  EXPECT_EQ(hidden.find("日期"), std::string::npos);
  EXPECT_EQ(hidden.find("时间"), std::string::npos);
  EXPECT_EQ(hidden.rfind(" 　数值:12.3400\r\n", 0), 0u);
}

TEST_F(CursorTest, ValueWindowTextOfATickAndItsAmountUnits) {
  chart->SetOption(&ChartOptions::showTimeSharing, true);
  std::vector<double> time = {930, 931, 932}, close = {10, 10.5, 9.8}, vol = {12, 30, 7},
                      amount = {50, 50000, 250000000};
  chart->Data().SetTickSeries("time", time.data(), 3, false);
  chart->Data().SetTickSeries("close", close.data(), 3, false);
  chart->Data().SetTickSeries("amount", amount.data(), 3, false);
  chart->Data().SetTickSeries("vol", vol.data(), 3, true);
  EXPECT_EQ(ValueWindowTickText(*chart, 0), " 　时间:09:30\r\n 　价位:10.0000\r\n 成交量:12\r\n 成交额:50");
  chart->SetOption(&ChartOptions::prevClose, 10);
  EXPECT_EQ(ValueWindowTickText(*chart, 1),
            " 　时间:09:31\r\n 　价位:10.5000\r\n　 涨跌:5.00%\r\n 成交量:30\r\n 成交额:5.00万");
  EXPECT_NE(ValueWindowTickText(*chart, 2).find(" 成交额:2.50亿"), std::string::npos);
  EXPECT_NE(ValueWindowTickText(*chart, 2).find("　 涨跌:-2.00%"), std::string::npos);
  EXPECT_EQ(ValueWindowTickText(*chart, 3), "");
  chart->Pointer().paneCursors[0].bar = 1;
  EXPECT_EQ(ValueWindowText(*chart), ValueWindowTickText(*chart, 1));
}

// Futures bars count lots: the window shows the volume the VOL pane shows (a
// minute bar of 40 lots is "成交量:40", not 0.4 hundreds) and the amount as carried.
TEST_F(CursorTest, ValueWindowVolumeAndAmountAsTheBarsCarryThem) {
  feed(3);
  std::vector<double> vol = {40, 130, 87}, amount = {33726, 5120, 259996000};
  chart->Data().SetSeries("amount", amount.data(), 3, false);
  chart->Data().SetSeries("vol", vol.data(), 3, true);
  struct Row {
    int bar;
    const char* volume;
    const char* amount;
  };
  for (const Row& r : {Row{0, " 成交量:40\r\n", " 成交额:3.37万\r\n"}, Row{1, " 成交量:130\r\n", " 成交额:5120\r\n"},
                       Row{2, " 成交量:87\r\n", " 成交额:2.60亿\r\n"}}) {
    SCOPED_TRACE(r.bar);
    const std::string text = ValueWindowBarText(*chart, r.bar);
    EXPECT_NE(text.find(r.volume), std::string::npos) << text;
    EXPECT_NE(text.find(r.amount), std::string::npos) << text;
  }
}

TEST(ValueWindowAmount, WholeThenWanThenYi) {
  const std::pair<double, const char*> cases[] = {
      {0, "0"},          {1, "1"},           {9999, "9999"},       {10000, "1.00万"}, {33726, "3.37万"},
      {99990000, "9999.00万"}, {100000000, "1.00亿"}, {259996000, "2.60亿"}, {1e13, "100000.00亿"}};
  for (const auto& [amount, text] : cases) EXPECT_EQ(ValueWindowAmount(amount), text) << amount;
}

TEST_F(CursorTest, ValueWindowOpensBesideTheMainPane) {
  ValueWindowPlace bar = ValueWindowPlacement(*chart);
  EXPECT_EQ(bar.dx, 30);
  EXPECT_EQ(bar.dy, 200);  // 2/3 of the main pane's 300 pixels
  EXPECT_EQ(bar.height, 215);
  chart->SetOption(&ChartOptions::showTimeSharing, true);  // FSH 412
  ValueWindowPlace fs = ValueWindowPlacement(*chart);
  EXPECT_EQ(fs.dx, 80);
  EXPECT_EQ(fs.dy, 216);
  EXPECT_EQ(fs.height, 120);
}

TEST_F(CursorTest, MouseCursorBarValueLinesAndAxisBoxes) {
  feed(300);  // LeftBar 124
  chart->SetOption(&ChartOptions::showCursor, true);  // redraws: the range below is set after it
  setRange(chart->K_Main(), 10, 110);
  chart->Pointer().curx = 200;
  chart->Pointer().cury = 100;
  UpdateCursorFields(*chart, 16);
  // N = (300 - 21 - 8) / 100 = 2.71; row 100 holds 110 - 79 / 2.71.
  EXPECT_EQ(chart->Pointer().CursorIn(0).bar, 124 + 30);
  EXPECT_NEAR(chart->Pointer().CursorIn(0).value, 110 - 79 / 2.71, 1e-4);
  EXPECT_EQ(chart->Pointer().CursorIn(1).bar, 154);
  EXPECT_EQ(TitleBar(*chart), 154);  // the titles show the values of the bar under the mouse
  EXPECT_FALSE(isValid(chart->Pointer().CursorIn(1).value));  // the mouse is above that pane

  CursorOverlayStyle style;
  style.lineHeight = 16;
  style.textWidth = [](std::string_view s) { return static_cast<int>(s.size()) * 8; };
  CursorOverlay o = ComputeCursorOverlay(*chart, style);
  EXPECT_EQ(o.pen, 0xFFFFFFu);
  auto hasLine = [&](OverlayLine l) {
    for (const OverlayLine& m : o.lines)
      if (m.x0 == l.x0 && m.y0 == l.y0 && m.x1 == l.x1 && m.y1 == l.y1) return true;
    return false;
  };
  EXPECT_EQ(o.lines.size(), 4u);
  EXPECT_TRUE(hasLine({50, 100, 949, 100}));   // across the main pane's plotting area
  EXPECT_TRUE(hasLine({200, 21, 200, 299}));   // main pane, below the title
  EXPECT_TRUE(hasLine({200, 321, 200, 449}));  // pane 1
  EXPECT_TRUE(hasLine({200, 471, 200, 599}));  // pane 2
  ASSERT_EQ(o.boxes.size(), 3u);
  EXPECT_EQ(o.boxes[0].rect, (TRect{1, 93, 50, 112}));
  EXPECT_EQ(o.boxes[0].text, "80.85");
  EXPECT_EQ(o.boxes[0].align, OverlayBox::AlignRight);
  EXPECT_EQ(o.boxes[1].rect, (TRect{951, 93, 1000, 112}));
  // The date box sits in the date axis strip of the lowest pane, centred on the column.
  EXPECT_EQ(o.boxes[2].text, "20200255");  // a daily bar: no time of day
  EXPECT_EQ(o.boxes[2].rect, (TRect{200 - 35, 583, 200 - 35 + 70, 600}));
  chart->SetOption(&ChartOptions::period, wsMin5);
  EXPECT_EQ(ComputeCursorOverlay(*chart, style).boxes[2].text, "20200255 09:30");
  chart->SetOption(&ChartOptions::period, wsDay);
  EXPECT_EQ(o.boxes[2].fill, 0xFF0000u);
  EXPECT_EQ(o.boxes[2].frame, 0x0000FFu);

  // Near the bottom the boxes move up to stay inside the pane; near the left
  // edge the date box stays inside the plotting area.
  chart->Pointer().cury = 290;
  chart->Pointer().curx = 60;
  o = ComputeCursorOverlay(*chart, style);
  ASSERT_GE(o.boxes.size(), 1u);
  const int right = std::max(50, 7 + 8 * static_cast<int>(o.boxes[0].text.size()));  // wide texts widen it
  EXPECT_EQ(o.boxes[0].rect, (TRect{1, 282, right, 301}));
  EXPECT_EQ(o.boxes.back().rect.Left, 50 + 1);
  chart->Pointer().cury = 295;  // below the plotting area: no horizontal line, no boxes
  o = ComputeCursorOverlay(*chart, style);
  EXPECT_EQ(o.lines.size(), 3u);
  EXPECT_EQ(o.boxes.size(), 1u);
  chart->Pointer().curx = 970;  // over the main pane's right axis: no line through the panes below
  EXPECT_TRUE(ComputeCursorOverlay(*chart, style).lines.empty());
  chart->Pointer().curx = 20;  // over the left band: no vertical lines either
  o = ComputeCursorOverlay(*chart, style);
  EXPECT_TRUE(o.lines.empty());

  EXPECT_EQ(TitleBar(*chart), -1);  // over the left band: the last visible bar
  chart->SetOption(&ChartOptions::showCursor, false);
  EXPECT_EQ(TitleBar(*chart), -1);
  EXPECT_TRUE(ComputeCursorOverlay(*chart, style).empty());
  UpdateCursorFields(*chart, 16);
  EXPECT_EQ(chart->Pointer().CursorIn(0).bar, 0);
  chart->Pointer().HintInf = "暂停";
  o = ComputeCursorOverlay(*chart, style);
  EXPECT_EQ(o.hintInf, "暂停");
  EXPECT_EQ(o.hintX, 250);
  EXPECT_EQ(o.hintY, 309);
  EXPECT_TRUE(o.lines.empty());
}

TEST_F(CursorTest, KeyboardCursorSitsOnTheBarCentreAndItsClose) {
  feed(300);  // LeftBar 124
  chart->SetOption(&ChartOptions::showCursor, true);  // redraws: the range below is set after it
  setRange(chart->K_Main(), 10, 300);
  chart->Pointer().curx = 200;
  chart->Pointer().cury = -2;
  UpdateCursorFields(*chart, 16);
  CursorOverlay o = ComputeCursorOverlay(*chart, {});
  // Centre of bar 200: 50 + 5 x 76 + trunc(4 / 2); the close 210 lies on row
  // 292 - trunc(200 x 271 / 290).
  const int row = 292 - static_cast<int>(200 * 271.0 / 290);
  ASSERT_FALSE(o.lines.empty());
  EXPECT_EQ(o.lines[0].y0, row);
  EXPECT_EQ(o.lines[1].x0, 432);
  EXPECT_EQ(chart->Pointer().CursorIn(0).bar, 200);
  EXPECT_EQ(TitleBar(*chart), 200);
  EXPECT_NEAR(chart->Pointer().CursorIn(0).value, 300 - (row - 21) * 290 / 271.0, 1e-3);
  // Off the visible bars the cursor is held on the last visible one.
  chart->Pointer().curx = 299;
  UpdateCursorFields(*chart, 16);
  EXPECT_EQ(chart->Pointer().CursorIn(0).bar, 299);
  chart->Pointer().curx = 10;
  UpdateCursorFields(*chart, 16);
  EXPECT_EQ(chart->Pointer().CursorIn(0).bar, 124);
  // Above 8 pixels per bar the line is one pixel left of the centre.
  chart->SetBarScale(10);
  chart->Pointer().curx = chart->View().LeftBar() + 3;
  o = ComputeCursorOverlay(*chart, {});
  EXPECT_EQ(o.lines.back().x0, 50 + 30 + 4 - 1);
}

TEST_F(CursorTest, TimeSharingCursorShowsTheDistanceFromThePreviousClose) {
  chart->SetOption(&ChartOptions::showTimeSharing, true);  // FSH 412, VOLH 206
  std::vector<double> time(40), close(40, 10), vol(40, 1), amount(40, 1);
  for (int i = 0; i < 40; ++i) time[i] = 930 + i;
  chart->Data().SetTickSeries("time", time.data(), 40, false);
  chart->Data().SetTickSeries("close", close.data(), 40, false);
  chart->Data().SetTickSeries("amount", amount.data(), 40, false);
  chart->Data().SetTickSeries("vol", vol.data(), 40, true);
  chart->SetOption(&ChartOptions::prevClose, 10);
  chart->SetOption(&ChartOptions::showCursor, true);  // redraws: the range below is set after it
  setRange(chart->FS_Main(), 9, 11);
  chart->Pointer().curx = 200;
  chart->Pointer().cury = 100;
  UpdateCursorFields(*chart, 16);
  // 100 positions over 900 pixels: 9 per tick; FS_Main t = 21, b = 2.
  EXPECT_EQ(chart->Pointer().CursorIn(0).bar, 16);
  const double value = 11 - 79 / ((412 - 21 - 2) / 2.0);
  EXPECT_NEAR(chart->Pointer().CursorIn(0).value, value, 1e-4);
  CursorOverlay o = ComputeCursorOverlay(*chart, {});
  ASSERT_EQ(o.boxes.size(), 3u);
  EXPECT_EQ(o.boxes[1].text, "5.938%");
  EXPECT_EQ(o.boxes[1].textColor, 0x0000FFu);  // red: above the previous close
  EXPECT_EQ(o.boxes[2].text, "09:46");
  chart->Pointer().cury = 350;  // below the previous close: green
  o = ComputeCursorOverlay(*chart, {});
  EXPECT_EQ(o.boxes[1].textColor, 0x00FF00u);
  // "5.938%" is wider than the 50-pixel band at 8 pixels a character: the box
  // grows to the left instead of cutting it.
  chart->Pointer().cury = 100;
  o = ComputeCursorOverlay(*chart, {});
  EXPECT_EQ(o.boxes[1].rect.Right, 1000);
  EXPECT_EQ(o.boxes[1].rect.Left, 1000 - 6 * 8 - 6);
  chart->Pointer().curx = 960;  // over the right band: no cursor in this view
  EXPECT_TRUE(ComputeCursorOverlay(*chart, {}).lines.empty());
}

}  // namespace
}  // namespace corvane
