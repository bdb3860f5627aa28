// OrderDesk: the trading side of a training session. The four orders on the
// account with their pictures, trade rows and equity points, the order buttons
// and Ctrl+B/S/Z, the buy/sell marks on the chart, the automatic stop and target
// closes, signal trading and the refresh of the trading panel. Reached through
// TrainingSession::orderDesk(); the panel's texts are read back from the session
// (positionText, positionColour, statusText, statusNote).
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

class TrainingSession;

class OrderDesk {
 public:
  explicit OrderDesk(TrainingSession& session) : session_(session) {}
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
  void QuantityDoubleClick();      // the larger position into the quantity box
  void PositionTextDoubleClick();  // parameter block on or off

  void GetCondition();  // refresh of the trading panel (marks the account first)

 private:
  friend class TrainingSession;
  friend class ReplayControl;  // a step refreshes the panel without marking again
  // The stop and target prices of a new position opened at `p`.
  void setPriceFields(bool isLong, double p);
  void recordOrder(const char* direction, double qty);
  bool afterOpen(const char* direction, double qty);
  bool afterClose(const char* direction, double qty);
  // A close by "自动盈损" at the level `price` (the target when `target`).
  void closeByAutoStop(double price, bool target);
  // The trading panel's texts and colours from the account as it stands.
  void showCondition();

  TrainingSession& session_;
  double closeProfit_ = 0;  // profit of the last close, before fees
};

}  // namespace corvane
