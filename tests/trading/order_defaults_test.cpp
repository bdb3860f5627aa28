// The price an order window opens with: on the side where the order waits, a
// few steps away, never one the order desk would refuse as a market order.
#include "trading/order_defaults.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvane {
namespace {

// From the words: a limit buys below the market and sells above it, a stop buys
// above it and sells below.
bool waitsBelow(OrderKind k) {
  const OrderKindRow& row = OrderKindInfo(k);
  return row.limit == (row.side == OrderSide::Buy);
}

TEST(DefaultOrderPrice, WaitsOnItsSideAFewStepsAway) {
  struct Case {
    double market;
    int decimals;
    double buyLimit, buyStop;
  } cases[] = {{3720, 0, 3713, 3727}, {1000, 2, 998, 1002}, {4.5, 0, 4, 5}, {101.37, 1, 101.2, 101.5}};
  for (const Case& c : cases) {
    EXPECT_NEAR(*DefaultOrderPrice(OrderKind::BuyLimit, c.market, c.decimals), c.buyLimit, 1e-9) << c.market;
    EXPECT_NEAR(*DefaultOrderPrice(OrderKind::SellStop, c.market, c.decimals), c.buyLimit, 1e-9) << c.market;
    EXPECT_NEAR(*DefaultOrderPrice(OrderKind::BuyStop, c.market, c.decimals), c.buyStop, 1e-9) << c.market;
    EXPECT_NEAR(*DefaultOrderPrice(OrderKind::SellLimit, c.market, c.decimals), c.buyStop, 1e-9) << c.market;
  }
}

TEST(DefaultOrderPrice, NeverAMarketOrderAndAlwaysOnTheStepGrid) {
  for (int decimals = 0; decimals <= 3; ++decimals)
    for (double market = 0.7; market < 60000; market = market * 1.37 + 0.013)
      for (const OrderKindRow& row : OrderKinds()) {
        const OrderKind kind = row.kind;
        const auto price = DefaultOrderPrice(kind, market, decimals);
        if (!price) {  // only where nothing above 0 lies below the market
          EXPECT_TRUE(waitsBelow(kind)) << market;
          EXPECT_LE(market, 1.0 * std::pow(10, -decimals) + 1e-9) << market;
          continue;
        }
        EXPECT_GT(*price, 0);
        EXPECT_EQ(*price < market, waitsBelow(kind)) << market << " " << *price;
        EXPECT_FALSE(WouldFillAt(kind, *price, market)) << market << " " << *price;
        const double steps = *price * std::pow(10, decimals);
        EXPECT_NEAR(steps, std::round(steps), 1e-6) << *price;
        EXPECT_LE(std::abs(*price - market), market * 0.003 + 2 * std::pow(10, -decimals)) << market;
      }
}

TEST(DefaultOrderPrice, NoneWithoutAMarketPrice) {
  for (double market : {0.0, -5.0, std::nan("")})
    for (const OrderKindRow& row : OrderKinds()) EXPECT_FALSE(DefaultOrderPrice(row.kind, market, 2).has_value());
}

}  // namespace
}  // namespace corvane
