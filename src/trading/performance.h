// Performance summary of one archive: what a trader reads after a run.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "trading/archive.h"

namespace corvane {

// Loss figures are magnitudes (positive numbers). Percentages are in percent.
struct PerformanceSummary {
  std::int64_t closedTrades = 0;  // closing orders ("多平", "空平")
  std::int64_t wins = 0;          // closes with a profit
  std::int64_t losses = 0;        // closes with a loss
  double winRate = 0;             // wins / closed trades
  double grossProfit = 0;         // sum of winning closes
  double grossLoss = 0;           // sum of losing closes (magnitude)
  double profitFactor = 0;        // gross profit / gross loss; infinity without losses
  double totalFees = 0;           // fees of every order, openings included
  double netResult = 0;           // gross profit - gross loss - total fees
  double largestWin = 0;
  double largestLoss = 0;
  double averageWin = 0;
  double averageLoss = 0;
  double maxDrawdown = 0;         // largest fall of the equity curve from a previous peak
  double maxDrawdownPercent = 0;  // largest such fall relative to its peak
  double returnOnInitialFunds = 0;  // (final equity - initial funds) / initial funds
  std::int64_t longestLosingStreak = 0;  // most losing closes in a row (break-even closes end a streak)
};

// `trades` as LoadArchiveTrades gives them, `equity` as LoadEquityCurve gives them.
// Final equity is the last equity point (initial funds without points).
PerformanceSummary computePerformance(const std::vector<TradeListLine>& trades,
                                      const std::vector<EquityPoint>& equity, double initialFunds);

// One (key, value) per figure, keys in snake_case, amounts "%.4f", counts as integers;
// a profit factor without losses reads "inf" (or "0.0000" without any closed trade).
std::vector<std::pair<std::string, std::string>> performanceLines(const PerformanceSummary& summary);

}  // namespace corvane
