/*
 * Implements the rules of pending orders around one table of the four order kinds. Each row holds
 * the kind's captions, side, limit or stop flag, rejection message and fill rule, and every kind
 * lookup reads that table. FillPrice applies a kind's rule to a bar's open, high and low;
 * ExitFillIn reuses the same rules for a position's stop and target, and TrailedStop and
 * BreakEvenStop move that stop. OrderBook holds the waiting orders under increasing ids and bumps
 * a version counter on every change it makes; TakeFills and CountDown remove the orders a bar
 * filled or that ran out of bars.
 */
#include "trading/pending_orders.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace corvane {
namespace {

// Orders waiting below the market (a buy limit, a sell stop) fill once the low
// touches their price; the open fills them when it already lies below (better
// for the limit, worse for the stop).
std::optional<double> fillWaitingBelow(double price, const BarRange& bar) {
  // A buy limit at 100 with open 98 fills at 98, since the open is already below; with open 102
  // and low 99 it fills at 100.
  if (bar.low <= price) return std::min(bar.open, price);
  return std::nullopt;
}
// And the other way round for those waiting above (a buy stop, a sell limit).
std::optional<double> fillWaitingAbove(double price, const BarRange& bar) {
  // A buy stop at 100 with open 103 fills at 103; with open 98 and high 101 it fills at 100.
  if (bar.high >= price) return std::max(bar.open, price);
  return std::nullopt;
}

constexpr OrderSide kBuy = OrderSide::Buy, kSell = OrderSide::Sell;
constexpr bool kLimit = true, kStop = false;
// OrderKindInfo indexes this table by the enumerator's value, so a row may only move together with
// its enumerator; the static_assert below enforces this.
constexpr std::array<OrderKindRow, 4> kKinds = {{
    {OrderKind::BuyLimit, "买入限价", "buy-limit", "在此价格买入限价…", "", kBuy, kLimit,
     "买入限价单的价格须低于当前价！", fillWaitingBelow},
    {OrderKind::BuyStop, "突破买入", "buy-stop", "在此价格突破买入（止损单）…", "买入止损", kBuy, kStop,
     "突破买入单的价格须高于当前价！", fillWaitingAbove},
    {OrderKind::SellLimit, "卖出限价", "sell-limit", "在此价格卖出限价…", "", kSell, kLimit,
     "卖出限价单的价格须高于当前价！", fillWaitingAbove},
    {OrderKind::SellStop, "跌破卖出", "sell-stop", "在此价格跌破卖出（止损单）…", "卖出止损", kSell, kStop,
     "跌破卖出单的价格须低于当前价！", fillWaitingBelow},
}};
// A row's place is its kind's value: OrderKindInfo indexes by it.
constexpr bool rowsInEnumOrder() {
  for (std::size_t i = 0; i < kKinds.size(); ++i)
    if (static_cast<std::size_t>(kKinds[i].kind) != i) return false;
  return true;
}
static_assert(rowsInEnumOrder(), "order kinds: one row a kind, in the order of the enumerators");

// OrderEventCaption indexes this array by the event's value and OrderEventFromCaption maps a
// position back to an event, so the order here must follow OrderEvent's enumerators.
constexpr std::array<std::string_view, 5> kEvents = {"下单", "改价", "成交", "撤单", "过期"};

}  // namespace

std::span<const OrderKindRow> OrderKinds() { return kKinds; }
const OrderKindRow& OrderKindInfo(OrderKind kind) { return kKinds[static_cast<std::size_t>(kind)]; }
std::string_view OrderKindCaption(OrderKind kind) { return OrderKindInfo(kind).caption; }
std::string_view OrderKindWord(OrderKind kind) { return OrderKindInfo(kind).word; }
bool IsBuy(OrderKind kind) { return OrderKindInfo(kind).side == OrderSide::Buy; }
bool IsLimit(OrderKind kind) { return OrderKindInfo(kind).limit; }
// True for a buy limit (buy and limit) and a sell stop (neither); false for a buy stop and a sell
// limit.
bool WaitsBelowMarket(OrderKind kind) { return IsBuy(kind) == IsLimit(kind); }

std::optional<OrderKind> OrderKindFromWord(std::string_view word) {
  for (const OrderKindRow& k : kKinds)
    if (k.word == word) return k.kind;
  return std::nullopt;
}

// The older caption is accepted as well, so rows that still carry it are read as the same kind.
std::optional<OrderKind> OrderKindFromCaption(std::string_view caption) {
  for (const OrderKindRow& k : kKinds)
    if (k.caption == caption || (!k.formerCaption.empty() && k.formerCaption == caption)) return k.kind;
  return std::nullopt;
}

