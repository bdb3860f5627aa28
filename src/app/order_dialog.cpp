/*
 * Builds the order form, turns what was typed into a PendingOrder and hands it to place. The
 * constructor lays out the fields and wires OK to submit. submit calls order to validate, then
 * place, and accepts the dialog only when place agrees. setMarket stores the price the kind box
 * uses to suggest a new price; until it is called, market_ is 0 and changing the kind leaves the
 * price alone.
 */
#include "app/order_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>
#include <string>

#include "trading/order_defaults.h"

namespace corvane {

namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A number typed in a box; an empty optional box counts as 0.
std::optional<double> number(const QLineEdit* edit, bool optional) {
  const QString text = edit->text().trimmed();
  if (text.isEmpty()) return optional ? std::optional<double>(0) : std::nullopt;
  bool ok = false;
  const double v = text.toDouble(&ok);
  // Text that parses to an infinite or NaN value is refused, just like text that does not parse.
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

OrderDialog::OrderDialog(OrderKind kind, const QString& price, const QString& quantity, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("挂单"));
  kind_ = new QComboBox(this);
  for (const OrderKindRow& k : OrderKinds()) kind_->addItem(qs(k.caption), static_cast<int>(k.kind));
  // If OrderKinds has no row for `kind`, findData gives -1 and no kind is selected.
  kind_->setCurrentIndex(kind_->findData(static_cast<int>(kind)));
  price_ = new QLineEdit(price, this);
  lots_ = new QLineEdit(quantity, this);
  stop_ = new QLineEdit(this);
  target_ = new QLineEdit(this);
  stop_->setPlaceholderText(QStringLiteral("不设"));
  target_->setPlaceholderText(QStringLiteral("不设"));
  bars_ = new QSpinBox(this);
  // 0 shows the special text and means the order waits until cancelled.
  bars_->setRange(0, 100000);
  bars_->setSpecialValueText(QStringLiteral("撤单前有效"));
  error_ = new QLabel(this);
  error_->setStyleSheet(QStringLiteral("color: #c00000"));
  error_->setWordWrap(true);
  // Wide enough for a refusal on one line ("买入限价单的价格须低于当前价！").
  error_->setMinimumWidth(error_->fontMetrics().horizontalAdvance(QStringLiteral("买入限价单的价格须低于当前价！ ")));
  error_->hide();

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("类型"), kind_);
  form->addRow(QStringLiteral("价格"), price_);
  form->addRow(QStringLiteral("数量(手)"), lots_);
  form->addRow(QStringLiteral("止损价"), stop_);
  form->addRow(QStringLiteral("止盈价"), target_);
  form->addRow(QStringLiteral("有效K线数"), bars_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("下单"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  connect(buttons, &QDialogButtonBox::accepted, this, &OrderDialog::submit);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(error_);
  layout->addWidget(buttons);
  price_->setFocus();
  price_->selectAll();
  connect(kind_, &QComboBox::currentIndexChanged, this, [this] {
    // A price the trader has edited is never overwritten. setText clears the modified flag, so a
    // price written here keeps following later kind changes.
    if (price_->isModified() || !(market_ > 0)) return;
    const auto kind = static_cast<OrderKind>(kind_->currentData().toInt());
    // For example, a suggested 3501.5 with 2 decimals is written as "3501.50".
    if (const auto price = DefaultOrderPrice(kind, market_, decimals_))
      price_->setText(QString::number(*price, 'f', decimals_));
  });
}

void OrderDialog::setMarket(double market, int decimals) {
  market_ = market;
  decimals_ = decimals;
}

void OrderDialog::showRefusal(const QString& why) {
  error_->setText(why);
  error_->show();
  price_->setFocus();
  price_->selectAll();
}

// Empty while the label is hidden, even if it still holds an older text.
QString OrderDialog::error() const { return error_->isHidden() ? QString() : error_->text(); }

std::optional<PendingOrder> OrderDialog::order() {
  // Fields are checked in form order, so the first bad one is reported, focused and selected.
  auto fail = [this](const QString& why, QLineEdit* field) {
    error_->setText(why);
    error_->show();
    field->setFocus();
    field->selectAll();
    return std::nullopt;
  };
  PendingOrder o;
  o.kind = static_cast<OrderKind>(kind_->currentData().toInt());
  const std::optional<double> price = number(price_, false);
  if (!price || *price <= 0) return fail(QStringLiteral("价格必须是大于0的数字。"), price_);
  const std::optional<double> lots = number(lots_, false);
  if (!lots || *lots <= 0) return fail(QStringLiteral("数量必须是大于0的数字。"), lots_);
  // An empty stop or target box reads as 0, the "不设" of its placeholder; negatives are refused.
  const std::optional<double> stop = number(stop_, true);
  if (!stop || *stop < 0) return fail(QStringLiteral("止损价必须是数字（留空为不设）。"), stop_);
  const std::optional<double> target = number(target_, true);
  if (!target || *target < 0) return fail(QStringLiteral("止盈价必须是数字（留空为不设）。"), target_);
  o.price = *price;
  o.lots = *lots;
  o.stopLoss = *stop;
  o.takeProfit = *target;
  o.barsLeft = bars_->value();
  error_->clear();
  error_->hide();
  return o;
}

void OrderDialog::submit() {
  const std::optional<PendingOrder> o = order();
  // An invalid form keeps the dialog open with the reason shown; with no place function set, a
  // valid order simply accepts.
  if (!o) return;
  if (place && !place(*o)) return;  // refused: the session has said why; nothing typed is lost
  accept();
}

}  // namespace corvane
