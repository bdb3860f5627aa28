#include "chartview/value_window.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QToolButton>

#include "chart/value_window.h"

namespace corvane {

ValueWindow::ValueWindow(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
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
  memo_ = new QPlainTextEdit(this);
  memo_->setReadOnly(true);
  memo_->setFocusPolicy(Qt::NoFocus);
  memo_->setFrameShape(QFrame::NoFrame);
  memo_->setPalette(pal);
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo_->setTextInteractionFlags(Qt::NoTextInteraction);
  close_ = new QToolButton(this);
  close_->setText(QStringLiteral("×"));
  close_->setToolTip(QStringLiteral("关闭光标"));
  close_->setFocusPolicy(Qt::NoFocus);
  close_->setAutoRaise(true);
  close_->setFixedSize(16, 16);
  connect(close_, &QToolButton::clicked, this, [this] {
    hide();
    emit closedByButton();
  });
  resize(kValueWindowWidth, kValueWindowHeightAtCreation);
}

void ValueWindow::SetText(const QString& text) {
  QString t = text;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (memo_->toPlainText() != t) memo_->setPlainText(t);
}

QString ValueWindow::Text() const { return memo_->toPlainText(); }

int ValueWindow::TextHeight() const { return QFontMetrics(font()).boundingRect(QStringLiteral("国")).height(); }

void ValueWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  hide();
  emit closedByBox();
}

void ValueWindow::resizeEvent(QResizeEvent*) {
  memo_->setGeometry(rect());
  close_->move(width() - close_->width() - 1, 1);
}

}  // namespace corvane