// Gives nullopt for any index outside 0 to 3.
std::optional<OrderKind> OrderKindFromIndex(int index) {
  if (index < 0 || index >= static_cast<int>(kKinds.size())) return std::nullopt;
  return kKinds[static_cast<std::size_t>(index)].kind;
}

// There is no range check, so the argument must be one of the enumerators.
std::string_view OrderEventCaption(OrderEvent event) { return kEvents[static_cast<int>(event)]; }

std::optional<OrderEvent> OrderEventFromCaption(std::string_view caption) {
  for (std::size_t i = 0; i < kEvents.size(); ++i)
    if (kEvents[i] == caption) return static_cast<OrderEvent>(i);
  return std::nullopt;
}

// The bar's Spk, Spg and Spd are passed as open, high and low, the roles the fill rules read them
// in.
std::optional<double> FillPrice(OrderKind kind, double price, const Price& bar) {
  return OrderKindInfo(kind).fill(price, {bar.Spk, bar.Spg, bar.Spd});
}

// An order that a bar standing still at the market price would fill fills at once.
bool WouldFillAt(OrderKind kind, double price, double market) {
  // A buy limit at 100 with the market at 99 fills on a flat bar, so its price is not on the side
  // where it could wait.
  return OrderKindInfo(kind).fill(price, {market, market, market}).has_value();
}

// A stop or target of 0 or less counts as unset. For a long with stop 95 and target 110 on a bar
// with open 112, high 115 and low 94, both are reached. The target fills at 112, the open, which
// has already passed it, while the stop would fill at 95, so the target wins. In every other case
// where both are reached the stop is taken; the flag is true for the target.
std::optional<ExitFill> ExitFillIn(bool isLong, double stop, double target, const Price& bar) {
  // A long leaves by selling: its stop is a sell stop, its target a sell limit.
  const OrderKind stopKind = isLong ? OrderKind::SellStop : OrderKind::BuyStop;
  const OrderKind targetKind = isLong ? OrderKind::SellLimit : OrderKind::BuyLimit;
  const std::optional<double> s = stop > 0 ? FillPrice(stopKind, stop, bar) : std::nullopt;
  const std::optional<double> t = target > 0 ? FillPrice(targetKind, target, bar) : std::nullopt;
  if (s && t) {
    // The open decides when it already passed one of them; otherwise the stop.
    const bool targetAtOpen = *t == bar.Spk && (isLong ? bar.Spk >= target : bar.Spk <= target);
    const bool stopAtOpen = *s == bar.Spk && (isLong ? bar.Spk <= stop : bar.Spk >= stop);
    if (targetAtOpen && !stopAtOpen) return ExitFill{*t, true};
    return ExitFill{*s, false};
  }
  if (s) return ExitFill{*s, false};
  if (t) return ExitFill{*t, true};
  return std::nullopt;
}

// For a long with a 2 percent rule and a high of 110, the distance is 2.2 and the trailed stop is
// 107.8. A stop at 105 is raised to 107.8, while a stop at 108 is kept, so the stop never moves
// back.
double TrailedStop(bool isLong, double stop, const TrailingRule& rule, const Price& bar) {
  if (!rule.on()) return stop;
  const double extreme = isLong ? bar.Spg : bar.Spd;
  const double distance = rule.percent ? extreme * rule.distance / 100 : rule.distance;
  const double trailed = isLong ? extreme - distance : extreme + distance;
  if (stop <= 0) return trailed;
  return isLong ? std::max(stop, trailed) : std::min(stop, trailed);
}

// For a long entered at 100 with trigger 5, a high of 105.5 triggers the move. A stop at 97 is
// raised to 100, and an unset stop becomes 100.
double BreakEvenStop(bool isLong, double stop, double entry, double trigger, const Price& bar) {
  if (trigger <= 0 || entry <= 0) return stop;
  const bool reached = isLong ? bar.Spg - entry >= trigger : entry - bar.Spd >= trigger;
  if (!reached) return stop;
  if (stop <= 0) return entry;
  return isLong ? std::max(stop, entry) : std::min(stop, entry);
}

std::optional<double> LotsForRisk(double equity, double riskPercent, double stopDistance, double contractSize,
                                  std::string* error) {
  const auto fail = [error](const char* why) -> std::optional<double> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (!(riskPercent > 0) || !std::isfinite(riskPercent) || riskPercent > 100) return fail("风险比例须在0到100之间！");
  if (!(stopDistance > 0) || !std::isfinite(stopDistance)) return fail("请先设置止损价，止损须在开仓价的亏损一侧！");
  if (!(contractSize > 0) || !(equity > 0)) return fail("账户权益不足，无法按风险计算手数！");
  // With equity 100000, risk 2, stop distance 10 and contract size 10, this gives 2000 / 100 = 20
  // lots. The 1e-9 keeps a quotient like 19.9999999 from flooring to 19.
  const double lots = std::floor(equity * riskPercent / 100 / (stopDistance * contractSize) + 1e-9);
  if (lots < 1) return fail("按此风险比例和止损距离，连1手也不够！");
  return lots;
}

