// The chart's view state: the time scale (the left bar and the pixels per bar,
// with the values it was last settled from and the visible count it settled
// on) and the pane geometry (pane heights, the height they were made for and
// the time-sharing split). It holds only its own data: what it depends on (the
// control's width, the main pane's axis bands, the bar count) comes in as
// arguments. The visible range is settled here, by the chart, whenever the data
// or the view changed; LayoutChart only reads it. The calls that move the
// window say whether anything changed and never redraw: the chart does.
#pragma once

#include <cstdint>

#include "chart/layout.h"

namespace corvane {

// What the visible range depends on besides the view itself.
struct ViewExtent {
  int width = 0;      // control width
  int leftBand = 0;   // the main pane's left axis band (0: not shown)
  int rightAxis = 0;  // its right axis band (0: not shown)
  int barCount = 0;
  bool operator==(const ViewExtent&) const = default;
};

class ViewState {
 public:
  // --- time scale ---
  std::int32_t LeftBar() const { return FLeftBar; }
  std::int32_t OldLeftBar() const { return FOldLeftBar; }
  double Scale() const { return FScale; }
  double OldFScale() const { return FOldFScale; }
  std::int32_t OLDWD() const { return FOLDWD; }
  // Visible count k as last settled.
  std::int32_t VisibleCount() const { return visibleCount_; }

  // Moves of the window; true when something changed (the caller redraws).
  bool SetLeftBar(int v, int barCount);  // accepted when 0 < v < barCount
  bool SetScale(double v);               // accepted when > 1
  // Up key (x 1.05 while `width` exceeds 6 bars), Down key (x 0.95, not below
  // 0.22), dragging by a number of pixels (MPress column - mouse column: one
  // bar per pixel, not below bar 0).
  bool ZoomIn(int width);
  bool ZoomOut();
  bool DragBy(int pixels);
  // The bars went: the window starts at bar 0 and a zoom not yet settled is forgotten.
  void ForgetBars();
  // New bars: the window moves to show the newest (settling keeps it inside them).
  void ShowNewest(int barCount);

  // Settles the visible range for `extent` (the visible-window rule of layout.h):
  // the chart calls it once after the data or the view changed, before laying out.
  void Settle(const ViewExtent& extent);
  // The range as last settled, and the extent it was settled for.
  VisibleWindowState Window() const;
  const ViewExtent& SettledFor() const { return settledFor_; }
  // Where the range would settle at another extent (a picture of another
  // size), leaving this view as it is.
  VisibleWindowState WindowAt(const ViewExtent& extent) const;

  // --- pane geometry ---
  std::int32_t GSH(int i) const { return FGSH[i]; }
  const PaneHeights& PaneHeightList() const { return FGSH; }
  std::int32_t PaneTop(int i) const;  // top of shown pane i
  std::int32_t FSH() const { return FFSH; }
  std::int32_t VOLH() const { return FVOLH; }
  std::int32_t OLDHD() const { return FOLDHD; }
  // Pane heights set by the input handling (boundary dragging, maximising);
  // no redraw. The time-sharing split likewise.
  void SetPaneHeights(const PaneHeights& heights) { FGSH = heights; }
  void SetTimeSharingHeights(std::int32_t fsh, std::int32_t volh) {
    FFSH = fsh;
    FVOLH = volh;
  }

 private:
  friend class TGP;  // the pane geometry follows the chart's size and pane count

  std::int32_t FLeftBar = 0, FOldLeftBar = 0;
  double FScale = 5, FOldFScale = 5;
  std::int32_t FOLDWD = 0, FOLDHD = 0;
  PaneHeights FGSH{};
  std::int32_t FFSH = 0, FVOLH = 0;
  std::int32_t visibleCount_ = 0;
  ViewExtent settledFor_;
};

}  // namespace corvane
