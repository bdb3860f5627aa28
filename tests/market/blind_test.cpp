#include "market/blind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

#include "common/messages.h"
#include "market/tdx.h"
#include "market/tstock.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

std::vector<Price> days(const std::vector<std::int32_t>& dates, int barsPerDay) {
  std::vector<Price> out;
  float p = 3500;
  for (std::int32_t d : dates)
    for (int i = 0; i < barsPerDay; ++i) {
      Price b;
      b.Srq = d;
      b.Ssj = 901 + i;
      b.Spk = p;
      b.Spg = p + 5;
      b.Spd = p - 5;
      b.Sps = p + 1;
      p += 1;
      out.push_back(b);
    }
  return out;
}

TEST(BlindMask, MadeUpWeekdaysAreWeekdaysLongBeforeAnyData) {
  EXPECT_EQ(MadeUpWeekday(0), 19000101);
  EXPECT_EQ(MadeUpWeekday(4), 19000105);  // Friday
  EXPECT_EQ(MadeUpWeekday(5), 19000108);  // the next Monday
  EXPECT_LT(MadeUpWeekday(20 * 260), 19300101);
}

TEST(BlindMask, PricesScaleToAThousandAndDatesAreMadeUpBothWays) {
  const std::vector<std::int32_t> real = {20240102, 20240103, 20240105, 20240108};
  std::vector<Price> bars = days(real, 3);
  const auto mask = BlindMask::For(bars, 4, 0);  // close 3505 reads 1000
  ASSERT_TRUE(mask);
  std::vector<Price> shown = bars;
  mask->Apply(shown);
  EXPECT_EQ(shown[4].Sps, 1000.0);
  // Scaled, then rounded to the shown step: 3500 reads 998.57, shown 998.
  EXPECT_EQ(shown[0].Spk, 998.0);
  // Back by the factor: within half a shown step of the real price.
  EXPECT_NEAR(mask->RealPrice(shown[7].Spg), bars[7].Spg, kBlindPriceStep / 2 / mask->factor() + 1e-6);
  std::set<std::int32_t> shownDates;
  for (const Price& b : shown) {
    shownDates.insert(b.Srq);
    EXPECT_LT(b.Srq, 19010101);
  }
  EXPECT_EQ(shownDates.size(), real.size());  // one made-up day per trading day
  for (std::int32_t d : real) EXPECT_EQ(mask->RealDate(mask->ShownDate(d)), d);
  EXPECT_EQ(mask->ShownDate(20240104), 0);
  EXPECT_EQ(mask->RealDate(19991231), 0);
  EXPECT_EQ(shown[3].Ssj, bars[3].Ssj);  // times keep the sessions' shape

  // Resumed from the kept factor over the same bars: the same disguise.
  const auto factor = BlindMask::DecodeFactor(mask->EncodeFactor());
  ASSERT_TRUE(factor);
  std::vector<Price> again = bars;
  BlindMask::WithFactor(bars, *factor, mask->originDay()).Apply(again);
  for (std::size_t i = 0; i < bars.size(); ++i) {
    EXPECT_EQ(again[i].Srq, shown[i].Srq);
    EXPECT_EQ(again[i].Sps, shown[i].Sps);
  }
}

TEST(BlindMask, BadInputGivesNoMask) {
  EXPECT_FALSE(BlindMask::For({}, 0, 0));
  std::vector<Price> bars = days({20240102}, 2);
  EXPECT_FALSE(BlindMask::For(bars, 5, 0));
  EXPECT_FALSE(BlindMask::For(bars, 1, 2));
  bars[1].Sps = 0;
  EXPECT_FALSE(BlindMask::For(bars, 1, 0));
  for (const char* text : {"", "abc", "0", "-3", "1e999", "2x"}) EXPECT_FALSE(BlindMask::DecodeFactor(text)) << text;
}

// The k-th weekday from Monday 1900-01-01, by walking the calendar day by day.
std::int32_t kthWeekdayByWalking(int k) {
  using namespace std::chrono;
  sys_days day = year{1900} / January / 1;
  for (int seen = -1;; day += std::chrono::days{1}) {
    const weekday w{day};
    if (w != Saturday && w != Sunday && ++seen == k) break;
  }
  const year_month_day ymd{day};
  return int(ymd.year()) * 10000 + int(unsigned(ymd.month())) * 100 + int(unsigned(ymd.day()));
}

