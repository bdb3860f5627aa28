/*
 * Turns an archive's trade list and equity curve into summary figures, then into key/value lines.
 * computePerformance walks the trades once, adding every fee but counting only closing orders as
 * trades. It then derives rates, averages and the profit factor from the sums and scans the equity
 * points for the deepest fall. performanceLines only formats a finished summary.
 */
#include "trading/performance.h"

#include <algorithm>
#include <limits>

#include "common/format.h"

namespace corvane {
namespace {

// A direction counts as a close when it contains "平" anywhere, so "多平" and "空平" both do.
bool isClosing(const std::string& direction) { return direction.find("平") != std::string::npos; }

// Yields 0 for a zero denominator, so an archive without wins, losses or initial funds gives 0
// rather than NaN or infinity.
double ratio(double part, double whole) { return whole != 0 ? part / whole : 0; }

// The peak is the highest value seen so far, starting at the first point; e.g. 100, 120, 90, 130
// gives a fall of 30 from the peak of 120, so 30 and 25 percent.
void addDrawdown(PerformanceSummary& s, const std::vector<EquityPoint>& equity) {
  if (equity.empty()) return;
  double peak = equity.front().value;
  for (const auto& point : equity) {
    peak = std::max(peak, point.value);
    const double fall = peak - point.value;
    s.maxDrawdown = std::max(s.maxDrawdown, fall);
    // The percentage is skipped while the peak is not above 0.
    if (peak > 0) s.maxDrawdownPercent = std::max(s.maxDrawdownPercent, fall / peak * 100);
  }
}

}  // namespace

PerformanceSummary computePerformance(const std::vector<TradeListLine>& trades,
                                      const std::vector<EquityPoint>& equity, double initialFunds) {
  PerformanceSummary s;
  // Losing closes in a row; a winning or break-even close resets it to 0, so losses, a zero close
  // and one more loss give a streak of 2.
  std::int64_t streak = 0;
  for (const auto& trade : trades) {
    // Fees are added before the closing test, so the fees of opening orders count too.
    s.totalFees += strToFloatDef(trade.value("sCommission"), 0);
    if (!isClosing(trade.value("sTradeDirect"))) continue;
    ++s.closedTrades;
    const double profit = strToFloatDef(trade.value("sProfit"), 0);
    if (profit > 0) {
      ++s.wins;
      s.grossProfit += profit;
      s.largestWin = std::max(s.largestWin, profit);
      streak = 0;
    } else if (profit < 0) {
      s.longestLosingStreak = std::max(s.longestLosingStreak, ++streak);
      ++s.losses;
      s.grossLoss -= profit;
      s.largestLoss = std::max(s.largestLoss, -profit);
    } else {
      streak = 0;
    }
  }
  s.winRate = ratio(static_cast<double>(s.wins), static_cast<double>(s.closedTrades)) * 100;
  // Without losses the factor is infinity when there is any profit and 0 when there is none.
  s.profitFactor = s.grossLoss > 0   ? s.grossProfit / s.grossLoss
                   : s.grossProfit > 0 ? std::numeric_limits<double>::infinity()
                                       : 0;
  s.netResult = s.grossProfit - s.grossLoss - s.totalFees;
  s.averageWin = ratio(s.grossProfit, static_cast<double>(s.wins));
  s.averageLoss = ratio(s.grossLoss, static_cast<double>(s.losses));
  addDrawdown(s, equity);
  const double finalEquity = equity.empty() ? initialFunds : equity.back().value;
  // E.g. final equity 11000 on initial funds of 10000 gives 10; initial funds of 0 give 0 through
  // ratio.
  s.returnOnInitialFunds = ratio(finalEquity - initialFunds, initialFunds) * 100;
  return s;
}

std::vector<std::pair<std::string, std::string>> performanceLines(const PerformanceSummary& s) {
  const auto money = [](double v) { return formatNum(v); };
  const std::string factor = s.profitFactor == std::numeric_limits<double>::infinity() ? "inf" : money(s.profitFactor);
  return {
      {"closed_trades", std::to_string(s.closedTrades)},
      {"wins", std::to_string(s.wins)},
      {"losses", std::to_string(s.losses)},
      {"win_rate_percent", money(s.winRate)},
      {"gross_profit", money(s.grossProfit)},
      {"gross_loss", money(s.grossLoss)},
      {"profit_factor", factor},
      {"total_fees", money(s.totalFees)},
      {"net_result", money(s.netResult)},
      {"largest_win", money(s.largestWin)},
      {"largest_loss", money(s.largestLoss)},
      {"average_win", money(s.averageWin)},
      {"average_loss", money(s.averageLoss)},
      {"max_drawdown", money(s.maxDrawdown)},
      {"max_drawdown_percent", money(s.maxDrawdownPercent)},
      {"return_on_initial_funds_percent", money(s.returnOnInitialFunds)},
  };
}

}  // namespace corvane
