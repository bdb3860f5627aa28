// The trade lines as laid out on the price pane (the main pane of the bar view,
// the price pane of the time-sharing view): the row of each line in the visible
// prices, its label box at the right end with a close box, its price tag on the
// price axis, and an arrow tag at the pane's top or bottom edge for each pending
// order beyond the visible prices. Laid out with the rest of the chart (see
// chart_scene.h); painters, hit tests and the input read it. A line is drawn in
// its own colour as that reads on the chart's background (ReadableOn).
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

// One line in the visible prices. Rectangles are control pixels, Right and
// Bottom exclusive; an empty rectangle (Right <= Left) is not drawn.
struct TradeLineShape {
  int index = -1;           // the line in chart.Trades().Lines()
  TradeLine line;           // as the session handed it over
  double price = 0;         // where it is drawn: the dragged price while dragged
  int y = 0;                // its row
  int left = 0, right = 0;  // the plotting columns it spans (right exclusive)
  TRect label;              // the box at its right end
  std::string text;         // the label's text (with the new price while dragged)
  TRect close;              // the close box of a closable line
  TRect tag;                // the price tag on the price axis
  std::string tagText;
  bool dashed = false;      // pending orders
  bool selected = false, dragged = false;
};

// A pending order beyond the visible prices: an arrow up (above) or down with
// its label, at the plotting area's top or bottom edge.
struct TradeEdgeTag {
  int index = -1;
  bool above = true;
  TRect box;
  std::string text;
  std::uint32_t colour = 0;
};

struct TradeLinesScene {
  int pane = -1;  // shown index of the price pane; -1: nothing laid out
  // The plotting area of that pane in control pixels (right and bottom inclusive).
  int plotLeft = 0, plotTop = 0, plotRight = 0, plotBottom = 0;
  int decimals = 0;                // prices are rounded to the decimals of the pane's closes
  std::optional<double> lastClose;  // last value of the pane's close series
  std::vector<TradeLineShape> lines;
  std::vector<TradeEdgeTag> edges;
};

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
