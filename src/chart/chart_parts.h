// What a part of the chart (the user-line store, the formula binding, the bars
// and ticks) may ask of the chart that owns it. A part keeps its own data and is
// handed only the interface it needs, never the chart itself.
#pragma once

#include <string>

namespace corvane {

class TChartPane;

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

}  // namespace corvane
