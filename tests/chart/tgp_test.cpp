#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "chart/tgp.h"
#include "chart_fixture.h"
#include "chart_test_fixture.h"
#include "common/paths.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

using charttest::feedBars;

class TgpTest : public charttest::ChartTest {};

TEST_F(TgpTest, ConstructionLoadsTheDefaultIndicators) {
  EXPECT_EQ(chart->TechWindows(), 3);
  EXPECT_EQ(chart->K_Main().GetProgText(), catalogue.texts["MA"]);
  EXPECT_EQ(chart->GS(1).GetProgText(), catalogue.texts["VOL"]);
  EXPECT_EQ(chart->GS(2).GetProgText(), catalogue.texts["MACD"]);
  EXPECT_EQ(chart->GS(3).GetProgText(), catalogue.texts["KDJ"]);
  EXPECT_EQ(chart->GS(4).GetProgText(), "");  // the group has only two formulas
  EXPECT_EQ(chart->FS_Main().GetProgText(), catalogue.texts["FS"]);
  EXPECT_EQ(chart->FS_VOL().GetProgText(), catalogue.texts["FSVOL"]);
  EXPECT_EQ(chart->TabList(), (std::vector<std::string>{"指标", "全部", "高级", "MACD", "KDJ"}));
  EXPECT_TRUE(chart->GS(2).ShowBottom);
  EXPECT_FALSE(chart->GS(1).ShowBottom);
  EXPECT_EQ(chart->Options().period, wsDay);
  EXPECT_EQ(chart->View().Scale(), 5);
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(chart->View().GSH(0), 300);
  EXPECT_EQ(chart->View().GSH(1), 150);
  EXPECT_EQ(chart->View().GSH(2), 150);
  EXPECT_EQ(chart->View().PaneTop(2), 450);
}

TEST_F(TgpTest, AddAllFeedsEveryShownPaneAndScrollsToTheEnd) {
  feedBars(*chart, 300);
  EXPECT_EQ(chart->GetDataLength(), 300);
  EXPECT_EQ(chart->GetLast("close"), 309);
  EXPECT_EQ(chart->GetLastDate(), "20200400-930");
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
  EXPECT_EQ(chart->GetDataLength(), 300);
  EXPECT_EQ(chart->GetLast("close"), 319);
  EXPECT_TRUE(errors.empty());
}

TEST_F(TgpTest, TheWindowHoldsAtMost10001Bars) {
  feedBars(*chart, 10001);
  EXPECT_EQ(chart->GetDataLength(), 10001);
  EXPECT_EQ(chart->View().LeftBar(), 10001 - 176);
  chart->AddONE("close", 1, true, false);  // the series is full: an error, no crash
  EXPECT_EQ(chart->GetDataLength(), 10001);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("溢出"), std::string::npos);
  errors.clear();
  chart->AddONE("close", 2, false, true);  // replacing the last bar still works
  EXPECT_EQ(chart->GetLast("close"), 2);
  std::vector<double> tooMany(10002, 1.0);
  chart->AddALL("close", tooMany.data(), 10002, false);
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(TgpTest, CandlesAppendAndOverwrite) {
  feedBars(*chart, 10);
  chart->AddCandle(20200201, 930, 50, 52, 49, 51, 3, 4, 0, 0);
  EXPECT_EQ(chart->GetDataLength(), 11);
  EXPECT_EQ(chart->GetLast("open"), 50);
  EXPECT_EQ(chart->GetLast("amount"), 3);
  EXPECT_EQ(chart->GetLast("vol"), 4);
  EXPECT_EQ(chart->View().LeftBar(), 0);
  chart->ReaddCandle(20200201, 930, 50, 55, 48, 54, 6, 8, 0, 0);
  EXPECT_EQ(chart->GetDataLength(), 11);
  EXPECT_EQ(chart->GetLast("high"), 55);
  EXPECT_EQ(chart->GetLast("close"), 54);
  EXPECT_DOUBLE_EQ(chart->K_Main().GetLast("ma1"), (18 + 19 + 54) / 3.0);
  EXPECT_EQ(chart->FS_GetLast("close"), 54);  // the last tick follows
}

