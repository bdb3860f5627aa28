// The floating value window of the chart (THintWin): a tool window on top of
// the others that never takes the keyboard focus, grey, with the figures of the
// bar under the cursor in a text box filling it.
#pragma once

#include <QWidget>

class QToolButton;

namespace corvane {

// The window's text box (Memo1): read-only lines of text.
class MemoView : public QWidget {
 public:
  using QWidget::QWidget;
  void SetText(const QString& text);  // lines separated by LF
  const QString& Text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QStringList lines_;
};

class ValueWindow : public QWidget {
  Q_OBJECT

 public:
  // owner: the chart widget; the window lives as long as it.
  explicit ValueWindow(QWidget* owner);

  void SetText(const QString& text);  // lines separated by CR LF or LF
  QString Text() const;
  bool First = true;  // not yet positioned: the first showing places it
  int TextHeight() const;  // hh: height of "国"

 signals:
  // Closed with the window's close box: the window hides, the cursor stays on.
  void closedByBox();
  // Closed with its own button: the cursor goes off as well.
  void closedByButton();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  MemoView* memo_;
  QToolButton* close_;
};

}  // namespace corvane
