/*
 * Tests of the chart object TGP through the ChartTest fixture, which supplies chart, catalogue and
 * the collected errors. They check the indicators and pane heights loaded at construction, and how
 * the number of technical panes changes, clamps and moves the current pane. They also cover
 * deleting the current pane, formula errors reported on each run, property ranges, titles and
 * redraw counting under BeginUpdate/EndUpdate. The remaining tests cover SetOptions and SetOption.
 * Some tests build their own TGP on the same catalogue so that their redraw counts start fresh.
 */
#include <gtest/gtest.h>

#include <functional>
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

// The fixture provides every member used here; the class only names the test group.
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
  EXPECT_EQ(chart->Tabs().List(), (std::vector<std::string>{"指标", "全部", "高级", "MACD", "KDJ"}));
  EXPECT_TRUE(chart->GS(2).ShowBottom);
  EXPECT_FALSE(chart->GS(1).ShowBottom);
  EXPECT_EQ(chart->Options().period, wsDay);
  EXPECT_EQ(chart->View().Scale(), 5);
  EXPECT_TRUE(errors.empty()) << errors.front();
  // The three shown panes share 600 rows as 300, 150 and 150, so the third pane's top is 300 + 150
  // = 450.
  EXPECT_EQ(chart->View().GSH(0), 300);
  EXPECT_EQ(chart->View().GSH(1), 150);
  EXPECT_EQ(chart->View().GSH(2), 150);
  EXPECT_EQ(chart->View().PaneTop(2), 450);
}

TEST_F(TgpTest, TechWindowsCases) {
  feedBars(*chart, 50);
  // Both 11 and 0 are out of range and are ignored, so the count stays at 3.
  chart->SetTechWindows(11);
  chart->SetTechWindows(0);
  EXPECT_EQ(chart->TechWindows(), 3);
  chart->SetTechWindows(4);  // the new pane runs at once
  EXPECT_NE(chart->GS(3).check("k"), nullptr);
  EXPECT_TRUE(chart->GS(3).ShowBottom);
  EXPECT_FALSE(chart->GS(2).ShowBottom);
  // With four panes the 600 rows split as 240 + 3 × 120.
  EXPECT_EQ(chart->View().GSH(0), 240);
  EXPECT_EQ(chart->View().GSH(3), 120);
  // The argument counts from 1 while CURGS counts from 0, so pane 4 is CURGS 3; with four panes, 5
  // is refused.
  ASSERT_TRUE(chart->SetCurrentPane(4));
  EXPECT_EQ(chart->CURGS(), 3);
  EXPECT_FALSE(chart->SetCurrentPane(5));
  chart->SetTechWindows(1);
  // Shrinking below the current pane moves the current mark to the main pane.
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
  chart->SetCurrentPane(1);
  chart->DeleteCurrentPane();
  EXPECT_EQ(chart->TechWindows(), 4);
  chart->SetCurrentPane(2);
  chart->SetOption(&ChartOptions::showTimeSharing, true);
  chart->DeleteCurrentPane();
  EXPECT_EQ(chart->TechWindows(), 4);
  chart->SetOption(&ChartOptions::showTimeSharing, false);

  PaneHeights before = chart->View().PaneHeightList();
  chart->DeleteCurrentPane();
  EXPECT_EQ(chart->TechWindows(), 3);
  // The pane after the deleted one moves up into its slot.
  EXPECT_EQ(&chart->GS(1), third);
  EXPECT_EQ(&chart->GS(3), second);  // kept, moved behind the shown panes
  EXPECT_EQ(chart->View().FSH(), 0);
  EXPECT_EQ(chart->View().PaneHeightList(), before);  // heights stay with their places
  EXPECT_TRUE(chart->GS(2).ShowBottom);
  EXPECT_FALSE(chart->GS(3).ShowBottom);
  EXPECT_TRUE(chart->GS(chart->CURGS()).CurGS);

  // A fresh chart with a single pane: deleting its only pane is refused.
  TGP single(&catalogue);
  single.SetTechWindows(1);
  single.DeleteCurrentPane();
  EXPECT_EQ(single.TechWindows(), 1);
}

TEST_F(TgpTest, AFailingPaneIsReportedOnEveryRun) {
  // Pane 2's formula names an unknown series; the error can only appear once bars make the
  // formulas run.
  chart->Formulas().SetWFCString(2, "X:NOSUCHSERIES;");
  EXPECT_TRUE(errors.empty());  // no bars yet: nothing ran
  feedBars(*chart, 10);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("行发现错误"), std::string::npos);
  EXPECT_DOUBLE_EQ(chart->K_Main().GetLast("ma1"), 18);  // the other panes still ran
}

TEST_F(TgpTest, PropertiesRejectOutOfRangeValues) {
  feedBars(*chart, 500);
  // A scale of 1 is rejected and the default 5 stays.
  chart->SetBarScale(1);
  EXPECT_EQ(chart->View().Scale(), 5);
  chart->SetBarScale(10);
  EXPECT_EQ(chart->View().Scale(), 10);
  chart->SetLeftBar(0);
  chart->SetLeftBar(500);
  // A left bar past the end is clamped to 500 - 88 = 412 rather than rejected.
  EXPECT_EQ(chart->View().LeftBar(), 500 - 88);
  chart->SetLeftBar(100);
  EXPECT_EQ(chart->View().LeftBar(), 100);
  chart->SetOption(&ChartOptions::timeSharingPoints, 3);
  // A point count of 3 is raised to the lower bound of 10.
  EXPECT_EQ(chart->Options().timeSharingPoints, 10);
  chart->SetOption(&ChartOptions::prevClose, 12.5);
  // The previous close reaches GS(5) as well, a pane beyond the three shown.
  EXPECT_EQ(chart->GS(5).Prevclose, 12.5);
  chart->SetOption(&ChartOptions::barWidth, 40);
  EXPECT_EQ(chart->FS_VOL().FBarWidth, 40);
}

