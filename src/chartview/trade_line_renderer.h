// Paints the trade lines with QtGui as the chart laid them out (scene.trades):
// pending orders dashed, the position and its stop and target solid, each in
// its colour as it reads on the background; a label on a filled box, stacked
// beside the newest bars, with the close box of a closable line, a price tag on
// the price axis, and arrow markers at the edges for lines beyond the visible prices.
#pragma once

#include <QFont>
#include <cstdint>

#include "chart/chart_scene.h"

class QPainter;

namespace corvane {

// The painter's origin is the control's top-left corner; the lines stay in
// the price pane. `background` is the chart's Color.
void PaintTradeLines(QPainter& p, const ChartScene& scene, const QFont& font, std::uint32_t background);

// The colour a trade line of `colour` is drawn in on `background`, and the
// colour of the texts on its filled boxes.
std::uint32_t TradeLineInk(std::uint32_t colour, std::uint32_t background);
std::uint32_t TradeLabelTextColour(std::uint32_t ink);

}  // namespace corvane