// Ids come from nextId_ in increasing order; the id passed in with the order is overwritten.
int OrderBook::Place(PendingOrder order) {
  order.id = nextId_++;
  orders_.push_back(order);
  ++version_;
  return order.id;
}

// Only the price changes; an unknown id leaves the book and its version as they were.
bool OrderBook::Move(int id, double price) {
  for (PendingOrder& o : orders_)
    if (o.id == id) {
      o.price = price;
      ++version_;
      return true;
    }
  return false;
}

bool OrderBook::Update(const PendingOrder& order) {
  for (PendingOrder& o : orders_)
    if (o.id == order.id) {
      o = order;
      ++version_;
      return true;
    }
  return false;
}

std::optional<PendingOrder> OrderBook::Cancel(int id) {
  const auto it = std::find_if(orders_.begin(), orders_.end(), [id](const PendingOrder& o) { return o.id == id; });
  if (it == orders_.end()) return std::nullopt;
  PendingOrder order = *it;
  orders_.erase(it);
  ++version_;
  return order;
}

// nextId_ never goes down and ends above both usedUpTo and every restored id, so Place cannot hand
// out an id already in use.
void OrderBook::Restore(std::vector<PendingOrder> orders, int usedUpTo) {
  orders_ = std::move(orders);
  ++version_;
  nextId_ = std::max(nextId_, usedUpTo + 1);
  for (const PendingOrder& o : orders_) nextId_ = std::max(nextId_, o.id + 1);
}

const PendingOrder* OrderBook::Find(int id) const {
  for (const PendingOrder& o : orders_)
    if (o.id == id) return &o;
  return nullptr;
}

std::vector<OrderBook::Fill> OrderBook::TakeFills(const Price& bar, std::vector<PendingOrder>* ocoCancelled) {
  std::vector<Fill> fills;
  for (const PendingOrder& o : orders_)
    if (const auto price = FillPrice(o.kind, o.price, bar)) fills.push_back({o, *price});
  if (fills.empty()) return fills;
  // The path inside a bar is unknown: the orders nearest the open are taken to
  // fill first (those at the open itself before all others).
  const double open = bar.Spk;
  // The stable sort keeps the book's order among fills that lie equally far from the open.
  std::stable_sort(fills.begin(), fills.end(), [open](const Fill& a, const Fill& b) {
    return std::fabs(a.price - open) < std::fabs(b.price - open);
  });
  std::vector<Fill> taken;
  std::vector<int> gone;
  // The first order of an OCO pair to fill removes its partner. If the partner also filled in this
  // bar, it is reported as cancelled rather than filled.
  for (const Fill& f : fills) {
    if (std::find(gone.begin(), gone.end(), f.order.id) != gone.end()) {
      if (ocoCancelled) ocoCancelled->push_back(f.order);
      continue;
    }
    taken.push_back(f);
    gone.push_back(f.order.id);
    if (f.order.ocoWith) gone.push_back(f.order.ocoWith);
    // Either side of an OCO pair names the other; a partner pointing back counts too.
    for (const PendingOrder& o : orders_)
      if (o.ocoWith == f.order.id) gone.push_back(o.id);
  }
  // Partners that the bar did not reach are cancelled as well.
  for (const PendingOrder& o : orders_) {
    const bool filled = std::any_of(taken.begin(), taken.end(), [&](const Fill& f) { return f.order.id == o.id; });
    const bool reported = ocoCancelled && std::any_of(ocoCancelled->begin(), ocoCancelled->end(),
                                                      [&](const PendingOrder& c) { return c.id == o.id; });
    if (!filled && !reported && std::find(gone.begin(), gone.end(), o.id) != gone.end() && ocoCancelled)
      ocoCancelled->push_back(o);
  }
  std::erase_if(orders_, [&](const PendingOrder& o) { return std::find(gone.begin(), gone.end(), o.id) != gone.end(); });
  ++version_;
  return taken;
}

std::vector<PendingOrder> OrderBook::CountDown() {
  std::vector<PendingOrder> expired;
  for (PendingOrder& o : orders_)
    if (o.barsLeft > 0 && --o.barsLeft == 0) expired.push_back(o);
  if (!expired.empty()) {
    std::erase_if(orders_, [&](const PendingOrder& o) {
      return std::any_of(expired.begin(), expired.end(), [&](const PendingOrder& e) { return e.id == o.id; });
    });
    ++version_;
  }
  return expired;
}

}  // namespace corvane
