// The chart control on screen: shows the chart model through the chart
// renderer and hands every mouse and key input to ChartInput.
//
// Painting: every redraw of the model paints the whole chart into one
// off-screen picture, which is copied to the screen in one step. A mouse move
// with the cursor on only puts back the pixels under the old cross-hair and
// paints the new one, so the screen gets the few rows and columns that
// changed; the chart is painted again only when the model redraws (scrolling,
// zooming, a new bar) or the cursor moves onto another bar (the pane titles
// show that bar's values).
#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "chart/chart_input.h"
#include "chart/tgp.h"
#include "chartview/chart_renderer.h"
#include "chartview/cursor_overlay.h"
#include "chartview/value_window.h"

namespace corvane {

class ChartWidget : public QWidget {
  Q_OBJECT

 public:
  // The widget shows `chart`, which must outlive it (it installs itself as the
  // chart's OnRepaint, calls the previous handler after its own and puts that
  // handler back when it goes).
  explicit ChartWidget(TGP& chart, QWidget* parent = nullptr);
  ~ChartWidget() override;

  TGP& chart() { return chart_; }
  ChartInput& input() { return input_; }
  ValueWindow* valueWindow() { return valueWindow_; }
  ChartRenderer& renderer() { return renderer_; }

  // Asks for the text of a new text box; unset: the dialog "添加文字".
  std::function<bool(XXLine&)> askText;

  // The control's tooltip switch (ShowHint): double click and Left/Right need it.
  void SetShowHint(bool v) { input_.ShowHint = v; }
  // SetShowCursor of the control (with the value window).
  void SetShowCursor(bool v) { input_.SetShowCursor(v); }
  void HintHide();

  // The picture on screen as last composed (base and overlay).
  const QImage& Frame() const { return frame_; }
  // Paint statistics: full paints of the base, overlay-only paints, the region
  // handed to the screen by the last update.
  int BaseRenders() const { return baseRenders_; }
  int OverlayPaints() const { return overlayPaints_; }
  QRegion LastDirty() const { return lastDirty_; }
  // Brings the off-screen pictures up to date without waiting for a paint event.
  void Compose();

 signals:
  // The host's events, raised after the control's own handling.
  void mousePressed(QPoint pos, Qt::MouseButton button);
  void mouseMoved(QPoint pos, Qt::MouseButtons buttons);
  void mouseReleased(QPoint pos, Qt::MouseButton button);
  void doubleClicked(QPoint pos);
  void keyPressed(int key, Qt::KeyboardModifiers modifiers);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void onModelRepaint();
  void onCursorMoved();
  void showValueWindow(bool keyboardStart);
  void refreshValueWindow();
  void applyShape();
  void installMetrics();
  bool valueWindowForeground() const;

  TGP& chart_;
  ChartInput input_;
  ChartRenderer renderer_;
  CursorOverlayPainter overlay_;
  ValueWindow* valueWindow_ = nullptr;
  std::function<void()> hostRepaint_;

  QImage frame_;  // the off-screen picture of the whole control, cursor included
  // The pixels under the painted cross-hair, put back before it moves.
  std::vector<std::pair<QRect, QImage>> saved_;
  bool baseDirty_ = true;
  bool overlayDirty_ = false;
  CursorOverlay shownOverlay_;  // painted into frame_
  QRegion shownRegion_;
  CursorOverlay pendingOverlay_;
  int renderedCursorBar_ = -1;
  bool shownFs_ = false;  // the view of the last redraw  // cursor bar the base was painted with
  int baseRenders_ = 0, overlayPaints_ = 0;
  QRegion lastDirty_;
};

}  // namespace corvane
