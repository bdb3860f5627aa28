/*
 * Implements ViewState's moves of the time-scale window, each reporting whether it accepted the
 * change. Settle runs ComputeVisibleWindow over the current window and extent, and stores the
 * result as the base for the next change.
 */
#include "chart/view_state.h"

#include <algorithm>

namespace corvane {

bool ViewState::SetLeftBar(int v, int barCount) {
  // Bar 0 and any bar at or past barCount are refused, leaving FLeftBar as it was.
  if (v <= 0 || v >= barCount) return false;
  FLeftBar = v;
  return true;
}

bool ViewState::SetScale(double v) {
  // Written as !(v > 1) so that NaN is refused as well.
  if (!(v > 1)) return false;
  FScale = v;
  return true;
}

bool ViewState::ZoomIn(int width) {
  // With scale 5, a width of 30 or less refuses to zoom in further.
  if (width <= 6 * FScale) return false;
  FScale *= 1.05;
  return true;
}

bool ViewState::ZoomOut() {
  if (FScale <= 0) return false;
  FScale = std::max(FScale * 0.95, kMinZoomScale);
  return true;
}

bool ViewState::DragBy(int pixels) {
  // Reports a change even when the clamp at bar 0 left FLeftBar where it was.
  FLeftBar = std::max(0, FLeftBar + pixels);
  return true;
}

void ViewState::ForgetBars() {
  FLeftBar = 0;
  FOldFScale = FScale;
}

// Points past the last bar; Settle pulls the window back inside the bars.
void ViewState::ShowNewest(int barCount) { FLeftBar = barCount + 1; }

VisibleWindowState ViewState::Window() const {
  return {FLeftBar, FOldLeftBar, FScale, FOldFScale, FOLDWD, visibleCount_};
}

VisibleWindowState ViewState::WindowAt(const ViewExtent& e) const {
  return ComputeVisibleWindow(Window(), e.width, e.leftBand, e.rightAxis, e.barCount);
}

void ViewState::Settle(const ViewExtent& e) {
  const VisibleWindowState w = WindowAt(e);
  FLeftBar = w.FLeftBar;
  FScale = w.FScale;
  FOldFScale = w.OldFScale;
  FOLDWD = w.OLDWD;
  visibleCount_ = w.visibleCount;
  // The next change of width or scale keeps the right edge of this window.
  FOldLeftBar = FLeftBar;
  settledFor_ = e;
}

// The index is clamped, so an out-of-range i reads the first or last pane's top.
std::int32_t ViewState::PaneTop(int i) const { return PaneTops(FGSH)[std::clamp(i, 0, kPaneCount - 1)]; }

}  // namespace corvane
