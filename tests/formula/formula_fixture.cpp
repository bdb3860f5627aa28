/*
 * Helpers for the formula tests: feed loads one bar set into a TGS as named series, values copies
 * a resolved series back out, compiled runs the compiler on one text in a throwaway TGS, and
 * expectSeries compares two series bar by bar. values cuts each series at the TGS data length, so
 * its result is meaningful only after feed.
 */
#include "formula_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvane::testing {

void feed(TGS& gs, const std::vector<double>& close, const std::vector<double>& open,
          const std::vector<double>& high, const std::vector<double>& low, const std::vector<double>& vol) {
  int n = static_cast<int>(close.size());
  // Each bar gets time 1500 and a date one above the bar before, so bar 3 has date 20240104.
  std::vector<double> date(n), time(n, 1500);
  for (int i = 0; i < n; ++i) date[i] = 20240101 + i;  // January 2024, one bar a day
  gs.AddAll("date", date.data(), n);
  gs.AddAll("time", time.data(), n);
  if (!open.empty()) gs.AddAll("open", open.data(), n);
  if (!high.empty()) gs.AddAll("high", high.data(), n);
  if (!low.empty()) gs.AddAll("low", low.data(), n);
  if (!vol.empty()) gs.AddAll("vol", vol.data(), n);
  gs.AddAll("close", close.data(), n);
}

std::vector<double> values(TGS& gs, const std::string& name) {
  Tbian* b = gs.check(name);
  if (!b) return {};
  return std::vector<double>(b->value.begin(), b->value.begin() + gs.getdatalen());
}

std::vector<std::string> compiled(const std::string& text, std::string* error) {
  TGS gs;
  std::vector<std::string> src{text}, dst;
  bool ok = gs.Compile(src, dst);
  if (error) *error = ok ? std::string() : gs.FErrorString;
  return dst;
}

void expectSeries(const std::vector<double>& got, const std::vector<double>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (want[i] == kNone)
      EXPECT_EQ(got[i], kNone) << what << " bar " << i;
    else
      EXPECT_NEAR(got[i], want[i], 1e-4) << what << " bar " << i;
  }
}

}  // namespace corvane::testing
