// OrderDesk: the four account operations with their pictures, trade rows, marks
// and equity points, the buttons and keys, the risk closes, signal trading and the
// trading panel.
#include <chrono>
#include <cmath>
#include <optional>

#include "common/format.h"
#include "common/paths.h"
#include "common/rowkey.h"
#include "session/periods.h"
#include "session/session.h"
#include "session/signals.h"

namespace corvane {

void OrderDesk::setPriceFields(bool isLong, double p) {
  SessionSettings& set = settings_;
  // A distance of 0 on the settings page is no exit, never one at the entry price.
  const auto fromDistance = [&](double distance, bool above) {
    if (!(distance > 0)) return 0.0;
    const double d = set.stopMode == StopMode::Points ? distance : p * distance / 100;
    return above ? p + d : p - d;
  };
  // An exit the trader typed stands, when it lies on its own side of the entry.
  const double typedStop = strToFloatDef(set.stopPrice, 0), typedTarget = strToFloatDef(set.targetPrice, 0);
  const bool keepStop = stopTyped_ && typedStop > 0 && (isLong ? typedStop < p : typedStop > p);
  const bool keepTarget = targetTyped_ && typedTarget > 0 && (isLong ? typedTarget > p : typedTarget < p);
  if (stopTyped_ && typedStop > 0 && !keepStop)
    note("止损价" + formatShort(typedStop) + "不在" + (isLong ? "多单" : "空单") + "的亏损一侧，已按设置的止损点数设置");
  if (targetTyped_ && typedTarget > 0 && !keepTarget)
    note("止盈价" + formatShort(typedTarget) + "不在" + (isLong ? "多单" : "空单") + "的盈利一侧，已按设置的止盈点数设置");
  set.stopPrice = formatNum(keepStop ? typedStop : fromDistance(set.stopDistance, !isLong));
  set.targetPrice = formatNum(keepTarget ? typedTarget : fromDistance(set.targetDistance, isLong));
  stopTyped_ = keepStop;
  targetTyped_ = keepTarget;
  calls_.writeExitPrices();
}

void OrderDesk::TypeStop(const std::string& text) {
  settings_.stopPrice = text;
  stopTyped_ = true;
  if (account_.zcc() > 0) markStopTrailed(false);  // the trader's own stop now
  typedExitChanged();
}

void OrderDesk::TypeTarget(const std::string& text) {
  settings_.targetPrice = text;
  targetTyped_ = true;
  typedExitChanged();
}

// A typed exit acts, is kept and is drawn at once while a position is open; while
// flat it waits for the next opening.
void OrderDesk::typedExitChanged() {
  calls_.writeExitPrices();
  showTradeLines();
}

// The picture (when a renderer is attached) and the trade row of an accepted order.
void OrderDesk::recordOrder(const char* direction, double qty) {
  const std::string picture = newRowKey() + ".jpg";
  calls_.snapshot(homePath("log\\" + picture));
  WriteTradeLog(direction, picture, formatNum(qty));
}

// After every order the archive holds the account with the replay position it was
// made at, so the trade log and the archive row never disagree after a restart.
bool OrderDesk::afterOpen(const char* direction, double qty) {
  recordOrder(direction, qty);
  calls_.saveReplayState();
  return true;
}

bool OrderDesk::afterClose(const char* direction, double qty) {
  closeProfit_ = account_.floatingProfit;  // the marking of a flat account below resets it
  recordOrder(direction, qty);
  if (account_.zcc() == 0) {
    stopTyped_ = targetTyped_ = false;  // they belonged to the position just closed
    // Mark the flat account first: the equity then includes the closing fee.
    account_.Setjsj(account_.jsj());
    store_.AddEquityPoint(formatNum(account_.dynamicEquity), context_.currentArchive);
  }
  calls_.saveReplayState();
  return true;
}

bool OrderDesk::OpenLong(double qty) {
  if (!account_.buyopen(qty, account_.jsj())) return false;
  setPriceFields(true, account_.jsj());
  return afterOpen("多开", qty);
}

bool OrderDesk::OpenShort(double qty) {
  if (!account_.sellopen(qty, account_.jsj())) return false;
  setPriceFields(false, account_.jsj());
  return afterOpen("空开", qty);
}

bool OrderDesk::CloseLong(double qty) {
  if (!account_.buyClose(qty, account_.jsj())) return false;
  return afterClose("多平", qty);
}

bool OrderDesk::CloseShort(double qty) {
  if (!account_.sellClose(qty, account_.jsj())) return false;
  return afterClose("空平", qty);
}

void OrderDesk::WriteTradeLog(const std::string& direction, const std::string& pictureName,
                                    const std::string& quantityText) {
  // The date of the bar the order was made on ("date-time"; "0-0" without bars):
  // the base bar of a fill, else the present bar of the replay.
  const std::optional<Price> bar = fillBar_ ? std::optional<Price>(*fillBar_) : clock_.present();
  const std::string date = bar ? formatFixed(bar->Srq, 0) + "-" + formatFixed(bar->Ssj, 0) : std::string("0-0");
  TradeRecord record =
      tradeRecordFromAccount(account_, direction, date, quantityText, pictureName, calls_.now());
  if (!reason_.empty()) record.sReason = reason_;
  store_.AddTradeRecord(record);
}

void OrderDesk::AddTradeMark(std::uint8_t kind, double qty) {
  const std::optional<Price> bar = fillBar_ ? std::optional<Price>(*fillBar_) : clock_.present();
  RBsMark mark;
  mark.Mode = kind;
  mark.date = bar ? bar->Srq : 0;
  mark.time = bar ? bar->Ssj : 0;
  mark.Number = static_cast<float>(qty);
  chart_.K_Main().BSMark.push_back(mark);
  chart_.ReDraw();
}

void OrderDesk::CloseAllAt(double price) {
  if (account_.ddcc > 0) {
    account_.Setjsj(price);
    CloseLong(account_.ddcc);
  }
  if (account_.kdcc > 0) {
    account_.Setjsj(price);
    CloseShort(account_.kdcc);
  }
  GetCondition();
}

std::string AutoStopNote(bool target, double longLots, double shortLots, double price, double profit) {
  std::string text = target ? "止盈平仓 " : "止损平仓 ";
  if (longLots > 0) text += "多单 " + formatShort(longLots) + " 手";
  if (longLots > 0 && shortLots > 0) text += "、";
  if (shortLots > 0) text += "空单 " + formatShort(shortLots) + " 手";
  return text + "，价格 " + formatShort(price) + "，盈亏 " + formatFixed(profit, 2);
}

// A close by "自动盈损": every position at the level, each with its mark on the
// newest bar, and a note in the status bar with the price and the profit.
void OrderDesk::closeByAutoStop(double price, bool target) {
  const double longLots = account_.ddcc, shortLots = account_.kdcc;
  double profit = 0, closedLong = 0, closedShort = 0;
  if (longLots > 0) {
    account_.Setjsj(price);
    if (CloseLong(longLots)) {
      AddTradeMark(1, longLots);
      profit += closeProfit_;
      closedLong = longLots;
    }
  }
  if (shortLots > 0) {
    account_.Setjsj(price);
    if (CloseShort(shortLots)) {
      AddTradeMark(0, shortLots);
      profit += closeProfit_;
      closedShort = shortLots;
    }
  }
  GetCondition();
  if (closedLong > 0 || closedShort > 0) {
    // Longer than other notes: it may come while playing.
    calls_.note(AutoStopNote(target, closedLong, closedShort, price, profit), kAutoStopNoteMs);
  }
}

OrderDesk::OrderDesk(Links links)
    : account_(links.account),
      settings_(links.settings),
      clock_(links.clock),
      chart_(links.chart),
      context_(links.context),
      store_(links.store),
      active_(links.active),
      calls_(links.calls),
      signalSource_(std::move(links.signalSource)) {}

std::pair<SignalProgram, TWeekStyle> OrderDesk::signalSource() const {
  if (signalSource_) return signalSource_();
  return {SignalProgram{}, basePeriodOf(settings_.basePeriod)};
}

void OrderDesk::SignalTrade(double qty) {
  const auto [program, period] = signalSource();
  SignalTrade(qty, program, period);
}

void OrderDesk::SignalTrade(double qty, const SignalProgram& program, TWeekStyle period) {
  const TradeReason why(reason_, "信号");
  auto signalValue = [&](std::string_view name) { return this->signalValue(name, program, period); };
  const double L = std::trunc(account_.ddcc), S = std::trunc(account_.kdcc);
  if (signalOn(signalValue("b"))) {
    if (S > 0) CloseShort(S);
    if (L == 0 && !OpenLong(qty)) note(account_.sError);
  } else if (signalOn(signalValue("s"))) {
    if (L > 0) CloseLong(L);
    if (S == 0 && !OpenShort(qty)) note(account_.sError);
  }
  const double ratio = account_.profitOverMargin * account_.sxf.nhycs;
  auto closeBoth = [&] {
    if (L > 0) CloseLong(L);
    if (S > 0) CloseShort(S);
  };
  if (auto zs = signalValue("zs"); zs && ratio < *zs) closeBoth();
  if (auto zy = signalValue("zy"); zy && ratio >= *zy) closeBoth();
}

std::optional<double> OrderDesk::signalValue(std::string_view name) {
  const auto [program, period] = signalSource();
  return signalValue(name, program, period);
}

std::optional<double> OrderDesk::signalValue(std::string_view name, const SignalProgram& program, TWeekStyle period) {
  signals_.Install(program);
  signals_.RunOver(clock_, period);
  return signals_.value(name);
}

// --- buttons and keys ---

namespace {
constexpr const char* kNothingToClose = "当前没有持仓，无需平仓！";
// The quantity box as lots, or the reason it holds none (see LotsFromText).
struct BoxLots {
  std::string error;  // before `lots`: LotsFromText writes it
  std::optional<double> lots;
  explicit BoxLots(const std::string& text) : lots(LotsFromText(text, &error)) {}
};
}  // namespace

void OrderDesk::PressLongOpen() {
  const BoxLots box(settings_.quantity);
  if (!box.lots) {
    calls_.refuse(box.error);
  } else if (OpenLong(*box.lots)) {
    AddTradeMark(0, *box.lots);
    calls_.tip("开多仓成功！");
  } else {
    calls_.refuse(account_.sError);
  }
  GetCondition();
}

void OrderDesk::PressShortOpen() {
  const BoxLots box(settings_.quantity);
  if (!box.lots) {
    calls_.refuse(box.error);
  } else if (OpenShort(*box.lots)) {
    AddTradeMark(1, *box.lots);
    calls_.tip("开空仓成功");
  } else {
    calls_.refuse(account_.sError);
  }
  GetCondition();
}

void OrderDesk::PressLongClose() {
  const BoxLots box(settings_.quantity);
  if (!box.lots) {
    calls_.refuse(box.error);
  } else if (CloseLong(*box.lots)) {
    AddTradeMark(1, *box.lots);
    calls_.tip("平多仓成功");
  } else {
    calls_.refuse(account_.sError);
  }
  GetCondition();
}

void OrderDesk::PressShortClose() {
  const BoxLots box(settings_.quantity);
  if (!box.lots) {
    calls_.refuse(box.error);
  } else if (CloseShort(*box.lots)) {
    AddTradeMark(0, *box.lots);
    calls_.tip("平空仓成功!");
  } else {
    calls_.refuse(account_.sError);
  }
  GetCondition();
}

void OrderDesk::PressReverse() {
  const TradeReason why(reason_, "反手");  // both rows, the close and the new side
  const double L = account_.ddcc, S = account_.kdcc;
  if (L > 0) {
    CloseLong(L);
    AddTradeMark(1, L);
    OpenShort(L);
  }
  if (S > 0) {
    CloseShort(S);
    AddTradeMark(0, S);
    OpenLong(S);
  }
  GetCondition();
}

void OrderDesk::PressCloseAll() {
  if (account_.ddcc > 0) {
    AddTradeMark(1, account_.ddcc);
    CloseLong(account_.ddcc);
  }
  if (account_.kdcc > 0) {
    AddTradeMark(0, account_.kdcc);
    CloseShort(account_.kdcc);
  }
  GetCondition();
}

// The keys show no message box; a refusal goes to the status bar instead, so it is
// never silent.
void OrderDesk::KeyB() {
  const BoxLots box(settings_.quantity);
  if (!box.lots)
    note(box.error);
  else if (!OpenLong(*box.lots))
    note(account_.sError);
  else if (settings_.keyOrderMarks)
    AddTradeMark(0, *box.lots);
  GetCondition();
}

void OrderDesk::KeyS() {
  const BoxLots box(settings_.quantity);
  if (!box.lots)
    note(box.error);
  else if (!OpenShort(*box.lots))
    note(account_.sError);
  else if (settings_.keyOrderMarks)
    AddTradeMark(1, *box.lots);
  GetCondition();
}

void OrderDesk::KeyZ() {
  bool done = true;
  const double longLots = account_.ddcc, shortLots = account_.kdcc;
  if (longLots > 0)
    done = CloseLong(longLots);
  else if (shortLots > 0)
    done = CloseShort(shortLots);
  else
    note(kNothingToClose);
  if (!done)
    note(account_.sError);
  else if (settings_.keyOrderMarks && longLots > 0)
    AddTradeMark(1, longLots);
  else if (settings_.keyOrderMarks && shortLots > 0)
    AddTradeMark(0, shortLots);
  GetCondition();
}

void OrderDesk::QuantityDoubleClick() {
  settings_.quantity = formatNum(std::max(account_.ddcc, account_.kdcc));
}

void OrderDesk::PositionTextDoubleClick() {
  account_.BHead = !account_.BHead;
  GetCondition();
}

// --- refresh of the trading panel ---

bool OrderDesk::marginCall() {
  if (!(account_.kyzj < 0 && account_.zcc() > 0)) return false;
  const TradeReason why(reason_, "强平");
  if (account_.ddcc > 0) CloseLong(account_.ddcc);
  if (account_.kdcc > 0) CloseShort(account_.kdcc);
  calls_.tip("保证金不足，强制平仓！");
  return true;
}

void OrderDesk::GetCondition() {
  settleAccount(account_, clock_);
  showCondition();
}

void OrderDesk::showCondition() {
  const double floating = account_.floatingProfit;
  positionColour_ = floating > 0   ? ProfitColour::Red
                             : floating < 0 ? ProfitColour::Blue
                                            : ProfitColour::Black;
  if (account_.zcc() == 0) {
    // Flat: the last position's exits go; those typed for the next opening stay.
    const std::string none = formatNum(0);
    bool held = false;
    if (!targetTyped_ && settings_.targetPrice != none) {
      settings_.targetPrice = none;
      held = true;
    }
    if (!stopTyped_ && settings_.stopPrice != none) {
      settings_.stopPrice = none;
      held = true;
    }
    if (held) calls_.writeExitPrices();
  }
  positionText_ = account_.GetQhPosition(context_.currentArchive);
  showTradeLines();
}

}  // namespace corvane
