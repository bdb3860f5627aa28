/*
 * Tests computePerformance and performanceLines on small trade lists built by trade() and equity
 * curves built by curve(). Each test passes trade lines, an equity series and the initial funds,
 * then checks the counts, sums, ratios, drawdown and the text lines made from the summary.
 */
#include "trading/performance.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "common/format.h"

namespace corvane {
namespace {

// Builds a trade line that holds only the direction, fee and profit texts; every other value keeps
// its default.
TradeListLine trade(const char* direction, const char* profit, const char* fee) {
  TradeListLine line;
  line.values[2] = direction;   // sTradeDirect
  line.values[6] = fee;         // sCommission
  line.values[7] = profit;      // sProfit
  return line;
}

// Each point gets its position as its index, the text from formatNum and the value itself; the
// index is read before push_back, so the points count 0, 1, 2 and so on.
std::vector<EquityPoint> curve(std::initializer_list<double> values) {
  std::vector<EquityPoint> points;
  for (double v : values) points.push_back({static_cast<int>(points.size()), formatNum(v), v});
  return points;
}

TEST(Performance, SummaryOfWinsLossesAndDrawdown) {
  const std::vector<TradeListLine> trades = {
      trade("多开", "0", "3"),   trade("多平", "300", "3"),  trade("空开", "0", "3"),
      trade("空平", "-100", "3"), trade("多开", "0", "3"),   trade("多平", "100.5", "3"),
      trade("空开", "0", "3"),   trade("空平", "-50", "3"),  trade("多开", "0", "3"),
      trade("多平", "0", "3"),
  };
  // Only the five closing lines count as trades. 300 and 100.5 win, -100 and -50 lose, and 0 is
  // neither, so 2 of 5 win. Fees come from all ten lines, 10 × 3 = 30, and 400.5 − 150 − 30 gives
  // the net 220.5.
  auto s = computePerformance(trades, curve({1000, 1294, 1188, 1285.5, 1229.5, 1223.5}), 1000);
  EXPECT_EQ(s.closedTrades, 5);
  EXPECT_EQ(s.wins, 2);
  EXPECT_EQ(s.losses, 2);
  EXPECT_DOUBLE_EQ(s.winRate, 40);
  EXPECT_DOUBLE_EQ(s.grossProfit, 400.5);
  EXPECT_DOUBLE_EQ(s.grossLoss, 150);
  EXPECT_DOUBLE_EQ(s.profitFactor, 2.67);
  EXPECT_DOUBLE_EQ(s.totalFees, 30);
  EXPECT_DOUBLE_EQ(s.netResult, 220.5);
  EXPECT_DOUBLE_EQ(s.largestWin, 300);
  EXPECT_DOUBLE_EQ(s.largestLoss, 100);
  EXPECT_DOUBLE_EQ(s.averageWin, 200.25);
  EXPECT_DOUBLE_EQ(s.averageLoss, 75);
  EXPECT_DOUBLE_EQ(s.maxDrawdown, 106);  // 1294 -> 1188
  EXPECT_NEAR(s.maxDrawdownPercent, 106.0 / 1294 * 100, 1e-9);
  // The expected 22.35 percent equals (1223.5 − 1000) / 1000 × 100, which is the last curve point
  // against the initial funds, not the net result of 220.5.
  EXPECT_NEAR(s.returnOnInitialFunds, 22.35, 1e-9);

  auto lines = performanceLines(s);
  // There are sixteen lines: numbers are written with four decimals and counts as integers.
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[0], std::make_pair(std::string("closed_trades"), std::string("5")));
  EXPECT_EQ(lines[3], std::make_pair(std::string("win_rate_percent"), std::string("40.0000")));
  EXPECT_EQ(lines[6], std::make_pair(std::string("profit_factor"), std::string("2.6700")));
}

TEST(Performance, EmptyAndLosslessRuns) {
  // With no trades and no curve every figure stays at zero, and a profit factor of 0 is still
  // printed with four decimals.
  auto empty = computePerformance({}, {}, 1000);
  EXPECT_EQ(empty.closedTrades, 0);
  EXPECT_EQ(empty.profitFactor, 0);
  EXPECT_EQ(empty.returnOnInitialFunds, 0);
  EXPECT_EQ(performanceLines(empty)[6].second, "0.0000");

  auto lossless = computePerformance({trade("多开", "0", "1"), trade("多平", "10", "1")}, curve({100, 108}), 0);
  // One close of +10 and no losing close give an infinite profit factor, which is printed as
  // "inf".
  EXPECT_TRUE(std::isinf(lossless.profitFactor));
  EXPECT_EQ(performanceLines(lossless)[6].second, "inf");
  EXPECT_EQ(lossless.returnOnInitialFunds, 0);  // no initial funds: no ratio
  // The curve only rises from 100 to 108, so no peak is followed by a lower point.
  EXPECT_EQ(lossless.maxDrawdown, 0);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

TEST(Performance, LongestLosingStreakCountsConsecutiveLosingCloses) {
  // Openings between closes do not break a streak; a break-even or winning close does.
  const std::vector<TradeListLine> trades = {
      trade("多开", "0", "1"), trade("多平", "-5", "1"), trade("空开", "0", "1"), trade("空平", "-5", "1"),
      trade("多平", "0", "1"), trade("多平", "-1", "1"), trade("多平", "-1", "1"), trade("多平", "-1", "1"),
      trade("空平", "9", "1"), trade("空平", "-2", "1"),
  };
  // Traced: -5 and -5 make 2, because the opening between them is skipped; the 0 close resets the
  // count; three -1 closes make 3; the 9 resets it; and -2 makes 1, so the longest streak is 3.
  EXPECT_EQ(computePerformance(trades, {}, 1000).longestLosingStreak, 3);
  EXPECT_EQ(computePerformance({}, {}, 1000).longestLosingStreak, 0);
}

}  // namespace
}  // namespace corvane
