// The result of laying the whole chart out at one size: where every shown pane
// sits, what each draws (its PaneScene), the visible window the layout settled
// on and the errors it found. LayoutChart reads the chart model and writes only
// the scene: the live chart keeps the scene of its last ReDraw, a picture lays
// out a scene of its own size, and painters, hit tests and the cursor read the
// scene rather than anything in the model.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "chart/layout.h"
#include "chart/pane_scene.h"
#include "chart/trade_line_scene.h"

namespace corvane {

class TGP;

struct ShownPaneScene {
  const TChartPane* pane = nullptr;
  int top = 0;     // control row of the pane's first row
  int height = 0;
  PaneScene scene;
};

// The user line being captured, as the pointer state held it at layout.
struct LineCaptureScene {
  int paneIndex = -1;        // shown pane taking the line; -1: no line is being captured
  int points = 0;            // points placed so far (1 or more while capturing)
  XXLine line;               // its tool, style and anchors
  std::array<int, 3> x{}, y{};  // its captured points, pane pixels
};

struct ChartScene {
  int width = 0, height = 0;
  bool timeSharing = false;
  bool showTab = false;
  // Bar view: the visible window as this layout settled it (first bar, pixels
  // per bar, the width it was made for, the visible count).
  VisibleWindowState window;
  PaneHeights heights{};         // bar-view pane heights used
  std::int32_t fsh = 0, volh = 0;  // time-sharing split used
  std::vector<ShownPaneScene> panes;  // top to bottom
  TradeLinesScene trades;             // the trade lines over the price pane
  // The chart's colours (its look and its line colour option) as laid out.
  std::uint32_t background = clBlack, fillColor = clBlue, lineColor = clMaroon;
  BackStyle fillStyle = wNone;
  // The formula tab bar: its captions, the group shown (0 指标, 1 全部, 2 高级)
  // and the current pane's formula name in upper case.
  std::vector<std::string> tabs;
  int tabGroup = -1;
  std::string currentFormula;
  LineCaptureScene capture;

  // The scene of `pane` (null when the pane was not laid out).
  const PaneScene* Of(const TChartPane& pane) const;
  // Shown index of `pane` (-1 when not shown).
  int IndexOf(const TChartPane* pane) const;
  // Every error the layout found, pane by pane (volume sticks without bars,
  // DRAWNUMBER_FIX parts that are neither series nor number).
  std::vector<std::string> Errors() const;
};

struct LayoutRequest {
  int width = 0, height = 0;
  bool showTab = true;
  int curx = -1, cury = -1;  // cursor: the titles show the values of its bar
};

// What the chart's own ReDraw lays out: its size, tab bar and cursor.
LayoutRequest LiveLayoutRequest(const TGP& chart);

// Lays `chart` out for `request`. The chart is only read; a size other than the
// chart's own resizes the panes as a resize of the control would (the time-sharing
// split kept, the bar-view heights scaled) and a tab bar shown or hidden moves
// the panes as switching the tab bar option would, without touching the chart.
// `out` is replaced (its storage, and the parsed drawing lists of panes laid
// out before, reused).
void LayoutChart(const TGP& chart, const LayoutRequest& request, ChartScene& out);
ChartScene LayoutChart(const TGP& chart, const LayoutRequest& request);

}  // namespace corvane
