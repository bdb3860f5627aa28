// What the mouse and the cursor are doing on a chart: the cursor position, the
// mouse mode, what lies under the mouse, the line being drawn, continuous
// drawing, the hint text, the trade line selected or dragged and the point
// where the pop-up menu opened, and the bar and value the cursor points at in
// each shown pane. The input handling (chart_input, userlines, cursor) keeps
// these fields and layout reads the cursor position; windows change them only
// through the named calls below.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "chart/chart_types.h"
#include "chart/layout.h"
#include "chart/trade_lines.h"

namespace corvane {

// A trade line picked by the mouse, known by its kind and order id: the session
// hands over new lines after every change.
struct TradeLinePick {
  bool on = false;
  TradeLineKind kind = TradeLineKind::PendingOrder;
  int orderId = 0;
  static TradeLinePick Of(const TradeLine& l) { return {true, l.kind, l.orderId}; }
  bool Is(const TradeLine& l) const { return on && l.kind == kind && l.orderId == orderId; }
};

// The bar and the value at the cursor's row in one shown pane (no value: the
// row is outside the pane's plotting rows, or the cursor is not drawn).
struct PaneCursor {
  std::int32_t bar = 0;
  float value = static_cast<float>(kInvalid);  // kept as the user-line files store prices
};

struct ChartPointer {
  // Cursor position in pixels of the control; (-1, -1) none. cury == -2: the
  // keyboard cursor, curx then being a bar number.
  int curx = -1, cury = -1;
  TCursorType FCursorType = ctNone;         // mouse mode
  TWeiStyle FWeiStyle = TWeiStyle::wsNone;  // hit-test result of the last press
  XXLine FLine;                             // line under construction
  int FLineCount = 0;                       // its points placed so far
  bool BLXHX = false;                       // continuous drawing
  std::string HintInf;                      // text shown over everything
  TradeLinePick tradeSelected;              // Delete cancels it
  TradeLinePick tradeDragged;               // the held button moves it
  double tradeDragPrice = 0;                // the price it is dragged to
  int menuX = -1, menuY = -1;               // where the pop-up menu opened (its price commands read it)
  // By shown index (the bar view's panes top to bottom; FS_Main and FS_VOL in
  // the time-sharing view), as the cursor handling last worked them out.
  std::array<PaneCursor, kPaneCount> paneCursors{};

  const PaneCursor& CursorIn(int shownIndex) const {
    static const PaneCursor none;
    return shownIndex >= 0 && shownIndex < kPaneCount ? paneCursors[shownIndex] : none;
  }

  bool DrawingLine() const { return FCursorType == ctDrawLine; }
  void SetContinuousDrawing(bool on) { BLXHX = on; }
  bool CursorShown() const { return curx != -1 || cury != -1; }
  void PlaceCursor(int x, int y) {
    curx = x;
    cury = y;
  }
  void HideCursor() { curx = cury = -1; }
  void SetHint(std::string text) { HintInf = std::move(text); }
  void ClearHint() { HintInf.clear(); }
  void PlaceMenu(int x, int y) {
    menuX = x;
    menuY = y;
  }
};

}  // namespace corvane
