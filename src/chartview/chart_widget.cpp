/*
 * Connects the chart model to a Qt widget. Model redraws and cursor moves arrive as callbacks, and
 * input events become ChartInput calls. A model redraw marks the base dirty, so the next Compose
 * renders the whole chart into the off-screen frame through ChartRenderer. A cursor move on the
 * same bar only sets a pending overlay; Compose then puts back the saved pixels under the old
 * cross-hair, saves those under the new one and paints it. paintEvent runs Compose and copies only
 * the damaged region to the screen, and the mouse shape and value window follow ChartInput after
 * each event.
 */
#include "chartview/chart_widget.h"

#include <QCursor>
#include <algorithm>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include "chart/cursor.h"
#include "chart/value_window.h"
#include "chartview/text_dialog.h"
#include "chartview/userline_renderer.h"

namespace corvane {

// Metrics are installed before any layout so the chart measures with the renderer's fonts. The
// previous OnRepaint is kept and called after the widget's own handler.
ChartWidget::ChartWidget(TGP& chart, QWidget* parent) : QWidget(parent), chart_(chart), input_(chart) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  overlay_.SetFont(renderer_.font());
  installMetrics();
  valueWindow_ = new ValueWindow(this);
  connect(valueWindow_, &ValueWindow::closedByBox, this, [this] { input_.ValueWindowClosed(false); });
  connect(valueWindow_, &ValueWindow::closedByButton, this, [this] { input_.ValueWindowClosed(true); });
  // ChartInput reaches the widget only through these callbacks. askText, when the host sets it,
  // replaces the text dialog.
  input_.OnCursorMoved = [this] { onCursorMoved(); };
  input_.OnShowValueWindow = [this](bool keyboardStart) { showValueWindow(keyboardStart); };
  input_.OnHideValueWindow = [this] { valueWindow_->hide(); };
  input_.capture().OnAskText = [this](XXLine& l) { return askText ? askText(l) : AskLineText(this, l); };
  hostRepaint_ = chart_.OnRepaint;
  chart_.OnRepaint = [this] {
    onModelRepaint();
    if (hostRepaint_) hostRepaint_();
  };
}

ChartWidget::~ChartWidget() { chart_.OnRepaint = hostRepaint_; }

void ChartWidget::installMetrics() {
  // The layout, the hit tests and the painter measure with the same font.
  renderer_.Install(chart_);
  // The input's hit tests use the same line height and text widths as the layout.
  input_.lineHeight = chart_.Metrics.lineHeight;
  input_.tabTextWidth = [this](std::string_view s) { return chart_.Metrics.TextWidth(s); };
}

void ChartWidget::HintHide() { input_.ValueWindowClosed(false); valueWindow_->hide(); }

// --- painting ---

void ChartWidget::onModelRepaint() {
  // Any model redraw makes the next Compose repaint the whole base, and the entire widget is
  // marked for update.
  baseDirty_ = true;
  // A tool chosen on the strip shows the drawing cursor at once.
  if (chart_.Pointer().DrawingLine()) setCursor(DrawingCursor());
  else if (input_.Shape() == MouseShape::Draw || cursor().shape() == Qt::BitmapCursor) applyShape();
  if (chart_.Options().showTimeSharing != shownFs_) {
    shownFs_ = chart_.Options().showTimeSharing;
    // Switching the view while the window is shown gives it the other view's height.
    if (valueWindow_->isVisible()) valueWindow_->resize(kValueWindowWidth, shownFs_ ? 125 : kValueWindowBarHeight);
  }
  input_.UpdateCursor();
  refreshValueWindow();
  lastDirty_ = QRegion(rect());
  update();
}

void ChartWidget::onCursorMoved() {
  // The titles show the values at the cursor's bar: another bar needs the
  // whole chart again, the same bar only the cross-hair.
  if (TitleBar(chart_) != renderedCursorBar_ || baseDirty_) {
    chart_.ReDraw();
    return;
  }
  // On the same bar only the overlay changes. The update covers the old cross-hair's region plus
  // the new one, so both the erase and the draw reach the screen.
  pendingOverlay_ = ComputeCursorOverlay(chart_, overlay_.Style(chart_));
  overlayDirty_ = true;
  lastDirty_ = shownRegion_ + overlay_.Region(pendingOverlay_);
  refreshValueWindow();
  update(lastDirty_);
}

