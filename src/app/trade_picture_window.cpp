/*
 * Shows a trade's saved chart picture in a non-modal, stay-on-top window, with a fixed-width bold
 * blue memo beside it. showPicture loads the file into picture_, or paints a white notice picture
 * when loading fails, and records which case happened in found_. It then centres the window over a
 * given widget and brings it to the front. updateImage scales the stored full-size picture_ to the
 * label's current size, so each resize starts from the original and not from an earlier scaled
 * copy. Esc only hides the window, so the same instance and its memo are reused.
 */
#include "app/trade_picture_window.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

namespace corvane {

TradePictureWindow::TradePictureWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
  setWindowTitle(QStringLiteral("交易理由"));
  resize(1010, 686);
  image_ = new QLabel;
  image_->setAlignment(Qt::AlignCenter);
  image_->setMinimumSize(200, 200);
  // Ignoring the size hint lets the label shrink below the pixmap it holds; otherwise the scaled
  // pixmap would pin the label's size and the window could not be made smaller.
  image_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  image_->setStyleSheet(QStringLiteral("background: white;"));
  memo_ = new QPlainTextEdit;
  memo_->setFixedWidth(204);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont bold = memo_->font();
  bold.setBold(true);
  memo_->setFont(bold);
  memo_->setStyleSheet(QStringLiteral("QPlainTextEdit { color: blue; }"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(image_, 1);
  layout->addWidget(memo_);
}

QString TradePictureWindow::missingText(const QString& path) {
  return QStringLiteral("在该目录下没有找到交易图片！\n目录：%1\n图片：%2")
      .arg(QFileInfo(path).absolutePath(), QFileInfo(path).fileName());
}

void TradePictureWindow::showPicture(const QString& path, QWidget* over) {
  picture_ = QPixmap();
  // A file that exists but does not load, for example an unsupported format, also counts as not
  // found.
  found_ = QFileInfo::exists(path) && picture_.load(path);
  if (found_) {
    setWindowTitle(path);
  } else {
    // A page-sized white picture carrying the notice in red, size 20, from (100, 100).
    picture_ = QPixmap(806, 686);
    picture_.fill(Qt::white);
    QPainter p(&picture_);
    QFont font = p.font();
    font.setPointSize(20);
    p.setFont(font);
    p.setPen(Qt::red);
    // The text box starts at (100, 100) and is 806 - 140 = 666 wide and 686 - 140 = 546 high,
    // which leaves 40 pixels on the right and at the bottom; TextWrapAnywhere lets a long path
    // break in the middle of a word.
    p.drawText(QRect(100, 100, picture_.width() - 140, picture_.height() - 140),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, missingText(path));
  }
  updateImage();
  if (over) {
    const QRect frame = over->frameGeometry();
    // The window's centre is placed on the frame's centre: for a frame centred at (800, 500) and a
    // 1010x686 window, rect().center() is (504, 342), so the window moves to (296, 158).
    move(frame.center() - rect().center());
  }
  show();
  raise();
  activateWindow();
}

void TradePictureWindow::updateImage() {
  if (picture_.isNull()) {
    image_->clear();
    return;
  }
  // The chart picture keeps its proportions; a stretched chart misreads prices.
  image_->setPixmap(picture_.scaled(image_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TradePictureWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    hide();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TradePictureWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  updateImage();
}

}  // namespace corvane
