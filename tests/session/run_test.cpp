// The replay through the controller: reveal modes, step modes, the end of a day
// and of the data, the full chart window, step back and positioning.
#include <gtest/gtest.h>

#include <random>

#include "common/format.h"
#include "session/signals.h"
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

// A jump to a date stops before that day's first bar, wherever the search lands:
// nothing of the day, not even its opening gap, is shown yet.
TEST(Position, ByDateStopsBeforeTheDaysFirstBar) {
  for (const int minutes : {2, 5, 9, 30}) {
    SCOPED_TRACE(minutes);
    Harness h;
    std::vector<Bar> bars;
    for (const int date : {20230206, 20230207, 20230208}) {
      const auto day = dayBars(date, std::vector<double>(static_cast<std::size_t>(minutes), 4000.0 + date % 10));
      bars.insert(bars.end(), day.begin(), day.end());
    }
    h.writeBars("TST", bars);
    h.load("TST", 0, 0);
    h.s().replay().PositionToDate("20230207");
    EXPECT_EQ(h.s().stock().nIndex, minutes - 1);
    EXPECT_EQ(h.s().stock().CurValue().Srq, 20230206);
    EXPECT_EQ(h.s().stock().PNext()->Srq, 20230207);
    EXPECT_EQ(h.s().stock().PNext()->Ssj, 901);
  }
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
      // The present is the new minute's open (09:02's close), not the 5-minute bar's open.
      {"two-step, a new minute shows its open", TrainingMode::TwoStep, StepMode::Base, 2, 101},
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


// Bars with gaps from a seeded walk: `days` days of `minutes` 1-minute bars each
// (or daily bars on weekdays when `daily`).
std::vector<Bar> walkBars(int days, int minutes, bool daily, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> move(-6, 6), gap(-30, 30), wick(0, 4);
  std::vector<Bar> bars;
  double close = 4000;
  int y = 2023, m = 1, d = 2, weekday = 1;  // 2023-01-02 is a Monday
  for (int day = 0; day < days; ++day) {
    const int date = y * 10000 + m * 100 + d;
    const int count = daily ? 1 : minutes;
    for (int i = 0; i < count; ++i) {
      const double open = close + (i == 0 ? gap(rng) : 0);
      close = open + move(rng);
      const int t = 9 * 60 + 1 + i;
      bars.push_back({date, daily ? 1500 : t / 60 * 100 + t % 60, open, std::max(open, close) + wick(rng),
                      std::min(open, close) - wick(rng), close});
    }
    do {  // the next weekday
      weekday = (weekday + 1) % 7;
      if (++d > 28) d = 1, m = m % 12 + 1, y += m == 1;
    } while (weekday == 0 || weekday == 6);
  }
  return bars;
}

// The newest display bar as the rule says: the aggregate of the revealed base rows
// from `first` on, the newest by its open alone while only the open is shown.
struct Ohlc {
  double open, high, low, close;
};
Ohlc revealedAggregate(const Tstock& st, int first, bool whole) {
  const int n = st.nIndex;
  Ohlc a{st.Fp[first].Spk, -1e300, 1e300, 0};
  for (int r = first; r <= n; ++r) {
    const Price& p = st.Fp[r];
    const bool openOnly = r == n && !whole;
    a.high = std::max(a.high, static_cast<double>(openOnly ? p.Spk : p.Spg));
    a.low = std::min(a.low, static_cast<double>(openOnly ? p.Spk : p.Spd));
    a.close = openOnly ? p.Spk : p.Sps;
  }
  return a;
}

// The first revealed row of the newest display bar: the same date for a day, the
// same Monday-based week for a week, else the row the aggregation began with.
int firstRowOfNewestBar(const Tstock& st, TWeekStyle period) {
  const auto dayNumber = [](int date) {  // days since 1970-01-01
    int y = date / 10000, m = date / 100 % 100, d = date % 100;
    y -= m <= 2;
    const int era = y / 400, yoe = y - era * 400, doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
  };
  const auto week = [&](int date) { return (dayNumber(date) + 3) / 7; };  // 1970-01-01 was a Thursday
  int first = st.nIndex;
  if (period == wsDay) {
    while (first > 0 && st.Fp[first - 1].Srq == st.Fp[st.nIndex].Srq) --first;
  } else if (period == wsWeek) {
    while (first > 0 && week(st.Fp[first - 1].Srq) == week(st.Fp[st.nIndex].Srq)) --first;
  } else {
    first = st.Bars(period).back().rIndex;
  }
  return first;
}

// The display period is the chart's: switching it at any step, with a position and
// waiting orders, moves neither the present price nor the cursor nor the account nor
// an order; the newest bar always shows what is revealed of it.
TEST(ReplayFeedsTheAccount, SwitchingThePeriodMovesNothingButTheView) {
  struct Case {
    const char* name;
    bool daily;
    std::vector<TWeekStyle> periods;
  };
  const Case cases[] = {
      {"1-minute data", false, {wsmin1, wsMin5, wsMin60, wsDay}},
      {"daily data", true, {wsDay, wsWeek}},
  };
  for (const Case& c : cases) {
    for (const TrainingMode mode : {TrainingMode::TwoStep, TrainingMode::ClosePrice}) {
      SCOPED_TRACE(std::string(c.name) + (mode == TrainingMode::TwoStep ? ", two-step" : ", close price"));
      Harness h;
      h.writeBars("TST", walkBars(c.daily ? 200 : 3, 240, c.daily, 11), c.daily);
      h.s().settingsEditor().SetBasePeriod(c.daily ? BasePeriod::Day : BasePeriod::Minute);
      h.s().settingsEditor().SetMode(mode);
      h.s().settingsEditor().SetStep(StepMode::Base);
      h.load("TST", 0, c.daily ? 30 : 100);
      h.s().settings().quantity = "1";
      h.s().replay().NextBar();
      h.s().orderDesk().PressLongOpen();
      ASSERT_EQ(h.s().account().ddcc, 1);
      const double price = h.s().account().jsj();
      ASSERT_TRUE(h.s().orderDesk().PlaceOrder({.kind = OrderKind::BuyLimit, .price = price - 500, .lots = 1}));
      ASSERT_TRUE(h.s().orderDesk().PlaceOrder({.kind = OrderKind::SellStop, .price = price - 600, .lots = 1}));
      std::mt19937 rng(5);
      for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int presses = static_cast<int>(rng() % 3);
        for (int i = 0; i < presses; ++i) h.s().replay().NextBar();
        const TqhAcount before = h.s().account();
        const int cursor = h.s().stock().nIndex;
        const std::vector<PendingOrder> orders = h.s().orderDesk().pendingOrders().Orders();
        const TWeekStyle period = c.periods[rng() % c.periods.size()];
        ASSERT_TRUE(h.s().replay().SwitchPeriod(period));
        EXPECT_EQ(h.s().stock().nIndex, cursor);
        EXPECT_DOUBLE_EQ(h.s().account().jsj(), before.jsj());
        EXPECT_DOUBLE_EQ(h.s().account().floatingProfit, before.floatingProfit);
        EXPECT_DOUBLE_EQ(h.s().account().dynamicEquity, before.dynamicEquity);
        EXPECT_DOUBLE_EQ(h.s().account().kyzj, before.kyzj);
        EXPECT_EQ(h.s().orderDesk().pendingOrders().Orders(), orders);
        const bool whole = h.s().replay().wholeBar();
        const Ohlc want = revealedAggregate(h.s().stock(), firstRowOfNewestBar(h.s().stock(), period), whole);
        ChartData& chart = h.s().chart().Data();
        EXPECT_DOUBLE_EQ(chart.LastValue("open"), want.open);
        EXPECT_DOUBLE_EQ(chart.LastValue("high"), want.high);
        EXPECT_DOUBLE_EQ(chart.LastValue("low"), want.low);
        EXPECT_DOUBLE_EQ(chart.LastValue("close"), want.close);
        EXPECT_DOUBLE_EQ(chart.LastValue("close"), h.s().account().jsj());
      }
    }
  }
}

