#include "session/signals.h"

#include <cmath>
#include <string>

#include "common/paths.h"

namespace corvane {

std::optional<double> formulaValue(TChartPane& pane, std::string_view name) {
  const std::string key = toLowerAscii(name);
  if (const auto* item = pane.ls.find(key); item && item->numeric) return item->value;
  // A series whose last bar has no value defines nothing at that bar.
  if (Tbian* series = pane.GetBian(key); series && series->last() != kInvalid) return series->last();
  return std::nullopt;
}

bool signalOn(std::optional<double> value) { return value && std::fabs(*value - 1) < 0.01; }

}  // namespace corvane