TEST_F(TgpTest, SmartCandlesAggregateIntoThePeriod) {
  chart->SetZhouQi(wsMin5);
  EXPECT_EQ(chart->Options().periodCaption, "5分钟");
  struct Minute {
    int time;
    double open, high, low, close, vol;
  };
  const Minute minutes[] = {{931, 10, 11, 9, 10.5, 1}, {932, 10.5, 13, 10, 12, 2}, {933, 12, 12, 8, 9, 3},
                            {936, 9, 9.5, 8.5, 9.2, 4}};
  for (const Minute& m : minutes)
    chart->SMartAddCandle(20240102, m.time, m.open, m.high, m.low, m.close, 0, m.vol, 0, 0);
  ASSERT_EQ(chart->GetDataLength(), 2);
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

TEST_F(TgpTest, TicksFeedTheTimeSharingView) {
  feedBars(*chart, 5);
  chart->AddTick(931, 10, 100, 3000);
  chart->AddTick(932, 12, 110, 3001);
  EXPECT_EQ(chart->FS_Main().getdatalen(), 2);
  EXPECT_EQ(chart->FS_GetLast("close"), 3001);
  EXPECT_EQ(chart->GetLast("close"), 14);  // bar view
  chart->SetShowFs(true);
  EXPECT_EQ(chart->GetLast("close"), 3001);
  EXPECT_EQ(chart->GetLast("open"), 13.5);  // only close switches over
  chart->AddTick(933, 1, 1, 3002);
  EXPECT_EQ(chart->FS_VOL().GetLast("v"), 1);  // the volume pane reads the same ticks
  EXPECT_GT(chart->View().FSH(), 0);
  EXPECT_EQ(chart->View().FSH() + chart->View().VOLH(), 618);
}

TEST_F(TgpTest, TechWindowsCases) {
  feedBars(*chart, 50);
  chart->SetTechWindows(11);
  chart->SetTechWindows(0);
  EXPECT_EQ(chart->TechWindows(), 3);
  chart->SetTechWindows(4);  // the new pane runs at once
  EXPECT_NE(chart->GS(3).check("k"), nullptr);
  EXPECT_TRUE(chart->GS(3).ShowBottom);
  EXPECT_FALSE(chart->GS(2).ShowBottom);
  EXPECT_EQ(chart->View().GSH(0), 240);
  EXPECT_EQ(chart->View().GSH(3), 120);
  ASSERT_TRUE(chart->SetCurWin(4));
  EXPECT_EQ(chart->CURGS(), 3);
  EXPECT_FALSE(chart->SetCurWin(5));
  chart->SetTechWindows(1);
  EXPECT_EQ(chart->CURGS(), 0);
  EXPECT_TRUE(chart->K_Main().CurGS);
  EXPECT_TRUE(chart->K_Main().ShowBottom);  // the only pane carries the date axis
  EXPECT_EQ(chart->View().GSH(0), 600);
}

TEST_F(TgpTest, DeleteCurrentPane) {
  chart->SetTechWindows(4);
  TChartPane* second = &chart->GS(1);
  TChartPane* third = &chart->GS(2);
  // Refused: main pane current, time-sharing view, a single pane.
  chart->SetCurWin(1);
  chart->DelCurWin();
  EXPECT_EQ(chart->TechWindows(), 4);
  chart->SetCurWin(2);
  chart->SetShowFs(true);
  chart->DelCurWin();
  EXPECT_EQ(chart->TechWindows(), 4);
  chart->SetShowFs(false);

  PaneHeights before = chart->View().PaneHeightList();
  chart->DelCurWin();
  EXPECT_EQ(chart->TechWindows(), 3);
  EXPECT_EQ(&chart->GS(1), third);
  EXPECT_EQ(&chart->GS(3), second);  // kept, moved behind the shown panes
  EXPECT_EQ(chart->View().FSH(), 0);
  EXPECT_EQ(chart->View().PaneHeightList(), before);  // heights stay with their places
  EXPECT_TRUE(chart->GS(2).ShowBottom);
  EXPECT_FALSE(chart->GS(3).ShowBottom);
  EXPECT_TRUE(chart->GS(chart->CURGS()).CurGS);

  TGP single(&catalogue);
  single.SetTechWindows(1);
  single.DelCurWin();
  EXPECT_EQ(single.TechWindows(), 1);
}

TEST_F(TgpTest, ClearDataKeepsTheIndicators) {
  feedBars(*chart, 40);
  chart->SetStkName("螺纹");
  chart->ClearData();
  EXPECT_EQ(chart->GetDataLength(), 0);
  EXPECT_EQ(chart->GS(1).getdatalen(), 0);
  EXPECT_EQ(chart->Options().instrumentName, "螺纹");  // the instrument stays named while its data is replaced
  EXPECT_EQ(chart->View().LeftBar(), 0);
  EXPECT_EQ(chart->CURGS(), 1);
  EXPECT_TRUE(chart->GS(1).CurGS);
  feedBars(*chart, 40);
  EXPECT_DOUBLE_EQ(chart->K_Main().GetLast("ma1"), 48);
  EXPECT_TRUE(errors.empty());
}

TEST_F(TgpTest, AFailingPaneIsReportedOnEveryRun) {
  chart->Formulas().SetWFCString(2, "X:NOSUCHSERIES;");
  EXPECT_TRUE(errors.empty());  // no bars yet: nothing ran
  feedBars(*chart, 10);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("行发现错误"), std::string::npos);
  EXPECT_DOUBLE_EQ(chart->K_Main().GetLast("ma1"), 18);  // the other panes still ran
}

