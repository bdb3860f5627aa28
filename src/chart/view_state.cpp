#include "chart/view_state.h"

#include <algorithm>

#include "chart/tgp.h"

namespace corvane {

void ViewState::SetLeftBar(int v) {
  if (v <= 0 || v >= chart_.Data().BarCount()) return;
  FLeftBar = v;
  chart_.ReDraw();
}

void ViewState::SetScale(double v) {
  if (!(v > 1)) return;
  FScale = v;
  chart_.ReDraw();
}

void ViewState::ZoomIn() {
  if (chart_.Width() <= 6 * FScale) return;
  FScale *= 1.05;
  chart_.ReDraw();
}

void ViewState::ZoomOut() {
  if (FScale <= 0) return;
  FScale = std::max(FScale * 0.95, kMinZoomScale);
  chart_.ReDraw();
}

void ViewState::DragBy(int pixels) {
  FLeftBar = std::max(0, FLeftBar + pixels);
  chart_.ReDraw();
}

int ViewState::AvailablePaneHeight() const { return AvailableHeight(chart_.Height(), chart_.Options().showTabBar); }

std::int32_t ViewState::PaneTop(int i) const { return PaneTops(FGSH)[std::clamp(i, 0, kPaneCount - 1)]; }

}  // namespace corvane
