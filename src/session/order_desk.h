// OrderDesk: the trading side of a training session. The four orders on the
// account with their pictures, trade rows and equity points, the order buttons
// and Ctrl+B/S/Z, the buy/sell marks on the chart, the automatic stop and target
// closes, signal trading and the refresh of the trading panel with its position
// text. Reached through TrainingSession::orderDesk(); it works on the account,
// the settings, the replay clock, the chart's marks and the archive it is given,
// and can be built on its own over them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <functional>
#include <utility>

#include "chart/trade_lines.h"
#include "market/price.h"
#include "session/session_links.h"
#include "session/settings.h"
#include "session/signals.h"
#include "trading/pending_orders.h"

namespace corvane {

class ArchiveStore;
class ReplayClock;
class TGP;
class TqhAcount;
struct ArchiveContext;

// Font colour of the position text: red while the floating profit is above 0,
// blue below 0, black at 0.
enum class ProfitColour { Black, Red, Blue };

// A pending order as the lists show it: "#3 买入限价 2手 @3500 损3450 盈3600".
std::string PendingOrderText(const PendingOrder& order);

// The reason the trade rows written while it lives carry ("反手" ...); the one
// before comes back after it.
class TradeReason {
 public:
  TradeReason(std::string& reason, const char* why) : reason_(reason), previous_(reason) { reason_ = why; }
  ~TradeReason() { reason_ = previous_; }
  TradeReason(const TradeReason&) = delete;
  TradeReason& operator=(const TradeReason&) = delete;

 private:
  std::string& reason_;
  std::string previous_;
};

class OrderDesk {
 public:
  // What the desk works on. `signalSource` names the program and period the
  // signals are read from when none is passed (the session asks its replay; none:
  // no program, the base period).
  struct Links {
    TqhAcount& account;
    SessionSettings& settings;
    const ReplayClock& clock;
    TGP& chart;
    const ArchiveContext& context;
    ArchiveStore& store;
    const bool& active;  // a training run is going on
    const SessionCalls& calls;
    std::function<std::pair<SignalProgram, TWeekStyle>()> signalSource;
  };
  explicit OrderDesk(Links links);
  OrderDesk(const OrderDesk&) = delete;
  OrderDesk& operator=(const OrderDesk&) = delete;

  // --- the four orders at the account's price (false: refused, see account().sError) ---
  bool OpenLong(double qty);
  bool OpenShort(double qty);
  bool CloseLong(double qty);
  bool CloseShort(double qty);
  // Closes every position at `price`, then refreshes the panel.
  void CloseAllAt(double price);
  // A buy (0) or sell (1) mark of `qty` lots on the shown bar of the main pane.
  void AddTradeMark(std::uint8_t kind, double qty);
  void WriteTradeLog(const std::string& direction, const std::string& pictureName, const std::string& quantityText);
  // Trades on the main formula's b/s signals and closes at its zs/zy levels.
  void SignalTrade(double qty);
  // The same on `program` run over `period` (automatic play passes the ones it started with).
  void SignalTrade(double qty, const SignalProgram& program, TWeekStyle period);
  // A value the signal formula defines at the present (see ReplayControl::signalProgram),
  // from the session's own run over the replay's bars.
  std::optional<double> signalValue(std::string_view name);
  std::optional<double> signalValue(std::string_view name, const SignalProgram& program, TWeekStyle period);

  // --- the order buttons with the quantity box ---
  void PressLongOpen();    // "多开"
  void PressShortOpen();   // "空开"
  void PressLongClose();   // "多平"
  void PressShortClose();  // "空平"
  void PressReverse();     // "反手"
  void PressCloseAll();    // "一键平仓"
  void KeyB();             // Ctrl+B
  void KeyS();             // Ctrl+S
  void KeyZ();             // Ctrl+Z
  // The stop and target boxes as the trader types them. During a position the
  // exit acts and is drawn at once; while flat it is kept for the next opening,
  // which takes it when it lies on the right side of the entry (the settings'
  // distances otherwise).
  void TypeStop(const std::string& text);
  void TypeTarget(const std::string& text);
  void QuantityDoubleClick();      // the larger position into the quantity box
  void PositionTextDoubleClick();  // parameter block on or off

  void GetCondition();  // refresh of the trading panel (marks the account first)
  // The trading panel's texts and colours from the account as it stands.
  void showCondition();
  // The position text of the trading panel and its colour.
  const std::string& positionText() const { return positionText_; }
  ProfitColour positionColour() const { return positionColour_; }

  // A margin call: with the available funds below 0 every position is closed
  // ("保证金不足，强制平仓！"). True when it closed them.
  bool marginCall();