// The made-up calendar starts at the run's first day, whatever the real season:
// the n-th trading day from there is the n-th weekday from 1900-01-01, holidays
// and weekends of the real calendar leave no gap, and days before it count back.
TEST(BlindMask, MadeUpDaysCountTradingDaysFromTheRunsFirstDay) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> real;
    int firstDay;  // index of the run's first day in `real`
  };
  const std::vector<Case> cases = {
      {"June, the first day a Monday", {20220609, 20220610, 20220613, 20220614, 20220615, 20220616, 20220617, 20220620}, 2},
      {"a holiday week in October", {20220928, 20220929, 20220930, 20221010, 20221011, 20221012, 20221013, 20221014}, 1},
      {"December, the first day a Thursday", {20211229, 20211230, 20211231, 20220104, 20220105, 20220106, 20220107, 20220110}, 1},
      {"from the file's first day", {20240102, 20240103, 20240105, 20240108, 20240109, 20240110, 20240111, 20240112}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Price> bars = days(c.real, 3);
    const auto mask = BlindMask::For(bars, c.firstDay * 3 + 2, c.firstDay * 3);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->ShownDate(c.real[static_cast<std::size_t>(c.firstDay)]), 19000101);
    for (std::size_t i = 0; i < c.real.size(); ++i) {
      const int n = static_cast<int>(i) - c.firstDay;
      if (n >= 0) EXPECT_EQ(mask->ShownDate(c.real[i]), kthWeekdayByWalking(n)) << c.real[i];
      if (i > 0) EXPECT_LT(mask->ShownDate(c.real[i - 1]), mask->ShownDate(c.real[i]));
      EXPECT_LT(mask->ShownDate(c.real[i]), 19000201);
      EXPECT_EQ(mask->RealDate(mask->ShownDate(c.real[i])), c.real[i]);
    }
    // Resumed with the kept origin: the same made-up days.
    const BlindMask again = BlindMask::WithFactor(bars, mask->factor(), mask->originDay());
    for (std::int32_t d : c.real) EXPECT_EQ(again.ShownDate(d), mask->ShownDate(d));
  }
}

std::vector<std::filesystem::path> realDayFiles() {
  const std::filesystem::path dir = corvane::testing::realDayDataDir();
  return dir.empty() ? std::vector<std::filesystem::path>{} : ListFilesBreadthFirst(dir, ".txt");
}

// The smallest difference between two distinct values, by sorting them.
double smallestStep(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  double step = 0;
  for (std::size_t i = 1; i < values.size(); ++i) {
    const double d = values[i] - values[i - 1];
    if (d > 1e-9 && (step == 0 || d < step)) step = d;
  }
  return step;
}

// The shown prices of every real instrument, at starts spread over its history
// and at its lowest close (where one real tick is the largest part of the
// price), move in the same round step: the step says nothing of the level.
TEST(BlindMask, EveryRealInstrumentShowsTheSameRoundPriceStep) {
  const auto files = realDayFiles();
  if (files.empty()) GTEST_SKIP() << "no real daily data";
  CollectingSink sink;
  std::set<double> stepsShown;
  for (const auto& file : files) {
    Tstock s{&sink};
    s.fileName = file;
    s.startrow = 0;
    s.Setlastrow(1'000'000);
    ASSERT_TRUE(s.LoadBars()) << file;
    const std::vector<Price>& bars = s.Fp;
    const int n = static_cast<int>(bars.size());
    ASSERT_GT(n, 600) << file;
    std::vector<int> starts;
    for (int k = 0; k < 12; ++k) starts.push_back(300 + k * (n - 500) / 12);
    int lowest = 300;
    for (int i = 300; i < n - 200; ++i)
      if (bars[static_cast<std::size_t>(i)].Sps < bars[static_cast<std::size_t>(lowest)].Sps) lowest = i;
    starts.push_back(lowest);
    for (int start : starts) {
      const auto mask = BlindMask::For(bars, start, start - 300);
      ASSERT_TRUE(mask) << file;
      std::vector<Price> shown = bars;
      mask->Apply(shown);
      EXPECT_EQ(shown[static_cast<std::size_t>(start)].Sps, 1000.0) << file;
      std::vector<double> prices;
      for (int i = start - 300; i < start + 200; ++i) {
        const Price& b = shown[static_cast<std::size_t>(i)];
        for (double p : {b.Spk, b.Spg, b.Spd, b.Sps}) {
          prices.push_back(p);
          EXPECT_EQ(std::remainder(p, kBlindPriceStep), 0.0) << file << " row " << i << " shows " << p;
        }
      }
      const double step = smallestStep(prices);
      stepsShown.insert(std::round(step * 1e6) / 1e6);
      if (step != kBlindPriceStep) ADD_FAILURE() << file << " from row " << start << " moves in steps of " << step;
    }
  }
  EXPECT_EQ(stepsShown, std::set<double>{kBlindPriceStep});
}

TEST(BlindMask, HiddenTextRoundTrips) {
  EXPECT_EQ(HideText("RBL8"), "52424c38");
  EXPECT_EQ(UnhideText(HideText("螺纹钢 RBL8")), "螺纹钢 RBL8");
  EXPECT_FALSE(UnhideText("5"));
  EXPECT_FALSE(UnhideText("zz"));
}

}  // namespace
}  // namespace corvane
