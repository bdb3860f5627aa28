// The ticks of the review charts' value axes (the blind returns, the equity).
#include "chart/axis_ticks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>

namespace corvane {
namespace {

// The smallest step of 1, 2 or 5 times a power of ten whose whole steps around
// [low, high] number at most maxTicks, found by trying them from small to large.
double smallestRoundStep(double low, double high, int maxTicks) {
  for (int power = -8; power <= 12; ++power)
    for (double m : {1.0, 2.0, 5.0}) {
      const double step = m * std::pow(10.0, power);
      const double count = std::ceil(high / step - 1e-9) - std::floor(low / step + 1e-9) + 1;
      if (count <= maxTicks) return step;
    }
  return 0;
}

TEST(AxisTicks, RoundStepsCoverTheValuesAndZeroNeverReadsMinusZero) {
  struct Case {
    double low, high;
    int maxTicks;
  };
  const Case cases[] = {{-1.5, 1.5, 6}, {-0.4, 1.2, 6}, {-0.4, -0.1, 6}, {-12.3, 48.7, 6},
                        {0.001, 0.004, 5}, {-0.26, 0.31, 4}, {95, 1003, 6}, {-3, 0, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.low) + " .. " + std::to_string(c.high));
    const AxisTicks t = NiceAxisTicks(c.low, c.high, c.maxTicks);
    EXPECT_NEAR(t.step, smallestRoundStep(c.low, c.high, c.maxTicks), 1e-12);
    EXPECT_LE(t.min, c.low);
    EXPECT_GE(t.max, c.high);
    ASSERT_EQ(t.values.size(), t.labels.size());
    EXPECT_LE(static_cast<int>(t.values.size()), c.maxTicks);
    std::set<std::string> distinct;
    for (std::size_t i = 0; i < t.values.size(); ++i) {
      EXPECT_NEAR(std::remainder(t.values[i], t.step), 0, t.step * 1e-9);
      char text[64];
      std::snprintf(text, sizeof text, "%.*f", t.decimals, t.values[i]);
      EXPECT_EQ(t.labels[i], t.values[i] == 0 ? std::string(t.decimals ? "0." + std::string(t.decimals, '0') : "0")
                                              : std::string(text));
      EXPECT_NE(t.labels[i].rfind("-0", 0) == 0 && std::stod(t.labels[i]) == 0, true) << t.labels[i];
      distinct.insert(t.labels[i]);
    }
    EXPECT_EQ(distinct.size(), t.labels.size());
  }
  // The returns -1.5 % .. 1.5 %: whole percents.
  EXPECT_EQ(NiceAxisTicks(-1.5, 1.5).labels, (std::vector<std::string>{"-2", "-1", "0", "1", "2"}));
}

TEST(AxisTicks, OneValueOrNoneGetsRoomAround) {
  for (double v : {0.0, 5.0, -0.25}) {
    const AxisTicks t = NiceAxisTicks(v, v);
    EXPECT_LT(t.min, v);
    EXPECT_GT(t.max, v);
    for (const std::string& l : t.labels) EXPECT_NE(l.rfind("-0", 0) == 0 && std::stod(l) == 0, true) << l;
  }
  const AxisTicks bad = NiceAxisTicks(NAN, INFINITY);
  EXPECT_GE(bad.values.size(), 2u);
}

}  // namespace
}  // namespace corvane
