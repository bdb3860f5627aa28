// The time-sharing view and its tick replay: the view shows the current day up to
// the present only, each replay tick moves the present by one base bar (bar view,
// account and archive follow), and "下一K线" in the view moves by whole days.
#include <gtest/gtest.h>

#include "common/format.h"
#include "session_fixture.h"

namespace corvane::sessiontest {
namespace {

// Day 1: rows 0-4 (closes 100..104); day 2: rows 5-10 (110..115); day 3: rows 11-13 (120..122).
std::vector<Bar> threeDays() {
  auto bars = dayBars(20240102, {100, 101, 102, 103, 104});
  for (auto day : {dayBars(20240103, {110, 111, 112, 113, 114, 115}), dayBars(20240104, {120, 121, 122})})
    bars.insert(bars.end(), day.begin(), day.end());
  return bars;
}

class TimeSharingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.writeBars("TST", bars);
    h.load("TST", 0, 6);
    s().replay().NextBar();  // the present: row 7, 2024-01-03 09:03, close 112, drawn whole
    ASSERT_EQ(s().stock().lastrow(), 7);
  }
  TrainingSession& s() { return h.s(); }
  // The replay position the archive holds now (what a restart resumes).
  int archivedLastRow() {
    TqhAcount scratch(0, 0, 0, 0, 0);
    auto point = s().archive().ResumeArchive(s().context().currentArchive, scratch);
    return point && point->found ? point->lastRow : -1;
  }
  // The account is marked at the present bar's close, the chart's and the view's newest price.
  void expectMarkedAtThePresent() {
    const Price present = s().stock().CurValue();
    EXPECT_DOUBLE_EQ(s().account().jsj(), present.Sps);
    EXPECT_DOUBLE_EQ(s().chart().K_Main().GetLast("close"), present.Sps);
    if (s().chart().Options().period == wsmin1) {
      EXPECT_DOUBLE_EQ(s().chart().K_Main().GetLast("time"), present.Ssj);
    }
    ASSERT_FALSE(s().replay().ticks().empty());
    EXPECT_EQ(s().replay().ticks().back().ntime, present.Ssj);
    EXPECT_DOUBLE_EQ(s().replay().ticks().back().close, present.Sps);
  }

  std::vector<Bar> bars = threeDays();
  Harness h;
};

TEST_F(TimeSharingTest, ShowsTheDayUpToThePresentOnly) {
  s().replay().ToggleTimeSharing();
  ASSERT_TRUE(s().replay().timeSharingShown());
  EXPECT_EQ(s().stock().lastrow(), 7);  // nothing revealed
  EXPECT_EQ(s().stock().Bars(wsmin1).size(), 8u);
  ASSERT_EQ(s().replay().ticks().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s().replay().ticks()[i].ndate, 20240103);
    EXPECT_EQ(s().replay().ticks()[i].ntime, 901 + i);
    EXPECT_DOUBLE_EQ(s().replay().ticks()[i].close, 110 + i);
  }
  EXPECT_EQ(s().replay().Tickindex(), 3);
  const Tbian* close = s().chart().FS_Main().GetBian("close");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->len, 3);
  EXPECT_DOUBLE_EQ(s().chart().Options().prevClose, 104);
  EXPECT_TRUE(s().replay().tickReplayOn());
  s().orderDesk().GetCondition();
  expectMarkedAtThePresent();
}

