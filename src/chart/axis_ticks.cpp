#include "chart/axis_ticks.h"

#include <algorithm>
#include <cmath>

#include "common/format.h"

namespace corvane {

AxisTicks NiceAxisTicks(double low, double high, int maxTicks) {
  maxTicks = std::max(maxTicks, 2);
  if (!std::isfinite(low) || !std::isfinite(high)) low = high = 0;
  if (low > high) std::swap(low, high);
  double span = high - low;
  if (!(span > 0)) span = std::max(std::abs(high) * 0.02, 1e-6);  // one value: a little room around it
  AxisTicks t;
  const double raw = span / (maxTicks - 1);
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  // The smallest round step that keeps to maxTicks (the range grows by up to a step at each end).
  for (double m : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0}) {
    t.step = m * magnitude;
    const double first = std::floor(low / t.step + 1e-9), last = std::ceil(high / t.step - 1e-9);
    if (last - first + 1 <= maxTicks) break;
  }
  long long first = static_cast<long long>(std::floor(low / t.step + 1e-9));
  long long last = static_cast<long long>(std::ceil(high / t.step - 1e-9));
  if (last == first) {  // equal values: a step either side
    --first;
    ++last;
  }
  t.decimals = std::max(0, -static_cast<int>(std::floor(std::log10(t.step) + 1e-9)));
  for (long long k = first; k <= last; ++k) {
    const double v = k == 0 ? 0.0 : static_cast<double>(k) * t.step;
    t.values.push_back(v);
    t.labels.push_back(formatFixed(v, t.decimals));
  }
  t.min = t.values.front();
  t.max = t.values.back();
  return t;
}

double equityAxisStep(int points) {
  const double span = std::max(1, points - 1);
  for (double decade = 1;; decade *= 10)
    for (double nice : {1.0, 2.0, 5.0})
      if (span / (nice * decade) <= 5) return nice * decade;
}

}  // namespace corvane
