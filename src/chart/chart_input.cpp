/*
 * Turns a view's raw mouse and key events into chart actions, acting only through ChartInputHost.
 * A press goes first to line capture, then to trade lines, user lines, continuous drawing, the tab
 * bar and pane selection, in that order. A move drags a trade line, user lines, a pane boundary or
 * the bar window, or else tracks the cursor. A release finishes the drag, reports a moved or
 * cancelled trade line, or completes a captured line. The calls share the press position (-1, -1
 * when no press is live), the dragged pane, the pressed trade line with its grab offset, and the
 * continuous-drawing flag. For this reason a drag needs MouseDown before MouseMove and MouseUp.
 */
#include "chart/chart_input.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "chart/chart_events.h"
#include "chart/chart_options.h"
#include "chart/chart_scene.h"
#include "chart/cursor.h"
#include "chart/formula_binding.h"
#include "chart/navigation.h"
#include "chart/tab_bar.h"
#include "chart/trade_line_scene.h"
#include "chart/trade_lines.h"
#include "chart/user_line_store.h"
#include "chart/view_state.h"
#include "common/paths.h"
#include "common/text.h"

namespace corvane {

namespace {
// A marker at the edge is clicked, not dragged: the least move would bring a
// far order to the edge's price.
bool draggable(const TradeLineShape& shape) { return shape.line.draggable && shape.edge == TradeLineEdge::None; }
}  // namespace

ChartInput::ChartInput(ChartInputHost& chart) : chart_(chart), capture_(chart) {}

// Finds the pane by address among the shown panes; -1 means it is not shown, and callers then skip
// the geometry-based work.
int ChartInput::shownIndexOf(const TChartPane* pane) {
  const int n = chart_.ShownPaneCount();
  for (int i = 0; i < n; ++i)
    if (&chart_.ShownPane(i) == pane) return i;
  return -1;
}

TabBarLayout ChartInput::TabLayout() const {
  // The fallback width is 7 pixels per byte: "MACD" measures 28. A multibyte caption therefore
  // counts wider than its glyphs.
  TextWidthFn w = tabTextWidth ? tabTextWidth : TextWidthFn([](std::string_view s) {
    return static_cast<int>(s.size()) * 7;
  });
  return LayoutTabBar(chart_.Tabs().List(), chart_.Width(), chart_.Height(), w);
}

// Records the region and the current pane on the chart, then picks the mouse shape. A split area
// gives SplitV, a user line under the mouse gives Hand, and a trade line overrides both. The line
// checks run only when no cursor tool is active.
void ChartInput::hitTest(int x, int y) {
  ChartHit hit = chart_.HitAt(x, y);
  chart_.Pointer().FWeiStyle = hit.wei;
  chart_.Lines().Current = hit.pane;
  shape_ = IsSplitArea(hit.wei) ? MouseShape::SplitV : MouseShape::Arrow;
  if (hit.pane && chart_.Pointer().FCursorType == ctNone) {
    const int i = shownIndexOf(hit.pane);
    if (i >= 0 && UserLineAt(*hit.pane, chart_.ShownPaneGeometry(i, lineHeight), chart_.ShownPaneTop(i), x, y) >= 0)
      shape_ = MouseShape::Hand;
  }
  // Trade lines lie over the user lines: up and down arrows over one that drags.
  if (chart_.Pointer().FCursorType == ctNone) {
    const TradeLineHit t = TradeLineAt(chart_.Scene(), x, y);
    if (t.line >= 0)
      shape_ = t.closeBox || !draggable(chart_.Scene().trades.lines[t.line]) ? MouseShape::Hand : MouseShape::SplitV;
  }
}

// Looks the pick up in the current trade list, so a line removed since the press yields null.
const TradeLine* ChartInput::findTradeLine(const TradeLinePick& pick) const {
  for (const TradeLine& l : chart_.Trades().Lines())
    if (pick.Is(l)) return &l;
  return nullptr;
}

// Each press clears the last trade drag. A miss drops any trade selection (redrawing only if one
// existed) and returns false, so the press goes on to user lines and panes.
bool ChartInput::pressTradeLine(int x, int y) {
  ChartPointer& p = chart_.Pointer();
  p.tradeDragged = {};
  tradeClosePressed_ = false;
  const TradeLineHit hit = TradeLineAt(chart_.Scene(), x, y);
  if (hit.line < 0) {
    if (p.tradeSelected.on) {
      p.tradeSelected = {};
      chart_.Redraw();
    }
    return false;
  }
  const TradeLineShape& shape = chart_.Scene().trades.lines[hit.line];
  tradePressed_ = shape.line;
  p.tradeSelected = TradeLinePick::Of(shape.line);
  if (hit.closeBox) {
    tradeClosePressed_ = true;
    shape_ = MouseShape::Hand;
  } else if (draggable(shape)) {
    p.tradeDragged = p.tradeSelected;
    p.tradeDragPrice = shape.price;
    // Example: a press at y = 205 on a line drawn at 200 gives 5. MouseMove then places the line
    // at y - 5, keeping that offset.
    tradeGrabDy_ = y - shape.y;
    shape_ = MouseShape::SplitV;
  }
  // The user lines' selection goes: Delete acts on the trade line alone.
  if (const int i = chart_.Scene().trades.pane; i >= 0 && i < chart_.ShownPaneCount())
    for (XXLine& l : chart_.ShownPane(i).FLine) l.Bedit = false;
  chart_.Redraw();
  return true;
}

// Returns true whenever a trade drag or a close-box press was live, so MouseUp handles nothing
// else for that release.
bool ChartInput::releaseTradeLine(int x, int y) {
  ChartPointer& p = chart_.Pointer();
  TradeLines& trades = chart_.Trades();
  if (p.tradeDragged.on) {
    const TradeLinePick pick = p.tradeDragged;
    const double price = p.tradeDragPrice;
    p.tradeDragged = {};
    // The line goes back to its price until the session hands over the moved one
    // (a refusal leaves it there).
    chart_.Redraw();
    // A line gone meanwhile (its order filled during the drag) moves nothing.
    const TradeLine* now = findTradeLine(pick);
    // OnMoved fires only when the price changed and the line still exists. The line is copied
    // first, because the callback may change the trade list.
    if (now && price != now->price && trades.OnMoved) {
      const TradeLine line = *now;
      trades.OnMoved(line, price);
    }
    return true;
  }
  if (!tradeClosePressed_) return false;
  tradeClosePressed_ = false;
  // A click: pressed and released in the same close box.
  const TradeLineHit hit = TradeLineAt(chart_.Scene(), x, y);
  const TradeLinePick pick = TradeLinePick::Of(tradePressed_);
  const TradeLine* now = findTradeLine(pick);
  // Cancels only when the release lands in a close box of the same line that was pressed, and that
  // line still exists.
  if (hit.closeBox && pick.Is(chart_.Scene().trades.lines[hit.line].line) && now) {
    const TradeLine line = *now;
    p.tradeSelected = {};
    chart_.Redraw();
    if (trades.OnCancelled) trades.OnCancelled(line);
  }
  return true;
}

// Does nothing, and skips the redraw, when neither a drag nor a close-box press is live.
void ChartInput::dropTradeDrag() {
  if (!chart_.Pointer().tradeDragged.on && !tradeClosePressed_) return;
  chart_.Pointer().tradeDragged = {};
  tradeClosePressed_ = false;
  chart_.Redraw();
}

bool ChartInput::cancelSelectedTradeLine() {
  ChartPointer& p = chart_.Pointer();
  const TradeLine* line = p.tradeSelected.on ? findTradeLine(p.tradeSelected) : nullptr;
  // Only closable lines are cancelled. Otherwise Delete falls through to the user lines.
  if (!line || !line->closable) return false;
  const TradeLine copy = *line;
  p.tradeSelected = {};
  chart_.Redraw();
  if (chart_.Trades().OnCancelled) chart_.Trades().OnCancelled(copy);
  return true;
}

// Forgets the last dragged pane, then presses the current pane's lines at a y made relative to
// that pane's top. A press that hits no line redraws only if a line was selected before it.
void ChartInput::selectLineAt(int x, int y) {
  dragPane_ = nullptr;
  dragIndex_ = -1;
  TChartPane* pane = chart_.Lines().Current;
  if (!pane) return;
  const int i = shownIndexOf(pane);
  if (i < 0) return;
  bool wasSelected = false;
  for (const XXLine& l : pane->FLine) wasSelected |= l.Bedit;
  const TCursorType mode =
      PressOnLines(*pane, chart_.ShownPaneGeometry(i, lineHeight), x, y - chart_.ShownPaneTop(i));
  // A hit puts the pointer into the returned mode and remembers the pane, so MouseMove can drag
  // its lines.
  if (mode != ctNone) {
    chart_.Pointer().FCursorType = mode;
    dragPane_ = pane;
    dragIndex_ = i;
  } else if (wasSelected) {
    chart_.Redraw();
  }
}

// Records the press point. This also stops the hover hit test in MouseMove until MouseUp resets
// it.
bool ChartInput::MouseDown(int x, int y, bool leftButton) {
  mpressX_ = x;
  mpressY_ = y;
  capture_.lineHeight = lineHeight;
  continueOnRelease_ = false;
  // Capturing the points of a new line owns the press.
  if (chart_.Pointer().FCursorType == ctDrawLine) {
    capture_.Press(x, y);
    shape_ = MouseShape::Draw;
    return true;
  }
  hitTest(x, y);
  // Only the left button acts on trade lines.
  if (leftButton && pressTradeLine(x, y)) return true;
  selectLineAt(x, y);
  chart_.Lines().LastPressed = chart_.Lines().Current;
  // selectLineAt just put the pointer into pan or edit mode, so the press is taken by the line
  // drag.
  if (chart_.Pointer().FCursorType == ctPan || chart_.Pointer().FCursorType == ctEdit) {
    chart_.Redraw();
    return true;
  }
  // Continuous drawing: a press beside the lines starts the last tool again.
  if (chart_.Pointer().BLXHX && chart_.Lines().Current && PaneOfWei(chart_.Pointer().FWeiStyle) >= 0 && capture_.Rechoose()) {
    continueOnRelease_ = true;
    shape_ = MouseShape::Draw;
    return true;
  }
  const TWeiStyle w = chart_.Pointer().FWeiStyle;
  if (w == TWeiStyle::wsTab) {
    const TabBarLayout tabs = TabLayout();
    const int t = TabAt(tabs, x);
    // Tabs 0 to 2 choose a group. Later tabs name a formula, which is loaded into the current bar
    // pane. Either way the press returns false.
    if (t >= 0 && t < 3) {
      chart_.Tabs().SelectGroup(t);
    } else if (t >= 3 && t < static_cast<int>(chart_.Tabs().List().size())) {
      const std::string name = chart_.Tabs().List()[t];
      chart_.Formulas().LoadWfc(chart_.BarPane(chart_.CURGS()), name);
      chart_.Redraw();
    }
    return false;
  }
  // wsFS and wsVol select a time-sharing pane (true for the volume one). Bar panes are selected
  // only while the time-sharing view is hidden.
  if (w == TWeiStyle::wsFS || w == TWeiStyle::wsVol) {
    chart_.SelectTimeSharingPane(w == TWeiStyle::wsVol);
  } else if (const int i = PaneOfWei(w); i >= 0 && !chart_.Options().showTimeSharing) {
    chart_.SelectBarPane(i);
  }
  return true;
}

// The order matters. A trade drag or a close-box press owns the move, then line capture, then a
// user-line drag; only with no tool active do hover, boundary and scroll handling run.
void ChartInput::MouseMove(int x, int y, bool buttonDown, bool active) {
  if (!active) return;
  chart_.Pointer().curx = x;
  chart_.Pointer().cury = y;  // leaves keyboard mode
  if (chart_.Pointer().tradeDragged.on) {
    // A move without the button means the release went elsewhere: the drag is dropped.
    if (!buttonDown) {
      dropTradeDrag();
      return;
    }
    const TradeLinesScene& t = chart_.Scene().trades;
    // Keeps the row inside the plot: with plotTop 20, a grab offset of 5 and y = 10, the row is
    // 20.
    const int row = std::clamp(y - tradeGrabDy_, t.plotTop, t.plotBottom);
    const std::optional<double> price = TradePriceAtRow(chart_.Scene(), row);
    // Redraws only when the row maps to a different price.
    if (price && *price != chart_.Pointer().tradeDragPrice) {
      chart_.Pointer().tradeDragPrice = *price;
      chart_.Redraw();
    }
    return;
  }
  if (tradeClosePressed_) {
    if (!buttonDown) dropTradeDrag();
    return;  // the close box holds the press until the release
  }
  if (chart_.Pointer().FCursorType == ctDrawLine) {
    capture_.lineHeight = lineHeight;
    capture_.Move(x, y);
    shape_ = MouseShape::Draw;
    return;
  }
  if (chart_.Pointer().FCursorType == ctPan || chart_.Pointer().FCursorType == ctEdit) {
    // The press point and the mouse point are both made relative to the pane's top. The press
    // point is not advanced, so DragLines gets the whole offset since the press.
    if (buttonDown && dragPane_ && dragIndex_ >= 0 && dragIndex_ < chart_.ShownPaneCount()) {
      const int top = chart_.ShownPaneTop(dragIndex_);
      DragLines(*dragPane_, chart_.ShownPaneGeometry(dragIndex_, lineHeight), chart_.Pointer().FCursorType, mpressX_,
                mpressY_ - top, x, y - top);
      chart_.Redraw();
    }
    return;
  }
  if (chart_.Pointer().FCursorType != ctNone) return;
  if (!buttonDown) {
    // The hover hit test runs only with no press live.
    if (mpressX_ == -1 && mpressY_ == -1) hitTest(x, y);
    if (chart_.Options().showCursor) {
      UpdateCursor();
      if (OnCursorMoved) OnCursorMoved();
    }
    return;
  }
  const TWeiStyle w = chart_.Pointer().FWeiStyle;
  // A boundary held at its limit waits for the mouse to come back to it rather
  // than losing its place under the mouse.
  if (w == TWeiStyle::wsFSize) {
    if (chart_.MoveTimeSharingBoundary(y - mpressY_)) mpressY_ = y;
    chart_.Redraw();
  } else if (w == TWeiStyle::wsKSize) {
    if (chart_.MoveBoundaryAt(mpressY_, y - mpressY_)) mpressY_ = y;
    chart_.Redraw();
  } else if (w != TWeiStyle::wsTab && !chart_.Options().showTimeSharing) {
    // One bar per pixel of mouse travel; dragging right shows older bars.
    chart_.DragBy(mpressX_ - x);
    // The press point follows the mouse, so each move scrolls by its own delta: a press at 100 and
    // a move to 90 give DragBy(10).
    mpressX_ = x;
  } else {
    chart_.Redraw();
  }
  UpdateCursor();
}

void ChartInput::MouseUp(int x, int y) {
  // Resets the press point first, so hover hit testing resumes even when a trade line takes the
  // release.
  mpressX_ = mpressY_ = -1;
  if (releaseTradeLine(x, y)) return;
  capture_.lineHeight = lineHeight;
  if (chart_.Pointer().FCursorType == ctPan || chart_.Pointer().FCursorType == ctEdit) {
    if (dragPane_) EndDrag(*dragPane_);
    dragPane_ = nullptr;
    dragIndex_ = -1;
    chart_.Pointer().FCursorType = ctNone;
    chart_.Redraw();
    return;
  }
  if (chart_.Pointer().FCursorType != ctDrawLine) return;
  if (continueOnRelease_) {
    continueOnRelease_ = false;
    // The release stands in for the next line's first press. When that press leaves exactly one
    // point captured, the same position is released as well.
    if (capture_.Press(x, y) && chart_.Pointer().FLine.FPointCount == 1) capture_.Release(x, y);
  } else if (chart_.Pointer().FLineCount == 0) {
    // A release without a captured point (the press was beside every pane) ends drawing.
    capture_.Cancel();
  } else {
    capture_.Release(x, y);
  }
  // Once capture has finished or been cancelled, the shape goes back to the arrow.
  if (chart_.Pointer().FCursorType != ctDrawLine) shape_ = MouseShape::Arrow;
}

void ChartInput::DoubleClick(int x, int y) {
  if (chart_.Pointer().FCursorType == ctPan || chart_.Pointer().FCursorType == ctEdit) return;
  // A double click on a trade line is two clicks on it, nothing more.
  if (chart_.Pointer().FCursorType == ctNone && TradeLineAt(chart_.Scene(), x, y).line >= 0) return;
  hitTest(x, y);
  const TWeiStyle w = chart_.Pointer().FWeiStyle;
  // With ShowHint on, a double click in wsGS1 or wsFS toggles the cursor at the clicked point and
  // raises no event.
  if (ShowHint && (w == TWeiStyle::wsGS1 || w == TWeiStyle::wsFS)) {
    chart_.Pointer().curx = x;
    chart_.Pointer().cury = y;
    SetShowCursor(!chart_.Options().showCursor);
    return;
  }
  if (const int pane = PaneOfWei(w); pane >= 1 && !chart_.Options().showTimeSharing) {
    // The press of the double click has made the pane current; a view that
    // reports the double click alone gets the same.
    chart_.BeginUpdate();
    // BeginUpdate and EndUpdate bracket the pane change and the maximise toggle.
    if (chart_.CURGS() != pane) chart_.SetCurrentPane(pane + 1);
    chart_.ToggleMaximised();
    chart_.EndUpdate();
  }
  // Raised for every double click that reaches here; pan or edit mode, trade lines and the cursor
  // toggle return before it.
  if (chart_.Events().doubleClicked) chart_.Events().doubleClicked(w);
}

// The value window callbacks fire only on a change of BZ_. A hidden cursor forgets its position by
// setting curx and cury to -1.
void ChartInput::SetShowCursor(bool v, bool keyboardStart) {
  if (!v) {
    if (BZ_ && OnHideValueWindow) OnHideValueWindow();
    BZ_ = false;
    chart_.Pointer().curx = chart_.Pointer().cury = -1;
  } else if (!BZ_) {
    BZ_ = true;
    if (OnShowValueWindow) OnShowValueWindow(keyboardStart);
  }
  chart_.SetCursorShown(v);
  UpdateCursor();
}

void ChartInput::UpdateCursor() { chart_.UpdateCursorFields(lineHeight); }

// Builds the key-cursor state from the shown panes. The visible count is (W - r - m) / scale: with
// W 800, r 60, m 4 and scale 8, that is 92 bars. A scale of 0 gives 0.
void ChartInput::keyboardCursor(bool left) {
  const bool fs = chart_.Options().showTimeSharing;
  TChartPane& tgs = fs ? chart_.TimeSharingPane(false) : chart_.BarPane(0);
  KeyCursorState s;
  s.shown = chart_.Options().showCursor && chart_.Pointer().curx != -1;
  s.c = chart_.Pointer().CursorIn(0).bar;  // FS_Main or the main pane
  s.leftBar = chart_.View().LeftBar();
  s.barCount = PaneBarCount(tgs);
  s.timeSharing = fs;
  s.fsCount = chart_.Options().timeSharingPoints;
  PaneGeometry g = chart_.ShownPaneGeometry(0, lineHeight);
  s.visibleCount = g.scale > 0 ? static_cast<int>((g.W - g.r - g.m) / g.scale) : 0;
  const bool wasShown = s.shown;
  s = left ? KeyCursorLeft(s) : KeyCursorRight(s);
  chart_.BeginUpdate();
  // Only the bar view scrolls, by the difference between the new and the old left bar.
  if (!fs && s.leftBar != chart_.View().LeftBar()) chart_.DragBy(s.leftBar - chart_.View().LeftBar());
  chart_.Pointer().curx = s.c;
  // A cury of -2 marks keyboard placement; the next mouse move overwrites it.
  chart_.Pointer().cury = -2;
  if (left) chart_.Lines().Current = &tgs;
  // The first key press shows the cursor with keyboardStart set, so the value window is told it
  // started from the keyboard.
  if (!wasShown) {
    SetShowCursor(true, true);
  } else {
    chart_.SetCursorShown(true);
  }
  chart_.EndUpdate();
  UpdateCursor();
}

// Tab swaps the main pane's formula with the text "test". A formula that does not start with
// "test" is saved under temp/ before the swap. Otherwise the saved text is read back, and a failed
// read leaves "test" in place.
void ChartInput::testAid() {
  TChartPane& main = chart_.BarPane(0);
  const std::filesystem::path path = homePath("temp/" + chart_.ControlName() + "K_Main.ydm");
  const std::string text = main.GetProgText();
  if (text.substr(0, 4) != "test") {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    writeFileBytes(path, text);
    chart_.Formulas().SetWFCString(1, "test");
  } else {
    std::string saved;
    if (readFileBytes(path, saved)) chart_.Formulas().SetWFCString(1, saved);
  }
  chart_.Redraw();
}

bool ChartInput::KeyDown(ChartKey key, bool ctrl, bool alt, int digit) {
  const bool fs = chart_.Options().showTimeSharing;
  switch (key) {
    case ChartKey::Up:
      // The zoom keys return whether the scale changed, so a zoom already at its limit reports
      // false.
      if (fs) return chart_.ZoomTimeSharing(true);
      {
        const double before = chart_.View().Scale();
        chart_.ZoomIn();
        return chart_.View().Scale() != before;
      }
    case ChartKey::Down:
      if (fs) return chart_.ZoomTimeSharing(false);
      {
        const double before = chart_.View().Scale();
        chart_.ZoomOut();
        return chart_.View().Scale() != before;
      }
    case ChartKey::Left:
    case ChartKey::Right:
      if (!ShowHint) return false;
      keyboardCursor(key == ChartKey::Left);
      return true;
    case ChartKey::Enter: {
      if (fs || !chart_.Options().showCursor || !chart_.Events().barEntered) return false;
      const TChartPane& main = chart_.BarPane(0);
      const int c = chart_.Pointer().CursorIn(0).bar;
      const Tbian* date = PaneSeries(main, "date");
      const Tbian* close = PaneSeries(main, "close");
      // c must be at least 1, because the price handed over comes from bar c - 1; it must also lie
      // within both the chart's bars and the date series.
      if (!date || !close || c < 1 || c > chart_.BarCount() - 1 || c >= date->len) return false;
      // The price handed over is the close of the bar before the cursor bar.
      chart_.Events().barEntered(static_cast<std::int32_t>(date->value[c]), static_cast<float>(close->value[c - 1]));
      return true;
    }
    case ChartKey::Delete:
      // A closable selected trade line takes Delete first. Otherwise the selected user lines are
      // deleted, and the key always counts as handled.
      if (cancelSelectedTradeLine()) return true;
      DeleteSelectedLines(chart_.Lines().Current);
      chart_.Redraw();
      return true;
    case ChartKey::A:
      if (!ctrl) return false;
      SelectAllLines(chart_.Lines().Current);
      chart_.Redraw();
      return true;
    case ChartKey::Tab:
      testAid();
      return true;
    case ChartKey::Digit:
      // Only Alt with a digit changes the pane count, and only when the chart accepts that digit.
      return alt && chart_.SetPaneCountKey(digit);
    case ChartKey::Other:
      break;
  }
  return false;
}

// With the value window in front, only the cursor position is forgotten and the window stays.
// Otherwise the window is hidden. In both cases any press, trade drag or close-box press is
// dropped.
void ChartInput::FocusLost(bool valueWindowForeground) {
  if (valueWindowForeground) {
    chart_.Pointer().curx = chart_.Pointer().cury = -1;
  } else if (BZ_) {
    BZ_ = false;
    if (OnHideValueWindow) OnHideValueWindow();
  }
  mpressX_ = mpressY_ = -1;
  chart_.Pointer().tradeDragged = {};
  tradeClosePressed_ = false;
  chart_.Redraw();
  UpdateCursor();
}

// The close box only clears BZ_ and leaves the cursor on. The window's own button turns the cursor
// off through SetShowCursor.
void ChartInput::ValueWindowClosed(bool cursorOff) {
  if (cursorOff) {
    SetShowCursor(false);
    return;
  }
  BZ_ = false;
}

}  // namespace corvane