TEST_F(TimeSharingTest, EachTickRevealsOneMinuteAndTheAccountTradesThere) {
  s().replay().ToggleTimeSharing();
  s().settings().quantity = "1";
  s().orderDesk().PressLongOpen();  // at the present, 112
  ASSERT_EQ(s().account().ddcc, 1);
  EXPECT_DOUBLE_EQ(s().account().ddccj, 112);
  for (int row = 8; row <= 10; ++row) {
    s().replay().TickReplayTick();
    EXPECT_EQ(s().stock().lastrow(), row);
    EXPECT_EQ(s().replay().ticks().size(), static_cast<std::size_t>(row - 4));
    expectMarkedAtThePresent();
    EXPECT_EQ(archivedLastRow(), row);
  }
  // The day's last minute ends the replay; a further tick or Space reveals nothing.
  EXPECT_FALSE(s().replay().tickReplayOn());
  s().replay().TickReplayTick();
  s().replay().ToggleTickReplay();
  EXPECT_FALSE(s().replay().tickReplayOn());
  EXPECT_EQ(s().stock().lastrow(), 10);
  // An order in the view fills at the present and is dated there.
  s().orderDesk().PressLongClose();
  ASSERT_FALSE(h.trades().empty());
  EXPECT_DOUBLE_EQ(strToFloatDef(h.trades().back().price, 0), 115);
  EXPECT_EQ(s().chart().Data().LastDate().substr(0, 8), "20240103");
}

TEST_F(TimeSharingTest, LeavingShowsTheBarsUpToTheMinuteReached) {
  s().replay().ToggleTimeSharing();
  s().replay().TickReplayTick();
  s().replay().TickReplayTick();
  s().replay().ToggleTimeSharing();
  EXPECT_FALSE(s().replay().timeSharingShown());
  EXPECT_FALSE(s().replay().tickReplayOn());
  EXPECT_EQ(s().chart().Options().period, wsmin1);
  EXPECT_EQ(s().chart().Data().BarCount(), 10);
  EXPECT_DOUBLE_EQ(s().chart().Data().LastValue("time"), 905);
  EXPECT_DOUBLE_EQ(s().chart().Data().LastValue("close"), 114);
  EXPECT_DOUBLE_EQ(s().account().jsj(), 114);
  // Back in the view the replay goes on from there.
  s().replay().ToggleTimeSharing();
  EXPECT_EQ(s().replay().ticks().size(), 5u);
  s().replay().TickReplayTick();
  EXPECT_EQ(s().stock().lastrow(), 10);
}

TEST_F(TimeSharingTest, PausedReplayRevealsNothing) {
  s().replay().ToggleTimeSharing();
  s().replay().ToggleTickReplay();
  ASSERT_FALSE(s().replay().tickReplayOn());
  s().replay().TickReplayTick();
  EXPECT_EQ(s().stock().lastrow(), 7);
  s().replay().ToggleTickReplay();
  EXPECT_TRUE(s().replay().tickReplayOn());
}

// Other moves of the replay while the view is shown: the view follows the present.
TEST_F(TimeSharingTest, StepBackAndPositioningInTheViewShowTheNewPresent) {
  s().replay().ToggleTimeSharing();
  s().replay().TickReplayTick();
  s().replay().StepBack();  // row 7 again
  ASSERT_EQ(s().stock().lastrow(), 7);
  EXPECT_EQ(s().replay().ticks().size(), 3u);
  EXPECT_EQ(s().chart().FS_Main().GetBian("close")->len, 3);
  s().orderDesk().GetCondition();
  expectMarkedAtThePresent();

  s().settings().barNumber = "3";  // row 2, on day 1
  s().replay().PositionToBar();
  ASSERT_EQ(s().stock().lastrow(), 2);
  ASSERT_EQ(s().replay().ticks().size(), 3u);
  EXPECT_EQ(s().replay().ticks().back().ndate, 20240102);
  EXPECT_EQ(s().chart().FS_Main().GetBian("close")->len, 3);
  s().orderDesk().GetCondition();
  expectMarkedAtThePresent();
}

