/*
 * Shows the order desk's waiting orders and its stop and sizing settings, and sends each user
 * action to the desk through act. act runs the work and then the window's refresh, or showState
 * alone when no refresh was given. showState rebuilds the list only when an id or text has
 * changed, keeping the selection. It writes settings into the boxes unless the trader has edited
 * them. The order window runs through runDialog, and its place callback reports refusals into that
 * window.
 */
#include "app/pending_orders_panel.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <utility>
#include <vector>

#include "app/message_sink.h"
#include "app/order_dialog.h"
#include "chart/trade_line_scene.h"
#include "session/session.h"
#include "trading/order_defaults.h"

namespace corvane {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// A setting's number as the boxes show it: "0", "1.5", "20".
QString numberText(double v) { return QString::number(v, 'g', 12); }

// Edited boxes keep their text; equal text is not rewritten, so the cursor and selection are not
// disturbed.
void showText(QLineEdit* box, const QString& text) {
  if (!box->isModified() && box->text() != text) box->setText(text);
}

QLineEdit* numberBox(const QString& tip, QWidget* parent) {
  auto* box = new QLineEdit(parent);
  box->setToolTip(tip);
  box->setAlignment(Qt::AlignRight);
  // Every number box gets the same width, that of "00000.0" plus 12 pixels, so the rows line up.
  box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("00000.0")) + 12);
  return box;
}

}  // namespace

PendingOrdersPanel::PendingOrdersPanel(TrainingSession& session, BoxSink& sink, std::function<void()> refresh,
                                       QWidget* parent)
    : QWidget(parent), session_(session), sink_(sink), refresh_(std::move(refresh)) {
  runDialog = [](QDialog& d) { return d.exec(); };

  // --- the waiting orders ---
  auto* orders = new QGroupBox(QStringLiteral("挂单"), this);
  list_ = new QListWidget(orders);
  list_->setObjectName(QStringLiteral("pendingOrderList"));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setToolTip(QStringLiteral("等待成交的挂单；选中后按“撤单”或 Delete 撤销"));
  place_ = new QPushButton(QStringLiteral("挂单…"), orders);
  place_->setToolTip(QStringLiteral("按当前价打开挂单窗口（限价单、突破单，可带止损止盈）"));
  cancel_ = new QPushButton(QStringLiteral("撤单"), orders);
  // Disabled until a row is selected; the selection signal and showState keep it in step.
  cancel_->setEnabled(false);
  // No focus is taken on click, so keyboard focus stays where it was, e.g. in a box still being
  // typed in.
  for (QPushButton* b : {place_, cancel_}) b->setFocusPolicy(Qt::NoFocus);
  auto* cancelKey = new QAction(QStringLiteral("撤单"), list_);
  cancelKey->setShortcut(QKeySequence::Delete);
  // Delete cancels only while the list has focus; the action also appears in the list's context
  // menu.
  cancelKey->setShortcutContext(Qt::WidgetShortcut);
  list_->addAction(cancelKey);
  list_->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(cancelKey, &QAction::triggered, this, &PendingOrdersPanel::cancelSelected);
  connect(cancel_, &QPushButton::clicked, this, &PendingOrdersPanel::cancelSelected);
  connect(place_, &QPushButton::clicked, this, &PendingOrdersPanel::openOrderWindow);
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] { cancel_->setEnabled(selectedOrder() != 0); });
  auto* orderButtons = new QHBoxLayout;
  orderButtons->addWidget(place_);
  orderButtons->addWidget(cancel_);
  auto* ordersLayout = new QVBoxLayout(orders);
  ordersLayout->setContentsMargins(6, 4, 6, 6);
  ordersLayout->setSpacing(4);
  ordersLayout->addWidget(list_);
  ordersLayout->addLayout(orderButtons);

  // --- trailing stop, break-even and the quantity for a risk ---
  auto* stops = new QGroupBox(QStringLiteral("止损与仓位"), this);
  trailing_ = numberBox(QStringLiteral("持仓盈利后止损跟随价格移动的距离；0 为关闭"), stops);
  trailingUnit_ = new QComboBox(stops);
  trailingUnit_->addItems({QStringLiteral("点"), QStringLiteral("%")});
  trailingUnit_->setToolTip(QStringLiteral("距离按点数或按价格的百分比"));
  breakEven_ = numberBox(QStringLiteral("盈利达到此点数后止损移到开仓价（点）；0 为关闭"), stops);
  risk_ = numberBox(QStringLiteral("每笔止损亏损占权益的百分比"), stops);
  riskButton_ = new QPushButton(QStringLiteral("按风险算手数"), stops);
  riskButton_->setFocusPolicy(Qt::NoFocus);
  riskButton_->setToolTip(QStringLiteral("按风险%和止损距离算出买卖数量"));
  connect(trailing_, &QLineEdit::editingFinished, this, &PendingOrdersPanel::applyTrailing);
  // activated fires only on a user's choice, so showState setting the index does not apply the
  // rule again.
  connect(trailingUnit_, &QComboBox::activated, this, &PendingOrdersPanel::applyTrailing);
  connect(breakEven_, &QLineEdit::editingFinished, this, &PendingOrdersPanel::applyBreakEven);
  connect(riskButton_, &QPushButton::clicked, this, &PendingOrdersPanel::quantityForRisk);
  connect(risk_, &QLineEdit::returnPressed, this, &PendingOrdersPanel::quantityForRisk);

  // Two rows: 移动止损 [ ][点] 保本 [ ] / 风险% [ ] [按风险算手数].
  auto* grid = new QGridLayout(stops);
  grid->setContentsMargins(6, 4, 6, 6);
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(4);
  grid->addWidget(new QLabel(QStringLiteral("移动止损"), stops), 0, 0);
  grid->addWidget(trailing_, 0, 1);
  grid->addWidget(trailingUnit_, 0, 2);
  auto* breakEvenLabel = new QLabel(QStringLiteral("保本"), stops);
  breakEvenLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  grid->addWidget(breakEvenLabel, 0, 3);
  grid->addWidget(breakEven_, 0, 4);
  grid->addWidget(new QLabel(QStringLiteral("风险%"), stops), 1, 0);
  grid->addWidget(risk_, 1, 1);
  grid->addWidget(riskButton_, 1, 2, 1, 3);
  grid->setColumnStretch(3, 1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addWidget(orders);
  layout->addWidget(stops);
  // The memo of the trading group above takes the height to spare.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  // Runs before showState fills the list; it runs again on show and on style or font change, when
  // the row height may differ.
  fitListHeight();
  showState();
}

