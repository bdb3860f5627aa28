// OrderDesk: the four account operations with their pictures, trade rows, marks
// and equity points, the buttons and keys, the risk closes, signal trading and the
// trading panel.
#include <chrono>
#include <cmath>
#include <optional>

#include "common/format.h"
#include "common/paths.h"
#include "common/rowkey.h"
#include "session/session.h"
#include "session/signals.h"

namespace corvane {

void OrderDesk::setPriceFields(bool isLong, double p) {
  SessionSettings& set = session_.settings_;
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
    session_.note("止损价" + formatShort(typedStop) + "不在" + (isLong ? "多单" : "空单") + "的亏损一侧，已按设置的止损点数设置");
  if (targetTyped_ && typedTarget > 0 && !keepTarget)
    session_.note("止盈价" + formatShort(typedTarget) + "不在" + (isLong ? "多单" : "空单") + "的盈利一侧，已按设置的止盈点数设置");
  set.stopPrice = formatNum(keepStop ? typedStop : fromDistance(set.stopDistance, !isLong));
  set.targetPrice = formatNum(keepTarget ? typedTarget : fromDistance(set.targetDistance, isLong));
  stopTyped_ = keepStop;
  targetTyped_ = keepTarget;
  session_.writeExitPrices();
}

void OrderDesk::TypeStop(const std::string& text) {
  session_.settings_.stopPrice = text;
  stopTyped_ = true;
  if (session_.account_.zcc() > 0) markStopTrailed(false);  // the trader's own stop now
  typedExitChanged();
}

void OrderDesk::TypeTarget(const std::string& text) {
  session_.settings_.targetPrice = text;
  targetTyped_ = true;
  typedExitChanged();
}

// A typed exit acts, is kept and is drawn at once while a position is open; while
// flat it waits for the next opening.
void OrderDesk::typedExitChanged() {
  session_.writeExitPrices();
  showTradeLines();
}

// The picture (when a renderer is attached) and the trade row of an accepted order.
void OrderDesk::recordOrder(const char* direction, double qty) {
  const std::string picture = newRowKey() + ".jpg";
  if (session_.snapshot) session_.snapshot(homePath("log\\" + picture));
  WriteTradeLog(direction, picture, formatNum(qty));
}

// After every order the archive holds the account with the replay position it was
// made at, so the trade log and the archive row never disagree after a restart.
bool OrderDesk::afterOpen(const char* direction, double qty) {
  recordOrder(direction, qty);
  session_.saveReplayState();
  return true;
}

bool OrderDesk::afterClose(const char* direction, double qty) {
  closeProfit_ = session_.account_.Fdyk;  // the marking of a flat account below resets it
  recordOrder(direction, qty);
  if (session_.account_.zcc() == 0) {
    stopTyped_ = targetTyped_ = false;  // they belonged to the position just closed
    // Mark the flat account first: the equity then includes the closing fee.
    session_.account_.Setjsj(session_.account_.jsj());
    session_.store_.AddEquityPoint(formatNum(session_.account_.dtqy), session_.context_.currentArchive);
  }
  session_.saveReplayState();
  return true;
}

bool OrderDesk::OpenLong(double qty) {
  if (!session_.account_.buyopen(qty, session_.account_.jsj())) return false;
  setPriceFields(true, session_.account_.jsj());
  return afterOpen("多开", qty);
}

bool OrderDesk::OpenShort(double qty) {
  if (!session_.account_.sellopen(qty, session_.account_.jsj())) return false;
  setPriceFields(false, session_.account_.jsj());
  return afterOpen("空开", qty);
}

bool OrderDesk::CloseLong(double qty) {
  if (!session_.account_.buyClose(qty, session_.account_.jsj())) return false;
  return afterClose("多平", qty);
}

bool OrderDesk::CloseShort(double qty) {
  if (!session_.account_.sellClose(qty, session_.account_.jsj())) return false;
  return afterClose("空平", qty);
}

void OrderDesk::WriteTradeLog(const std::string& direction, const std::string& pictureName,
                                    const std::string& quantityText) {
  // The date of the bar the order was made on ("date-time"; "0-0" without bars):
  // the base bar of a fill, else the present bar of the replay.
  const std::optional<Price> bar = fillBar_ ? std::optional<Price>(*fillBar_) : session_.clock_.present();
  const std::string date = bar ? formatFixed(bar->Srq, 0) + "-" + formatFixed(bar->Ssj, 0) : std::string("0-0");
  TradeRecord record =
      tradeRecordFromAccount(session_.account_, direction, date, quantityText, pictureName, session_.now());
  if (!reason_.empty()) record.sReason = reason_;
  session_.store_.AddTradeRecord(record);
}

void OrderDesk::AddTradeMark(std::uint8_t kind, double qty) {
  const std::optional<Price> bar = fillBar_ ? std::optional<Price>(*fillBar_) : session_.clock_.present();
  RBsMark mark;
  mark.Mode = kind;
  mark.date = bar ? bar->Srq : 0;
  mark.time = bar ? bar->Ssj : 0;
  mark.Number = static_cast<float>(qty);
  session_.chart_.K_Main().BSMark.push_back(mark);
  session_.chart_.ReDraw();
}

void OrderDesk::CloseAllAt(double price) {
  if (session_.account_.ddcc > 0) {
    session_.account_.Setjsj(price);
    CloseLong(session_.account_.ddcc);
  }
  if (session_.account_.kdcc > 0) {
    session_.account_.Setjsj(price);
    CloseShort(session_.account_.kdcc);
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
  const double longLots = session_.account_.ddcc, shortLots = session_.account_.kdcc;
  double profit = 0, closedLong = 0, closedShort = 0;
  if (longLots > 0) {
    session_.account_.Setjsj(price);
    if (CloseLong(longLots)) {
      AddTradeMark(1, longLots);
      profit += closeProfit_;
      closedLong = longLots;
    }
  }
  if (shortLots > 0) {
    session_.account_.Setjsj(price);
    if (CloseShort(shortLots)) {
      AddTradeMark(0, shortLots);
      profit += closeProfit_;
      closedShort = shortLots;
    }
  }
  GetCondition();
  if (closedLong > 0 || closedShort > 0) {
    session_.note(AutoStopNote(target, closedLong, closedShort, price, profit));
    session_.statusNote_.showMs = kAutoStopNoteMs;  // longer: it may come while playing
  }
}

void OrderDesk::SignalTrade(double qty) {
  SignalTrade(qty, session_.replay_.signalProgram(), session_.replay_.signalPeriod());
}

void OrderDesk::SignalTrade(double qty, const SignalProgram& program, TWeekStyle period) {
  const TradeReason why(reason_, "信号");
  auto signalValue = [&](std::string_view name) { return this->signalValue(name, program, period); };
  const double L = std::trunc(session_.account_.ddcc), S = std::trunc(session_.account_.kdcc);
  if (signalOn(signalValue("b"))) {
    if (S > 0) CloseShort(S);
    if (L == 0 && !OpenLong(qty)) session_.note(session_.account_.sError);
  } else if (signalOn(signalValue("s"))) {
    if (L > 0) CloseLong(L);
    if (S == 0 && !OpenShort(qty)) session_.note(session_.account_.sError);
  }
  const double ratio = session_.account_.Nykbl * session_.account_.sxf.nhycs;
  auto closeBoth = [&] {
    if (L > 0) CloseLong(L);
    if (S > 0) CloseShort(S);
  };
  if (auto zs = signalValue("zs"); zs && ratio < *zs) closeBoth();
  if (auto zy = signalValue("zy"); zy && ratio >= *zy) closeBoth();
}

std::optional<double> OrderDesk::signalValue(std::string_view name) {
  return signalValue(name, session_.replay_.signalProgram(), session_.replay_.signalPeriod());
}

std::optional<double> OrderDesk::signalValue(std::string_view name, const SignalProgram& program, TWeekStyle period) {
  signals_.Install(program);
  signals_.RunOver(session_.clock_, period);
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
  const BoxLots box(session_.settings_.quantity);
  if (!box.lots) {
    session_.refuse(box.error);
  } else if (OpenLong(*box.lots)) {
    AddTradeMark(0, *box.lots);
    session_.tip("开多仓成功！");
  } else {
    session_.refuse(session_.account_.sError);
  }
  GetCondition();
}

void OrderDesk::PressShortOpen() {
  const BoxLots box(session_.settings_.quantity);
  if (!box.lots) {
    session_.refuse(box.error);
  } else if (OpenShort(*box.lots)) {
    AddTradeMark(1, *box.lots);
    session_.tip("开空仓成功");
  } else {
    session_.refuse(session_.account_.sError);
  }
  GetCondition();
}

void OrderDesk::PressLongClose() {
  const BoxLots box(session_.settings_.quantity);
  if (!box.lots) {
    session_.refuse(box.error);
  } else if (CloseLong(*box.lots)) {
    AddTradeMark(1, *box.lots);
    session_.tip("平多仓成功");
  } else {
    session_.refuse(session_.account_.sError);
  }
  GetCondition();
}

void OrderDesk::PressShortClose() {
  const BoxLots box(session_.settings_.quantity);
  if (!box.lots) {
    session_.refuse(box.error);
  } else if (CloseShort(*box.lots)) {
    AddTradeMark(0, *box.lots);
    session_.tip("平空仓成功!");
  } else {
    session_.refuse(session_.account_.sError);
  }
  GetCondition();
}

void OrderDesk::PressReverse() {
  const TradeReason why(reason_, "反手");  // both rows, the close and the new side
  const double L = session_.account_.ddcc, S = session_.account_.kdcc;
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
  if (session_.account_.ddcc > 0) {
    AddTradeMark(1, session_.account_.ddcc);
    CloseLong(session_.account_.ddcc);
  }
  if (session_.account_.kdcc > 0) {
    AddTradeMark(0, session_.account_.kdcc);
    CloseShort(session_.account_.kdcc);
  }
  GetCondition();
}

// The keys show no message box; a refusal goes to the status bar instead, so it is
// never silent.
void OrderDesk::KeyB() {
  const BoxLots box(session_.settings_.quantity);
  if (!box.lots)
    session_.note(box.error);
  else if (!OpenLong(*box.lots))
    session_.note(session_.account_.sError);
  else if (session_.settings_.keyOrderMarks)
    AddTradeMark(0, *box.lots);
  GetCondition();
}

void OrderDesk::KeyS() {
  const BoxLots box(session_.settings_.quantity);
  if (!box.lots)
    session_.note(box.error);
  else if (!OpenShort(*box.lots))
    session_.note(session_.account_.sError);
  else if (session_.settings_.keyOrderMarks)
    AddTradeMark(1, *box.lots);
  GetCondition();
}

void OrderDesk::KeyZ() {
  bool done = true;
  const double longLots = session_.account_.ddcc, shortLots = session_.account_.kdcc;
  if (longLots > 0)
    done = CloseLong(longLots);
  else if (shortLots > 0)
    done = CloseShort(shortLots);
  else
    session_.note(kNothingToClose);
  if (!done)
    session_.note(session_.account_.sError);
  else if (session_.settings_.keyOrderMarks && longLots > 0)
    AddTradeMark(1, longLots);
  else if (session_.settings_.keyOrderMarks && shortLots > 0)
    AddTradeMark(0, shortLots);
  GetCondition();
}

void OrderDesk::QuantityDoubleClick() {
  session_.settings_.quantity = formatNum(std::max(session_.account_.ddcc, session_.account_.kdcc));
}

void OrderDesk::PositionTextDoubleClick() {
  session_.account_.BHead = !session_.account_.BHead;
  GetCondition();
}

// --- refresh of the trading panel ---

void OrderDesk::GetCondition() {
  session_.settle();
  showCondition();
}

void OrderDesk::showCondition() {
  const double floating = session_.account_.Fdyk;
  session_.positionColour_ = floating > 0   ? ProfitColour::Red
                             : floating < 0 ? ProfitColour::Blue
                                            : ProfitColour::Black;
  if (session_.account_.zcc() == 0) {
    // Flat: the last position's exits go; those typed for the next opening stay.
    const std::string none = formatNum(0);
    bool held = false;
    if (!targetTyped_ && session_.settings_.targetPrice != none) {
      session_.settings_.targetPrice = none;
      held = true;
    }
    if (!stopTyped_ && session_.settings_.stopPrice != none) {
      session_.settings_.stopPrice = none;
      held = true;
    }
    if (held) session_.writeExitPrices();
  }
  session_.positionText_ = session_.account_.GetQhPosition(session_.context_.currentArchive);
  showTradeLines();
}

}  // namespace corvane