// A restart without an orderly exit resumes at the minute the replay reached.
TEST_F(TimeSharingTest, RestartResumesWhereTheReplayWas) {
  s().lifeCycle().xttc();  // the settings (the code) as a previous exit left them
  s().replay().ToggleTimeSharing();
  s().settings().quantity = "1";
  s().orderDesk().PressLongOpen();
  s().replay().TickReplayTick();
  s().replay().TickReplayTick();
  ASSERT_EQ(s().stock().lastrow(), 9);

  const std::string archive = s().context().currentArchive;
  CollectingSink sink;
  TrainingSession again(sink);
  again.lifeCycle().LoginWithoutService("alice");
  again.context().currentArchive = archive;
  again.lifeCycle().Startup();
  EXPECT_EQ(again.stock().lastrow(), 9);
  EXPECT_DOUBLE_EQ(again.chart().Data().LastValue("time"), 905);
  EXPECT_EQ(again.account().ddcc, 1);
  EXPECT_DOUBLE_EQ(again.account().ddccj, 112);
}

// "下一K线" in the view: mid-day to the day's close, at the close to the next day's
// first minute, from where the replay goes on.
TEST_F(TimeSharingTest, NextBarGoesToTheCloseThenOpensTheNextDay) {
  s().replay().ToggleTimeSharing();
  s().replay().NextBar();
  EXPECT_EQ(s().stock().lastrow(), 10);
  EXPECT_EQ(s().replay().ticks().size(), 6u);
  EXPECT_FALSE(s().replay().tickReplayOn());
  EXPECT_EQ(archivedLastRow(), 10);
  s().orderDesk().GetCondition();
  expectMarkedAtThePresent();

  s().replay().NextBar();
  EXPECT_EQ(s().stock().lastrow(), 11);
  ASSERT_EQ(s().replay().ticks().size(), 1u);
  EXPECT_EQ(s().replay().ticks()[0].ndate, 20240104);
  EXPECT_DOUBLE_EQ(s().chart().Options().prevClose, 115);
  EXPECT_TRUE(s().replay().tickReplayOn());
  EXPECT_EQ(archivedLastRow(), 11);
  s().orderDesk().GetCondition();
  expectMarkedAtThePresent();
  s().replay().TickReplayTick();
  EXPECT_EQ(s().stock().lastrow(), 12);
  expectMarkedAtThePresent();

  // The view moves by days: back in the bar view the daily chart ends at the minute reached.
  s().replay().ToggleTimeSharing();
  EXPECT_EQ(s().chart().Options().period, wsDay);
  EXPECT_EQ(s().chart().Data().BarCount(), 3);
  EXPECT_DOUBLE_EQ(s().chart().Data().LastValue("close"), 121);
}

// "下一K线" in the view plays the rest of the day minute by minute: a stop above the
// day's earlier low (from before the position) stays, one a later minute reaches
// closes the position at that minute.
TEST(TimeSharing, RestOfTheDayMeetsTheStopsMinuteByMinute) {
  for (const bool dip : {false, true}) {
    SCOPED_TRACE(dip ? "a later minute dips through the stop" : "only the day's earlier low is below the stop");
    Harness h;
    auto bars = threeDays();
    if (dip) bars[9].low = 105;  // 2024-01-03 09:05
    h.writeBars("TST", bars);
    h.load("TST", 0, 6);
    h.s().replay().NextBar();  // present: row 7, close 112; the day's low so far 109
    h.s().replay().ToggleTimeSharing();
    h.s().settings().quantity = "1";
    h.s().orderDesk().PressLongOpen();
    ASSERT_EQ(h.s().account().ddcc, 1);
    h.s().settings().autoStops = true;
    h.s().settings().stopPrice = "109.5";
    h.s().settings().targetPrice = "200";
    h.s().replay().NextBar();
    EXPECT_EQ(h.s().stock().lastrow(), 10);
    if (dip) {
      EXPECT_EQ(h.s().account().ddcc, 0);
      ASSERT_FALSE(h.trades().empty());
      EXPECT_EQ(h.trades().back().direction, "多平");
      EXPECT_DOUBLE_EQ(strToFloatDef(h.trades().back().price, 0), 109.5);
      EXPECT_NE(h.s().statusNote().text.find("止损平仓"), std::string::npos);
    } else {
      EXPECT_EQ(h.s().account().ddcc, 1);
      EXPECT_EQ(h.directions().size(), 1u);
    }
  }
}

