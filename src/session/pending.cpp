// OrderDesk: orders waiting at a price, the position's exits on each revealed
// base bar, trailing stop and break-even, risk-based quantity and the lines the
// chart draws for them.
#include <algorithm>
#include <cmath>

#include "common/format.h"
#include "session/order_menu.h"
#include "session/session.h"

namespace corvane {
namespace {

// Name of the archive value that says whether the position's stop was moved by the trailing stop
// or break-even; markStopTrailed writes "1" or "0" under it, and restoreOrders reads it back.
constexpr const char* kStopTrailedValue = "止损已移动";
// Each order line takes the buy or sell colour by its order's side; position, stop and target
// lines have colours of their own.
constexpr std::uint32_t kBuyLineColour = 0x3030FF;     // red: buying
constexpr std::uint32_t kSellLineColour = 0x20B020;    // green: selling
constexpr std::uint32_t kPositionColour = 0x00D7FF;    // gold
constexpr std::uint32_t kStopColour = 0xFF9020;        // blue
constexpr std::uint32_t kTargetColour = 0xFF40FF;      // magenta

// The "date-time" text the trade rows also use, in whole numbers, e.g. Srq 20240102 and Ssj 902
// give "20240102-902".
std::string barDate(const Price& bar) { return formatFixed(bar.Srq, 0) + "-" + formatFixed(bar.Ssj, 0); }

// The bar as known while only its open is shown.
Price openOnly(Price bar) {
  // Every other price of the bar is set to its open. A fill test then sees a single price, so an
  // order fills on the first half only when the open already reaches it.
  bar.Spg = bar.Spd = bar.Sps = bar.Spk;
  return bar;
}

}  // namespace

// The stop, target, bars-left and one-of-two parts are added only when above 0; an order with none
// of them reads just "#3 买入限价 2手 @3500".
std::string PendingOrderText(const PendingOrder& o) {
  std::string text = "#" + std::to_string(o.id) + " " + std::string(OrderKindCaption(o.kind)) + " " +
                     formatShort(o.lots) + "手 @" + formatShort(o.price);
  if (o.stopLoss > 0) text += " 损" + formatShort(o.stopLoss);
  if (o.takeProfit > 0) text += " 盈" + formatShort(o.takeProfit);
  if (o.barsLeft > 0) text += " 余" + std::to_string(o.barsLeft) + "根";
  if (o.ocoWith > 0) text += " 二选一#" + std::to_string(o.ocoWith);
  return text;
}

// One item per row of OrderKinds, in its order; the id is the kind's value, so the menu's answer
// maps straight back to a kind.
std::vector<PriceMenuItem> OrderMenuItems() {
  std::vector<PriceMenuItem> items;
  for (const OrderKindRow& k : OrderKinds())
    items.push_back({std::string(k.menuCaption), static_cast<int>(k.kind),
                     WaitsBelowMarket(k.kind) ? PriceSide::BelowLastClose : PriceSide::AtOrAboveLastClose});
  return items;
}

// --- placing, moving, cancelling ---

std::optional<int> OrderDesk::PlaceOrder(const PendingOrder& wanted) {
  // The checks run in this order and stop at the first failure, whose refusal is the only one
  // shown; the book is untouched until every check passes.
  if (!active_) {
    calls_.refuse("请开始训练！");
    return std::nullopt;
  }
  // Written as !(x > 0) so that NaN fails too, along with 0 and negatives.
  if (!(wanted.lots > 0) || !std::isfinite(wanted.lots)) {
    calls_.refuse("买卖数量不对！");
    return std::nullopt;
  }
  // Whole lots only: 2.5 truncates to 2, which differs from 2.5, so it is refused.
  if (wanted.lots != std::trunc(wanted.lots)) {
    calls_.refuse(kWholeLotsOnly);
    return std::nullopt;
  }
  if (!(wanted.price > 0) || !std::isfinite(wanted.price)) {
    calls_.refuse("挂单价格不对！");
    return std::nullopt;
  }
  // The price may not make the order a market order: a buy limit waits below the
  // market, a buy stop above it, and the other way round for selling.
  if (WouldFillAt(wanted.kind, wanted.price, account_.jsj())) {
    calls_.refuse(std::string(OrderKindInfo(wanted.kind).wrongSide));
    return std::nullopt;
  }
  const bool buy = IsBuy(wanted.kind);
  // A stop of 0 is no stop. For a buy at 3500, a stop of 3500 or more is refused and 3450 passes;
  // for a sell it is the other way round.
  if (wanted.stopLoss < 0 || !std::isfinite(wanted.stopLoss) ||
      (wanted.stopLoss > 0 && (buy ? wanted.stopLoss >= wanted.price : wanted.stopLoss <= wanted.price))) {
    calls_.refuse("止损价须在挂单价的亏损一侧！");
    return std::nullopt;
  }
  // The same rule on the profit side: for a buy at 3500, a target of 3600 passes and 3500 is
  // refused.
  if (wanted.takeProfit < 0 || !std::isfinite(wanted.takeProfit) ||
      (wanted.takeProfit > 0 && (buy ? wanted.takeProfit <= wanted.price : wanted.takeProfit >= wanted.price))) {
    calls_.refuse("止盈价须在挂单价的盈利一侧！");
    return std::nullopt;
  }
  // 0 passes; PendingOrderText then shows no bars-left part. Only negative counts are refused.
  if (wanted.barsLeft < 0) {
    calls_.refuse("有效K线数不对！");
    return std::nullopt;
  }
  // 0 means no partner. Any other id must belong to an order in the book right now.
  if (wanted.ocoWith != 0 && !book_.Find(wanted.ocoWith)) {
    calls_.refuse("没有这个挂单：" + std::to_string(wanted.ocoWith));
    return std::nullopt;
  }
  // The event row is written from the book's copy under the new id, so it carries the id that
  // Place gave.
  const int id = book_.Place(wanted);
  logOrderEvent(OrderEvent::Placed, *book_.Find(id), 0, "");
  showTradeLines();
  return id;
}

bool OrderDesk::MoveOrder(int id, double price) {
  const PendingOrder* order = book_.Find(id);
  if (!order) {
    calls_.refuse("没有这个挂单：" + std::to_string(id));
    return false;
  }
  if (!(price > 0) || !std::isfinite(price)) {
    calls_.refuse("挂单价格不对！");
    return false;
  }
  if (WouldFillAt(order->kind, price, account_.jsj())) {
    calls_.refuse(std::string(OrderKindInfo(order->kind).wrongSide));
    return false;
  }
  // The bracket keeps its distances from the entry.
  PendingOrder moved = *order;
  // The bracket moves with the price, so its sides stay valid and are not checked again. A buy
  // limit at 3500 with stop 3450 and target 3600, moved to 3480, gets a shift of -20, a stop of
  // 3430 and a target of 3580.
  const double shift = price - moved.price;
  if (moved.stopLoss > 0) moved.stopLoss += shift;
  if (moved.takeProfit > 0) moved.takeProfit += shift;
  moved.price = price;
  book_.Update(moved);
  logOrderEvent(OrderEvent::Moved, moved, 0, "");
  showTradeLines();
  return true;
}

// Cancel hands back the removed order, so its row can still be logged.
bool OrderDesk::CancelOrder(int id) {
  const auto order = book_.Cancel(id);
  if (!order) {
    calls_.refuse("没有这个挂单：" + std::to_string(id));
    return false;
  }
  logOrderEvent(OrderEvent::Cancelled, *order, 0, "");
  showTradeLines();
  return true;
}

void OrderDesk::cancelAllOrders(const std::string& why) {
  // Copied before Clear, so each order still gets its cancellation row with `why` as the note.
  const std::vector<PendingOrder> orders = book_.Orders();
  book_.Clear();
  for (const PendingOrder& o : orders) logOrderEvent(OrderEvent::Cancelled, o, 0, why);
  showTradeLines();
}

void OrderDesk::restoreOrders(const std::string& archive) {
  book_.Clear();
  // The highest order id found in the archive's event log is passed to Restore together with the
  // waiting orders.
  int usedUpTo = 0;
  if (const auto events = store_.LoadOrderEvents(archive))
    for (const OrderEventRow& e : *events) usedUpTo = std::max(usedUpTo, e.order.id);
  if (const auto orders = store_.LoadPendingOrders(archive))
    book_.Restore(*orders, usedUpTo);
  // Whether the position's stop is a trailed one goes with the archive.
  const auto trailed = store_.LoadArchiveValue(archive, kStopTrailedValue);
  // A missing value, or anything but "1", reads as a stop that was not trailed.
  stopTrailed_ = trailed && *trailed == "1";
  // Drops any first-half record, so a following second half watches only the newest row.
  halfStepAt_ = -1;
  showTradeLines();
}

void OrderDesk::markStopTrailed(bool trailed) {
  // The archive is written only when the state flips, not on each bar.
  if (stopTrailed_ == trailed) return;
  stopTrailed_ = trailed;
  store_.SaveArchiveValue(kStopTrailedValue, trailed ? "1" : "0");
}

void OrderDesk::logOrderEvent(OrderEvent event, const PendingOrder& order, double fillPrice,
                              const std::string& note) {
  OrderEventRow row;
  row.event = event;
  row.order = order;
  row.fillPrice = fillPrice;
  row.note = note;
  // The same bar choice as WriteTradeLog: the fill's base bar during a fill, else the replay's
  // present bar, else "0-0".
  if (fillBar_) {
    row.barDate = barDate(*fillBar_);
  } else if (const auto bar = clock_.present()) {
    row.barDate = barDate(*bar);
  } else {
    row.barDate = "0-0";
  }
  store_.AddOrderEvent(row);
}

// --- the position's exits ---

bool OrderDesk::MoveStop(double price) {
  const TqhAcount& a = account_;
  if (a.zcc() == 0) {
    calls_.refuse("当前没有持仓，无需设置止损！");
    return false;
  }
  // The larger side decides. A locked position with equal lots, e.g. 2 long and 2 short, counts as
  // long.
  const bool isLong = a.ddcc >= a.kdcc;
  // The check is against the present price jsj(), not the entry: a long's stop must lie below it
  // and a short's above it.
  if (!(price > 0) || !std::isfinite(price) || (isLong ? price >= a.jsj() : price <= a.jsj())) {
    calls_.refuse(isLong ? "多单的止损价须低于当前价！" : "空单的止损价须高于当前价！");
    return false;
  }
  settings_.stopPrice = formatNum(price);
  stopTyped_ = true;
  // The line label then reads "止损", and an exit at this stop is logged as "止损单" rather than
  // "移动止损".
  markStopTrailed(false);  // the trader's own stop now
  calls_.writeExitPrices();
  showTradeLines();
  return true;
}

bool OrderDesk::MoveTarget(double price) {
  const TqhAcount& a = account_;
  if (a.zcc() == 0) {
    calls_.refuse("当前没有持仓，无需设置止盈！");
    return false;
  }
  const bool isLong = a.ddcc >= a.kdcc;
  if (!(price > 0) || !std::isfinite(price) || (isLong ? price <= a.jsj() : price >= a.jsj())) {
    calls_.refuse(isLong ? "多单的止盈价须高于当前价！" : "空单的止盈价须低于当前价！");
    return false;
  }
  settings_.targetPrice = formatNum(price);
  targetTyped_ = true;
  calls_.writeExitPrices();
  showTradeLines();
  return true;
}

void OrderDesk::SetTrailing(const TrailingRule& rule) {
  // A negative, zero, NaN or infinite distance becomes 0, which is off; the percent flag is stored
  // as given.
  settings_.trailingDistance = rule.distance > 0 && std::isfinite(rule.distance) ? rule.distance : 0;
  settings_.trailingPercent = rule.percent;
  // Only switching on touches autoStops; switching off leaves "自动盈损" as it was.
  if (settings_.trailingDistance > 0) settings_.autoStops = true;
  calls_.writeUserValues({{"移动止损", formatNum(settings_.trailingDistance)},
                     {"移动止损按百分比", settings_.trailingPercent ? "1" : "0"}});
  showTradeLines();
}

void OrderDesk::SetBreakEven(double points) {
  settings_.breakEvenPoints = points > 0 && std::isfinite(points) ? points : 0;
  if (settings_.breakEvenPoints > 0) settings_.autoStops = true;
  calls_.writeUserValue("保本", formatNum(settings_.breakEvenPoints));
  showTradeLines();
}

bool OrderDesk::QuantityForRisk(double riskPercent, double stopPrice) {
  TqhAcount& a = account_;
  const double market = a.jsj();
  // A price of 0 or less means no bars are loaded yet.
  if (!(market > 0)) {
    calls_.refuse("尚未载入！");
    return false;
  }
  // The stop the position will get, and which one it is: the given price (an
  // order's bracket), the stop the trader typed (or the open position's stop),
  // else the stop distance of the settings page.
  double distance = 0;
  std::string source;
  const double boxStop = strToFloatDef(settings_.stopPrice, 0);
  // The order of choice: the given price, then the box when it was typed or a position is open,
  // then the settings. With the market at 3500 and a stop at 3450, the distance is 50 points.
  if (stopPrice > 0) {
    distance = std::fabs(market - stopPrice);
    source = "止损价" + formatShort(stopPrice);
  } else if (boxStop > 0 && (stopTyped_ || a.zcc() > 0)) {
    distance = std::fabs(market - boxStop);
    source = "止损价" + formatShort(boxStop);
  } else {
    // In percent mode, a market of 3500 and a distance of 1 give 35 points.
    distance = settings_.stopMode == StopMode::Points ? settings_.stopDistance
                                                        : market * settings_.stopDistance / 100;
    source = "设置的止损距离";
  }
  std::string error;
  // With a position the dynamic equity is used; while flat, the available funds.
  const double equity = a.zcc() > 0 ? a.dynamicEquity : a.kyzj;
  const auto lots = LotsForRisk(equity, riskPercent, distance, a.sxf.nhycs, &error);
  if (!lots) {
    calls_.refuse(error);
    return false;
  }
  // The account is marked at the present first, so openableLots is read as it stands now.
  settleAccount(account_, clock_);
  if (*lots > a.openableLots) {
    calls_.refuse("保证金不足：按风险应开" + formatShort(*lots) + "手，最多可开" + formatShort(a.openableLots) + "手！");
    return false;
  }
  // The risk and quantity boxes change only after every check has passed.
  settings_.riskPercent = formatShort(riskPercent);
  settings_.quantity = formatShort(*lots);
  // Always said: the trader must see which stop the lots were counted from.
  note("按风险" + formatShort(riskPercent) + "%、" + source + "（距离" + formatShort(distance) + "点），开仓" +
         formatShort(*lots) + "手");
  return true;
}

// --- each revealed base bar ---

bool OrderDesk::watchStep(int before, bool secondHalf) {
  const Tstock& st = clock_.series();
  const int last = st.nIndex;
  // With the series index outside its rows, nothing was revealed.
  if (last < 0 || last >= st.fcount) return false;
  const auto base = [&](int i) { return st.Fp[static_cast<std::size_t>(i)]; };
  bool traded = false;
  if (secondHalf) {
    // The rest of the bars whose open the first half showed.
    const int from = halfStepAt_ == last ? halfStepFrom_ : last;
    for (int i = std::max(from, 0); i <= last; ++i) traded |= watchBaseBar(base(i), true);
    halfStepAt_ = -1;
    // Returns before expireOrders, so an order's time runs down once per step, on the first half.
    return traded;
  }
  // Clamped into 0..last; a `before` of -1 starts at row 0.
  const int first = std::clamp(before + 1, 0, last);
  // The newest bar is only half shown, so only the first revealed bar's open is watched now.
  if (!clock_.wholeNewest()) {
    halfStepFrom_ = first;
    halfStepAt_ = last;
    traded = watchBaseBar(base(first), false);
  } else {
    halfStepAt_ = -1;
    for (int i = first; i <= last; ++i) traded |= watchBaseBar(base(i), true);
  }
  // Runs after the bars, so an order filled in this step is not also counted down.
  expireOrders();
  return traded;
}

// The same fill and exit tests as watchBaseBar, changing nothing; trailing stop and break-even are
// not tested, since they move the stop without trading.
bool OrderDesk::wouldAct(const Price& bar, bool wholeBar) const {
  const Price b = wholeBar ? bar : openOnly(bar);
  for (const PendingOrder& o : book_.Orders())
    if (FillPrice(o.kind, o.price, b)) return true;
  const SessionSettings& set = settings_;
  if (!set.autoStops) return false;
  const double zs = strToFloatDef(set.stopPrice, 0), zy = strToFloatDef(set.targetPrice, 0);
  return (account_.ddcc > 0 && ExitFillIn(true, zs, zy, b)) ||
         (account_.kdcc > 0 && ExitFillIn(false, zs, zy, b));
}

bool OrderDesk::watchBaseBar(const Price& revealed, bool wholeBar) {
  const Price bar = wholeBar ? revealed : openOnly(revealed);
  bool traded = false;
  bool opened = false;
  if (!book_.empty()) {
    std::vector<PendingOrder> partners;
    const std::vector<OrderBook::Fill> fills = book_.TakeFills(bar, &partners);
    for (const OrderBook::Fill& f : fills) {
      opened |= fillOrder(f.order, f.price, bar);
      traded = true;
    }
    // Set so that the one-of-two partners' cancellation rows carry this bar's date. It must be
    // reset before `bar`, a local, goes out of scope.
    fillBar_ = &bar;
    for (const PendingOrder& o : partners) logOrderEvent(OrderEvent::Cancelled, o, 0, "二选一的另一单已成交");
    fillBar_ = nullptr;
  }
  // A position opened in this bar is watched from the next bar on: where inside
  // the bar it was opened, and so whether its stop came after, is not known.
  if (!opened && settings_.autoStops && account_.zcc() > 0) {
    const double zs = strToFloatDef(settings_.stopPrice, 0), zy = strToFloatDef(settings_.targetPrice, 0);
    // The long side first; a locked position's short side when the long one did not exit.
    std::optional<ExitFill> exit;
    // closeByAutoStop closes every position, so one exit found on either side closes a locked
    // position in full.
    if (account_.ddcc > 0) exit = ExitFillIn(true, zs, zy, bar);
    if (!exit && account_.kdcc > 0) exit = ExitFillIn(false, zs, zy, bar);
    if (exit) {
      fillBar_ = &bar;
      // Set directly rather than through TradeReason and cleared right after, so only the rows of
      // this close carry it.
      reason_ = exit->target ? "止盈单" : (stopTrailed_ ? "移动止损" : "止损单");
      closeByAutoStop(exit->price, exit->target);
      reason_.clear();
      fillBar_ = nullptr;
      traded = true;
    }
  }
  // The stop follows the bar just closed, for the bars after it; not the bar a
  // position was opened in, whose high or low may have come before the fill.
  if (wholeBar && !opened && account_.zcc() > 0 && settings_.autoStops) {
    const bool isLong = account_.ddcc >= account_.kdcc;
    const double entry = isLong ? account_.ddccj : account_.kdccj;
    const double stop = strToFloatDef(settings_.stopPrice, 0);
    // The trailing stop is worked out first, and break-even is then applied to that result.
    double moved = TrailedStop(isLong, stop, {settings_.trailingDistance, settings_.trailingPercent}, bar);
    moved = BreakEvenStop(isLong, moved, entry, settings_.breakEvenPoints, bar);
    // Written only when the formatted text changes too, so a move that formatting rounds away does
    // not write the archive on every bar.
    if (moved != stop && formatNum(moved) != settings_.stopPrice) {
      settings_.stopPrice = formatNum(moved);
      markStopTrailed(true);
      calls_.writeExitPrices();
    }
  }
  // A flat account after the bar clears the flag for the next position.
  if (account_.zcc() == 0) markStopTrailed(false);
  return traded;
}

bool OrderDesk::fillOrder(const PendingOrder& order, double price, const Price& bar) {
  TqhAcount& a = account_;
  fillBar_ = &bar;
  // A stop order that opens or closes at a breakout; "止损单" is a position's stop.
  reason_ = IsLimit(order.kind) ? "限价单" : "突破单";
  const bool buy = IsBuy(order.kind);
  double rest = order.lots;
  double done = 0;
  // A buy closes short lots first, a sell long lots; the rest opens.
  const double held = buy ? a.kdcc : a.ddcc;
  const double closing = std::min(held, rest);
  if (closing > 0) {
    a.Setjsj(price);
    // A refused close leaves `rest` at the full size, so the open then tries every lot.
    if (buy ? CloseShort(closing) : CloseLong(closing)) {
      AddTradeMark(buy ? 0 : 1, closing);
      rest -= closing;
      done += closing;
    }
  }
  std::string refusal;
  bool opened = false;
  if (rest > 0) {
    a.Setjsj(price);
    if (buy ? OpenLong(rest) : OpenShort(rest)) {
      AddTradeMark(buy ? 0 : 1, rest);
      done += rest;
      opened = true;
      // The bracket becomes the position's stop and target, acting at once; an exit
      // the bracket leaves out is none (not one from the settings' distances).
      if (order.stopLoss > 0 || order.takeProfit > 0) {
        // The bracket replaces both exits: a side it leaves out is written as 0, and "自动盈损" is
        // switched on so the bracket acts.
        settings_.stopPrice = formatNum(order.stopLoss);
        settings_.targetPrice = formatNum(order.takeProfit);
        stopTyped_ = order.stopLoss > 0;
        targetTyped_ = order.takeProfit > 0;
        settings_.autoStops = true;
        calls_.writeExitPrices();
      }
    } else {
      refusal = a.sError;
    }
  }
  // Cleared before the order row and the note, which carry no trade reason.
  reason_.clear();
  // With some lots done, the Filled row holds only those lots, and its note names the rest and the
  // refusal. With nothing done, the whole order is logged as cancelled with the refusal.
  if (done > 0) {
    PendingOrder filled = order;
    filled.lots = done;
    logOrderEvent(OrderEvent::Filled, filled, price, refusal.empty() ? "" : "余下" + formatShort(rest) + "手：" + refusal);
    calls_.note(std::string(OrderKindCaption(order.kind)) + "单成交：" + formatShort(done) + "手，价格 " + formatShort(price) +
                    (refusal.empty() ? "" : "；余下" + formatShort(rest) + "手未成交：" + refusal),
                kAutoStopNoteMs);
  } else {
    logOrderEvent(OrderEvent::Cancelled, order, 0, refusal);
    calls_.note(std::string(OrderKindCaption(order.kind)) + "单未能成交，已撤销：" + refusal, kAutoStopNoteMs);
  }
  fillBar_ = nullptr;
  // watchBaseBar uses this to skip exits and stop moves for the bar the position opened in.
  return opened;
}

void OrderDesk::expireOrders() {
  for (const PendingOrder& o : book_.CountDown()) {
    logOrderEvent(OrderEvent::Expired, o, 0, "");
    note("挂单已过期：" + PendingOrderText(o));
  }
}

void OrderDesk::marksFromArchive() {
  std::vector<RBsMark>& marks = chart_.K_Main().BSMark;
  // Cleared first, so a failed load leaves no marks.
  marks.clear();
  std::vector<TradeListLine> lines;
  if (!store_.LoadArchiveTrades(context_.currentArchive, lines)) return;
  for (const TradeListLine& l : lines) {
    if (l.value("sStockCode") != account_.scode) continue;
    const std::string& date = l.value("sDate");  // "20240102-902"
    const auto dash = date.find('-');
    const std::string& direction = l.value("sTradeDirect");
    if (dash == std::string::npos || direction.empty()) continue;
    RBsMark mark;
    // Buying opens a long or closes a short.
    mark.Mode = direction == "多开" || direction == "空平" ? 0 : 1;
    mark.date = strToIntDef(date.substr(0, dash), 0);
    mark.time = strToIntDef(date.substr(dash + 1), 0);
    mark.Number = static_cast<float>(strToFloatDef(l.value("sQuantity"), 0));
    // A date that does not parse gives 0, and that row gets no mark.
    if (mark.date > 0) marks.push_back(mark);
  }
}

// --- the chart's lines ---

std::vector<TradeLine> OrderDesk::tradeLines() const {
  const TqhAcount& a = account_;
  // The orders' lines change only with the orders: made again only then.
  if (orderLinesVersion_ != book_.Version() || orderLines_.size() != book_.Orders().size()) {
    orderLines_.clear();
    for (const PendingOrder& o : book_.Orders()) {
      TradeLine l;
      l.kind = TradeLineKind::PendingOrder;
      l.orderId = o.id;
      l.price = o.price;
      l.label = std::string(OrderKindCaption(o.kind)) + " " + formatShort(o.lots) + "手 " + formatShort(o.price);
      l.colour = IsBuy(o.kind) ? kBuyLineColour : kSellLineColour;
      l.draggable = l.closable = true;
      orderLines_.push_back(std::move(l));
    }
    orderLinesVersion_ = book_.Version();
  }
  // The cached order lines are copied, while the position lines are made on every call because
  // they depend on the present price.
  std::vector<TradeLine> lines = orderLines_;
  const double price = a.jsj();
  const auto position = [&](bool isLong, double lots, double average) {
    // A long of 2 lots at an average of 3500 with the price at 3520 and nhycs 10 gives +20 points
    // and +400.00.
    const double points = isLong ? price - average : average - price;
    TradeLine l;
    l.kind = TradeLineKind::Position;
    l.price = average;
    l.label = std::string(isLong ? "多 " : "空 ") + formatShort(lots) + "手 均价" + formatShort(average) + "  " +
              (points >= 0 ? "+" : "") + formatShort(points) + "点 " + (points >= 0 ? "+" : "") +
              formatFixed(points * lots * a.sxf.nhycs, 2);
    l.colour = kPositionColour;
    lines.push_back(l);
  };
  if (a.ddcc > 0) position(true, a.ddcc, a.ddccj);
  if (a.kdcc > 0) position(false, a.kdcc, a.kdccj);
  // The stop and target lines are shown only while a position is open and "自动盈损" is on, the only
  // time they act.
  if (a.zcc() > 0 && settings_.autoStops) {
    const double stop = strToFloatDef(settings_.stopPrice, 0), target = strToFloatDef(settings_.targetPrice, 0);
    if (stop > 0)
      lines.push_back({TradeLineKind::Stop, 0, stop,
                       std::string(stopTrailed_ ? "移动止损 " : "止损 ") + formatShort(stop), kStopColour, true, false});
    if (target > 0)
      lines.push_back({TradeLineKind::Target, 0, target, "止盈 " + formatShort(target), kTargetColour, true, false});
  }
  return lines;
}

void OrderDesk::showTradeLines() {
  std::vector<TradeLine> lines = tradeLines();
  TGP& chart = chart_;
  // Unchanged lines skip the redraw.
  if (chart.Trades().Lines() == lines) return;
  chart.Trades().Set(std::move(lines));
  chart.ReDraw();  // nothing while a fill of the chart holds it locked
}

}  // namespace corvane