  // --- orders waiting at a price (checked against every revealed base bar) ---
  // A buy order closes short lots first and opens long with the rest; a sell
  // order the other way round. Fills are rows of the trade table with their
  // reason ("限价单", "突破单"); every event of an order is a row of the order
  // table. PlaceOrder gives the new order's id, or none when it is refused (the
  // refusal goes to the message sink): no whole lots, a price that would fill at
  // once, a bracket on the wrong side, no training run.
  std::optional<int> PlaceOrder(const PendingOrder& order);
  bool MoveOrder(int id, double price);
  bool CancelOrder(int id);
  const OrderBook& pendingOrders() const { return book_; }
  // The position's stop and target moved (dragged on the chart, typed, or set by
  // a command); the panel's boxes follow and the archive keeps them at once.
  // False, with a refusal, without a position or on the wrong side of the price.
  bool MoveStop(double price);
  bool MoveTarget(double price);
  // Trailing stop and break-even (0 switches either off). Both act on each base
  // bar and move the stop only in the position's favour; switching either on
  // switches "自动盈损" on, since a stop that does not act would mislead.
  void SetTrailing(const TrailingRule& rule);
  void SetBreakEven(double points);
  // "风险%": the quantity box gets the whole lots whose loss at the stop (the
  // stop box, or `stopPrice` when above 0) is that share of the equity; false
  // (and a refusal) when there is no stop, or the margin is not there.
  bool QuantityForRisk(double riskPercent, double stopPrice = 0);
  // The lines the chart draws for the orders, the position, its stop and target.
  std::vector<TradeLine> tradeLines() const;

  // --- what the replay, the archive's life cycle and the loader ask of the desk ---
  // One step of the replay revealed the base bars after row `before` (none new
  // on the second half of a two-step bar): each is watched in order, then the
  // orders' time runs down. True when something traded (the account then stands
  // at a fill price and wants its mark again).
  bool watchStep(int before, bool secondHalf);
  // Each revealed base bar, in order: fills of the pending orders, the position's
  // stop and target (gap rules), then trailing stop and break-even. `wholeBar`
  // false: only the bar's open is known yet. True when something traded.
  bool watchBaseBar(const Price& bar, bool wholeBar);
  // Whether watching `bar` would trade (no change made).
  bool wouldAct(const Price& bar, bool wholeBar) const;
  void expireOrders();
  // The trade marks of the current archive's trades in this instrument, rebuilt
  // from its trade rows (a restart shows them again; the keys' trades too, as
  // the rows do not tell which order came from a key).
  void marksFromArchive();
  // Every pending order cancelled (leaving the archive or the instrument).
  void cancelAllOrders(const std::string& why);
  // The waiting orders of `archive`, as its order table left them.
  void restoreOrders(const std::string& archive);

 private:
  // The stop and target prices of a new position opened at `p`: typed ones that
  // lie on their side of `p`, else the settings' distances (0: none).
  void setPriceFields(bool isLong, double p);
  void typedExitChanged();
  void recordOrder(const char* direction, double qty);
  bool afterOpen(const char* direction, double qty);
  bool afterClose(const char* direction, double qty);
  // A close by "自动盈损" at the level `price` (the target when `target`).
  void closeByAutoStop(double price, bool target);
  // A pending order filled at `price` in `bar`; true when it opened lots.
  bool fillOrder(const PendingOrder& order, double price, const Price& bar);
  void logOrderEvent(OrderEvent event, const PendingOrder& order, double fillPrice, const std::string& note);
  void showTradeLines();
  // The stop is (no longer) one the trailing stop or break-even moved; the archive keeps it.
  void markStopTrailed(bool trailed);
  void note(const std::string& text) const { calls_.note(text, kStatusNoteMs); }
  std::pair<SignalProgram, TWeekStyle> signalSource() const;

  TqhAcount& account_;
  SessionSettings& settings_;
  const ReplayClock& clock_;
  TGP& chart_;
  const ArchiveContext& context_;
  ArchiveStore& store_;
  const bool& active_;
  const SessionCalls& calls_;
  std::function<std::pair<SignalProgram, TWeekStyle>()> signalSource_;
  std::string positionText_ = "交易参数";
  ProfitColour positionColour_ = ProfitColour::Black;
  double closeProfit_ = 0;  // profit of the last close, before fees
  OrderBook book_;
  SignalRun signals_;
  mutable std::vector<TradeLine> orderLines_;  // the orders' lines as of orderLinesVersion_
  mutable std::uint64_t orderLinesVersion_ = ~std::uint64_t{0};
  const Price* fillBar_ = nullptr;  // the base bar a fill or exit happens in (trade row, mark)
  std::string reason_;              // reason of the trade row being written ("限价单" ...)
  bool stopTrailed_ = false;        // the position's stop was moved by the trailing stop or break-even
  bool stopTyped_ = false, targetTyped_ = false;  // the boxes hold what the trader typed (or dragged)
  int halfStepFrom_ = -1, halfStepAt_ = -1;  // first half of a two-step bar: its base rows, newest row
};

}  // namespace corvane
