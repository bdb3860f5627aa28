// The user lines of a chart: the actions on them (shift, clear, show, delete,
// restyle) and their files, one "set\" + pane + ".DGS" per pane of GS[0..9].
// The lines themselves stay in their panes (TChartPane::FLine) where layout,
// hit tests and painters read them; the store acts on them and knows which pane
// takes new lines and which one was pressed last.
#pragma once

#include <cstdint>

#include "chart/chart_parts.h"

namespace corvane {

class UserLineStore {
 public:
  // host: the chart's panes, its redraw and its error report.
  explicit UserLineStore(ChartPaneHost& host) : host_(host) {}
  UserLineStore(const UserLineStore&) = delete;
  UserLineStore& operator=(const UserLineStore&) = delete;

  // Every action below redraws the chart.
  // Moves the lines of K_Main by n bars (the bars shifted under them).
  void ShiftMainPane(int n);
  void ClearAll();                  // every pane
  void SetShown(bool shown);        // every pane
  void DeleteLastOfPressedPane();   // the newest line of LastPressed
  // The selected (Bedit) lines of Current.
  void SetSelectedColor(std::uint32_t color);
  void SetSelectedWidth(int width);
  void SetSelectedStyle(std::uint32_t color, int width);

  // One file per pane with lines, replaced whole; a pane without lines leaves
  // no file. False when a file could not be written or removed (OnError).
  bool Save();
  // Appends the lines of every pane's file.
  bool Load();

  TChartPane* Current = nullptr;      // pane receiving new lines (null: none)
  TChartPane* LastPressed = nullptr;  // pane of the last press

 private:
  ChartPaneHost& host_;
};

}  // namespace corvane
