// Every row of the order-kind table, as the trader meets it: its caption and
// command word read back, the refusal of a price that would fill at once, the
// fill rule against a reference written from the rule's words, and its item in
// the menu over the chart.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "session/order_menu.h"
#include "session_fixture.h"
#include "trading/pending_orders.h"

namespace corvane::sessiontest {
namespace {

// A buy wants a lower price, a sell a higher one.
bool better(const OrderKindRow& k, double a, double b) { return k.side == OrderSide::Buy ? a < b : a > b; }

// A limit order fills once the market is at its price or better for it, a stop
// order once the market is at its price or worse.
bool triggers(const OrderKindRow& k, double market, double price) {
  return market == price || better(k, market, price) == k.limit;
}

// Whether the order waits below the market: a limit buys cheaper and sells dearer
// than the market, a stop buys on a rise and sells on a fall.
bool waitsBelow(const OrderKindRow& k) { return k.limit ? k.side == OrderSide::Buy : k.side == OrderSide::Sell; }

// In a bar: an order the open already triggers fills at the open (a gap past the
// price); otherwise at its own price when the bar's range touches it; else not.
std::optional<double> referenceFill(const OrderKindRow& k, double price, double open, double high, double low) {
  if (triggers(k, open, price)) return open;
  if (low <= price && price <= high) return price;
  return std::nullopt;
}

TEST(OrderKindTable, EveryKindReadsBackIsRefusedOnTheWrongSideFillsByItsRuleAndIsInTheMenu) {
  Harness h;
  h.writeBars("TST", {{20240102, 901, 3500, 3500, 3500, 3500}, {20240102, 902, 3500, 3500, 3500, 3500}});
  h.load("TST", 0, 0);
  const double market = 3500;
  const std::vector<ChartMenuEntry> menu = chartOrderMenu(OrderMenuItems());
  ASSERT_EQ(menu.size(), OrderKinds().size());
  std::set<std::string_view> captions, words, menuCaptions;

  for (const OrderKindRow& k : OrderKinds()) {
    SCOPED_TRACE(std::string(k.caption));
    // Names: each its own, and each reads back to the kind.
    EXPECT_TRUE(captions.insert(k.caption).second);
    EXPECT_TRUE(words.insert(k.word).second);
    EXPECT_TRUE(menuCaptions.insert(k.menuCaption).second);
    EXPECT_EQ(&OrderKindInfo(k.kind), &k);
    EXPECT_EQ(OrderKindCaption(k.kind), k.caption);
    EXPECT_EQ(OrderKindFromCaption(k.caption), k.kind);
    EXPECT_EQ(OrderKindFromWord(k.word), k.kind);
    if (!k.formerCaption.empty()) EXPECT_EQ(OrderKindFromCaption(k.formerCaption), k.kind);
    EXPECT_EQ(IsBuy(k.kind), k.side == OrderSide::Buy);
    EXPECT_EQ(IsLimit(k.kind), k.limit);

    // A price on the wrong side of the market, or at it, is refused with the
    // row's words; one on the right side is taken but not moved to the wrong one.
    const double wrong = waitsBelow(k) ? market + 10 : market - 10;
    const double right = waitsBelow(k) ? market - 10 : market + 10;
    for (double price : {wrong, market}) {
      h.sink.messages.clear();
      EXPECT_FALSE(h.s().orderDesk().PlaceOrder({.kind = k.kind, .price = price, .lots = 1})) << price;
      EXPECT_TRUE(h.saw(std::string(k.wrongSide))) << price;
    }
    const std::optional<int> placed = h.s().orderDesk().PlaceOrder({.kind = k.kind, .price = right, .lots = 1});
    ASSERT_TRUE(placed);
    h.sink.messages.clear();
    EXPECT_FALSE(h.s().orderDesk().MoveOrder(*placed, wrong));  // nor moved there
    EXPECT_TRUE(h.saw(std::string(k.wrongSide)));
    EXPECT_TRUE(h.s().orderDesk().CancelOrder(*placed));

    // The fill rule over every bar of a small grid (open inside high..low) and
    // prices around it; a gap fills at the open, better for a limit, worse for a stop.
    for (int low = 95; low <= 105; ++low)
      for (int high = low; high <= 105; ++high)
        for (int open = low; open <= high; ++open)
          for (int price = 94; price <= 106; ++price) {
            Price bar;
            bar.Spk = static_cast<float>(open);
            bar.Spg = static_cast<float>(high);
            bar.Spd = static_cast<float>(low);
            bar.Sps = static_cast<float>(open);
            const std::optional<double> want = referenceFill(k, price, open, high, low);
            ASSERT_EQ(FillPrice(k.kind, price, bar), want) << open << " " << high << " " << low << " @" << price;
            if (want && *want != price) EXPECT_EQ(better(k, *want, price), k.limit);
          }

    // Its item over the chart, offered on the side of the last close where it waits.
    const ChartCommandItem* item = findChartCommand(menu, std::string(k.menuCaption));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->command, ChartCommand::PlaceOrder);
    EXPECT_EQ(OrderKindFromIndex(item->arg), k.kind);
    EXPECT_EQ(item->offeredAt, waitsBelow(k) ? PriceSide::BelowLastClose : PriceSide::AtOrAboveLastClose);
  }
  EXPECT_EQ(OrderKindFromIndex(-1), std::nullopt);
  EXPECT_EQ(OrderKindFromIndex(static_cast<int>(OrderKinds().size())), std::nullopt);
  EXPECT_TRUE(h.s().orderDesk().pendingOrders().empty());
}

}  // namespace
}  // namespace corvane::sessiontest