// Automatic play trades on the session's own run of the formula over the replay's
// bars: the same trades whether the chart keeps showing the period the play started
// on, is switched to other periods at random, or shows another formula; and while
// the chart shows the play's period and formula, the run's values are the pane's.
TEST(AutomaticPlay, TradesTheSameWhateverTheChartShows) {
  constexpr const char* kCross = "B:CROSS(MA(C,3),MA(C,8));S:CROSS(MA(C,8),MA(C,3));";
  enum class Chart { AsStarted, OtherPeriods, OtherFormula };
  const std::vector<TWeekStyle> periods = {wsmin1, wsMin5, wsMin15, wsMin60, wsDay};
  for (const TrainingMode mode : {TrainingMode::TwoStep, TrainingMode::ClosePrice}) {
    for (const StepMode step : {StepMode::Base, StepMode::Current}) {
      SCOPED_TRACE(std::string(mode == TrainingMode::TwoStep ? "two-step" : "close price") +
                   (step == StepMode::Base ? ", base steps" : ", steps of the shown period"));
      std::vector<std::vector<std::string>> trades;
      for (const Chart chart : {Chart::AsStarted, Chart::OtherPeriods, Chart::OtherFormula}) {
        Harness h;
        h.catalogue.texts["CROSSMA"] = kCross;
        h.writeBars("TST", walkBars(3, 240, false, 11));
        h.s().settingsEditor().SetBasePeriod(BasePeriod::Minute);
        h.s().settingsEditor().SetMode(mode);
        h.s().settingsEditor().SetStep(step);
        h.load("TST", 0, 100);
        ASSERT_TRUE(h.s().replay().SwitchPeriod(wsMin5));
        ASSERT_TRUE(h.s().chart().Formulas().LoadWfc(h.s().chart().K_Main(), "CROSSMA"));
        h.s().settings().quantity = "1";
        h.s().replay().TogglePlay();
        std::mt19937 rng(3);
        for (int tick = 0; tick < 160 && h.s().replay().autoPlayOn(); ++tick) {
          if (chart == Chart::AsStarted) {
            for (const char* name : {"b", "s"})
              EXPECT_EQ(h.s().orderDesk().signalValue(name), formulaValue(h.s().chart().K_Main(), name))
                  << name << " at tick " << tick;
          }
          h.s().replay().AutoPlayTick();
          if (chart == Chart::OtherPeriods) {
            ASSERT_TRUE(h.s().replay().SwitchPeriod(periods[rng() % periods.size()]));
          }
          if (chart == Chart::OtherFormula && tick == 0) {
            ASSERT_TRUE(h.s().chart().Formulas().LoadWfc(h.s().chart().K_Main(), "MA"));
          }
        }
        std::vector<std::string> rows;
        for (const Harness::Trade& t : h.trades()) rows.push_back(t.direction + " " + t.quantity + " @" + t.price);
        trades.push_back(rows);
      }
      EXPECT_GE(trades[0].size(), 4u);  // the walk crosses its averages often enough to trade
      EXPECT_EQ(trades[1], trades[0]) << "another period shown";
      EXPECT_EQ(trades[2], trades[0]) << "another formula shown";
    }
  }
}

}  // namespace
}  // namespace corvane::sessiontest
