// Layout rules of the chart as pure functions of sizes: pane heights, resize,
// visible window, bar <-> pixel and value <-> pixel.
#pragma once

#include <array>
#include <cstdint>

namespace corvane {

inline constexpr int kPaneCount = 10;   // bar-view panes GS[0..9]
inline constexpr int kTabHeight = 18;   // the formula tab bar
inline constexpr double kMinZoomScale = 0.22;

using PaneHeights = std::array<std::int32_t, kPaneCount>;

// Height left to the panes: the client height minus the tab bar when shown.
int AvailableHeight(int clientHeight, bool showTab);

// Default layout: u = a div (n+1); pane 0 gets 2u, panes 1..n-1 get u, the rest
// of a goes to pane n-1. Panes n..9 get 0. n is clamped into 1..10.
PaneHeights DefaultPaneHeights(int available, int n);

// Resize of a layout made for oldAvailable: every height scaled by
// newAvailable/oldAvailable and truncated; a shortfall smaller than a div (n+1)
// goes to the last pane, a larger one (or oldAvailable <= 0) gives the default layout.
PaneHeights ResizePaneHeights(const PaneHeights& heights, int n, int oldAvailable, int newAvailable);

// Time-sharing view split of a height: FSH = h when fewer than 2 panes are
// shown, else 2/3 of h; VOLH the rest.
struct FsSplit {
  std::int32_t FSH = 0, VOLH = 0;
};
FsSplit SplitTimeSharing(int height, int techWindows);

// Top of every pane when stacked in order (pane i starts below panes 0..i-1).
PaneHeights PaneTops(const PaneHeights& heights);

// Inputs and outputs of the visible-window rule run before each drawing.
struct VisibleWindowState {
  std::int32_t FLeftBar = 0, OldLeftBar = 0;
  double FScale = 5, OldFScale = 5;
  std::int32_t OLDWD = 0;
  std::int32_t visibleCount = 0;  // k (output)
};
// width: control width; leftBand: BarWidth when the main pane shows its left
// axis, else 0; rightAxis: BarWidth when it shows its right axis, else 0 (the
// rule adds the 20-pixel strip itself); barCount: bars in the series.
VisibleWindowState ComputeVisibleWindow(VisibleWindowState s, int width, int leftBand, int rightAxis,
                                        int barCount);

// Body width Q of a bar: scale when <= 2, scale-1 when <= 8, scale-2 above.
double BarBodyWidth(double scale);

// Coordinates inside one pane (margins as the pane's drawing computes them).
struct PaneGeometry {
  int m = 0;       // left margin
  int W = 0;       // pane width
  int r = 0;       // right band
  int H = 0;       // pane height
  int t = 0;       // top margin
  int b = 0;       // bottom margin
  double MinValue = 0, MaxValue = 0;
  double scale = 5;   // pixels per bar
  int leftBar = 0;    // first visible bar
  int barCount = 0;

  // Time-sharing view: scale (W - r - m) / fsCount, first bar 0.
  static PaneGeometry TimeSharing(PaneGeometry g, int fsCount);

  int BarLeft(int i) const;          // left edge of bar i
  int BarCentre(int i) const;        // left edge + trunc(Q / 2)
  int VisibleRight() const;          // nRight: first bar not drawn
  int BarAt(int x) const;            // bar under pixel column x
  double PixelsPerValue() const;     // N (0 for an empty range)
  int ValueToY(double v) const;
  double YToValue(int y) const;
};

// Margins of a pane from the text line height g (text height of "H" + 2).
struct PaneMargins {
  int t = 0, b = 0, m = 0, r = 0;
};
PaneMargins ComputePaneMargins(int g, bool showTop, bool showBottom, bool showLeft, bool showRight,
                               int barWidth, bool timeSharing);

}  // namespace corvane
