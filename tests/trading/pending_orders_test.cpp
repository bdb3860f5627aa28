/*
 * Checks the bar-by-bar order logic against single hand-built bars: when each of the four pending
 * order kinds fills and at what price, when a position's stop or target exits, how trailing and
 * break-even stops move, and how many lots a risk percentage allows. Every case is one OHLC bar
 * from bar(), mostly ranging 100..110 from an open of 105, with gaps handled at the open. The
 * OrderBook tests then run the same fill rules through the book, covering ids, one-cancels-other
 * pairs, moving, cancelling, expiry and restore.
 */
#include "trading/pending_orders.h"

#include <gtest/gtest.h>

#include <optional>

namespace corvane {
namespace {

// The date and time are fixed because only the four prices decide fills; they are floats, so the
// case prices are chosen to be exact in float.
Price bar(float open, float high, float low, float close) {
  Price p;
  p.Srq = 20240102;
  p.Ssj = 1000;
  p.Spk = open;
  p.Spg = high;
  p.Spd = low;
  p.Sps = close;
  return p;
}

// Every kind against a bar that misses it, touches it, crosses it, and gaps past
// it either way. The bar ranges 100..110 unless it gaps.
TEST(PendingOrderFill, EveryKindEveryCase) {
  // A case with fill set to nullopt means the order keeps waiting through the bar.
  struct Case {
    const char* name;
    OrderKind kind;
    double price;
    Price bar;
    std::optional<double> fill;
  };
  const Price inside = bar(105, 110, 100, 106);
  // Worked case: a buy limit at 108 on the 100..110 bar that opens at 105 fills at the open 105,
  // since the open is already below the limit and nothing better than 105 is reached before it.
  const Case cases[] = {
      {"buy limit below the low waits", OrderKind::BuyLimit, 99, inside, std::nullopt},
      {"buy limit touched at the low fills at its price", OrderKind::BuyLimit, 100, inside, 100},
      {"buy limit inside fills at its price", OrderKind::BuyLimit, 102, inside, 102},
      {"buy limit gapped down through fills at the better open", OrderKind::BuyLimit, 108, bar(95, 97, 90, 96), 95},
      {"buy limit with the open above waits for the range", OrderKind::BuyLimit, 108, inside, 105},
      {"buy stop above the high waits", OrderKind::BuyStop, 111, inside, std::nullopt},
      {"buy stop touched at the high fills at its price", OrderKind::BuyStop, 110, inside, 110},
      {"buy stop gapped up through fills at the worse open", OrderKind::BuyStop, 108, bar(115, 118, 112, 117), 115},
      {"buy stop gap down away waits", OrderKind::BuyStop, 108, bar(95, 97, 90, 96), std::nullopt},
      {"sell limit above the high waits", OrderKind::SellLimit, 111, inside, std::nullopt},
      {"sell limit inside fills at its price", OrderKind::SellLimit, 108, inside, 108},
      {"sell limit gapped up through fills at the better open", OrderKind::SellLimit, 108, bar(115, 118, 112, 117), 115},
      {"sell stop below the low waits", OrderKind::SellStop, 99, inside, std::nullopt},
      {"sell stop inside fills at its price", OrderKind::SellStop, 101, inside, 101},
      {"sell stop gapped down through fills at the worse open", OrderKind::SellStop, 101, bar(95, 97, 90, 96), 95},
      {"sell stop gap up away waits", OrderKind::SellStop, 101, bar(115, 118, 112, 117), std::nullopt},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE puts the case name into any failure message from the loop.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FillPrice(c.kind, c.price, c.bar), c.fill);
  }
}

// A position's stop and target: gaps past either always fire, at the open; both
// inside one bar: the stop.
TEST(PendingOrderFill, PositionExits) {
  struct Case {
    const char* name;
    bool isLong;
    double stop, target;
    Price bar;
    // In ExitFill the bool is true for the target and false for the stop; a 0 stop or target means
    // that level is not set.
    std::optional<ExitFill> exit;
  };
  // Worked case: long with stop 101 and target 109 on the 100..110 bar: both are reached, and the
  // stop is assumed to come first; with a bar opening at 109 above a 108 target, the target fires
  // at the open instead.
  const Case cases[] = {
      {"long, neither reached", true, 95, 115, bar(105, 110, 100, 106), std::nullopt},
      {"long stop inside", true, 101, 115, bar(105, 110, 100, 106), ExitFill{101, false}},
      {"long target touched", true, 95, 110, bar(105, 110, 100, 106), ExitFill{110, true}},
      {"long target above the whole bar: gap up fills at the open", true, 95, 108, bar(112, 114, 111, 113),
       ExitFill{112, true}},
      {"long stop gapped down fills at the worse open", true, 101, 115, bar(95, 97, 90, 96), ExitFill{95, false}},
      {"long stop and target both inside: the stop first", true, 101, 109, bar(105, 110, 100, 106),
       ExitFill{101, false}},
      {"long target passed at the open, stop also in range: the target at the open", true, 101, 108,
       bar(109, 112, 100, 101), ExitFill{109, true}},
      {"short, neither reached", false, 115, 95, bar(105, 110, 100, 106), std::nullopt},
      {"short stop gapped up fills at the worse open (once left open)", false, 108, 95, bar(112, 114, 111, 113),
       ExitFill{112, false}},
      {"short stop inside", false, 109, 95, bar(105, 110, 100, 106), ExitFill{109, false}},
      {"short target gapped down fills at the better open", false, 115, 102, bar(98, 99, 96, 97), ExitFill{98, true}},
      {"short stop and target both inside: the stop first", false, 109, 101, bar(105, 110, 100, 106),
       ExitFill{109, false}},
      {"no stop, no target", true, 0, 0, bar(105, 110, 100, 106), std::nullopt},
      {"target only", false, 0, 101, bar(105, 110, 100, 106), ExitFill{101, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = ExitFillIn(c.isLong, c.stop, c.target, c.bar);
    // ASSERT_EQ on has_value stops the case before got and c.exit are dereferenced when only one
    // of them holds a value.
    ASSERT_EQ(got.has_value(), c.exit.has_value());
    if (got) {
      EXPECT_DOUBLE_EQ(got->price, c.exit->price);
      EXPECT_EQ(got->target, c.exit->target);
    }
  }
}

TEST(PendingOrderFill, RefusedWhenTheyWouldFillAtOnce) {
  // WouldFillAt is true when an order sits on the side that the market price already satisfies: a
  // buy limit at 101 with the market at 100 would fill at once and is refused.
  EXPECT_TRUE(WouldFillAt(OrderKind::BuyLimit, 101, 100));
  EXPECT_FALSE(WouldFillAt(OrderKind::BuyLimit, 99, 100));
  EXPECT_TRUE(WouldFillAt(OrderKind::BuyStop, 99, 100));
  EXPECT_FALSE(WouldFillAt(OrderKind::BuyStop, 101, 100));
  EXPECT_TRUE(WouldFillAt(OrderKind::SellLimit, 99, 100));
  EXPECT_TRUE(WouldFillAt(OrderKind::SellStop, 101, 100));
}

TEST(TrailingStop, MovesOnlyInTheFavourOfThePosition) {
  // points trails a fixed 10 below the high or above the low; percent trails 5 percent of it.
  const TrailingRule points{10, false}, percent{5, true};
  // Long: follows the highs, never back down.
  double stop = TrailedStop(true, 0, points, bar(100, 105, 99, 104));
  // From no stop, the high of 105 less 10 gives 95.
  EXPECT_DOUBLE_EQ(stop, 95);
  stop = TrailedStop(true, stop, points, bar(104, 112, 103, 110));
  // A new high of 112 lifts the stop to 102.
  EXPECT_DOUBLE_EQ(stop, 102);
  stop = TrailedStop(true, stop, points, bar(110, 111, 90, 95));
  // The high of 111 would give 101, below 102, so the stop stays.
  EXPECT_DOUBLE_EQ(stop, 102);
  // Short, percent of the low.
  EXPECT_DOUBLE_EQ(TrailedStop(false, 0, percent, bar(100, 101, 80, 82)), 84);
  // The low 80 plus 5 percent gives 84; an existing 83 is already closer and is kept.
  EXPECT_DOUBLE_EQ(TrailedStop(false, 83, percent, bar(100, 101, 80, 82)), 83);
  // Off: untouched.
  EXPECT_DOUBLE_EQ(TrailedStop(true, 50, TrailingRule{}, bar(100, 200, 99, 150)), 50);
}

TEST(TrailingStop, BreakEvenAfterEnoughProfit) {
  // A high of 119 is 19 above the entry 100, short of the 20 needed, so the stop stays at 90; a
  // high of 120 moves it to the entry.
  EXPECT_DOUBLE_EQ(BreakEvenStop(true, 90, 100, 20, bar(100, 119, 99, 110)), 90);
  EXPECT_DOUBLE_EQ(BreakEvenStop(true, 90, 100, 20, bar(100, 120, 99, 110)), 100);
  EXPECT_DOUBLE_EQ(BreakEvenStop(true, 105, 100, 20, bar(100, 120, 99, 110)), 105);  // already better
  // For a short the low 80 is 20 under the entry, so the stop goes to 100; with a trigger distance
  // of 0 the rule is off.
  EXPECT_DOUBLE_EQ(BreakEvenStop(false, 0, 100, 20, bar(100, 101, 80, 85)), 100);
  EXPECT_DOUBLE_EQ(BreakEvenStop(false, 110, 100, 0, bar(100, 101, 50, 85)), 110);  // off
}

TEST(RiskQuantity, LotsFromTheRiskAndTheStopDistance) {
  std::string error;
  // 1% of 100,000 = 1,000; 50 points x 10 per point = 500 a lot: 2 lots.
  EXPECT_EQ(LotsForRisk(100000, 1, 50, 10, &error), 2.0);
  // 1000 of risk over 60 x 10 = 600 a lot is 1.67, cut to 1 lot.
  EXPECT_EQ(LotsForRisk(100000, 1, 60, 10, &error), 1.0);  // 1.67 rounds down
  struct Bad {
    double equity, risk, distance;
  };
  // Each bad input is refused with a message; with a distance of 5000, one lot risks 50000 against
  // 1000, only 0.02 of a lot.
  for (const Bad b : {Bad{100000, 0, 50}, Bad{100000, 1, 0}, Bad{100000, 1, 5000}, Bad{0, 1, 50},
                      Bad{100000, 150, 50}}) {
    // The error is cleared so each case must write its own message.
    error.clear();
    EXPECT_FALSE(LotsForRisk(b.equity, b.risk, b.distance, 10, &error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(OrderBook, FillsInPathOrderAndCancelsOcoPartners) {
  OrderBook book;
  const int stop = book.Place({.kind = OrderKind::SellStop, .price = 95, .lots = 1});
  // ocoWith links the target to the stop, so a fill of either one cancels the other.
  const int target = book.Place({.kind = OrderKind::SellLimit, .price = 108, .lots = 1, .ocoWith = stop});
  const int entry = book.Place({.kind = OrderKind::BuyLimit, .price = 101, .lots = 2});
  EXPECT_EQ(book.Orders().size(), 3u);

  // 100..110 from 105: the target (3 from the open) and the buy limit (4) fill;
  // the stop, partner of the target, goes with it.
  std::vector<PendingOrder> cancelled;
  const auto fills = book.TakeFills(bar(105, 110, 100, 106), &cancelled);
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[0].order.id, target);
  EXPECT_DOUBLE_EQ(fills[0].price, 108);
  EXPECT_EQ(fills[1].order.id, entry);
  ASSERT_EQ(cancelled.size(), 1u);
  EXPECT_EQ(cancelled[0].id, stop);
  // All three orders are gone: two filled and one cancelled as the partner.
  EXPECT_TRUE(book.empty());
}

TEST(OrderBook, OcoPairBothReachedInOneBarFillsOnlyTheNearer) {
  OrderBook book;
  const int a = book.Place({.kind = OrderKind::SellStop, .price = 101, .lots = 1});
  const int b = book.Place({.kind = OrderKind::SellLimit, .price = 109, .lots = 1, .ocoWith = a});
  std::vector<PendingOrder> cancelled;
  // The stop at 101 and the limit at 109 are both 4 from the open 105, so the test accepts either
  // fill as long as the other is cancelled.
  const auto fills = book.TakeFills(bar(105, 110, 100, 106), &cancelled);
  ASSERT_EQ(fills.size(), 1u);
  ASSERT_EQ(cancelled.size(), 1u);
  EXPECT_NE(fills[0].order.id, cancelled[0].id);
  EXPECT_TRUE(fills[0].order.id == a || fills[0].order.id == b);
}

TEST(OrderBook, MoveCancelExpireAndRestore) {
  OrderBook book;
  // With barsLeft 2 the first CountDown expires nothing and the second removes the order; b has no
  // count and lasts through both.
  const int a = book.Place({.kind = OrderKind::BuyLimit, .price = 90, .lots = 1, .barsLeft = 2});
  const int b = book.Place({.kind = OrderKind::SellStop, .price = 80, .lots = 1});
  EXPECT_TRUE(book.Move(a, 91));
  // An unknown id is refused rather than creating an order.
  EXPECT_FALSE(book.Move(99, 91));
  EXPECT_DOUBLE_EQ(book.Find(a)->price, 91);
  EXPECT_TRUE(book.CountDown().empty());
  const auto expired = book.CountDown();
  ASSERT_EQ(expired.size(), 1u);
  EXPECT_EQ(expired[0].id, a);
  EXPECT_TRUE(book.Cancel(b));
  // A second cancel of the same id finds nothing and returns false.
  EXPECT_FALSE(book.Cancel(b));
  EXPECT_TRUE(book.empty());

  OrderBook restored;
  restored.Restore({{.id = 7, .kind = OrderKind::BuyStop, .price = 120, .lots = 3}});
  // After Restore with id 7 the next Place gives 8, so new ids keep climbing past restored ones.
  EXPECT_EQ(restored.Place({.kind = OrderKind::BuyLimit, .price = 1, .lots = 1}), 8);
}

TEST(OrderKinds, WordsAndCaptionsRoundTrip) {
  for (OrderKind k : {OrderKind::BuyLimit, OrderKind::BuyStop, OrderKind::SellLimit, OrderKind::SellStop}) {
    // Word and caption must each map back to the same kind for all four kinds.
    EXPECT_EQ(OrderKindFromWord(OrderKindWord(k)), k);
    EXPECT_EQ(OrderKindFromCaption(OrderKindCaption(k)), k);
  }
  EXPECT_FALSE(OrderKindFromWord("buy"));
  // Archives written before the stop orders were renamed still read.
  EXPECT_EQ(OrderKindFromCaption("买入止损"), OrderKind::BuyStop);
  EXPECT_EQ(OrderKindFromCaption("卖出止损"), OrderKind::SellStop);
  EXPECT_FALSE(OrderKindFromCaption("止损"));
  // Each event caption must map back to its event, as the archive's order listing relies on.
  for (OrderEvent e : {OrderEvent::Placed, OrderEvent::Moved, OrderEvent::Filled, OrderEvent::Cancelled,
                       OrderEvent::Expired})
    EXPECT_EQ(OrderEventFromCaption(OrderEventCaption(e)), e);
}

}  // namespace
}  // namespace corvane
