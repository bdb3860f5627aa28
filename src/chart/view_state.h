// The chart's view state: the time scale (the left bar and the pixels per bar,
// with the values the last layout started from and the visible count it
// settled on) and the pane geometry (pane heights, the height they were made
// for and the time-sharing split). LayoutChart reads it with the chart's size
// (the layout request); the chart adopts what the layout settled on. Every
// setter that moves the window redraws the chart.
#pragma once

#include <cstdint>

#include "chart/layout.h"

namespace corvane {

class TGP;
struct LayoutRequest;
struct ChartScene;

class ViewState {
 public:
  explicit ViewState(TGP& chart) : chart_(chart) {}
  ViewState(const ViewState&) = delete;
  ViewState& operator=(const ViewState&) = delete;

  // --- time scale ---
  std::int32_t LeftBar() const { return FLeftBar; }
  std::int32_t OldLeftBar() const { return FOldLeftBar; }
  void SetLeftBar(int v);  // accepted when 0 < v < bar count
  double Scale() const { return FScale; }
  double OldFScale() const { return FOldFScale; }
  void SetScale(double v);  // accepted when > 1
  // Navigation for the view: Up key (x 1.05 while the width exceeds 6 bars),
  // Down key (x 0.95, not below 0.22), dragging by a number of pixels
  // (MPress column - mouse column: one bar per pixel, not below bar 0).
  void ZoomIn();
  void ZoomOut();
  void DragBy(int pixels);
  std::int32_t OLDWD() const { return FOLDWD; }
  // Visible count k of the last layout.
  std::int32_t VisibleCount() const { return visibleCount_; }

  // --- pane geometry ---
  int AvailablePaneHeight() const;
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
  friend class TGP;
  friend class ChartData;
  friend void LayoutChart(const TGP& chart, const LayoutRequest& request, ChartScene& out);

  TGP& chart_;
  std::int32_t FLeftBar = 0, FOldLeftBar = 0;
  double FScale = 5, FOldFScale = 5;
  std::int32_t FOLDWD = 0, FOLDHD = 0;
  PaneHeights FGSH{};
  std::int32_t FFSH = 0, FVOLH = 0;
  std::int32_t visibleCount_ = 0;
};

}  // namespace corvane
