// Hit testing on the chart: which pane, boundary, tab, user line or trade line
// lies under a point of the control. Pure functions of the chart's layout; a view passes
// mouse positions in control pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "chart/chart_types.h"
#include "chart/layout.h"

namespace corvane {

class TGP;
struct ChartScene;

// What lies under a point, and the pane that receives it (the line store's Current).
struct ChartHit {
  TWeiStyle wei = TWeiStyle::wsNone;
  TChartPane* pane = nullptr;  // null over the tab bar, a boundary or nothing
  int paneIndex = -1;          // bar view: index into GS; time-sharing: 0 FS_Main, 1 FS_VOL
};

// The hit test of every mouse move without a pressed button and of every press.
ChartHit HitTest(TGP& chart, int x, int y);

// Bar view: the first boundary between shown panes whose two-pixel band around
// it contains row y: the index of the pane above it, or -1.
int BoundaryAt(const TGP& chart, int y);

// The vertical-split mouse cursor belongs over pane boundaries.
inline bool IsSplitArea(TWeiStyle w) { return w == TWeiStyle::wsFSize || w == TWeiStyle::wsKSize; }

// The pane of a bar-view hit (wsGS1 = 0, ...), or -1.
inline int PaneOfWei(TWeiStyle w) {
  int v = static_cast<int>(w) - static_cast<int>(TWeiStyle::wsGS1);
  return v >= 0 && v < 25 ? v : -1;
}

// --- tab bar ---

// Width in pixels of a caption in the tab bar's font.
using TextWidthFn = std::function<int(std::string_view)>;

struct TabSlot {
  int left = 0, width = 0;  // width = caption + 9
};
struct TabBarLayout {
  int top = 0, height = kTabHeight;
  std::vector<TabSlot> tabs;  // the tabs drawn, one per caption from the first
  int fillerLeft = -1;        // green filler from here to the right edge; -1 none
};
// Lays the tabs out from the left. A tab that would end less than 29 pixels
// before the right edge and every tab after it are left out; the rest of the
// strip is the green filler. Clicks use the same tabs, so only a drawn tab can
// be clicked.
TabBarLayout LayoutTabBar(const std::vector<std::string>& captions, int controlWidth, int controlHeight,
                          const TextWidthFn& textWidth);
// Index of the tab under column x, or -1.
int TabAt(const TabBarLayout& layout, int x);

// --- user lines ---

// Pixel point of a user line's anchor in a pane (control coordinates: the
// geometry's rows are pane rows, paneTop moves them into the control).
struct LinePoint {
  int x = 0, y = 0;
};
LinePoint UserLinePoint(const XXLine& line, int i, const PaneGeometry& g, int paneTop);

// Index of the user line of `pane` nearest to (x, y) within `tolerance`
// pixels, or -1. Lines of another period and hidden lines do not count. Lines
// of one point count by their point (a horizontal line by its row, a vertical
// one by its column), lines of two or three points by the segments between
// their anchors.
int UserLineAt(const TChartPane& pane, const PaneGeometry& g, int paneTop, int x, int y, int tolerance = 4);

// Distance of point p from the segment a-b.
double DistanceToSegment(double px, double py, double ax, double ay, double bx, double by);

// --- trade lines (laid out in scene.trades, see trade_line_scene.h) ---

// What a point hits among the trade lines the trader can act on (draggable or
// closable ones): the index into scene.trades.lines, or -1, and whether the
// point is in that line's close box. A close box wins, then a label box (a
// marker's at the edge too), then the nearest line within `tolerance` rows over
// its columns.
struct TradeLineHit {
  int line = -1;
  bool closeBox = false;
};
TradeLineHit TradeLineAt(const ChartScene& scene, int x, int y, int tolerance = 4);

}  // namespace corvane
