// The ticks of a value axis: a round step (1, 2 or 5 times a power of ten), the
// range widened to whole steps, and one label per tick with as many decimals as
// the step needs. Zero reads "0", never "-0".
#pragma once

#include <string>
#include <vector>

namespace corvane {

struct AxisTicks {
  double min = 0, max = 0, step = 1;  // the axis range: whole steps around the values
  int decimals = 0;                   // decimals the step needs
  std::vector<double> values;         // min, min + step, ... max
  std::vector<std::string> labels;    // one per value
};

// Ticks for values from `low` to `high`, at most `maxTicks` of them (at least 2).
// Equal values get a range of one step around them.
AxisTicks NiceAxisTicks(double low, double high, int maxTicks = 6);

// The distance between the labels of an axis of `points` numbered points (an
// equity curve's): 1, 2 or 5 times a power of ten, so the labels stand on whole
// point numbers, at most six of them from 0.
double equityAxisStep(int points);

}  // namespace corvane