TEST_F(TimeSharingTest, NextBarAtTheEndOfTheData) {
  s().replay().ToggleTimeSharing();
  for (int i = 0; i < 4; ++i) s().replay().NextBar();  // close of day 2, day 3, its close, the end
  EXPECT_EQ(s().stock().lastrow(), 13);
  EXPECT_TRUE(h.saw("数据已到最后，请更新数据！"));
  EXPECT_FALSE(s().replay().tickReplayOn());
}

// In two-step mode the newest bar shown at its open shows its open in the view too;
// the first tick shows its close, the next ones whole minutes.
TEST(TimeSharing, OpenOnlyBarShowsItsCloseWithTheFirstTick) {
  Harness h;
  h.writeBars("TST", threeDays());
  h.s().settingsEditor().SetMode(TrainingMode::TwoStep);
  h.load("TST", 0, 6);  // row 6: open 110, close 111, shown at its open
  h.s().replay().ToggleTimeSharing();
  ASSERT_EQ(h.s().replay().ticks().size(), 2u);
  EXPECT_DOUBLE_EQ(h.s().replay().ticks().back().close, 110);
  h.s().orderDesk().GetCondition();
  EXPECT_DOUBLE_EQ(h.s().account().jsj(), 110);
  ASSERT_TRUE(h.s().replay().tickReplayOn());
  h.s().replay().TickReplayTick();
  EXPECT_EQ(h.s().stock().lastrow(), 6);
  ASSERT_EQ(h.s().replay().ticks().size(), 2u);
  EXPECT_DOUBLE_EQ(h.s().replay().ticks().back().close, 111);
  EXPECT_EQ(h.s().chart().FS_Main().GetBian("close")->len, 2);
  EXPECT_DOUBLE_EQ(h.s().account().jsj(), 111);
  h.s().replay().TickReplayTick();
  EXPECT_EQ(h.s().stock().lastrow(), 7);
  EXPECT_DOUBLE_EQ(h.s().account().jsj(), 112);
}

// Daily base data: a day is one tick; the view shows the current day and nothing
// after it, and "下一K线" reveals the next day.
TEST(TimeSharing, DailyBaseShowsTheCurrentDayOnly) {
  Harness h;
  const auto days = calendarBars(10);
  h.writeBars("DAY", days, true);
  h.s().settingsEditor().SetBasePeriod(BasePeriod::Day);
  h.load("DAY", 0, 5);
  h.s().replay().NextBar();  // row 6 whole
  h.s().replay().ToggleTimeSharing();
  EXPECT_EQ(h.s().stock().lastrow(), 6);
  ASSERT_EQ(h.s().replay().ticks().size(), 1u);
  EXPECT_EQ(h.s().replay().ticks()[0].ndate, days[6].date);
  EXPECT_DOUBLE_EQ(h.s().replay().ticks()[0].close, days[6].close);
  EXPECT_DOUBLE_EQ(h.s().chart().Options().prevClose, days[5].close);
  EXPECT_FALSE(h.s().replay().tickReplayOn());
  h.s().replay().TickReplayTick();
  EXPECT_EQ(h.s().stock().lastrow(), 6);
  h.s().orderDesk().GetCondition();
  EXPECT_DOUBLE_EQ(h.s().account().jsj(), days[6].close);

  h.s().replay().NextBar();
  EXPECT_EQ(h.s().stock().lastrow(), 7);
  ASSERT_EQ(h.s().replay().ticks().size(), 1u);
  EXPECT_DOUBLE_EQ(h.s().replay().ticks()[0].close, days[7].close);
  h.s().orderDesk().GetCondition();
  EXPECT_DOUBLE_EQ(h.s().account().jsj(), days[7].close);
}

}  // namespace
}  // namespace corvane::sessiontest
