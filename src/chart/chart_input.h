// Mouse and keyboard input of the chart, without a window system: a view hands
// over presses, moves, releases, double clicks and keys in control pixels, and
// this turns them into hit tests, pane selection, scrolling, zooming, pane
// resizing, tab clicks and the cross-hair cursor on the chart model.
//
// It acts on the chart only through ChartInputHost (chart_parts.h). Full
// redraws go through the chart's redraw (OnRepaint). A change that only moves the
// cursor is reported through OnCursorMoved, so a view can repaint the overlay
// over its cached picture of the chart.
#pragma once

#include <functional>

#include "chart/chart_parts.h"
#include "chart/chart_pointer.h"
#include "chart/chart_types.h"
#include "chart/hittest.h"
#include "chart/userlines.h"

namespace corvane {

enum class ChartKey : std::uint8_t { Other, Up, Down, Left, Right, Enter, Delete, Tab, A, Digit };
enum class MouseShape : std::uint8_t { Arrow, SplitV, Hand, Draw };

class ChartInput {
 public:
  // The chart acted on (a TGP); it outlives the input.
  explicit ChartInput(ChartInputHost& chart);

  // Capturing new user lines (the tool strip chooses tools through it).
  LineCapture& capture() { return capture_; }

  // --- what the view supplies ---
  int lineHeight = 16;       // g: text height of "H" + 2 in the chart's font
  TextWidthFn tabTextWidth;  // caption widths in the tab bar's font
  bool ShowHint = true;      // the control's tooltip is on (double click and Left/Right need it)

  // --- what the view is told ---
  std::function<void()> OnCursorMoved;                       // repaint the cursor overlay only
  std::function<void(bool keyboardStart)> OnShowValueWindow; // show (and place) the value window
  std::function<void()> OnHideValueWindow;

  // A press of any button. False when it was on the tab bar (the host's
  // press event is then not raised). A left press on a trade line the trader
  // can act on goes to that line before user lines, panes and bars: it selects
  // the line and starts its drag, or presses its close box.
  bool MouseDown(int x, int y, bool leftButton = true);
  // A move; buttonDown: a button is held; active: the control has the focus or
  // the value window is the foreground window (otherwise the move is ignored).
  void MouseMove(int x, int y, bool buttonDown, bool active = true);
  // The release; after a trade line's drag it reports the new price through
  // Trades().OnMoved, in its close box it reports Trades().OnCancelled.
  void MouseUp(int x, int y);
  void DoubleClick(int x, int y);
  // digit: 0..9 for ChartKey::Digit. True when the key did something. Delete
  // cancels the selected trade line when it is closable, else deletes the
  // selected user lines.
  bool KeyDown(ChartKey key, bool ctrl = false, bool alt = false, int digit = -1);
  // The control lost the keyboard focus.
  void FocusLost(bool valueWindowForeground);
  // The value window was closed by the user: with its close box (the cursor
  // stays on) or its own button (the cursor goes off).
  void ValueWindowClosed(bool cursorOff);

  // SetShowCursor of the control: off hides the value window and forgets the
  // cursor position; on shows the window when hidden. Redraws.
  void SetShowCursor(bool v, bool keyboardStart = false);

  // Recomputes the cursor bar and value of the panes (after every redraw and
  // every cursor move).
  void UpdateCursor();

  MouseShape Shape() const { return shape_; }
  bool ValueWindowShown() const { return BZ_; }
  int MPressX() const { return mpressX_; }
  int MPressY() const { return mpressY_; }
  // The tab layout of the last press (for tests and the view).
  TabBarLayout TabLayout() const;

 private:
  void hitTest(int x, int y);
  void selectLineAt(int x, int y);
  void keyboardCursor(bool left);
  void testAid();
  int shownIndexOf(const TChartPane* pane);
  bool pressTradeLine(int x, int y);
  bool releaseTradeLine(int x, int y);
  void dropTradeDrag();
  bool cancelSelectedTradeLine();
  const TradeLine* findTradeLine(const TradeLinePick& pick) const;

  ChartInputHost& chart_;
  LineCapture capture_;
  TChartPane* dragPane_ = nullptr;  // pane whose lines the held button moves
  int dragIndex_ = -1;
  bool continueOnRelease_ = false;  // continuous drawing: the next line starts at this release
  int mpressX_ = -1, mpressY_ = -1;
  TradeLine tradePressed_;      // the trade line under the last press, as it was then
  bool tradeClosePressed_ = false;
  int tradeGrabDy_ = 0;         // rows between the press and the line: the line keeps that distance
  bool BZ_ = false;  // value window shown
  MouseShape shape_ = MouseShape::Arrow;
};

}  // namespace corvane
