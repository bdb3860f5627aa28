// ChartLook: how the chart looks beyond its display options (TGP::Look()): the
// background and the pane fill, and the switches of the time-sharing view's
// price axis. Plain values, read at layout and painting: a change shows at the
// next ReDraw. Nothing here is written to the configuration file.
#pragma once

#include <cstdint>

#include "chart/chart_types.h"

namespace corvane {

struct ChartLook {
  std::uint32_t background = clBlack;  // the chart's background colour
  std::uint32_t fillColor = clBlue;    // colour a pane's fill runs from, towards the background
  BackStyle fillStyle = wNone;         // direction of the pane fill; wNone: the plain background
  bool timeSharingFullHeight = false;  // "分时全高" (kept for the menu; the layout does not read it)
  bool timeSharingFullWidth = false;   // "分时全宽": the price range is symmetric around the previous close
  bool tenPercentRange = false;        // the range is ±10% of the previous close when that holds every price
  int timeSharingRows = 10;            // price rows of the time-sharing axis at most
};

}  // namespace corvane
