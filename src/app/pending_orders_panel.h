// The order controls under the trading group of "期货交易": the waiting orders
// ("挂单": list, "撤单", "挂单…") and the stop helpers ("移动止损", "保本",
// "风险%"). Each control makes one call on the order desk and then runs the
// window's refresh; showState re-reads the session after every refresh.
#pragma once

#include <QWidget>
#include <functional>

class QComboBox;
class QDialog;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace corvane {

class BoxSink;
class TrainingSession;

class PendingOrdersPanel : public QWidget {
  Q_OBJECT
 public:
  // `refresh` runs after every call (the window's refresh routine).
  PendingOrdersPanel(TrainingSession& session, BoxSink& sink, std::function<void()> refresh,
                     QWidget* parent = nullptr);

  // The orders and the boxes as the session holds them. A box the trader is
  // typing in keeps the typed text.
  void showState();

  // Runs the order window ("挂单…"); exec unless replaced (tests).
  std::function<int(QDialog&)> runDialog;

  QListWidget* orderList() const { return list_; }
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* placeButton() const { return place_; }
  QLineEdit* trailingBox() const { return trailing_; }
  QComboBox* trailingUnit() const { return trailingUnit_; }
  QLineEdit* breakEvenBox() const { return breakEven_; }
  QLineEdit* riskBox() const { return risk_; }
  QPushButton* riskButton() const { return riskButton_; }

  // The id of the selected order, or 0.
  int selectedOrder() const;
  void cancelSelected();
  void openOrderWindow();

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void fitListHeight();
  void act(const std::function<void()>& work);
  void applyTrailing();
  void applyBreakEven();
  void quantityForRisk();
  // The number in `box` (empty: 0); false, with the box put back and a refusal
  // naming `what`, when it holds none or a negative one.
  bool readNumber(QLineEdit* box, const char* what, double& value);

  TrainingSession& session_;
  BoxSink& sink_;
  std::function<void()> refresh_;
  QListWidget* list_;
  QPushButton *cancel_, *place_, *riskButton_;
  QLineEdit *trailing_, *breakEven_, *risk_;
  QComboBox* trailingUnit_;
};

}  // namespace corvane
