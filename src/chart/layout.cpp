/*
 * Pure size arithmetic shared by the chart's drawing and hit testing. It splits the available
 * height across panes, makes the visible bar window follow width and zoom, and converts between
 * bars, values and pixels in PaneGeometry. No function keeps state: ComputeVisibleWindow takes the
 * previous width, scale and first bar in its argument and returns the updated values for the
 * caller to pass into the next call.
 */
#include "chart/layout.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {
int clampCount(int n) { return std::clamp(n, 1, kPaneCount); }
int trunc(double v) { return static_cast<int>(v); }  // towards zero
}  // namespace

int AvailableHeight(int clientHeight, bool showTab) { return showTab ? clientHeight - kTabHeight : clientHeight; }

PaneHeights DefaultPaneHeights(int available, int n) {
  n = clampCount(n);
  PaneHeights h{};
  // With available 400 and n 3, u is 100: pane 0 gets 200 and panes 1 and 2 get 100. With 403, u
  // is still 100 and the last pane gets the extra 3.
  int u = available / (n + 1);
  h[0] = 2 * u;
  for (int i = 1; i < n; ++i) h[i] = u;
  h[n - 1] += available - (n + 1) * u;
  return h;
}

PaneHeights ResizePaneHeights(const PaneHeights& heights, int n, int oldAvailable, int newAvailable) {
  n = clampCount(n);
  if (oldAvailable <= 0) return DefaultPaneHeights(newAvailable, n);
  double x = static_cast<double>(newAvailable) / oldAvailable;
  PaneHeights h{};
  int sum = 0;
  for (int i = 0; i < kPaneCount; ++i) {
    // Panes at n and beyond are scaled as well and kept, but they do not enter the sum.
    h[i] = trunc(heights[i] * x);
    if (i < n) sum += h[i];
  }
  int shortfall = newAvailable - sum;
  // Resizing 200/100/100 from 400 to 500 scales by 1.25 to 250/125/125, leaving a shortfall of 0.
  // A shortfall of u or more, or a negative one, gives the default layout instead.
  if (shortfall >= 0 && shortfall < newAvailable / (n + 1)) {
    h[n - 1] += shortfall;
    return h;
  }
  return DefaultPaneHeights(newAvailable, n);
}

FsSplit SplitTimeSharing(int height, int techWindows) {
  FsSplit s;
  s.FSH = techWindows < 2 ? height : height * 2 / 3;
  s.VOLH = height - s.FSH;
  return s;
}

PaneHeights PaneTops(const PaneHeights& heights) {
  PaneHeights tops{};
  int y = 0;
  for (int i = 0; i < kPaneCount; ++i) {
    tops[i] = y;
    y += heights[i];
  }
  return tops;
}

VisibleWindowState ComputeVisibleWindow(VisibleWindowState s, int width, int leftBand, int rightAxis,
                                        int barCount) {
  // R includes the 20-pixel strip after the right axis.
  int L = leftBand, R = rightAxis + 20;
  int c = width - L - R;
  auto count = [&] { return s.FScale > 0 ? trunc(c / s.FScale) : 0; };
  int k = count();
  // If fewer than 4 bars fit, the scale is halved once, truncated and kept at least 1, and then k
  // is recounted.
  if (k < 4) {
    s.FScale = std::max(1.0, std::trunc(s.FScale / 2));
    k = count();
  }
  if (width != s.OLDWD) {
    // On a width change the rightmost visible bar stays put: old bar count plus OldLeftBar gives
    // the old right end, and subtracting the new k gives the new left bar.
    if (s.OldFScale > 0) s.FLeftBar = trunc((s.OLDWD - L - R) / s.OldFScale) + s.OldLeftBar - k;
    s.OLDWD = width;
  }
  if (s.FScale != s.OldFScale) {
    // A zoom measures the old right end with the current plot width and the old scale, so the
    // right edge is kept across the scale change.
    if (s.OldFScale > 0) s.FLeftBar = trunc(c / s.OldFScale) + s.OldLeftBar - k;
    s.OldFScale = s.FScale;
  }
  // The window is clamped to the series. With barCount 50 and k 60, FLeftBar becomes -10 and then
  // 0.
  if (s.FLeftBar + k > barCount) s.FLeftBar = barCount - k;
  if (s.FLeftBar < 0) s.FLeftBar = 0;
  s.visibleCount = k;
  return s;
}

double BarBodyWidth(double scale) {
  // Gaps between bars grow with the scale: scale 5 gives a body of 4, and scale 12 gives a body of
  // 10.
  if (scale <= 2) return scale;
  if (scale <= 8) return scale - 1;
  return scale - 2;
}

PaneGeometry PaneGeometry::TimeSharing(PaneGeometry g, int fsCount) {
  g.scale = fsCount > 0 ? static_cast<double>(g.W - g.r - g.m) / fsCount : 0;
  g.leftBar = 0;
  return g;
}

int PaneGeometry::BarLeft(int i) const { return m + trunc(scale * (i - leftBar)); }

int PaneGeometry::BarCentre(int i) const { return BarLeft(i) + trunc(BarBodyWidth(scale) / 2); }

int PaneGeometry::VisibleRight() const {
  int k = scale > 0 ? trunc((W - r - m) / scale) : 0;
  return std::min(leftBar + k, barCount);
}

int PaneGeometry::BarAt(int x) const { return scale > 0 ? leftBar + trunc((x - m) / scale) : leftBar; }

double PaneGeometry::PixelsPerValue() const {
  double range = MaxValue - MinValue;
  // An empty value range gives 0. YToValue then returns MaxValue, and ValueToY returns H - b for
  // every value.
  return range == 0 ? 0 : (H - t - b) / range;
}

// With H 200, t and b 10 and a range of 0..90, N is 2, so value 45 maps to row 200 - 10 - 90 =
// 100.
int PaneGeometry::ValueToY(double v) const { return H - b - trunc((v - MinValue) * PixelsPerValue()); }

double PaneGeometry::YToValue(int y) const {
  double n = PixelsPerValue();
  return n == 0 ? MaxValue : MaxValue - (y - t) / n;
}

PaneMargins ComputePaneMargins(int g, bool showTop, bool showBottom, bool showLeft, bool showRight, int barWidth,
                               bool timeSharing) {
  int g2 = g / 2;
  // By default the top and bottom margins are half the line height, and the left and right bands
  // are BarWidth.
  PaneMargins p{g2, g2, barWidth, barWidth};
  if (showTop) p.t = g / 3 + g;
  else if (timeSharing) p.t = 0;
  if (showBottom) p.b = g2 + 18;
  else if (timeSharing) p.b = 2;
  if (!showLeft) p.m = 0;
  if (!showRight) p.r = 0;
  return p;
}

}  // namespace corvane
