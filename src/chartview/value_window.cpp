/*
 * Builds and runs the chart's floating value window: a grey tool window kept above the others that
 * neither takes focus nor activates when shown, filled by a text box with a small close button in
 * its top-right corner. Text goes in through ValueWindow::SetText, which normalises line ends, and
 * MemoView paints it line by line. Both ways of closing only hide the window; they differ only in
 * the signal emitted.
 */
#include "chartview/value_window.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QToolButton>

#include "chart/value_window.h"

namespace corvane {

ValueWindow::ValueWindow(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
  // Together with WindowDoesNotAcceptFocus, showing the window leaves the active window as it was.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setWindowTitle(QStringLiteral("数值"));
  QFont f(QStringLiteral("宋体"));
  f.setPixelSize(12);
  setFont(f);
  const QColor grey(0x87, 0x87, 0x87);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, grey);
  pal.setColor(QPalette::Base, grey);
  pal.setColor(QPalette::Text, Qt::black);
  setPalette(pal);
  setAutoFillBackground(true);
  memo_ = new MemoView(this);
  close_ = new QToolButton(this);
  close_->setText(QStringLiteral("×"));
  close_->setToolTip(QStringLiteral("关闭光标"));
  close_->setFocusPolicy(Qt::NoFocus);
  close_->setAutoRaise(true);
  close_->setFixedSize(16, 16);
  // Hides before emitting, so a receiver already sees the window hidden.
  connect(close_, &QToolButton::clicked, this, [this] {
    hide();
    emit closedByButton();
  });
  resize(kValueWindowWidth, kValueWindowHeightAtCreation);
}

void ValueWindow::SetText(const QString& text) {
  QString t = text;
  // Only CR LF pairs become LF; a lone CR stays inside its line.
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  memo_->SetText(t);
}

QString ValueWindow::Text() const { return memo_->Text(); }

// The text box: lines painted from the top left, nothing to edit or select,
// so a new text costs a repaint and no layout.
void MemoView::SetText(const QString& text) {
  // An unchanged text returns here and costs no repaint.
  if (text == text_) return;
  text_ = text;
  lines_ = text.split(QLatin1Char('\n'));
  update();
}

void MemoView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(Qt::black);
  const QFontMetrics fm(font());
  // The first baseline sits 4 pixels plus the ascent below the top, each next one lineSpacing plus
  // 2 lower: ascent 10 and spacing 14 give baselines 14, 30, 46.
  int y = 4 + fm.ascent();
  for (const QString& line : lines_) {
    p.drawText(4, y, line);
    y += fm.lineSpacing() + 2;
  }
}

int ValueWindow::TextHeight() const { return QFontMetrics(font()).boundingRect(QStringLiteral("国")).height(); }

void ValueWindow::closeEvent(QCloseEvent* event) {
  // Ignoring the event keeps the widget alive and merely hidden, so the same window can be shown
  // again.
  event->ignore();
  hide();
  emit closedByBox();
}

void ValueWindow::resizeEvent(QResizeEvent*) {
  // The memo covers the whole window; the close button, created after it, stays above it and is
  // re-anchored 1 pixel from the top and right edges on each resize.
  memo_->setGeometry(rect());
  close_->move(width() - close_->width() - 1, 1);
}

}  // namespace corvane
