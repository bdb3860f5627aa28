// The price an order window opens with when the trader has not pointed at one:
// a few price steps from the market on the side where the order waits (a buy
// limit below, a buy stop above, a sell limit above, a sell stop below), so the
// order as it opens is one that would be accepted.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

#include "trading/pending_orders.h"

namespace corvane {

// Distance from the market: 0.2 % of it in whole steps of the shown decimals,
// at least one step. None without a market price or when no price above 0 lies
// on the order's side.
inline std::optional<double> DefaultOrderPrice(OrderKind kind, double market, int decimals) {
  if (!(market > 0) || !std::isfinite(market)) return std::nullopt;
  const double step = std::pow(10.0, -std::clamp(decimals, 0, 8));
  const double steps = std::max(1.0, std::round(market * 0.002 / step));
  const double at = market / step;  // the market in steps
  if (WaitsBelowMarket(kind)) {
    const double first = std::ceil(at - 1e-9) - 1;  // the nearest step below the market
    if (first < 1) return std::nullopt;
    return std::max(1.0, first - (steps - 1)) * step;
  }
  const double first = std::floor(at + 1e-9) + 1;  // the nearest step above
  return (first + (steps - 1)) * step;
}

}  // namespace corvane