void PendingOrdersPanel::act(const std::function<void()>& work) {
  work();
  if (refresh_) refresh_();
  else showState();
}

// Three rows are seen at once; more scroll. A row's height is the style's and
// the font's, known once the list is polished.
void PendingOrdersPanel::fitListHeight() {
  const bool probe = list_->count() == 0;
  if (probe) list_->addItem(QStringLiteral("#1 买入限价 1手"));  // the Chinese font sets the height
  // For example, 20-pixel rows and a 1-pixel frame give 20*3+2 = 62 pixels.
  list_->setFixedHeight(list_->sizeHintForRow(0) * 3 + 2 * list_->frameWidth());
  if (probe) list_->clear();
}

void PendingOrdersPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  fitListHeight();
}

void PendingOrdersPanel::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) fitListHeight();
}

int PendingOrdersPanel::selectedOrder() const {
  const QList<QListWidgetItem*> items = list_->selectedItems();
  // Each item stores its order id under UserRole; with no selection the result is 0.
  return items.isEmpty() ? 0 : items.first()->data(Qt::UserRole).toInt();
}

void PendingOrdersPanel::showState() {
  std::vector<std::pair<int, QString>> rows;
  for (const PendingOrder& o : session_.orderDesk().pendingOrders().Orders())
    rows.emplace_back(o.id, q(PendingOrderText(o)));
  // Rows are compared by id and text, so a refresh with nothing changed keeps the list, its
  // selection and its scroll position.
  bool same = static_cast<int>(rows.size()) == list_->count();
  for (int i = 0; same && i < list_->count(); ++i)
    same = list_->item(i)->data(Qt::UserRole).toInt() == rows[i].first && list_->item(i)->text() == rows[i].second;
  if (!same) {
    // The selected id is read before clear, so an order that is still waiting stays selected after
    // the rebuild.
    const int selected = selectedOrder();
    list_->clear();
    for (const auto& [id, text] : rows) {
      auto* item = new QListWidgetItem(text, list_);
      item->setData(Qt::UserRole, id);
      item->setToolTip(text);
      if (id == selected) item->setSelected(true);
    }
  }
  cancel_->setEnabled(selectedOrder() != 0);

  const SessionSettings& st = session_.settings();
  showText(trailing_, numberText(st.trailingDistance));
  // Index 0 is points and 1 is percent; the index is set only when it differs.
  if (trailingUnit_->currentIndex() != (st.trailingPercent ? 1 : 0)) trailingUnit_->setCurrentIndex(st.trailingPercent ? 1 : 0);
  showText(breakEven_, numberText(st.breakEvenPoints));
  showText(risk_, q(st.riskPercent));
}