void ChartWidget::Compose() {
  // A control under 10 pixels in either direction keeps its previous frame.
  if (chart_.Width() < 10 || chart_.Height() < 10) return;
  if (baseDirty_) {
    // A fresh base has no cross-hair in it, so pieces saved from the old frame are dropped, and
    // the overlay is recomputed and repainted.
    renderer_.render(chart_, frame_);
    ++baseRenders_;
    baseDirty_ = false;
    renderedCursorBar_ = TitleBar(chart_);
    saved_.clear();
    pendingOverlay_ = ComputeCursorOverlay(chart_, overlay_.Style(chart_));
    overlayDirty_ = true;
  } else if (overlayDirty_) {
    // Put back what the old cross-hair covered.
    QPainter p(&frame_);
    // Source mode copies the saved pixels exactly instead of blending them.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const auto& [r, piece] : saved_) p.drawImage(r.topLeft(), piece);
    saved_.clear();
  }
  if (!overlayDirty_) return;
  overlayDirty_ = false;
  ++overlayPaints_;
  shownOverlay_ = std::move(pendingOverlay_);
  pendingOverlay_ = {};
  // The region is clipped to the frame so every saved piece lies inside the image. These pieces
  // are what the next overlay-only compose puts back.
  shownRegion_ = overlay_.Region(shownOverlay_) & QRegion(frame_.rect());
  for (const QRect& r : shownRegion_) saved_.emplace_back(r, frame_.copy(r));
  overlay_.Paint(frame_, shownOverlay_);
}

void ChartWidget::paintEvent(QPaintEvent* event) {
  Compose();
  QPainter p(this);
  // Before the first compose that renders, for example while the control is too small, the frame
  // is null and the widget is painted black.
  if (frame_.isNull()) {
    p.fillRect(rect(), Qt::black);
    return;
  }
  // Only the rectangles Qt asks for are copied from the frame.
  for (const QRect& r : event->region()) p.drawImage(r.topLeft(), frame_, r);
}

// Only hands the new size to the chart.
void ChartWidget::resizeEvent(QResizeEvent*) { chart_.SetSize(width(), height()); }

// --- value window ---

void ChartWidget::showValueWindow(bool keyboardStart) {
  const QPoint origin = mapToGlobal(QPoint(0, 0));
  // A keyboard start moves the mouse pointer to 5 pixels above and left of the widget's top-left
  // corner.
  if (keyboardStart) QCursor::setPos(origin - QPoint(5, 5));
  const ValueWindowPlace place = ValueWindowPlacement(chart_);
  // The window is placed only the first time it is shown; later showings keep wherever it was
  // moved. Every showing resizes it to the current view's height.
  if (valueWindow_->First) {
    valueWindow_->move(origin + QPoint(place.dx, place.dy));
    valueWindow_->First = false;
  }
  valueWindow_->resize(kValueWindowWidth, place.height);
  refreshValueWindow();
  valueWindow_->show();
}

void ChartWidget::refreshValueWindow() {
  // Nothing is formatted while the input does not show the window.
  if (!input_.ValueWindowShown()) return;
  valueWindow_->SetText(QString::fromStdString(ValueWindowText(chart_)));
}

bool ChartWidget::valueWindowForeground() const { return valueWindow_->isVisible() && valueWindow_->isActiveWindow(); }

// --- input ---

void ChartWidget::applyShape() {
  // Maps the input's mouse shape to a Qt cursor; Arrow returns to the default by unsetting.
  switch (input_.Shape()) {
    case MouseShape::SplitV: setCursor(Qt::SplitVCursor); break;
    case MouseShape::Hand: setCursor(Qt::PointingHandCursor); break;
    case MouseShape::Draw: setCursor(DrawingCursor()); break;
    case MouseShape::Arrow: unsetCursor(); break;
  }
}

