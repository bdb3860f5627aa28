// What the chart's input handling tells the program (TGP::Events()): set by
// whoever listens, raised by ChartInput and the chart widget. Unset ones are
// not raised.
#pragma once

#include <cstdint>
#include <functional>

#include "chart/chart_types.h"

namespace corvane {

struct ChartEvents {
  // Enter on a bar with the cursor shown: the bar's date and the close of the bar before it.
  std::function<void(std::int32_t date, float price)> barEntered;
  // A double click, with what the hit test found under it.
  std::function<void(TWeiStyle)> doubleClicked;
  // One notch of the mouse wheel.
  std::function<void()> wheelUp, wheelDown;
};

}  // namespace corvane
