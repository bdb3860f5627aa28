// Orders through the controller: automatic stop-loss and take-profit, margin call,
// the buttons and keys with their marks, rows and equity points, signal trading.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "common/format.h"
#include "session_fixture.h"

namespace corvane::sessiontest {
namespace {

using ::testing::ElementsAre;

// One row of the automatic stop table: the side opened by key, the stop (zs) and target (zy)
// levels as box text, the single bar revealed after the opening, and the expected closing price as
// text. An empty price means the position must still be open after the bar. A level of "0" means
// no level: the no-levels cases use a range of 3490 to 3610, which would otherwise reach both 3500
// and 3600.
struct StopCase {
  const char* name;
  bool isLong;
  const char* zs;
  const char* zy;
  Bar bar;            // the bar revealed after the opening
  const char* price;  // closing price, or empty: still open
};

class AutoStopTest : public ::testing::TestWithParam<StopCase> {};

// The first bar is flat at 3550, so the key opens exactly there. The levels are written only after
// the opening because an opening fills the price boxes itself, as FlatRefreshClearsThePriceFields
// shows. The case's levels must therefore overwrite whatever the key put there.
TEST_P(AutoStopTest, NewBarRangeAgainstTheLevels) {
  const StopCase& c = GetParam();
  Harness h;
  h.writeBars("TST", {{20240102, 901, 3550, 3550, 3550, 3550}, c.bar});
  h.load("TST", 0, 0);
  h.s().settings().quantity = "1";
  c.isLong ? h.s().orderDesk().KeyB() : h.s().orderDesk().KeyS();
  h.s().settings().stopPrice = c.zs;
  h.s().settings().targetPrice = c.zy;
  h.s().settings().autoStops = true;
  h.s().replay().NextBar();
  const auto trades = h.trades();
  // With a close expected, the log holds the opening row and the closing row, and zcc() falls back
  // to 0. Otherwise only the opening row exists and one lot is still held.
  if (*c.price) {
    ASSERT_EQ(trades.size(), 2u);
    EXPECT_EQ(trades[1].direction, c.isLong ? "多平" : "空平");
    // The two sides fall back to different defaults, 0 and -1, so an unparsable row price can
    // never equal an unparsable expected price.
    EXPECT_DOUBLE_EQ(strToFloatDef(trades[1].price, 0), strToFloatDef(c.price, -1));
    EXPECT_EQ(h.s().account().zcc(), 0);
  } else {
    EXPECT_EQ(trades.size(), 1u);
    EXPECT_EQ(h.s().account().zcc(), 1);
  }
}

// Worked cases. In longBothInsideStopFirst the bar's range 3490 to 3610 covers both levels, and
// the close is at 3500: the stop wins when one bar reaches both. In longGapBelowStopAtTheOpen the
// bar opens at 3450, already below 3500, so the fill is the open and not the level. The suite's
// case names become the test names through the lambda.
INSTANTIATE_TEST_SUITE_P(
    Levels, AutoStopTest,
    ::testing::Values(
        StopCase{"longTargetStraddled", true, "3500", "3600", {20240102, 902, 3590, 3610, 3580, 3605}, "3600.0000"},
        StopCase{"longStopBelow", true, "3500", "3600", {20240102, 902, 3510, 3520, 3499.8, 3505}, "3500.0000"},
        // A gap past a level fires at the open: better for a target, worse for a stop.
        StopCase{"longGapAboveTargetAtTheOpen", true, "3500", "3600", {20240102, 902, 3605, 3620, 3605, 3610}, "3605.0000"},
        StopCase{"longLowTouchesStop", true, "3500", "3600", {20240102, 902, 3510, 3520, 3500, 3505}, "3500.0000"},
        StopCase{"longHighTouchesTarget", true, "3500", "3600", {20240102, 902, 3590, 3600, 3580, 3595}, "3600.0000"},
        StopCase{"longGapBelowStopAtTheOpen", true, "3500", "3600", {20240102, 902, 3450, 3460, 3440, 3450}, "3450.0000"},
        StopCase{"longBothInsideStopFirst", true, "3500", "3600", {20240102, 902, 3550, 3610, 3490, 3550}, "3500.0000"},
        StopCase{"longNeitherReached", true, "3500", "3600", {20240102, 902, 3550, 3590, 3510, 3550}, ""},
        StopCase{"longNoLevels", true, "0", "0", {20240102, 902, 3550, 3610, 3490, 3550}, ""},
        StopCase{"shortGapBelowTargetAtTheOpen", false, "3600", "3400", {20240102, 902, 3385, 3390, 3380, 3385}, "3385.0000"},
        StopCase{"shortStopStraddled", false, "3600", "3400", {20240102, 902, 3590, 3610, 3580, 3605}, "3600.0000"},
        StopCase{"shortGapAboveStopAtTheOpen", false, "3600", "3400", {20240102, 902, 3605, 3620, 3605, 3610}, "3605.0000"},
        StopCase{"shortNoLevels", false, "0", "0", {20240102, 902, 3550, 3610, 3490, 3550}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// autoStops is never set here, yet the bar's low of 3400 lies far below the price, and ddcc stays
// at 1.
TEST(AutoStop, OffMeansNoClose) {
  Harness h;
  h.writeBars("TST", {{20240102, 901, 3550, 3550, 3550, 3550}, {20240102, 902, 3510, 3520, 3400, 3505}});
  h.load("TST", 0, 0);
  h.s().settings().quantity = "1";
  h.s().orderDesk().KeyB();
  h.s().replay().NextBar();
  EXPECT_EQ(h.s().account().ddcc, 1);
}

// The parameter is the tips setting, so the margin call runs once with messages shown and once
// with them hidden.
class MarginCallTest : public ::testing::TestWithParam<bool> {};

// Long and short 1 lot at 100 with 2,100 of funds (margin rate 1.0, multiplier 10);
// the next close 110 drives the available funds below 0.
TEST_P(MarginCallTest, ClosesLongThenShortAtTheClose) {
  // Both closes happen at the bar's close of 110, not at any price inside its range. The long is
  // closed before the short.
  const bool tips = GetParam();
  Harness h;
  h.writeBars("TST", {{20240102, 901, 100, 100, 100, 100}, {20240102, 902, 100, 111, 99, 110}});
  h.load("TST", 0, 0, "2100");
  h.s().settingsEditor().SetTips(tips);
  h.s().settings().quantity = "1";
  h.s().orderDesk().KeyB();
  h.s().orderDesk().KeyS();
  h.s().replay().NextBar();
  EXPECT_THAT(h.directions(), ElementsAre("多开 1.0000", "空开 1.0000", "多平 1.0000", "空平 1.0000"));
  EXPECT_DOUBLE_EQ(strToFloatDef(h.trades()[2].price, 0), 110);
  EXPECT_DOUBLE_EQ(strToFloatDef(h.trades()[3].price, 0), 110);
  // The margin-call message is expected exactly when tips are on; the trades are the same in both
  // runs.
  EXPECT_EQ(h.saw("保证金不足，强制平仓！"), tips);
  EXPECT_EQ(h.equity().size(), 2u);  // the archive's first point and one after the second close
}

INSTANTIATE_TEST_SUITE_P(Tips, MarginCallTest, ::testing::Bool());

// The equity point of a close that leaves the account flat includes the closing fee.
TEST(EquityPoint, FlatAfterCloseCountsTheClosingFee) {
  Harness h;
  h.writeBars("TST", {{20240102, 901, 100, 100, 100, 100}, {20240102, 902, 100, 101, 99, 100}});
  h.load("TST", 0, 0);
  h.s().settings().quantity = "2";
  h.s().orderDesk().KeyB();  // fee 2 x 100 x 10 x 0.0006 = 1.2
  h.s().settings().quantity = "1";
  h.s().orderDesk().PressLongClose();  // partial: no point
  EXPECT_EQ(h.equity().size(), 1u);
  h.s().orderDesk().PressLongClose();  // flat: fees 1.2 + 0.6 + 0.6 = 2.4
  ASSERT_EQ(h.equity().size(), 2u);
  // The price never leaves 100, so no gain or loss is made. Funds are 1,000,000 minus the 2.4 of
  // fees, and this figure must agree in three places: the equity point, the account's kyzj and the
  // archive row's Zzc.
  EXPECT_DOUBLE_EQ(strToFloatDef(h.equity()[1], 0), 999997.6);
  EXPECT_DOUBLE_EQ(h.s().account().kyzj, 999997.6);
  // The archive row is read back from the archive to check that the closing total was also saved
  // there.
  auto row = h.s().archive().LoadArchiveRow(h.s().context().currentArchive);
  ASSERT_TRUE(row);
  EXPECT_DOUBLE_EQ(strToFloatDef(row->Zzc, 0), 999997.6);
}

// A case for the price boxes: the stop mode, the stop and target distances as typed, the side, the
// price of the only bar, and the expected boxes in the four-decimal format.
struct FieldCase {
  StopMode mode;
  const char* stop;
  const char* target;
  bool isLong;
  double price;
  const char* expectTarget;
  const char* expectStop;
};

class PriceFieldTest : public ::testing::TestWithParam<FieldCase> {};

// Worked example for Percent mode at 4000. A long gets its target 5% above, 4200, and its stop 2%
// below, 3920. A short mirrors this: target 3800 and stop 4080.
TEST_P(PriceFieldTest, OpeningSetsTargetAndStop) {
  const FieldCase& c = GetParam();
  Harness h;
  h.writeBars("TST", {{20240102, 901, c.price, c.price, c.price, c.price}});
  h.load("TST", 0, 0);
  // The mode is set before the distances because a distance is checked against the current mode,
  // as PercentAbove100IsWarnedAndKept shows.
  h.s().settingsEditor().SetStopMode(c.mode);
  h.s().settingsEditor().SetStopDistance(c.stop);
  h.s().settingsEditor().SetTargetDistance(c.target);
  h.s().settings().quantity = "1";
  c.isLong ? h.s().orderDesk().PressLongOpen() : h.s().orderDesk().PressShortOpen();
  EXPECT_EQ(h.s().settings().targetPrice, c.expectTarget);
  EXPECT_EQ(h.s().settings().stopPrice, c.expectStop);
}

INSTANTIATE_TEST_SUITE_P(Modes, PriceFieldTest,
                         ::testing::Values(FieldCase{StopMode::Points, "100", "100", true, 3500, "3600.0000", "3400.0000"},
                                           FieldCase{StopMode::Points, "100", "100", false, 3500, "3400.0000", "3600.0000"},
                                           FieldCase{StopMode::Percent, "2", "5", true, 4000, "4200.0000", "3920.0000"},
                                           FieldCase{StopMode::Percent, "2", "5", false, 4000, "3800.0000", "4080.0000"}));

// A percent over 100 is warned about but still stored as 150. The same 150 typed under Points mode
// raises nothing, so the sink ends with exactly one message.
TEST(PriceFields, PercentAbove100IsWarnedAndKept) {
  Harness h;
  h.s().settingsEditor().SetStopMode(StopMode::Percent);
  h.s().settingsEditor().SetStopDistance("150");
  EXPECT_TRUE(h.saw("百分比模式不能超过100%"));
  EXPECT_DOUBLE_EQ(h.s().settings().stopDistance, 150);
  h.s().settingsEditor().SetStopMode(StopMode::Points);
  h.s().settingsEditor().SetTargetDistance("150");
  EXPECT_EQ(h.sink.messages.size(), 1u);
}

// The fixture has two bars: flat at 100, then a bar closing at 105. The snapshot hook is replaced
// by a lambda that only records the requested path and returns true. No image is written, and the
// tests can check the names the session asks for.
class OrderHarness : public ::testing::Test {
 protected:
  void SetUp() override {
    h.writeBars("TST", {{20240102, 901, 100, 100, 100, 100}, {20240102, 902, 100, 106, 99, 105}});
    h.load("TST", 0, 0);
    h.s().snapshot = [this](const std::filesystem::path& file) {
      pictures.push_back(file);
      return true;
    };
  }
  // Each mark is encoded as Mode * 100 plus its lot count. A buy of 2 lots gives 2 and a sale of 2
  // lots gives 102; AutoStopNoteTest expects Mode 1 when a long is closed. The cast drops any
  // fraction of a lot.
  std::vector<int> marks() {
    std::vector<int> out;
    for (const RBsMark& m : h.s().chart().K_Main().BSMark) out.push_back(m.Mode * 100 + static_cast<int>(m.Number));
    return out;
  }
  Harness h;
  std::vector<std::filesystem::path> pictures;
};

// Only the valid open of 2 lots and the valid close of 2 lots trade. The close of 3 lots, more
// than the 2 held, is refused, and so is "abc", which counts as 0 lots. That leaves two rows, two
// marks and two pictures.
TEST_F(OrderHarness, ButtonsMarkWriteAndReport) {
  h.s().settings().quantity = "2";
  h.s().orderDesk().PressLongOpen();
  EXPECT_TRUE(h.saw("开多仓成功！"));
  h.s().settings().quantity = "3";
  h.s().orderDesk().PressLongClose();  // more than held
  EXPECT_TRUE(h.saw("买卖数量不对！"));
  h.s().settings().quantity = "abc";  // not a number: 0 lots
  h.s().orderDesk().PressShortOpen();
  EXPECT_EQ(h.texts().back(), "买卖数量不对！");
  h.s().settings().quantity = "2";
  h.s().orderDesk().PressLongClose();
  EXPECT_TRUE(h.saw("平多仓成功"));

  EXPECT_THAT(h.directions(), ElementsAre("多开 2.0000", "多平 2.0000"));
  EXPECT_THAT(marks(), ElementsAre(2, 102));
  EXPECT_EQ(h.s().chart().K_Main().BSMark[0].date, 20240102);
  EXPECT_EQ(h.s().chart().K_Main().BSMark[0].time, 901);
  ASSERT_EQ(pictures.size(), 2u);
  const auto rows = h.trades();
  EXPECT_EQ(rows[0].profit, "0");
  // The row names its picture relative to the home folder, with a backslash separator, while the
  // file itself was requested inside a log folder. Every picture stem is 27 characters long.
  EXPECT_EQ(rows[0].picture, "log\\" + pictures[0].filename().string());
  EXPECT_EQ(pictures[0].parent_path().filename(), "log");
  EXPECT_EQ(pictures[0].stem().string().size(), 27u);
}

// With no snapshot hook, the row still names a picture of 4 + 27 + 4 characters (the "log\"
// prefix, the stem and an extension), but the log folder is absent or empty.
TEST_F(OrderHarness, WithoutSnapshotNoPictureButTheRowNamesOne) {
  h.s().snapshot = nullptr;
  h.s().settings().quantity = "1";
  h.s().orderDesk().KeyB();
  const auto rows = h.trades();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].picture.size(), 4 + 27 + 4u);
  const auto logDir = h.home.path() / "log";
  EXPECT_TRUE(!std::filesystem::exists(logDir) || std::filesystem::is_empty(logDir));
}

// With tips off, the successful long opening shows nothing, but closing a short that is not held
// is refused, and that refusal is still the only text shown.
TEST_F(OrderHarness, TipsOffHidesSuccessButNotRefusals) {
  h.s().settingsEditor().SetTips(false);
  h.s().settings().quantity = "1";
  h.s().orderDesk().PressLongOpen();
  h.s().orderDesk().PressShortClose();
  EXPECT_THAT(h.texts(), ElementsAre("买卖数量不对！"));
}

// The position holds 2 long and 1 short. Close all marks the sale of the long (102) before the buy
// of the short (1), logs both closes, adds one equity point for the two together, and shows no
// message.
TEST_F(OrderHarness, CloseAllMarksBeforeEachCloseAndOnePoint) {
  h.s().settings().quantity = "2";
  h.s().orderDesk().KeyB();
  h.s().settings().quantity = "1";
  h.s().orderDesk().KeyS();
  h.s().orderDesk().PressCloseAll();
  EXPECT_THAT(marks(), ElementsAre(102, 1));
  EXPECT_THAT(h.directions(), ElementsAre("多开 2.0000", "空开 1.0000", "多平 2.0000", "空平 1.0000"));
  EXPECT_EQ(h.equity().size(), 2u);
  EXPECT_TRUE(h.sink.messages.empty());
}

// Four bars close at 100, 105, 105 and 103, so each NextBar moves the price by 5, 0 and then -2.
TEST(Marking, MarksMoveOnlyThePriceChangeAndNeverChargeSlippage) {
  Harness h;
  h.writeBars("TST", {{20240102, 901, 100, 100, 100, 100},
                      {20240102, 902, 100, 106, 99, 105},
                      {20240102, 903, 105, 106, 104, 105},
                      {20240102, 904, 105, 105, 102, 103}});
  // Slippage is set before the load so that it is in force for the opening fill.
  h.s().settings().slippage = "10";  // 0.001 on each fill, none on a mark
  h.load("TST", 0, 0);
  h.s().settings().quantity = "1";
  h.s().orderDesk().KeyB();
  double funds = h.s().account().kyzj;
  // Looking at the account, switching the period and redrawing move no money.
  h.s().orderDesk().PositionTextDoubleClick();
  h.s().orderDesk().PositionTextDoubleClick();
  h.s().replay().SwitchPeriod(wsMin5, 5);
  h.s().replay().SwitchPeriod(wsmin1, 1);
  h.s().replay().RedrawChart();
  h.s().orderDesk().GetCondition();
  EXPECT_DOUBLE_EQ(h.s().account().kyzj, funds);
  // M 10, B 1: each step moves the margin and the gain of the move, and nothing else.
  struct Step { double move; };
  // Each step is expected to leave kyzj unchanged. With a multiplier of 10 and 1 lot, the margin
  // rises by move * 10 and the gain rises by the same amount, so they cancel. For example, the
  // move from 100 to 105 adds 50 of margin and 50 of gain.
  for (Step step : {Step{5}, Step{0}, Step{-2}}) {
    h.s().replay().NextBar();
    h.s().orderDesk().PositionTextDoubleClick();
    h.s().orderDesk().GetCondition();
    const double expected = funds - step.move * 10 + step.move * 10;
    EXPECT_NEAR(h.s().account().kyzj, expected, 1e-9) << "move " << step.move;
    funds = h.s().account().kyzj;
  }
}

// Three lots bought at 100 are reversed. The position's 3 lots are closed and 3 are opened short,
// but only one mark is left: 103, a sale of 3. The short's target 100 - 100 is 0, and its stop is
// 200.
TEST_F(OrderHarness, ReverseTurnsLongIntoShort) {
  h.s().settings().quantity = "3";
  h.s().orderDesk().KeyB();
  h.s().orderDesk().PressReverse();
  EXPECT_THAT(h.directions(), ElementsAre("多开 3.0000", "多平 3.0000", "空开 3.0000"));
  EXPECT_THAT(marks(), ElementsAre(103));
  EXPECT_EQ(h.s().account().kdcc, 3);
  EXPECT_EQ(h.s().settings().targetPrice, "0.0000");  // 100 - 100
  EXPECT_EQ(h.s().settings().stopPrice, "200.0000");
}

// The first KeyZ finds nothing held and trades nothing. After a long and a short, the first Z
// closes the long and the second closes the short. A quantity of -1 is then refused without any
// message, and the keys leave no marks here.
TEST_F(OrderHarness, KeysTradeSilentlyAndZClosesLongFirst) {
  h.s().settings().quantity = "1";
  h.s().orderDesk().KeyZ();  // nothing held
  h.s().orderDesk().KeyB();
  h.s().orderDesk().KeyS();
  h.s().orderDesk().KeyZ();
  h.s().orderDesk().KeyZ();
  h.s().settings().quantity = "-1";
  h.s().orderDesk().KeyB();
  EXPECT_THAT(h.directions(), ElementsAre("多开 1.0000", "空开 1.0000", "多平 1.0000", "空平 1.0000"));
  EXPECT_TRUE(h.sink.messages.empty());
  EXPECT_TRUE(marks().empty());
}

// One lot bought at 100 and closed at 105 makes 5 points x 10 x 1 lot, which is 50.
TEST_F(OrderHarness, ClosingRowCarriesItsProfit) {
  h.s().settings().quantity = "1";
  h.s().orderDesk().KeyB();
  h.s().replay().NextBar();  // close 105
  h.s().orderDesk().KeyZ();
  EXPECT_DOUBLE_EQ(strToFloatDef(h.trades()[1].profit, 0), 50);
  EXPECT_DOUBLE_EQ(strToFloatDef(h.trades()[1].price, 0), 105);
}

// A buy at 100 fills the target with 200, its entry plus the default distance. Closing back to
// flat resets both boxes to "0.0000".
TEST_F(OrderHarness, FlatRefreshClearsThePriceFields) {
  h.s().settings().quantity = "1";
  h.s().orderDesk().KeyB();
  EXPECT_EQ(h.s().settings().targetPrice, "200.0000");
  h.s().orderDesk().KeyZ();
  EXPECT_EQ(h.s().settings().targetPrice, "0.0000");
  EXPECT_EQ(h.s().settings().stopPrice, "0.0000");
}

// A signal case: the formula loaded as SIG, the long and short lots opened before the signal, and
// the trade directions expected after those openings.
struct SignalCase {
  const char* name;
  const char* formula;
  double longLots, shortLots;
  std::vector<std::string> trades;  // after the openings
};

class SignalTest : public ::testing::TestWithParam<SignalCase> {};

// Only the trades that SignalTrade adds are compared, taken as the tail after the count recorded
// before it runs. Its argument of 3 shows up as the lots of each opening.
TEST_P(SignalTest, MainFormulaTrades) {
  const SignalCase& c = GetParam();
  Harness h;
  h.catalogue.texts["SIG"] = c.formula;
  h.writeBars("TST", dayBars(20240102, {100, 100, 100}));
  h.load("TST", 0, 1);
  ASSERT_TRUE(h.s().chart().Formulas().LoadWfc(h.s().chart().K_Main(), "SIG"));
  if (c.longLots > 0) h.s().orderDesk().OpenLong(c.longLots);
  if (c.shortLots > 0) h.s().orderDesk().OpenShort(c.shortLots);
  h.s().orderDesk().GetCondition();
  const auto before = h.directions().size();
  h.s().orderDesk().SignalTrade(3);
  auto all = h.directions();
  EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()), c.trades);
  EXPECT_TRUE(h.sink.messages.empty());
}

// Worked cases. A buy value of 1.005 still trades while 1.02 does not, so the comparison with 1
// has a tolerance between those two values. When both B and S are 1, the buy wins. ZY:=0 closes
// both sides, while ZY:=1 closes nothing.
INSTANTIATE_TEST_SUITE_P(
    Signals, SignalTest,
    ::testing::Values(
        SignalCase{"buyClosesShortOpensLong", "B:C*0+1;", 0, 2, {"空平 2.0000", "多开 3.0000"}},
        SignalCase{"buyWithinTolerance", "B:C*0+1.005;", 0, 2, {"空平 2.0000", "多开 3.0000"}},
        SignalCase{"buyOutsideTolerance", "B:C*0+1.02;", 0, 2, {}},
        SignalCase{"buyWhileLong", "B:C*0+1;", 1, 0, {}},
        SignalCase{"sellClosesLongOpensShort", "S:C*0+1;", 2, 0, {"多平 2.0000", "空开 3.0000"}},
        SignalCase{"buyBeforeSell", "B:=1;S:=1;", 0, 1, {"空平 1.0000", "多开 3.0000"}},
        SignalCase{"stopBelowLimit", "ZS:=5;", 1, 0, {"多平 1.0000"}},
        SignalCase{"targetReached", "ZY:=0;", 1, 1, {"多平 1.0000", "空平 1.0000"}},
        SignalCase{"targetNotReached", "ZY:=1;", 1, 0, {}},
        SignalCase{"noValueNoTrade", "X:C;", 1, 1, {}},
        // the closes use the position read before the signal changed it
        SignalCase{"positionReadOnce", "B:C*0+1;ZS:=5;", 0, 2, {"空平 2.0000", "多开 3.0000"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The quantity box says 3 lots. With CW:=0.5, automatic play instead opens the whole part of half
// the openable lots and writes that number back into the box; without CW it uses the box and
// leaves the box unchanged.
TEST(AutoPlay, QuantityFromTheBoxOrFromCW) {
  for (bool withCw : {false, true}) {
    Harness h;
    h.catalogue.texts["SIG"] = withCw ? "B:C*0+1;CW:=0.5;" : "B:C*0+1;";
    h.writeBars("TST", dayBars(20240102, {100, 100, 100}));
    h.load("TST", 0, 1);
    ASSERT_TRUE(h.s().chart().Formulas().LoadWfc(h.s().chart().K_Main(), "SIG"));
    h.s().settings().quantity = "3.0000";  // as the box is filled: 3 lots
    h.s().orderDesk().GetCondition();
    // openableLots is read after GetCondition and before the trade, so the expected quantity uses
    // the figure the play tick will see.
    const double expected = withCw ? std::trunc(h.s().account().openableLots * 0.5) : 3;
    h.s().replay().TogglePlay();
    h.s().replay().AutoPlayTick();
    ASSERT_EQ(h.trades().size(), 1u) << withCw;
    EXPECT_EQ(h.trades()[0].quantity, formatNum(expected));
    EXPECT_EQ(h.s().settings().quantity, withCw ? formatNum(expected) : "3.0000");
  }
}

// A quantity is a whole number of lots on every order path: the buttons refuse in
// a box, the keys and signal trading in the status bar, nothing is traded.
struct QuantityCase {
  const char* text;
  double lots;         // lots opened, 0: refused
  const char* reason;  // the refusal
  double playLots;     // lots a buy signal of automatic play opens, 0: refused
};

class QuantityTest : public ::testing::TestWithParam<QuantityCase> {};

// Each case is tried on three fresh harnesses: the button, the key and one tick of automatic play
// on a buy signal. A button refusal appears as a message box text. The key and the signal leave
// the message sink empty and put the reason in the status note.
TEST_P(QuantityTest, EveryOrderPathTradesWholeLotsOnly) {
  const QuantityCase& c = GetParam();
  const std::string want = c.lots > 0 ? formatNum(c.lots) : "";
  for (int path = 0; path < 3; ++path) {
    SCOPED_TRACE(path == 0 ? "button" : path == 1 ? "key" : "signal");
    Harness h;
    h.catalogue.texts["SIG"] = "B:C*0+1;";
    h.writeBars("TST", dayBars(20240102, {100, 100, 100}));
    h.load("TST", 0, 1);
    h.s().settings().quantity = c.text;
    if (path == 0) h.s().orderDesk().PressLongOpen();
    if (path == 1) h.s().orderDesk().KeyB();
    if (path == 2) {
      ASSERT_TRUE(h.s().chart().Formulas().LoadWfc(h.s().chart().K_Main(), "SIG"));
      h.s().replay().TogglePlay();
      h.s().replay().AutoPlayTick();
    }
    const double lots = path == 2 ? c.playLots : c.lots;
    if (lots > 0) {
      ASSERT_EQ(h.trades().size(), 1u);
      EXPECT_EQ(h.trades()[0].quantity, formatNum(lots));
      // ddcc, a double, is compared with the lots as a number, so a whole lot count must match
      // exactly.
      EXPECT_EQ(h.s().account().ddcc, lots);
      continue;
    }
    EXPECT_TRUE(h.trades().empty());
    EXPECT_EQ(h.s().account().zcc(), 0);
    if (path == 0) {
      EXPECT_THAT(h.texts(), ElementsAre(c.reason));
    } else {
      EXPECT_TRUE(h.sink.messages.empty());
      EXPECT_EQ(h.s().statusNote().text, c.reason);
    }
  }
}

// Surrounding spaces and a fixed four-decimal form are accepted. A fraction of a lot is refused as
// not whole, while zero, a negative number and non-numbers are refused as a wrong quantity. A
// twenty-digit number is refused for lack of funds.
INSTANTIATE_TEST_SUITE_P(
    Texts, QuantityTest,
    ::testing::Values(QuantityCase{"1", 1, "", 1}, QuantityCase{"2", 2, "", 2}, QuantityCase{" 3 ", 3, "", 3},
                      QuantityCase{"2.0000", 2, "", 2},  // as a double click fills the box
                      QuantityCase{"1.5", 0, kWholeLotsOnly, 0}, QuantityCase{"0.5", 0, kWholeLotsOnly, 0},
                      QuantityCase{"0", 0, "买卖数量不对！", 0}, QuantityCase{"-1", 0, "买卖数量不对！", 0},
                      // a box without a number: automatic play trades its one lot
                      QuantityCase{"abc", 0, "买卖数量不对！", 1}, QuantityCase{"", 0, "买卖数量不对！", 1},
                      QuantityCase{"99999999999999999999", 0, "资金不足！", 0}));

// The largest openable quantity must be a positive whole number shown in the position text. One
// lot more is refused in the status note; exactly that many opens.
TEST_F(OrderHarness, MostLotsShownAreWholeAndCanBeOpened) {
  h.s().orderDesk().GetCondition();
  const double most = h.s().account().openableLots;
  EXPECT_GT(most, 0);
  EXPECT_EQ(most, std::trunc(most));
  EXPECT_NE(h.s().positionText().find("最大可开仓：" + formatNum(most) + "\r\n"), std::string::npos);
  h.s().settings().quantity = formatNum(most + 1);
  h.s().orderDesk().KeyB();
  EXPECT_EQ(h.s().statusNote().text, "资金不足！");
  h.s().settings().quantity = formatNum(most);
  h.s().orderDesk().KeyB();
  EXPECT_EQ(h.s().account().ddcc, most);
}

// "自动盈损" says what it closed in the status bar and marks the exit on the bar.
struct StopNoteCase {
  const char* name;
  bool isLong;
  const char* zs;
  const char* zy;
  Bar bar;
  const char* note;
};

class AutoStopNoteTest : public ::testing::TestWithParam<StopNoteCase> {};

// Two lots are opened by key, which leaves no mark. Then the levels are set and one bar is
// revealed. The note's serial must grow, showing a new note, and the note must use the
// automatic-stop display time. The only mark is the exit, with Mode 1 when a long is sold and 0
// when a short is bought back.
TEST_P(AutoStopNoteTest, StatusBarAndMark) {
  const StopNoteCase& c = GetParam();
  Harness h;
  h.s().settingsEditor().SetTips(true);
  h.writeBars("TST", {{20240102, 901, 3550, 3550, 3550, 3550}, c.bar});
  h.load("TST", 0, 0);
  h.s().settings().quantity = "2";
  c.isLong ? h.s().orderDesk().KeyB() : h.s().orderDesk().KeyS();
  h.s().settings().stopPrice = c.zs;
  h.s().settings().targetPrice = c.zy;
  h.s().settings().autoStops = true;
  const auto serial = h.s().statusNote().serial;
  h.s().replay().NextBar();
  EXPECT_EQ(h.s().account().zcc(), 0);
  EXPECT_GT(h.s().statusNote().serial, serial);
  EXPECT_EQ(h.s().statusNote().text, c.note);
  EXPECT_EQ(h.s().statusNote().showMs, kAutoStopNoteMs);
  EXPECT_TRUE(h.sink.messages.empty());  // a note, no box to click away while playing
  const auto& marks = h.s().chart().K_Main().BSMark;
  ASSERT_EQ(marks.size(), 1u);  // the keys' openings leave none
  EXPECT_EQ(marks[0].Mode, c.isLong ? 1 : 0);  // a long is sold, a short bought back
  EXPECT_EQ(marks[0].Number, 2);
  EXPECT_EQ(marks[0].date, c.bar.date);
  EXPECT_EQ(marks[0].time, c.bar.time);
  // The note's profit is the trade log's.
  ASSERT_EQ(h.trades().size(), 2u);
  // The note's profit must be the trade row's profit formatted with two decimals.
  EXPECT_NE(std::string(c.note).find(formatFixed(strToFloatDef(h.trades()[1].profit, 0), 2)), std::string::npos);
}

// Worked profits on 2 lots at 10 a point from 3550. A long stopped at 3500 loses 50 points, which
// is -1000. A short stopped at 3600.5 loses 50.5 points, which is -1010. A short taking its target
// at 3400 gains 150 points, which is 3000.
INSTANTIATE_TEST_SUITE_P(
    Closes, AutoStopNoteTest,
    ::testing::Values(
        StopNoteCase{"longStop", true, "3500", "3600", {20240102, 902, 3510, 3520, 3499.8, 3505},
                     "止损平仓 多单 2 手，价格 3500，盈亏 -1000.00"},
        StopNoteCase{"longTarget", true, "3500", "3600", {20240102, 902, 3590, 3610, 3580, 3605},
                     "止盈平仓 多单 2 手，价格 3600，盈亏 1000.00"},
        StopNoteCase{"shortStop", false, "3600.5", "3400", {20240102, 902, 3590, 3610, 3580, 3605},
                     "止损平仓 空单 2 手，价格 3600.5，盈亏 -1010.00"},
        StopNoteCase{"shortTarget", false, "3600", "3400", {20240102, 902, 3405, 3410, 3380, 3385},
                     "止盈平仓 空单 2 手，价格 3400，盈亏 3000.00"}),
    [](const auto& info) { return std::string(info.param.name); });

// With false as the first argument the note reads as a stop close. The long and short lots of a
// hedge share one note, the price keeps its two decimals, and the profit is shown with two.
TEST(AutoStopNote, BothSidesOfAHedgeInOneNote) {
  EXPECT_EQ(AutoStopNote(false, 1, 3, 4000.25, -12.5), "止损平仓 多单 1 手、空单 3 手，价格 4000.25，盈亏 -12.50");
}

}  // namespace
}  // namespace corvane::sessiontest
