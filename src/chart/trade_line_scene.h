// The trade lines as laid out on the price pane (the main pane of the bar view,
// the price pane of the time-sharing view): the row of each line in the visible
// prices with its label box (and close box) and its price tag on the price axis,
// or, for a line beyond the visible prices, an arrow marker at the top or bottom
// edge of the plotting area with its label and close box. The labels stand in
// one column beside the newest bars, not over them, stacked so that none covers
// another. Laid out with the rest of the chart (see chart_scene.h); painters,
// hit tests and the input read it. A line is drawn in its own colour as that
// reads on the chart's background (ReadableOn).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chart/chart_types.h"
#include "chart/trade_lines.h"

namespace corvane {

class TGP;
struct ChartScene;

// Where a line is shown: on the row of its price, or as a marker at the top or
// bottom edge of the plotting area when its price lies above or below the visible prices.
enum class TradeLineEdge : std::uint8_t { None, Top, Bottom };

// One line. Rectangles are control pixels, Right and Bottom exclusive; an empty
// rectangle (Right <= Left) is not drawn.
struct TradeLineShape {
  int index = -1;           // the line in chart.Trades().Lines()
  TradeLine line;           // as the session handed it over
  double price = 0;         // where it is drawn: the dragged price while dragged
  int y = 0;                // its row; a marker's: the edge row it points beyond
  int left = 0, right = 0;  // the plotting columns it spans (right exclusive); none for a marker
  TRect label;              // its label box (a marker's begins with the arrow)
  std::string text;         // the label's text (with the new price while dragged)
  TRect close;              // the close box of a closable line
  TRect tag;                // the price tag on the price axis (none for a marker)
  std::string tagText;
  bool dashed = false;      // pending orders
  TradeLineEdge edge = TradeLineEdge::None;
  bool selected = false, dragged = false;
};

struct TradeLinesScene {
  int pane = -1;  // shown index of the price pane; -1: nothing laid out
  // The plotting area of that pane in control pixels (right and bottom inclusive).
  int plotLeft = 0, plotTop = 0, plotRight = 0, plotBottom = 0;
  int decimals = 0;                // prices are rounded to the decimals of the pane's closes
  std::optional<double> lastClose;  // last value of the pane's close series
  std::vector<TradeLineShape> lines;
};

// The newest bars that no label covers while there is room beside them.
inline constexpr int kTradeLabelClearBars = 20;

// Tops for boxes `height` rows high that want to start at `wanted` (in the order
// they stand, top first): each at least `height` + `gap` below the one before,
// inside [lo, hi - height] while they fit there, each as near its wish as that allows.
std::vector<int> StackBoxes(const std::vector<int>& wanted, int height, int gap, int lo, int hi);

// Lays chart.Trades() out over the price pane of `scene` (whose panes are laid
// out), with the drag and the selection of chart.Pointer(). The hit test is
// TradeLineAt (hittest.h).
void LayoutTradeLines(const TGP& chart, ChartScene& scene);

// The price the row y of the price pane points at, rounded to its decimals;
// none without a laid-out price pane or outside its plotting rows.
std::optional<double> TradePriceAtRow(const ChartScene& scene, int y);
// The same for a point, which must also lie within the plotting columns.
std::optional<double> TradePriceAt(const ChartScene& scene, int x, int y);
// `price` with the decimals of the price pane.
std::string FormatTradePrice(const TradeLinesScene& trades, double price);

}  // namespace corvane
