#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart/chart_data.h"
#include "chart/tgp.h"
#include "chart_fixture.h"
#include "chart_test_fixture.h"

namespace corvane {
namespace {

using charttest::feedBars;

class ChartDataTest : public charttest::ChartTest {};

TEST_F(ChartDataTest, SetSeriesFeedsEveryShownPaneAndScrollsToTheEnd) {
  feedBars(*chart, 300);
  EXPECT_EQ(chart->Data().BarCount(), 300);
  EXPECT_EQ(chart->Data().LastValue("close"), 309);
  EXPECT_EQ(chart->Data().LastDate(), "20200400-930");
  EXPECT_DOUBLE_EQ(chart->K_Main().GetLast("ma1"), 308);          // MA of 307, 308, 309
  EXPECT_EQ(chart->GS(1).GetLast("volume"), 7);                    // shares K_Main's bars
  EXPECT_NE(chart->GS(2).check("dif"), nullptr);
  EXPECT_EQ(chart->GS(3).check("k"), nullptr);                     // hidden panes do not run
  // 1000 wide, left axis 50, right axis 50 + 20: k = trunc(880 / 5) = 176.
  EXPECT_EQ(chart->View().VisibleCount(), 176);
  EXPECT_EQ(chart->View().LeftBar(), 300 - 176);
  EXPECT_EQ(chart->View().OldLeftBar(), 300 - 176);
  // Replacing, not appending: a second feed of the same length keeps the length.
  feedBars(*chart, 300, 20);
  EXPECT_EQ(chart->Data().BarCount(), 300);
  EXPECT_EQ(chart->Data().LastValue("close"), 319);
  EXPECT_TRUE(errors.empty());
}

TEST_F(ChartDataTest, TheWindowHoldsAtMost10001Bars) {
  feedBars(*chart, 10001);
  EXPECT_EQ(chart->Data().BarCount(), 10001);
  EXPECT_EQ(chart->View().LeftBar(), 10001 - 176);
  chart->Data().AddValue("close", 1, true, false);  // the series is full: an error, no crash
  EXPECT_EQ(chart->Data().BarCount(), 10001);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("溢出"), std::string::npos);
  errors.clear();
  chart->Data().AddValue("close", 2, false, true);  // replacing the last bar still works
  EXPECT_EQ(chart->Data().LastValue("close"), 2);
  std::vector<double> tooMany(10002, 1.0);
  chart->Data().SetSeries("close", tooMany.data(), 10002, false);
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(ChartDataTest, BarsAppendAndOverwrite) {
  feedBars(*chart, 10);
  chart->Data().AddBar(20200201, 930, 50, 52, 49, 51, 3, 4, 0, 0);
  EXPECT_EQ(chart->Data().BarCount(), 11);
  EXPECT_EQ(chart->Data().LastValue("open"), 50);
  EXPECT_EQ(chart->Data().LastValue("amount"), 3);
  EXPECT_EQ(chart->Data().LastValue("vol"), 4);
  EXPECT_EQ(chart->View().LeftBar(), 0);
  chart->Data().RewriteLastBar(20200201, 930, 50, 55, 48, 54, 6, 8, 0, 0);
  EXPECT_EQ(chart->Data().BarCount(), 11);
  EXPECT_EQ(chart->Data().LastValue("high"), 55);
  EXPECT_EQ(chart->Data().LastValue("close"), 54);
  EXPECT_DOUBLE_EQ(chart->K_Main().GetLast("ma1"), (18 + 19 + 54) / 3.0);
  EXPECT_EQ(chart->Data().LastTickValue("close"), 54);  // the last tick follows
}

TEST_F(ChartDataTest, MergedBarsAggregateIntoThePeriod) {
  chart->SetOption(&ChartOptions::period, wsMin5);
  EXPECT_EQ(chart->Options().periodCaption, "5分钟");
  struct Minute {
    int time;
    double open, high, low, close, vol;
  };
  const Minute minutes[] = {{931, 10, 11, 9, 10.5, 1}, {932, 10.5, 13, 10, 12, 2}, {933, 12, 12, 8, 9, 3},
                            {936, 9, 9.5, 8.5, 9.2, 4}};
  for (const Minute& m : minutes)
    chart->Data().MergeBar(20240102, m.time, m.open, m.high, m.low, m.close, 0, m.vol, 0, 0);
  ASSERT_EQ(chart->Data().BarCount(), 2);
  Tbian* high = chart->K_Main().check("high");
  Tbian* time = chart->K_Main().check("time");
  Tbian* open = chart->K_Main().check("open");
  Tbian* close = chart->K_Main().check("close");
  // First bar: opened under its key's label 09:35, then merged up to 09:33.
  EXPECT_EQ(time->value[0], 933);
  EXPECT_EQ(open->value[0], 10);
  EXPECT_EQ(high->value[0], 13);
  EXPECT_EQ(chart->K_Main().check("low")->value[0], 8);
  EXPECT_EQ(close->value[0], 9);
  EXPECT_EQ(chart->K_Main().check("vol")->value[0], 3);
  EXPECT_EQ(time->value[1], 940);  // a new bar carries its key's time
  EXPECT_EQ(open->value[1], 9);
  // Merging into a bar leaves the ticks of the time-sharing view alone.
  EXPECT_EQ(chart->FS_Main().check("close"), nullptr);
}

TEST_F(ChartDataTest, TicksFeedTheTimeSharingView) {
  feedBars(*chart, 5);
  chart->Data().AddTick(931, 10, 100, 3000);
  chart->Data().AddTick(932, 12, 110, 3001);
  EXPECT_EQ(chart->FS_Main().getdatalen(), 2);
  EXPECT_EQ(chart->Data().LastTickValue("close"), 3001);
  EXPECT_EQ(chart->Data().LastValue("close"), 14);  // bar view
  chart->SetOption(&ChartOptions::showTimeSharing, true);
  EXPECT_EQ(chart->Data().LastValue("close"), 3001);
  EXPECT_EQ(chart->Data().LastValue("open"), 13.5);  // only close switches over
  chart->Data().AddTick(933, 1, 1, 3002);
  EXPECT_EQ(chart->FS_VOL().GetLast("v"), 1);  // the volume pane reads the same ticks
  EXPECT_GT(chart->View().FSH(), 0);
  EXPECT_EQ(chart->View().FSH() + chart->View().VOLH(), 618);
}

TEST_F(ChartDataTest, ClearKeepsTheIndicators) {
  feedBars(*chart, 40);
  chart->SetOption(&ChartOptions::instrumentName, "螺纹");
  chart->Data().Clear();
  EXPECT_EQ(chart->Data().BarCount(), 0);
  EXPECT_EQ(chart->GS(1).getdatalen(), 0);
  EXPECT_EQ(chart->Options().instrumentName, "螺纹");  // the instrument stays named while its data is replaced
  EXPECT_EQ(chart->View().LeftBar(), 0);
  EXPECT_EQ(chart->CURGS(), 1);
  EXPECT_TRUE(chart->GS(1).CurGS);
  feedBars(*chart, 40);
  EXPECT_DOUBLE_EQ(chart->K_Main().GetLast("ma1"), 48);
  EXPECT_TRUE(errors.empty());
}

// The texts the value window and the pane titles show, with their "-" and ""
// for a bar, a series or a pane that is not there.
TEST_F(ChartDataTest, ValueTexts) {
  feedBars(*chart, 5);  // closes 10 .. 14 dated 2020-01-01 .. 05
  struct Case {
    const char* name;
    std::string text, expected;
  };
  ChartData& d = chart->Data();
  const std::vector<Case> cases = {
      {"bar value", d.ValueText("close", 2), "12.0000"},
      {"bar past the end", d.ValueText("close", 5), "-"},
      {"no such series", d.ValueText("nosuch", 0), "-"},
      {"pane's last value", d.LastValueText(0, "ma1"), "13.00"},
      {"shared bars", d.LastValueText(1, "close"), "14.00"},
      {"hidden pane never ran", d.LastValueText(3, "k"), "-"},
      {"pane past the last", d.LastValueText(10, "close"), "-"},
      {"negative pane", d.LastValueText(-1, "close"), "-"},
      {"no bar", d.BarInfoText(5), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected) << c.name;
  EXPECT_EQ(d.BarInfoText(1),
            "日期:20200102 星期四\r\n时间:930\r\n数值:-\r\n开盘:10.50\r\n最高:12.00\r\n最低:10.00\r\n"
            "收盘:11.00\r\n成交量:7\r\n持仓量:5\r\n涨幅:10.00%\r\n振幅:20.00%");
  // The first bar measures against its own close.
  EXPECT_NE(d.BarInfoText(0).find("涨幅:0.00%"), std::string::npos);
}

}  // namespace
}  // namespace corvane