TEST_F(TgpTest, PropertiesRejectOutOfRangeValues) {
  feedBars(*chart, 500);
  chart->View().SetScale(1);
  EXPECT_EQ(chart->View().Scale(), 5);
  chart->View().SetScale(10);
  EXPECT_EQ(chart->View().Scale(), 10);
  chart->View().SetLeftBar(0);
  chart->View().SetLeftBar(500);
  EXPECT_EQ(chart->View().LeftBar(), 500 - 88);
  chart->View().SetLeftBar(100);
  EXPECT_EQ(chart->View().LeftBar(), 100);
  chart->SetfsCount(3);
  EXPECT_EQ(chart->Options().timeSharingPoints, 10);
  chart->SetPrevClose(12.5);
  EXPECT_EQ(chart->GS(5).Prevclose, 12.5);
  chart->SetBarWidth(40);
  EXPECT_EQ(chart->FS_VOL().FBarWidth, 40);
}

TEST_F(TgpTest, TitlesAndHiddenCode) {
  chart->SetStkName("螺纹");
  chart->SetStkLabel("RBL8");
  EXPECT_EQ(chart->K_Main().StkName, "螺纹");
  EXPECT_EQ(chart->FS_Main().StkLabel, "RBL8");
  EXPECT_EQ(chart->K_Main().Week, "");  // the host sets the period caption
  chart->SetZhouQi(wsDay);
  EXPECT_EQ(chart->K_Main().Week, "日线");
  chart->SetShowCode(false);
  EXPECT_EQ(chart->K_Main().StkName, "已隐藏");
  EXPECT_EQ(chart->K_Main().StkLabel, "已隐藏");
}

TEST_F(TgpTest, LockAndSizeSuppressLayout) {
  int before = chart->RedrawCount();
  chart->BeginUpdate();
  chart->View().SetScale(6);
  EXPECT_EQ(chart->RedrawCount(), before);
  chart->EndUpdate();
  EXPECT_EQ(chart->RedrawCount(), before + 1);
  TGP small(&catalogue);
  small.SetSize(9, 500);
  EXPECT_EQ(small.RedrawCount(), 0);
}

// Several options changed through SetOptions reach the panes as their setters
// would and lay the chart out once; the same options again lay out nothing.
TEST_F(TgpTest, SetOptionsAppliesEveryChangeWithOneRedraw) {
  ChartOptions o = chart->Options();
  o.period = wsMin15;
  o.barStyle = ksAmericia;
  o.showBar3d = false;
  o.showLeftAxis = false;
  o.showInstrument = false;
  o.instrumentName = "螺纹";
  o.timeSharingPoints = 3;
  o.lineColor = clBlue;
  const int before = chart->RedrawCount();
  chart->SetOptions(o);
  EXPECT_EQ(chart->RedrawCount(), before + 1);
  EXPECT_EQ(chart->Options().period, wsMin15);
  EXPECT_EQ(chart->Options().periodCaption, "15分钟");
  EXPECT_EQ(chart->Options().timeSharingPoints, 10);  // the setter's lower bound holds
  EXPECT_EQ(chart->GS(2).KStype, ksAmericia);
  EXPECT_FALSE(chart->GS(1).KBar3d);
  EXPECT_FALSE(chart->K_Main().ShowLeft);
  EXPECT_FALSE(chart->FS_VOL().ShowLeft);
  EXPECT_EQ(chart->K_Main().StkName, "已隐藏");
  EXPECT_EQ(chart->FS_Main().LineColor, clBlue);
  chart->SetOptions(chart->Options());
  EXPECT_EQ(chart->RedrawCount(), before + 1);
  chart->BeginUpdate();  // a lock around SetOptions still holds afterwards
  o = chart->Options();
  o.showHighLow = false;
  chart->SetOptions(o);
  EXPECT_TRUE(chart->Locked());
  EXPECT_EQ(chart->RedrawCount(), before + 1);
  chart->EndUpdate();
  EXPECT_EQ(chart->RedrawCount(), before + 2);
}

TEST_F(TgpTest, TabBarSwitchRescalesThePanes) {
  chart->SetShowTab(false);  // 600 -> 618
  EXPECT_EQ(chart->View().GSH(0), 309);
  EXPECT_EQ(chart->View().GSH(1), 154);
  EXPECT_EQ(chart->View().GSH(2), 155);
  EXPECT_EQ(chart->View().OLDHD(), 618);
}

}  // namespace
}  // namespace corvane
