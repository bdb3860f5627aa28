// The cross-hair cursor: which bar and value it points at in each pane, the
// keyboard cursor's steps, and the lines and axis boxes a view paints over the
// finished chart (the overlay). Everything here is computed from the chart's
// last layout; a renderer only paints the result.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "chart/chart_types.h"
#include "chart/hittest.h"
#include "chart/layout.h"

namespace corvane {

class TGP;

// Geometry of a shown pane as the last layout drew it (from the chart's scene);
// before the first layout, margins from the text line height g (text height of
// "H" + 2) and no value range.
// index: 0..TechWindows-1 in the bar view; 0 FS_Main, 1 FS_VOL in the
// time-sharing view.
PaneGeometry ShownPaneGeometry(TGP& chart, int index, int lineHeight);
// Top of a shown pane in the control.
int ShownPaneTop(const TGP& chart, int index);
TChartPane& ShownPane(TGP& chart, int index);
int ShownPaneCount(const TGP& chart);

// The bar whose values the pane titles show because of the cursor (-1: none,
// the titles show the last visible bar). Only the bar view's titles follow it.
int TitleBar(const TGP& chart);

// True while the cursor is drawn: switched on, or in keyboard mode, with a position.
bool CursorActive(const TGP& chart);

// Works out the cursor's bar and the value at its row in every shown pane
// (chart.Pointer().paneCursors) from curx/cury, or resets them (bar 0, no value)
// when the cursor is not drawn. The value window and new user lines read them;
// the panes are not touched.
void UpdateCursorFields(TGP& chart, int lineHeight);

// --- keyboard cursor (Left / Right) ---

struct KeyCursorState {
  bool shown = false;   // cursor already shown
  int c = 0;            // cursor bar (of the first shown pane)
  int leftBar = 0;      // FLeftBar
  int barCount = 0;     // bars, or ticks in the time-sharing view
  int visibleCount = 0; // bars that fit in the plotting area
  bool timeSharing = false;
  int fsCount = 100;
};
// One step; returns the new cursor bar and first visible bar. Steps past the
// visible bars scroll the window by one bar.
KeyCursorState KeyCursorLeft(KeyCursorState s);
KeyCursorState KeyCursorRight(KeyCursorState s);

// --- the overlay ---

struct OverlayLine {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // inclusive end points, control pixels
};
struct OverlayBox {
  enum Align : std::uint8_t { AlignLeft, AlignRight, AlignCentre };
  TRect rect;  // control pixels; Right and Bottom exclusive
  std::uint32_t fill = 0xFF0000, frame = 0x0000FF, textColor = 0xFFFFFF;  // blue, red, white
  std::string text;
  Align align = AlignRight;
  bool smallDecimals = false;  // a number: its decimals one pixel smaller
};
struct CursorOverlay {
  std::uint32_t pen = 0xFFFFFF;  // the inverse of the background
  std::vector<OverlayLine> lines;
  std::vector<OverlayBox> boxes;
  // HintInf over everything: yellow, size 20, transparent, at (width / 4, height / 2).
  std::string hintInf;
  int hintX = 0, hintY = 0;
  bool empty() const { return lines.empty() && boxes.empty() && hintInf.empty(); }
};

struct CursorOverlayStyle {
  int lineHeight = 16;       // g
  TextWidthFn textWidth;     // width of a text in the axis font
  // Text of a value in the pane's axis format (already divided by the pane's
  // unit); absolute: the right axis prints the value without its sign.
  std::function<std::string(int paneIndex, double value, bool absolute)> formatValue;
};

// The overlay for the chart's current cursor and HintInf; empty when neither
// is shown. Panes must have been laid out by the last ReDraw.
CursorOverlay ComputeCursorOverlay(TGP& chart, const CursorOverlayStyle& style);

// Text of the cursor's date box: "%08d" of the bar's date, with " %.02d:%.02d"
// of its time for periods shorter than a day.
std::string CursorDateText(TGP& chart, int bar);

}  // namespace corvane
