// Orders: the four account operations with their pictures, trade rows, marks and
// equity points, the buttons and keys, the risk closes and signal trading.
#include <chrono>
#include <cmath>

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
bool TrainingSession::afterOpen(const char* direction, double qty) {
  const std::string picture = newRowKey() + ".jpg";
  if (snapshot) snapshot(homePath("log\\" + picture));
  WriteTradeLog(direction, picture, formatNum(qty));
  return true;
}

bool TrainingSession::afterClose(const char* direction, double qty) {
  afterOpen(direction, qty);
  if (account_.zcc() == 0) {
    // Mark the flat account first: the equity then includes the closing fee.
    account_.Setjsj(account_.jsj());
    store_.AddEquityPoint(formatNum(account_.dtqy), context_.currentArchive);
  }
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
  store_.AddTradeRecord(
      tradeRecordFromAccount(account_, direction, chart_.GetLastDate(), quantityText, pictureName, now()));
}

void TrainingSession::AddTradeMark(std::uint8_t kind, double qty) {
  RBsMark mark;
  mark.Mode = kind;
  mark.date = static_cast<std::int32_t>(std::trunc(chart_.K_Main().GetLast("date")));
  mark.time = static_cast<std::int32_t>(std::trunc(chart_.K_Main().GetLast("time")));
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

void TrainingSession::SignalTrade(double qty) {
  TChartPane& main = chart_.K_Main();
  const double L = std::trunc(account_.ddcc), S = std::trunc(account_.kdcc);
  if (signalOn(formulaValue(main, "b"))) {
    if (S > 0) CloseShort(S);
    if (L == 0) OpenLong(qty);
  } else if (signalOn(formulaValue(main, "s"))) {
    if (L > 0) CloseLong(L);
    if (S == 0) OpenShort(qty);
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
double boxQuantity(const std::string& text) { return strToFloatDef(text, 0); }
}  // namespace

void TrainingSession::PressLongOpen() {
  const double q = boxQuantity(settings_.quantity);
  if (OpenLong(q)) {
    AddTradeMark(0, q);
    tip("开多仓成功！");
  } else {
    refuse(account_.sError);
  }
  GetCondition();
}

void TrainingSession::PressShortOpen() {
  const double q = boxQuantity(settings_.quantity);
  if (OpenShort(q)) {
    AddTradeMark(1, q);
    tip("开空仓成功");
  } else {
    refuse(account_.sError);
  }
  GetCondition();
}

void TrainingSession::PressLongClose() {
  const double q = boxQuantity(settings_.quantity);
  if (CloseLong(q)) {
    AddTradeMark(1, q);
    tip("平多仓成功");
  } else {
    refuse(account_.sError);
  }
  GetCondition();
}

void TrainingSession::PressShortClose() {
  const double q = boxQuantity(settings_.quantity);
  if (CloseShort(q)) {
    AddTradeMark(0, q);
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
  if (!OpenLong(boxQuantity(settings_.quantity))) note(account_.sError);
  GetCondition();
}

void TrainingSession::KeyS() {
  if (!OpenShort(boxQuantity(settings_.quantity))) note(account_.sError);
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
