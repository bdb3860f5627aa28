/*
 * Builds the modal "添加文字" dialog from an XXLine's text, colour and font size, lets the user change
 * them, and writes them back only when "确定" is pressed. The chosen colour is held in colour_ until
 * Apply, so picking a colour and then closing the dialog leaves the line as it was.
 */
#include "chartview/text_dialog.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QIcon>
#include <QPixmap>

#include "chartview/colour.h"

namespace corvane {

LineTextDialog::LineTextDialog(const XXLine& line, QWidget* parent) : QDialog(parent), colour_(line.FColor) {
  setWindowTitle(QStringLiteral("添加文字"));
  auto* layout = new QVBoxLayout(this);
  text_ = new QLineEdit(QString::fromStdString(line.FString), this);
  text_->setMaxLength(255);
  layout->addWidget(text_);
  auto* row = new QHBoxLayout;
  colourButton_ = new QPushButton(QStringLiteral("颜色"), this);
  row->addWidget(colourButton_);
  row->addWidget(new QLabel(QStringLiteral("大小"), this));
  size_ = new QSpinBox(this);
  size_->setRange(1, 72);
  // A size of zero or less falls back to 8; QSpinBox clamps anything above 72 down to 72.
  size_->setValue(line.FFontSize > 0 ? line.FFontSize : 8);
  row->addWidget(size_);
  ok_ = new QPushButton(QStringLiteral("确定"), this);
  ok_->setDefault(true);
  row->addWidget(ok_);
  layout->addLayout(row);
  SetColour(colour_);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(colourButton_, &QPushButton::clicked, this, [this] {
    const QColor c = QColorDialog::getColor(ToQColor(colour_), this, QStringLiteral("颜色"));
    // Red goes into the low byte, green into the next and blue into the third: red 255, green 128,
    // blue 0 gives 0x0080FF. An invalid colour means the picker was cancelled, and the old colour
    // stays.
    if (c.isValid()) SetColour(static_cast<std::uint32_t>(c.red() | (c.green() << 8) | (c.blue() << 16)));
  });
}

void LineTextDialog::SetColour(std::uint32_t c) {
  colour_ = c;
  // A swatch of the colour beside the caption: a light colour as the caption's
  // own colour could not be read on the button.
  QPixmap swatch(14, 14);
  swatch.fill(ToQColor(c));
  colourButton_->setIcon(QIcon(swatch));
}

void LineTextDialog::Apply(XXLine& line) const {
  line.FString = text_->text().left(255).toStdString();
  line.FColor = colour_;
  line.FFontSize = size_->value();
}

bool AskLineText(QWidget* parent, XXLine& line) {
  LineTextDialog dlg(line, parent);
  // Apply runs only on acceptance, so a rejected dialog leaves `line` unchanged.
  if (dlg.exec() != QDialog::Accepted) return false;
  dlg.Apply(line);
  return true;
}

}  // namespace corvane
