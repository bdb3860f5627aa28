// What a part of the chart (the user-line store, the formula binding, the bars
// and ticks, the line capture and the mouse and keyboard handling) may ask of
// the chart it works on. A part keeps its own data and is handed only the
// interface it needs, never the chart itself.
#pragma once

#include <string>

#include "chart/hittest.h"
#include "chart/layout.h"

namespace corvane {

class TChartPane;
struct ChartEvents;
struct ChartPointer;
class FormulaBinding;
class TabBar;
class TradeLines;
class UserLineStore;
class ViewState;
struct ChartOptions;
struct ChartScene;

// The panes a part acts on and the two things it tells the chart.
class ChartPaneHost {
 public:
  // GS[i] in display order, 0 .. kPaneCount - 1.
  virtual TChartPane& BarPane(int i) = 0;
  // FS_Main, or FS_VOL with `volume`.
  virtual TChartPane& TimeSharingPane(bool volume) = 0;
  // The model changed: lay out and repaint.
  virtual void Redraw() = 0;
  // A failure the program shows (the chart's OnError).
  virtual void ReportError(const std::string& text) = 0;

 protected:
  ~ChartPaneHost() = default;
};

// What capturing a new user line asks of the chart: the pointer state that
// holds the line under way, the line store, the display options (the period
// view and the instrument code a line is stored with) and the shown panes as
// the last layout placed them.
class LineCaptureHost : public virtual ChartPaneHost {
 public:
  virtual ChartPointer& Pointer() = 0;
  virtual UserLineStore& Lines() = 0;
  virtual const ChartOptions& Options() const = 0;
  // What lies under control pixel (x, y).
  virtual ChartHit HitAt(int x, int y) = 0;
  // The shown panes, top to bottom (see cursor.h).
  virtual int ShownPaneCount() const = 0;
  virtual TChartPane& ShownPane(int index) = 0;
  virtual PaneGeometry ShownPaneGeometry(int index, int lineHeight) = 0;
  virtual int ShownPaneTop(int index) const = 0;

 protected:
  ~LineCaptureHost() = default;
};

// What the mouse and keyboard handling asks of the chart besides capturing
// lines: the last scene, the parts it acts on, the moves of the time scale and
// the pane boundaries, and the current pane.
class ChartInputHost : public LineCaptureHost {
 public:
  virtual const ChartScene& Scene() const = 0;
  virtual TradeLines& Trades() = 0;
  virtual TabBar& Tabs() = 0;
  virtual const TabBar& Tabs() const = 0;
  virtual ChartEvents& Events() = 0;
  virtual FormulaBinding& Formulas() = 0;
  virtual const ViewState& View() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // The control's name (the test aid keeps its file under it).
  virtual const std::string& ControlName() const = 0;
  // Bars fed in (the bar view).
  virtual int BarCount() const = 0;

  // The current pane: CURGS() 0-based, SetCurrentPane 1-based (see TGP).
  virtual int CURGS() const = 0;
  virtual bool SetCurrentPane(int WIN) = 0;
  // Marks which time-sharing pane is current (price or volume) and redraws.
  virtual void SelectTimeSharingPane(bool volume) = 0;
  // Makes bar pane `index` (0-based) current after a press on it.
  virtual void SelectBarPane(int index) = 0;

  // Moves that redraw when they change something.
  virtual void ZoomIn() = 0;
  virtual void ZoomOut() = 0;
  virtual void DragBy(int pixels) = 0;
  // The time-sharing view's zoom (see navigation.h); false when it changed nothing.
  virtual bool ZoomTimeSharing(bool in) = 0;
  // Pane boundaries (see navigation.h): false when the boundary is held at its limit.
  virtual bool MoveTimeSharingBoundary(int dy) = 0;
  virtual bool MoveBoundaryAt(int row, int dy) = 0;
  virtual void ToggleMaximised() = 0;
  // Alt + digit: the number of shown panes; false when it did nothing.
  virtual bool SetPaneCountKey(int digit) = 0;
  // The showCursor option (redraws).
  virtual void SetCursorShown(bool shown) = 0;
  // Recomputes the cursor's bar and value in every shown pane.
  virtual void UpdateCursorFields(int lineHeight) = 0;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;

 protected:
  ~ChartInputHost() = default;
};

}  // namespace corvane
