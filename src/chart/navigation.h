// Pane sizes and counts changed by the mouse and keyboard: boundary dragging,
// maximising and restoring a pane, the pane count keys, the time-sharing zoom
// and the keyboard actions on user lines.
#pragma once

namespace corvane {

class TGP;
class TChartPane;

// Smallest height a pane keeps while its boundary is dragged (it stays taller).
inline constexpr int kMinDraggedPaneHeight = 20;

// Moves the boundary below shown pane `upper` by dy rows: the pane above grows,
// the one below shrinks, while both stay taller than 20 pixels. False (nothing
// changed) otherwise. No redraw.
bool MovePaneBoundary(TGP& chart, int upper, int dy);
// Moves the boundary of the time-sharing panes by dy while the price pane stays
// above 100 pixels and below 4/5 of the height. No redraw.
bool MoveFsBoundary(TGP& chart, int dy);

// Double click on an indicator pane: when the main pane and the current pane
// fill the height between them the default proportions come back, otherwise
// the current pane is maximised (other indicator panes get 0, the main pane
// half the height). Redraws.
void ToggleMaximise(TGP& chart);

// Alt+1 ... Alt+9, Alt+0: 1 ... 9 and 10 panes (bar view only). False when ignored.
bool SetPaneCountKey(TGP& chart, int digit);

// Up / Down in the time-sharing view: fewer or more tick positions (10 at a time).
bool FsZoomIn(TGP& chart);
bool FsZoomOut(TGP& chart);

// Delete and Ctrl+A on the user lines of a pane; the number of lines affected.
int DeleteSelectedLines(TChartPane* pane);
int SelectAllLines(TChartPane* pane);

}  // namespace corvane