void PendingOrdersPanel::cancelSelected() {
  const int id = selectedOrder();
  if (id == 0) return;
  // The refresh that act runs afterwards drops the cancelled row through showState.
  act([&] { session_.orderDesk().CancelOrder(id); });
}

// Without a price pointed at, the window opens with a buy limit a few steps
// below the market: an order as it opens is one the desk accepts.
void PendingOrdersPanel::openOrderWindow() {
  // The price text uses the chart's trade-line decimals and formatting, so it reads as the chart
  // shows prices; with no default price the box opens empty.
  const double market = session_.account().jsj();
  const TradeLinesScene& shown = session_.chart().Scene().trades;
  const std::optional<double> price = DefaultOrderPrice(OrderKind::BuyLimit, market, shown.decimals);
  const QString priceText = price ? q(FormatTradePrice(shown, *price)) : QString();
  OrderDialog dialog(OrderKind::BuyLimit, priceText, q(session_.settings().quantity), window());
  dialog.setMarket(market, shown.decimals);
  // The dialog lives in this frame and runDialog returns only after it closes, so capturing it by
  // reference holds for every call of place.
  dialog.place = [this, &dialog](const PendingOrder& order) {
    bool placed = false;
    QString why;
    act([&] {
      // While this object exists, the session's refusal text is caught into `why`; it is destroyed
      // when the work ends, before act runs the refresh.
      const TrainingSession::RefusalRoute inTheWindow(session_, [&why](const std::string& t) { why = q(t); });
      placed = session_.orderDesk().PlaceOrder(order).has_value();
    });
    // A refusal keeps the dialog open with everything typed; `why` stays empty if no text was
    // caught.
    if (!placed) dialog.showRefusal(why);
    return placed;
  };
  runDialog(dialog);
}

bool PendingOrdersPanel::readNumber(QLineEdit* box, const char* what, double& value) {
  const QString text = box->text().trimmed();
  bool ok = true;
  value = text.isEmpty() ? 0 : text.toDouble(&ok);
  if (ok && std::isfinite(value) && value >= 0) return true;
  // Clearing the flag first lets showState put the session's value back into the box before the
  // refusal is shown.
  box->setModified(false);
  showState();
  sink_.show(MessageKind::Refusal, std::string(what) + "须为不小于0的数字（0 为关闭）！");
  return false;
}

void PendingOrdersPanel::applyTrailing() {
  double distance = 0;
  if (!readNumber(trailing_, "移动止损", distance)) return;
  // Cleared before act, so the refresh's showState can rewrite the box from the settings; e.g.
  // "1.50" would then read "1.5" if 1.5 is stored.
  trailing_->setModified(false);
  const bool percent = trailingUnit_->currentIndex() == 1;
  act([&] { session_.orderDesk().SetTrailing(TrailingRule{distance, percent}); });
}

void PendingOrdersPanel::applyBreakEven() {
  double points = 0;
  if (!readNumber(breakEven_, "保本", points)) return;
  breakEven_->setModified(false);
  act([&] { session_.orderDesk().SetBreakEven(points); });
}

void PendingOrdersPanel::quantityForRisk() {
  const QString text = risk_->text().trimmed();
  bool ok = false;
  const double percent = text.toDouble(&ok);
  if (!ok || !std::isfinite(percent)) {
    sink_.show(MessageKind::Refusal, "风险%须为数字，例如 1 表示每笔最多亏权益的1%！");
    return;
  }
  bool done = false;
  act([&] { done = session_.orderDesk().QuantityForRisk(percent); });
  // The refresh inside act left the box alone because it was still marked modified; clearing the
  // flag and calling showState again shows the percent as the settings hold it. On failure, the
  // typed text stays for correction.
  if (done) {
    risk_->setModified(false);
    showState();
  }
}

}  // namespace corvane
