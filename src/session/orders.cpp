// Orders: the four account operations with their pictures, trade rows, marks and
// equity points, the buttons and keys, the risk closes and signal trading.
#include <chrono>
#include <cmath>
#include <optional>

#include "common/format.h"
#include "common/paths.h"
#include "common/rowkey.h"
#include "session/session.h"
#include "session/signals.h"

namespace corvane {

void TrainingSession::setPriceFields(bool isLong, double p) {
  const double s = settings_.stopDistance, t = settings_.targetDistance;
  double target = 0, stop = 0;
  if (settings_.stopMode == StopMode::Points) {
    target = isLong ? p + t : p - t;
    stop = isLong ? p - s : p + s;
  } else {
    target = isLong ? p * (1 + t / 100) : p * (1 - t / 100);
    stop = isLong ? p * (1 - s / 100) : p * (1 + s / 100);
  }
  settings_.targetPrice = formatNum(target);
  settings_.stopPrice = formatNum(stop);
}

// The picture (when a renderer is attached) and the trade row of an accepted order.
void TrainingSession::recordOrder(const char* direction, double qty) {
  const std::string picture = newRowKey() + ".jpg";
  if (snapshot) snapshot(homePath("log\\" + picture));
  WriteTradeLog(direction, picture, formatNum(qty));
}

// After every order the archive holds the account with the replay position it was
// made at, so the trade log and the archive row never disagree after a restart.
bool TrainingSession::afterOpen(const char* direction, double qty) {
  recordOrder(direction, qty);
  saveReplayState();
  return true;
}

bool TrainingSession::afterClose(const char* direction, double qty) {
  closeProfit_ = account_.Fdyk;  // the marking of a flat account below resets it
  recordOrder(direction, qty);
  if (account_.zcc() == 0) {
    // Mark the flat account first: the equity then includes the closing fee.
    account_.Setjsj(account_.jsj());
    store_.AddEquityPoint(formatNum(account_.dtqy), context_.currentArchive);
  }
  saveReplayState();
  return true;
}

bool TrainingSession::OpenLong(double qty) {
  if (!account_.buyopen(qty, account_.jsj())) return false;
  setPriceFields(true, account_.jsj());
  return afterOpen("多开", qty);
}

bool TrainingSession::OpenShort(double qty) {
  if (!account_.sellopen(qty, account_.jsj())) return false;
  setPriceFields(false, account_.jsj());
  return afterOpen("空开", qty);
}

bool TrainingSession::CloseLong(double qty) {
  if (!account_.buyClose(qty, account_.jsj())) return false;
  return afterClose("多平", qty);
}

bool TrainingSession::CloseShort(double qty) {
  if (!account_.sellClose(qty, account_.jsj())) return false;
  return afterClose("空平", qty);
}

void TrainingSession::WriteTradeLog(const std::string& direction, const std::string& pictureName,
                                    const std::string& quantityText) {
  // The date of the shown bar of the replay ("date-time"; "0-0" without bars).
  const std::optional<Price> bar = shownBar();
  const std::string date = bar ? formatFixed(bar->Srq, 0) + "-" + formatFixed(bar->Ssj, 0) : std::string("0-0");
  store_.AddTradeRecord(tradeRecordFromAccount(account_, direction, date, quantityText, pictureName, now()));
}

void TrainingSession::AddTradeMark(std::uint8_t kind, double qty) {
  const std::optional<Price> bar = shownBar();
  RBsMark mark;
  mark.Mode = kind;
  mark.date = bar ? bar->Srq : 0;
  mark.time = bar ? bar->Ssj : 0;
  mark.Number = static_cast<float>(qty);
  chart_.K_Main().BSMark.push_back(mark);
  chart_.ReDraw();
}

void TrainingSession::CloseAllAt(double price) {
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

namespace {
// A price or a lot count as a trader reads it: no trailing zeros.
std::string shortNum(double v) {
  std::string text = formatNum(v);
  text.erase(text.find_last_not_of('0') + 1);
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text == "-0" ? "0" : text;
}
}  // namespace

std::string AutoStopNote(bool target, double longLots, double shortLots, double price, double profit) {
  std::string text = target ? "止盈平仓 " : "止损平仓 ";
  if (longLots > 0) text += "多单 " + shortNum(longLots) + " 手";
  if (longLots > 0 && shortLots > 0) text += "、";
  if (shortLots > 0) text += "空单 " + shortNum(shortLots) + " 手";
  return text + "，价格 " + shortNum(price) + "，盈亏 " + formatFixed(profit, 2);
}

// A close by "自动盈损": every position at the level, each with its mark on the
// newest bar, and a note in the status bar with the price and the profit.
void TrainingSession::closeByAutoStop(double price, bool target) {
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
    note(AutoStopNote(target, closedLong, closedShort, price, profit));
    statusNote_.showMs = kAutoStopNoteMs;  // longer: it may come while playing
  }
}

void TrainingSession::SignalTrade(double qty) {
  TChartPane& main = chart_.K_Main();
  const double L = std::trunc(account_.ddcc), S = std::trunc(account_.kdcc);
  if (signalOn(formulaValue(main, "b"))) {
    if (S > 0) CloseShort(S);
    if (L == 0 && !OpenLong(qty)) note(account_.sError);
  } else if (signalOn(formulaValue(main, "s"))) {
    if (L > 0) CloseLong(L);
    if (S == 0 && !OpenShort(qty)) note(account_.sError);
  }
  const double ratio = account_.Nykbl * account_.sxf.nhycs;
  auto closeBoth = [&] {
    if (L > 0) CloseLong(L);
    if (S > 0) CloseShort(S);
  };
  if (auto zs = formulaValue(main, "zs"); zs && ratio < *zs) closeBoth();
  if (auto zy = formulaValue(main, "zy"); zy && ratio >= *zy) closeBoth();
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

void TrainingSession::PressLongOpen() {
  const BoxLots box(settings_.quantity);
  if (!box.lots) {
    refuse(box.error);
  } else if (OpenLong(*box.lots)) {
    AddTradeMark(0, *box.lots);
    tip("开多仓成功！");
  } else {
    refuse(account_.sError);
  }
  GetCondition();
}

void TrainingSession::PressShortOpen() {
  const BoxLots box(settings_.quantity);
  if (!box.lots) {
    refuse(box.error);
  } else if (OpenShort(*box.lots)) {
    AddTradeMark(1, *box.lots);
    tip("开空仓成功");
  } else {
    refuse(account_.sError);
  }
  GetCondition();
}

void TrainingSession::PressLongClose() {
  const BoxLots box(settings_.quantity);
  if (!box.lots) {
    refuse(box.error);
  } else if (CloseLong(*box.lots)) {
    AddTradeMark(1, *box.lots);
    tip("平多仓成功");
  } else {
    refuse(account_.sError);
  }
  GetCondition();
}

void TrainingSession::PressShortClose() {
  const BoxLots box(settings_.quantity);
  if (!box.lots) {
    refuse(box.error);
  } else if (CloseShort(*box.lots)) {
    AddTradeMark(0, *box.lots);
    tip("平空仓成功!");
  } else {
    refuse(account_.sError);
  }
  GetCondition();
}

void TrainingSession::PressReverse() {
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

void TrainingSession::PressCloseAll() {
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
void TrainingSession::KeyB() {
  const BoxLots box(settings_.quantity);
  if (!box.lots)
    note(box.error);
  else if (!OpenLong(*box.lots))
    note(account_.sError);
  GetCondition();
}

void TrainingSession::KeyS() {
  const BoxLots box(settings_.quantity);
  if (!box.lots)
    note(box.error);
  else if (!OpenShort(*box.lots))
    note(account_.sError);
  GetCondition();
}

void TrainingSession::KeyZ() {
  bool done = true;
  if (account_.ddcc > 0)
    done = CloseLong(account_.ddcc);
  else if (account_.kdcc > 0)
    done = CloseShort(account_.kdcc);
  else
    note(kNothingToClose);
  if (!done) note(account_.sError);
  GetCondition();
}

void TrainingSession::SpaceInChart() {
  if (chart_.ShowFs()) ToggleTickReplay();
  else TogglePlay();
}

WindowKeyResult TrainingSession::WindowKeyDown(WindowKey key, char ch, bool ctrl, bool alt, bool multiPeriodShown) {
  WindowKeyResult r;
  const char upper = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
  if (key == WindowKey::Escape && multiPeriodShown) {
    r.closeMultiPeriod = r.handled = true;
    return r;
  }
  if (ctrl) {
    if (key == WindowKey::Letter) {
      r.handled = true;
      switch (upper) {
        case 'B': KeyB(); break;
        case 'S': KeyS(); break;
        case 'Z': KeyZ(); break;
        case 'N': NextBar(); break;
        default: r.handled = false; break;
      }
    }
    GetCondition();
    return r;
  }
  if (alt || multiPeriodShown) return r;
  switch (key) {
    case WindowKey::Letter:
    case WindowKey::Digit:
      r.lookupChar = upper;
      r.handled = true;
      break;
    case WindowKey::PageDown:
      if (!chart_.ShowFs()) {
        NextBar();
        r.handled = true;
      }
      break;
    case WindowKey::PageUp:
    case WindowKey::Backspace:
      StepBack();
      r.handled = true;
      break;
    default:
      break;
  }
  return r;
}

void TrainingSession::QuantityDoubleClick() {
  settings_.quantity = formatNum(std::max(account_.ddcc, account_.kdcc));
}

void TrainingSession::PositionTextDoubleClick() {
  account_.BHead = !account_.BHead;
  GetCondition();
}

}  // namespace corvane
