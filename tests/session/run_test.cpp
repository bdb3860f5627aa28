// The replay through the controller: reveal modes, step modes, the end of a day
// and of the data, the full chart window, step back and positioning.
#include <gtest/gtest.h>

#include "common/format.h"
#include "session_fixture.h"

namespace corvane::sessiontest {
namespace {

struct RevealCase {
  TrainingMode mode;
  int presses;
  int lastrow;       // newest revealed row afterwards
  double shownClose; // close the chart draws
  bool whole;        // the newest bar drawn whole
};

class RevealTest : public ::testing::TestWithParam<RevealCase> {};

// Closes 100..105; opens are the previous close, so an open-only bar shows its open.
TEST_P(RevealTest, PressesRevealAsTheModeSays) {
  const RevealCase& c = GetParam();
  Harness h;
  h.writeBars("TST", dayBars(20240102, {100, 101, 102, 103, 104, 105}));
  h.load("TST", 0, 1);
  h.s().settingsEditor().SetMode(c.mode);
  for (int i = 0; i < c.presses; ++i) h.s().replay().NextBar();
  EXPECT_EQ(h.s().stock().lastrow(), c.lastrow);
  EXPECT_DOUBLE_EQ(h.s().chart().Data().LastValue("close"), c.shownClose);
  EXPECT_EQ(h.s().replay().wholeBar(), c.whole);
  EXPECT_EQ(h.s().chart().Data().LastValue("high") == h.s().chart().Data().LastValue("low"), !c.whole);
  // The account trades at the close as drawn.
  EXPECT_DOUBLE_EQ(h.s().account().jsj(), c.shownClose);
}

INSTANTIATE_TEST_SUITE_P(Modes, RevealTest,
                         ::testing::Values(
                             // after loading the newest bar shows its open only, in either mode
                             RevealCase{TrainingMode::TwoStep, 0, 1, 100, false},
                             RevealCase{TrainingMode::TwoStep, 1, 1, 101, true},   // nothing new, drawn whole
                             RevealCase{TrainingMode::TwoStep, 2, 2, 101, false},  // next bar at its open
                             RevealCase{TrainingMode::TwoStep, 3, 2, 102, true},
                             RevealCase{TrainingMode::ClosePrice, 1, 2, 102, true},
                             RevealCase{TrainingMode::ClosePrice, 3, 4, 104, true}));

struct StepCase {
  StepMode step;
  TWeekStyle period;
  int ratio;
  int presses;
  int lastrow;
};

class StepModeTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepModeTest, OnePressRevealsABaseBarOrTheRestOfTheChartBar) {
  const StepCase& c = GetParam();
  Harness h;
  std::vector<double> closes(30);
  for (int i = 0; i < 30; ++i) closes[i] = 100 + i;
  h.writeBars("TST", dayBars(20240102, closes));
  h.load("TST", 0, 1);  // 09:01 and 09:02 revealed
  h.s().settingsEditor().SetStep(c.step);
  h.s().replay().SwitchPeriod(c.period, c.ratio);
  for (int i = 0; i < c.presses; ++i) h.s().replay().NextBar();
  EXPECT_EQ(h.s().stock().lastrow(), c.lastrow);
}

INSTANTIATE_TEST_SUITE_P(Steps, StepModeTest,
                         ::testing::Values(StepCase{StepMode::Base, wsMin5, 5, 1, 2},
                                           StepCase{StepMode::Current, wsMin5, 5, 1, 4},   // rest of 09:01-09:05
                                           StepCase{StepMode::Current, wsMin5, 5, 2, 9},   // a whole new bar
                                           StepCase{StepMode::Current, wsmin1, 1, 2, 3},
                                           StepCase{StepMode::Current, wsMin15, 15, 1, 14}));

struct OvernightCase {
  const char* name;
  TWeekStyle period;
  bool position;
  BasePeriod base;
  bool tips;
  bool warned;
};

class OvernightTest : public ::testing::TestWithParam<OvernightCase> {};

TEST_P(OvernightTest, LastBarOfTheDayWarnsOnlyUnderAllConditions) {
  const OvernightCase& c = GetParam();
  Harness h;
  auto bars = dayBars(20240102, {100, 101, 102});
  auto next = dayBars(20240103, {103, 104});
  bars.insert(bars.end(), next.begin(), next.end());
  h.writeBars("TST", bars);
  h.load("TST", 0, 1);
  h.s().settingsEditor().SetTips(c.tips);
  h.s().settings().quantity = "1";
  if (c.position) h.s().orderDesk().KeyB();
  h.s().settingsEditor().SetBasePeriod(c.base);
  h.s().replay().SwitchPeriod(c.period, 1);
  h.s().replay().TogglePlay();
  h.sink.messages.clear();
  h.s().replay().NextBar();  // reveals 09:03, the day's last bar
  EXPECT_EQ(h.saw("今天已经收盘，请注意是否要隔夜！"), c.warned);
  EXPECT_EQ(h.s().replay().autoPlayOn(), !c.warned);
  EXPECT_EQ(h.s().replay().playCaption(), c.warned ? "播放" : "暂停");
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, OvernightTest,
    ::testing::Values(OvernightCase{"all", wsmin1, true, BasePeriod::Minute, true, true},
                      OvernightCase{"sixty", wsMin60, true, BasePeriod::Minute, true, true},
                      OvernightCase{"flat", wsmin1, false, BasePeriod::Minute, true, false},
                      OvernightCase{"tipsOff", wsmin1, true, BasePeriod::Minute, false, false},
                      OvernightCase{"hours", wsMin120, true, BasePeriod::Minute, true, false},
                      OvernightCase{"dailyBase", wsmin1, true, BasePeriod::Day, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StepBar, MidDayStepDoesNotWarn) {
  Harness h;
  h.writeBars("TST", dayBars(20240102, {100, 101, 102, 103}));
  h.load("TST", 0, 0);
  h.s().settingsEditor().SetTips(true);
  h.s().settings().quantity = "1";
  h.s().orderDesk().KeyB();
  h.s().replay().NextBar();
  EXPECT_FALSE(h.saw("今天已经收盘，请注意是否要隔夜！"));
}

TEST(StepBar, EndOfDataStopsPlayAndStillSavesTheArchive) {
  Harness h;
  h.writeBars("TST", dayBars(20240102, {100, 101, 102}));
  h.load("TST", 0, 2);
  h.s().replay().TogglePlay();
  h.s().replay().NextBar();
  EXPECT_TRUE(h.saw("已到数据最新时间，请补充数据包！"));
  EXPECT_FALSE(h.s().replay().autoPlayOn());
  EXPECT_EQ(h.s().replay().playCaption(), "播放");
  auto row = h.s().archive().LoadArchiveRow(h.s().context().currentArchive);
  ASSERT_TRUE(row);
  EXPECT_EQ(strToIntDef(row->dqh, -1), 2);
}

TEST(StepBar, RefusedWithoutAnActiveRun) {
  Harness h;
  h.writeBars("TST", dayBars(20240102, {100, 101, 102}));
  h.load("TST", 0, 0);
  h.s().lifeCycle().StopTraining();
  h.s().replay().NextBar();
  EXPECT_TRUE(h.saw("请开始训练！"));
  EXPECT_EQ(h.s().stock().lastrow(), 0);
  h.s().replay().TogglePlay();
  h.s().replay().AutoPlayTick();
  EXPECT_FALSE(h.s().replay().autoPlayOn());
}

// A full chart window scrolls the user lines with their bars, and only when a bar
// actually leaves the window.
TEST(StepBar, FullChartMovesUserLinesWhenTheOldestBarLeaves) {
  Harness h;
  const auto bars = calendarBars(10010);
  h.writeBars("DAY", bars, true);
  h.s().settingsEditor().SetBasePeriod(BasePeriod::Day);
  h.load("DAY", 0, 10000);
  ASSERT_EQ(h.s().chart().Data().BarCount(), 10001);
  XXLine line;
  line.FXX = {5000, 5001, 5002};
  h.s().chart().K_Main().FLine.push_back(line);
  auto firstPoint = [&] { return h.s().chart().K_Main().FLine[0].FXX[0]; };

  h.s().replay().NextBar();
  EXPECT_EQ(h.s().chart().Data().BarCount(), 10001);
  EXPECT_EQ(firstPoint(), 4999);
  EXPECT_DOUBLE_EQ(h.s().chart().Data().LastValue("date"), bars[10001].date);  // the newest bar is in the window

  h.s().settingsEditor().SetMode(TrainingMode::TwoStep);
  h.s().replay().NextBar();  // the first half of a two-step press reveals nothing
  EXPECT_EQ(firstPoint(), 4998);
  h.s().replay().NextBar();
  EXPECT_EQ(firstPoint(), 4998);
  h.s().replay().NextBar();
  EXPECT_EQ(firstPoint(), 4997);
}

TEST(StepBar, ChartBelowTheWindowKeepsUserLines) {
  Harness h;
  h.writeBars("DAY", calendarBars(10010), true);
  h.s().settingsEditor().SetBasePeriod(BasePeriod::Day);
  h.load("DAY", 0, 9998);
  XXLine line;
  line.FXX = {5000, 5001, 5002};
  h.s().chart().K_Main().FLine.push_back(line);
  h.s().replay().NextBar();  // 10,000 bars
  h.s().replay().NextBar();  // 10,001 bars: nothing left the window yet
  EXPECT_EQ(h.s().chart().Data().BarCount(), 10001);
  EXPECT_EQ(h.s().chart().K_Main().FLine[0].FXX[0], 5000);
}

struct BarNumberCase {
  const char* text;
  const char* refusal;  // empty: accepted
  int lastrow;
};

class PositionTest : public ::testing::TestWithParam<BarNumberCase> {};

TEST_P(PositionTest, BarNumberBox) {
  const BarNumberCase& c = GetParam();
  Harness h;
  h.writeBars("TST", dayBars(20240102, {100, 101, 102, 103, 104}));
  h.load("TST", 2, 3);
  h.s().settings().barNumber = c.text;
  h.s().replay().PositionToBar();
  if (*c.refusal) {
    EXPECT_TRUE(h.saw(c.refusal));
  } else {
    EXPECT_TRUE(h.sink.messages.empty());
    EXPECT_EQ(h.s().chart().Data().BarCount(), c.lastrow + 1);
    EXPECT_EQ(h.s().stock().startrow, 0);
  }
  EXPECT_EQ(h.s().stock().lastrow(), c.lastrow);
}

INSTANTIATE_TEST_SUITE_P(Numbers, PositionTest,
                         ::testing::Values(BarNumberCase{"1", "", 0}, BarNumberCase{"4", "", 3},
                                           BarNumberCase{"x", "", 0},  // not a number: 1
                                           BarNumberCase{"5", "当前行大于最大行5", 3},
                                           BarNumberCase{"0", "当前行大于最大行5", 3},
                                           BarNumberCase{"-2", "当前行大于最大行5", 3}));

TEST(Position, ByDate) {
  Harness h;
  auto bars = dayBars(20240102, {100, 101});
  auto next = dayBars(20240103, {102, 103});
  bars.insert(bars.end(), next.begin(), next.end());
  h.writeBars("TST", bars);
  h.load("TST", 0, 3);
  h.s().settingsEditor().SetTips(true);
  h.s().replay().PositionToDate("20240105");
  EXPECT_TRUE(h.saw("没找到当前日期20240105"));
  h.s().replay().PositionToDate("20240102");
  EXPECT_TRUE(h.saw("已找到当前日期20240102"));
  EXPECT_EQ(h.s().stock().startrow, 0);  // the revealed range stays
}

TEST(StepBack, RefusalsAndOneBarBack) {
  Harness h;
  h.writeBars("TST", dayBars(20240102, {100, 101, 102, 103, 104, 105}));
  h.load("TST", 2, 2);
  h.s().replay().StepBack();
  EXPECT_TRUE(h.saw("当前已到数据最前方！"));

  h.s().replay().NextBar();
  h.s().replay().NextBar();
  ASSERT_EQ(h.s().stock().lastrow(), 4);
  h.s().replay().SwitchPeriod(wsMin5, 5);
  h.s().replay().StepBack();
  EXPECT_TRUE(h.saw("请切换到基础周期再回退！"));
  EXPECT_EQ(h.s().stock().lastrow(), 4);

  h.s().replay().SwitchPeriod(wsmin1, 1);
  h.s().lifeCycle().StopTraining();  // stepping back needs no active run
  h.s().replay().StepBack();
  EXPECT_EQ(h.s().stock().lastrow(), 3);
  EXPECT_DOUBLE_EQ(h.s().account().jsj(), 103);
}

TEST(Periods, RefillWithoutDataIsRefused) {
  Harness h;
  h.s().replay().SwitchPeriod(wsMin5, 5);
  EXPECT_TRUE(h.saw("尚未载入！"));
}

TEST(TimeSharing, NextDayIsReplayedTickByTick) {
  Harness h;
  auto bars = dayBars(20240102, {100, 101, 102});
  auto next = dayBars(20240103, {103, 104, 105, 106});
  bars.insert(bars.end(), next.begin(), next.end());
  h.writeBars("TST", bars);
  h.load("TST", 0, 2);
  h.catalogue.texts["FS"] = "PRICE:CLOSE;";
  ASSERT_TRUE(h.s().chart().Formulas().LoadWfc(h.s().chart().FS_Main(), "FS"));
  h.s().replay().ToggleTimeSharing();
  ASSERT_TRUE(h.s().chart().Options().showTimeSharing);
  EXPECT_EQ(h.s().replay().ticks().size(), 3u);
  EXPECT_DOUBLE_EQ(h.s().chart().Options().prevClose, -10000000.0);  // a single revealed day
  h.s().replay().TickReplayTick();  // the newest bar, shown at its open, gets its close
  EXPECT_FALSE(h.s().replay().tickReplayOn());  // the day is over

  h.s().replay().NextBar();  // the next day opens with its first bar
  EXPECT_EQ(h.s().stock().lastrow(), 3);
  ASSERT_EQ(h.s().replay().ticks().size(), 1u);
  EXPECT_DOUBLE_EQ(h.s().chart().Options().prevClose, 102);
  EXPECT_TRUE(h.s().replay().tickReplayOn());
  for (int i = 0; i < 3; ++i) h.s().replay().TickReplayTick();
  EXPECT_EQ(h.s().stock().lastrow(), 6);
  EXPECT_EQ(h.s().replay().ticks().size(), 4u);
  EXPECT_DOUBLE_EQ(h.s().account().jsj(), 106);
  // Clearing the ticks of the day keeps the price pane's indicator running.
  EXPECT_EQ(h.s().chart().FS_Main().pgs, "PRICE:CLOSE;");
  const Tbian* price = h.s().chart().FS_Main().GetBian("price");
  ASSERT_NE(price, nullptr);
  EXPECT_DOUBLE_EQ(price->last(), 106);
  EXPECT_FALSE(h.s().replay().tickReplayOn());

  h.s().replay().NextBar();
  EXPECT_TRUE(h.saw("数据已到最后，请更新数据！"));
  h.s().replay().TogglePlay();
  h.s().replay().AutoPlayTick();  // no automatic play in the time-sharing view
  EXPECT_FALSE(h.s().replay().autoPlayOn());
  h.s().replay().ToggleTimeSharing();
  EXPECT_FALSE(h.s().chart().Options().showTimeSharing);
}

}  // namespace
}  // namespace corvane::sessiontest

namespace corvane::sessiontest {
namespace {

// The replay feeds the account; the chart only shows. A bar put into the chart
// behind the session's back moves no price, no order and no trade mark.
TEST(ReplayFeedsTheAccount, AChartAlteredBehindTheSessionChangesNoPrice) {
  Harness h;
  h.writeBars("TST", dayBars(20240102, {100, 101, 102, 103, 104, 105}));
  h.load("TST", 0, 1);
  h.s().settingsEditor().SetMode(TrainingMode::ClosePrice);
  h.s().replay().NextBar();  // 09:03 whole, close 102
  ASSERT_DOUBLE_EQ(h.s().account().jsj(), 102);
  h.s().chart().Data().AddBar(20240102, 904, 500, 600, 400, 550, 1, 1, 0, 0);
  h.s().orderDesk().GetCondition();
  EXPECT_DOUBLE_EQ(h.s().account().jsj(), 102);
  h.s().settings().quantity = "1";
  h.s().orderDesk().PressLongOpen();
  EXPECT_DOUBLE_EQ(h.s().account().ddccj, 102);
  ASSERT_FALSE(h.s().chart().K_Main().BSMark.empty());
  EXPECT_EQ(h.s().chart().K_Main().BSMark.back().time, 903);
  ASSERT_EQ(h.trades().size(), 1u);
  EXPECT_EQ(strToFloatDef(h.trades()[0].price, 0), 102);
}

// A chart period longer than the base: the account is marked at the replay's
// aggregated bar as the chart shows it (its open while only the open is shown),
// and a press of "当前周期" reveals a whole bar of it.
TEST(ReplayFeedsTheAccount, LongerPeriodsMarkAtTheAggregatedBar) {
  struct Case {
    const char* name;
    TrainingMode mode;
    StepMode step;
    int presses;
    double jsj;
  };
  // Closes 100..111 from 09:01; the first 5-minute bar opens at 09:01's open.
  const Case cases[] = {
      {"two-step, rest of the bar", TrainingMode::TwoStep, StepMode::Base, 1, 101},
      {"two-step, a new minute shows the 5-minute bar's open", TrainingMode::TwoStep, StepMode::Base, 2, 100},
      {"close price, one minute", TrainingMode::ClosePrice, StepMode::Base, 1, 102},
      {"close price, the whole 5-minute bar", TrainingMode::ClosePrice, StepMode::Current, 1, 104},
      {"close price, the next whole 5-minute bar", TrainingMode::ClosePrice, StepMode::Current, 2, 109},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.writeBars("TST", dayBars(20240102, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111}));
    h.load("TST", 0, 1);
    h.s().settingsEditor().SetMode(c.mode);
    h.s().settingsEditor().SetStep(c.step);
    h.s().replay().SwitchPeriod(wsMin5, 5);
    for (int i = 0; i < c.presses; ++i) h.s().replay().NextBar();
    EXPECT_DOUBLE_EQ(h.s().account().jsj(), c.jsj);
    EXPECT_DOUBLE_EQ(h.s().chart().Data().LastValue("close"), c.jsj);  // as drawn
  }
}

}  // namespace
}  // namespace corvane::sessiontest
