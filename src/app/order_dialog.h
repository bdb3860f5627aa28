// The window of an order placed at a price from the chart's pop-up menu
// ("在此价格买入限价…"): its kind, price, quantity, an optional bracket (止损价,
// 止盈价) and the bars it waits (有效K线数, 0: until cancelled). OK hands the order
// to `place`; an order the session refuses (it tells why) leaves the window
// open with everything typed.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

#include "trading/pending_orders.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace corvane {

class OrderDialog : public QDialog {
  Q_OBJECT
 public:
  OrderDialog(OrderKind kind, const QString& price, const QString& quantity, QWidget* parent = nullptr);

  // Places the order; false when it was refused (the refusal is given to
  // showRefusal, so it is said in this window only).
  std::function<bool(const PendingOrder&)> place;
  // The market the price was chosen from: while the trader has not typed a price,
  // choosing another kind moves the price to that kind's side (see
  // DefaultOrderPrice); `decimals` as the chart shows prices.
  void setMarket(double market, int decimals);
  // A refusal of the order, shown under the fields; the fields keep what was typed.
  void showRefusal(const QString& why);

  // The order as typed, or none with the reason shown in the window (a field
  // that holds no number, a price or quantity not above 0).
  std::optional<PendingOrder> order();
  QString error() const;

  QComboBox* kindBox() const { return kind_; }
  QLineEdit* priceEdit() const { return price_; }
  QLineEdit* lotsEdit() const { return lots_; }
  QLineEdit* stopEdit() const { return stop_; }
  QLineEdit* targetEdit() const { return target_; }
  QSpinBox* barsBox() const { return bars_; }

  // OK: the order placed and the window closed, or the window kept open.
  void submit();

 private:
  QComboBox* kind_;
  QLineEdit *price_, *lots_, *stop_, *target_;
  QSpinBox* bars_;
  QLabel* error_;
  double market_ = 0;
  int decimals_ = 0;
};

}  // namespace corvane
