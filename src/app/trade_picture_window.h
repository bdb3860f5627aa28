// The chart picture saved with a trade ("交易理由"): the picture on the left, a
// free memo on the right. Esc hides the window.
#pragma once

#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QWidget>

namespace corvane {

class TradePictureWindow : public QWidget {
  Q_OBJECT
 public:
  explicit TradePictureWindow(QWidget* parent = nullptr);

  // Shows the picture at `path` (caption = the path), or the red notice when the
  // file is missing or unreadable; then shows the window (not modal) over `over`.
  void showPicture(const QString& path, QWidget* over = nullptr);

  bool pictureFound() const { return found_; }
  const QPixmap& picture() const { return picture_; }
  QPlainTextEdit* memo() const { return memo_; }
  // The notice drawn for a missing picture.
  static QString missingText(const QString& path);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void updateImage();

  QLabel* image_;
  QPlainTextEdit* memo_;
  QPixmap picture_;
  bool found_ = false;
};

}  // namespace corvane
