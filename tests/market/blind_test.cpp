#include "market/blind.h"

#include <gtest/gtest.h>

#include <set>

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
  const auto mask = BlindMask::For(bars, 4);  // close 3505 reads 1000
  ASSERT_TRUE(mask);
  std::vector<Price> shown = bars;
  mask->Apply(shown);
  EXPECT_NEAR(shown[4].Sps, 1000.0, 1e-3);
  EXPECT_NEAR(shown[0].Spk, 3500 * 1000.0 / 3505, 1e-3);
  EXPECT_NEAR(mask->RealPrice(shown[7].Spg), bars[7].Spg, 1e-2);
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
  BlindMask::WithFactor(bars, *factor).Apply(again);
  for (std::size_t i = 0; i < bars.size(); ++i) {
    EXPECT_EQ(again[i].Srq, shown[i].Srq);
    EXPECT_EQ(again[i].Sps, shown[i].Sps);
  }
}

TEST(BlindMask, BadInputGivesNoMask) {
  EXPECT_FALSE(BlindMask::For({}, 0));
  std::vector<Price> bars = days({20240102}, 2);
  EXPECT_FALSE(BlindMask::For(bars, 5));
  bars[1].Sps = 0;
  EXPECT_FALSE(BlindMask::For(bars, 1));
  for (const char* text : {"", "abc", "0", "-3", "1e999", "2x"}) EXPECT_FALSE(BlindMask::DecodeFactor(text)) << text;
}

TEST(BlindMask, HiddenTextRoundTrips) {
  EXPECT_EQ(HideText("RBL8"), "52424c38");
  EXPECT_EQ(UnhideText(HideText("螺纹钢 RBL8")), "螺纹钢 RBL8");
  EXPECT_FALSE(UnhideText("5"));
  EXPECT_FALSE(UnhideText("zz"));
}

}  // namespace
}  // namespace corvane
