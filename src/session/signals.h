// Values the main pane's formula defines for automatic play: "CW" (share of the
// lots that could be opened), the signals "B" and "S", and the limits "zs"/"zy".
#pragma once

#include <optional>
#include <string_view>

#include "chart/chart_types.h"

namespace corvane {

// A single value of that name, or the last value of a series of that name;
// nullopt when the formula defines neither.
std::optional<double> formulaValue(TChartPane& pane, std::string_view name);

// A signal counts when its last value is within 0.01 of 1.
bool signalOn(std::optional<double> value);

}  // namespace corvane