TEST_F(TgpTest, TitlesAndHiddenCode) {
  chart->SetOption(&ChartOptions::instrumentName, "螺纹");
  chart->SetOption(&ChartOptions::instrumentCode, "RBL8");
  EXPECT_EQ(chart->K_Main().StkName, "螺纹");
  EXPECT_EQ(chart->FS_Main().StkLabel, "RBL8");
  EXPECT_EQ(chart->K_Main().Week, "");  // the host sets the period caption
  chart->SetOption(&ChartOptions::period, wsDay);
  EXPECT_EQ(chart->K_Main().Week, "日线");
  chart->SetOption(&ChartOptions::showInstrument, false);
  EXPECT_EQ(chart->K_Main().StkName, "已隐藏");
  EXPECT_EQ(chart->K_Main().StkLabel, "已隐藏");
}

TEST_F(TgpTest, LockAndSizeSuppressLayout) {
  int before = chart->RedrawCount();
  // While locked, the scale change lays nothing out; EndUpdate then lays out exactly once.
  chart->BeginUpdate();
  chart->SetBarScale(6);
  EXPECT_EQ(chart->RedrawCount(), before);
  chart->EndUpdate();
  EXPECT_EQ(chart->RedrawCount(), before + 1);
  TGP small(&catalogue);
  // A width of 9 lays nothing out, so the count stays at zero.
  small.SetSize(9, 500);
  EXPECT_EQ(small.RedrawCount(), 0);
}

// Several options changed through SetOptions reach the panes as their setters
// would and lay the chart out once; the same options again lay out nothing.
TEST_F(TgpTest, SetOptionsAppliesEveryChangeWithOneRedraw) {
  // The options are copied and several fields changed, so one SetOptions call carries every change
  // at once.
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
  // Options equal to the current ones cause no layout at all.
  chart->SetOptions(chart->Options());
  EXPECT_EQ(chart->RedrawCount(), before + 1);
  // SetOptions must not release a lock taken outside it; the pending layout runs at EndUpdate.
  chart->BeginUpdate();  // a lock around SetOptions still holds afterwards
  o = chart->Options();
  o.showHighLow = false;
  chart->SetOptions(o);
  EXPECT_TRUE(chart->Locked());
  EXPECT_EQ(chart->RedrawCount(), before + 1);
  chart->EndUpdate();
  EXPECT_EQ(chart->RedrawCount(), before + 2);
}

// One option set to the value it holds is handed to the panes again: what the
// panes lost since (a cleared caption, an emptied previous close, the default
// right axis the lower panes never had) comes back.
TEST_F(TgpTest, SetOptionReappliesAnUnchangedOption) {
  feedBars(*chart, 10);
  chart->SetOption(&ChartOptions::prevClose, 12.5);
  // Clearing the data empties the previous close and the caption, which the SetOption calls below
  // must restore.
  chart->Data().Clear();
  ASSERT_EQ(chart->GS(1).Prevclose, kInvalid);
  ASSERT_EQ(chart->Options().periodCaption, "");
  ASSERT_FALSE(chart->GS(1).ShowRight);
  chart->SetOption(&ChartOptions::prevClose, 12.5);
  EXPECT_EQ(chart->GS(1).Prevclose, 12.5);
  chart->SetOption(&ChartOptions::period, wsDay);
  EXPECT_EQ(chart->Options().periodCaption, "日线");
  EXPECT_EQ(chart->K_Main().Week, "日线");
  chart->SetOption(&ChartOptions::showRightAxis, true);
  EXPECT_TRUE(chart->GS(1).ShowRight);
}

// Which single-option changes lay the chart out, the value unchanged or not.
TEST_F(TgpTest, SetOptionRedrawsAsEachOptionDoes) {
  struct Case {
    const char* name;
    std::function<void(TGP&)> set;
    int redraws;
  };
  const std::vector<Case> cases = {
      {"same time-sharing switch", [](TGP& g) { g.SetOption(&ChartOptions::showTimeSharing, false); }, 1},
      {"same period", [](TGP& g) { g.SetOption(&ChartOptions::period, wsDay); }, 1},
      {"period past the last",
       [](TGP& g) { g.SetOption(&ChartOptions::period, static_cast<TWeekStyle>(wsNone + 1)); }, 0},
      {"bar width", [](TGP& g) { g.SetOption(&ChartOptions::barWidth, 40); }, 0},
      {"same tab bar", [](TGP& g) { g.SetOption(&ChartOptions::showTabBar, true); }, 0},
      {"other tab bar", [](TGP& g) { g.SetOption(&ChartOptions::showTabBar, false); }, 1},
  };
  // Each case gets a new chart so that earlier cases' redraws do not count.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TGP g(&catalogue);
    // The chart is first given a size, so that an option which lays out can raise the count.
    g.SetSize(1000, 600);
    const int before = g.RedrawCount();
    c.set(g);
    EXPECT_EQ(g.RedrawCount() - before, c.redraws);
  }
}

TEST_F(TgpTest, TabBarSwitchRescalesThePanes) {
  chart->SetOption(&ChartOptions::showTabBar, false);  // 600 -> 618
  // Without the tab bar the panes have 618 rows, split as 309, 154 and 155.
  EXPECT_EQ(chart->View().GSH(0), 309);
  EXPECT_EQ(chart->View().GSH(1), 154);
  EXPECT_EQ(chart->View().GSH(2), 155);
  EXPECT_EQ(chart->View().OLDHD(), 618);
}

}  // namespace
}  // namespace corvane