void ChartWidget::mousePressEvent(QMouseEvent* event) {
  // A click takes focus first, so the focus handlers run before the press is handled.
  if (isVisible() && !hasFocus()) setFocus(Qt::MouseFocusReason);
  const QPoint pos = event->position().toPoint();
  // MouseDown's result decides whether the host receives mousePressed.
  const bool host = input_.MouseDown(pos.x(), pos.y(), event->button() == Qt::LeftButton);
  applyShape();
  if (host) emit mousePressed(pos, event->button());
}

void ChartWidget::mouseMoveEvent(QMouseEvent* event) {
  QPoint pos = event->position().toPoint();
  // While a line is drawn the mouse stays inside the pane's plotting rectangle.
  if (TRect r; input_.capture().ConfineRect(r)) {
    // Example: with Right = 500, a move to x = 520 is held at 500 and the system pointer is moved
    // back there.
    const QPoint held(std::clamp(pos.x(), r.Left, r.Right), std::clamp(pos.y(), r.Top, r.Bottom));
    if (held != pos) {
      QCursor::setPos(mapToGlobal(held));
      pos = held;
    }
  }
  // The last flag tells the input whether the chart or its value window is in front.
  input_.MouseMove(pos.x(), pos.y(), event->buttons() != Qt::NoButton, hasFocus() || valueWindowForeground());
  applyShape();
  emit mouseMoved(pos, event->buttons());
}

void ChartWidget::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  input_.MouseUp(pos.x(), pos.y());
  applyShape();
  emit mouseReleased(pos, event->button());
}

void ChartWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  input_.DoubleClick(pos.x(), pos.y());
  emit doubleClicked(pos);
}

void ChartWidget::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers();
  const bool ctrl = mods & Qt::ControlModifier, alt = mods & Qt::AltModifier;
  // Keys outside the mapped set go as Other; digits 0 to 9 go as Digit with their value.
  ChartKey key = ChartKey::Other;
  int digit = -1;
  switch (event->key()) {
    case Qt::Key_Up: key = ChartKey::Up; break;
    case Qt::Key_Down: key = ChartKey::Down; break;
    case Qt::Key_Left: key = ChartKey::Left; break;
    case Qt::Key_Right: key = ChartKey::Right; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: key = ChartKey::Enter; break;
    case Qt::Key_Delete: key = ChartKey::Delete; break;
    case Qt::Key_Tab: key = ChartKey::Tab; break;
    case Qt::Key_A: key = ChartKey::A; break;
    default:
      if (event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9) {
        key = ChartKey::Digit;
        digit = event->key() - Qt::Key_0;
      }
  }
  const bool handled = input_.KeyDown(key, ctrl, alt, digit);
  // The host always receives the key, handled or not. An unhandled key is also ignored so that Qt
  // passes it on to the parent.
  emit keyPressed(event->key(), mods);
  // Keys the chart does not use go on to the host.
  if (!handled) event->ignore();
}

void ChartWidget::wheelEvent(QWheelEvent* event) {
  // Without a host handler a notch zooms as the Up and Down keys do.
  const int notches = event->angleDelta().y() / 120;
  for (int i = 0; i < notches; ++i) {
    if (chart_.Events().wheelUp) chart_.Events().wheelUp();
    else input_.KeyDown(ChartKey::Up, false, false, -1);
  }
  for (int i = 0; i > notches; --i) {
    if (chart_.Events().wheelDown) chart_.Events().wheelDown();
    else input_.KeyDown(ChartKey::Down, false, false, -1);
  }
  event->accept();
}

void ChartWidget::focusInEvent(QFocusEvent*) {
  // Every pane and both FS panes take focus together, and the redraw shows it in the titles.
  for (int i = 0; i < kPaneCount; ++i) chart_.GS(i).Focus = true;
  chart_.FS_Main().Focus = chart_.FS_VOL().Focus = true;
  chart_.ReDraw();
}

void ChartWidget::focusOutEvent(QFocusEvent*) {
  for (int i = 0; i < kPaneCount; ++i) chart_.GS(i).Focus = false;
  chart_.FS_Main().Focus = chart_.FS_VOL().Focus = false;
  // Unlike focusInEvent, no redraw is asked for here; the input is told whether the value window
  // is in front.
  input_.FocusLost(valueWindowForeground());
}

// Tab belongs to the chart (its test aid), not to focus moving.
bool ChartWidget::focusNextPrevChild(bool) { return false; }

}  // namespace corvane
