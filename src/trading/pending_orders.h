// Orders waiting at a price, and how any order or exit fills inside a bar.
//
// The fill rules are those of a market that opens where it opens: an order the
// bar's open already passed fills at the open (a gap gives the better price to a
// limit and the worse one to a stop); otherwise it fills at its own price once the
// bar's range touches it. A position's stop is a stop order and its target a
// limit order on the other side, so a gap past either always fires. Nothing here
// knows the account or the chart: the order desk applies what these functions say.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "market/price.h"

namespace corvane {

enum class OrderKind : std::uint8_t { BuyLimit, BuyStop, SellLimit, SellStop };
enum class OrderSide : std::uint8_t { Buy, Sell };
// What a fill rule looks at in a bar.
struct BarRange {
  double open = 0, high = 0, low = 0;
};

// Everything the system says and does about one kind of order, one row a kind
// (pending_orders.cpp). Every list of kinds (the order window, the chart's menu,
// the refusals, the archive's captions) goes through this table: a new kind is
// an enumerator, a row and, when it fills differently, its fill rule.
struct OrderKindRow {
  OrderKind kind;
  // "买入限价", "突破买入", "卖出限价", "跌破卖出". A stop order that opens is named
  // after the breakout it waits for, so it is not taken for a position's stop-loss.
  std::string_view caption;
  std::string_view word;           // "buy-limit" ...: the command words
  std::string_view menuCaption;    // the chart menu's entry: "在此价格买入限价…" ...
  std::string_view formerCaption;  // what archives written before the rename hold ("买入止损"); "": none
  OrderSide side;
  bool limit;                      // a limit order; else a stop order
  // The refusal when the price would fill at once: "买入限价单的价格须低于当前价！" ...
  std::string_view wrongSide;
  // The price at which an order at `price` fills in `bar`, none when the bar does
  // not reach it (see FillPrice).
  std::optional<double> (*fill)(double price, const BarRange& bar);
};

// The rows in the order of the enumerators (the order every list shows).
std::span<const OrderKindRow> OrderKinds();
const OrderKindRow& OrderKindInfo(OrderKind kind);

std::string_view OrderKindCaption(OrderKind kind);
std::string_view OrderKindWord(OrderKind kind);
std::optional<OrderKind> OrderKindFromWord(std::string_view word);
// Also the captions older archives hold ("买入止损", "卖出止损").
std::optional<OrderKind> OrderKindFromCaption(std::string_view caption);
// The kind whose enumerator has the value `index` (a menu item's id), none outside the table.
std::optional<OrderKind> OrderKindFromIndex(int index);
bool IsBuy(OrderKind kind);
bool IsLimit(OrderKind kind);
// Whether an order of `kind` waits below the market (a buy limit, a sell stop)
// rather than above it.
bool WaitsBelowMarket(OrderKind kind);

// The price at which an order of `kind` at `price` fills in `bar`, or none when
// the bar does not reach it. A buy limit fills at the lower of its price and the
// open, a buy stop at the higher; a sell limit at the higher, a sell stop at the
// lower. Touching the price is enough.
std::optional<double> FillPrice(OrderKind kind, double price, const Price& bar);

// Whether a new order of `kind` at `price` would fill at once against the price
// `market` (a buy limit above the market, a buy stop below it ...). Such orders
// are refused: they are market orders, and the panel's buttons place those.
bool WouldFillAt(OrderKind kind, double price, double market);

// The exit of a position in a bar. `stop`/`target` of 0 are none. When the open
// already passes one of them that one fills at the open; when both lie inside
// the bar's range the stop fills first: which came first inside one bar cannot
// be known, and a trainer assumes the worse.
struct ExitFill {
  double price = 0;
  bool target = false;
};
std::optional<ExitFill> ExitFillIn(bool isLong, double stop, double target, const Price& bar);

// Trailing stop: `distance` in price points, or in percent of the price.
struct TrailingRule {
  double distance = 0;  // 0: off
  bool percent = false;
  bool on() const { return distance > 0; }
};
// The stop after `bar` for a trailing rule: the bar's extreme in the position's
// favour less the distance, but never worse than `stop` (0: none yet).
double TrailedStop(bool isLong, double stop, const TrailingRule& rule, const Price& bar);
// Break-even: once the bar has gone `trigger` points in the position's favour
// beyond `entry`, the stop moves to the entry (never back).
double BreakEvenStop(bool isLong, double stop, double entry, double trigger, const Price& bar);

// Lots for a risk of `riskPercent` of `equity` with the stop `stopDistance` price
// points away: rounded down to whole lots. Nullopt with `error` set when the risk
// or the distance is not above 0 or not one lot fits.
std::optional<double> LotsForRisk(double equity, double riskPercent, double stopDistance,
                                  double contractSize, std::string* error = nullptr);

// One order waiting at a price.
struct PendingOrder {
  int id = 0;
  OrderKind kind = OrderKind::BuyLimit;
  double price = 0;
  double lots = 0;
  double stopLoss = 0;    // bracket: becomes the position's stop when it fills (0: none)
  double takeProfit = 0;  // bracket: becomes the position's target when it fills (0: none)
  int barsLeft = 0;       // replay steps it still waits; 0: good until cancelled
  int ocoWith = 0;        // the order cancelled when this one fills (0: none)
  bool operator==(const PendingOrder&) const = default;
};

// What happened to an order; the archive keeps one row per event.
enum class OrderEvent : std::uint8_t { Placed, Moved, Filled, Cancelled, Expired };
// "下单", "改价", "成交", "撤单", "过期".
std::string_view OrderEventCaption(OrderEvent event);
std::optional<OrderEvent> OrderEventFromCaption(std::string_view caption);

// The orders waiting, in the order they were placed.
class OrderBook {
 public:
  struct Fill {
    PendingOrder order;
    double price = 0;
  };
  struct Expiry {
    PendingOrder order;
  };

  // Adds an order and returns its id (ids grow and are never reused).
  int Place(PendingOrder order);
  bool Move(int id, double price);
  // Replaces the order of the same id in place; false when there is none.
  bool Update(const PendingOrder& order);
  // Removes an order; the removed order, or none for an unknown id.
  std::optional<PendingOrder> Cancel(int id);
  void Clear() {
    orders_.clear();
    ++version_;
  }
  // Puts back orders read from an archive (ids kept; later ids follow them and
  // `usedUpTo`, the highest id the archive ever gave, so no number is used twice).
  void Restore(std::vector<PendingOrder> orders, int usedUpTo = 0);

  const std::vector<PendingOrder>& Orders() const { return orders_; }
  // Grows with every change of the orders (what a view drew from them is then stale).
  std::uint64_t Version() const { return version_; }
  const PendingOrder* Find(int id) const;
  bool empty() const { return orders_.empty(); }
  int NextId() const { return nextId_; }

  // The orders `bar` fills, taken out of the book in the order they fill (those
  // the open passes first, then by their distance from the open). An order whose
  // partner (ocoWith) fills earlier in the same bar is cancelled instead, and is
  // reported in `ocoCancelled`.
  std::vector<Fill> TakeFills(const Price& bar, std::vector<PendingOrder>* ocoCancelled = nullptr);
  // One step of the replay went by without filling them: counts down the orders that
  // expire and takes out those whose time is up.
  std::vector<PendingOrder> CountDown();

 private:
  std::vector<PendingOrder> orders_;
  int nextId_ = 1;
  std::uint64_t version_ = 0;
};

}  // namespace corvane
