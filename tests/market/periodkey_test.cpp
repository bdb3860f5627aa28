/*
 * Checks how GetPeriodKey maps a bar's date and minute to the key of the period bar that contains
 * it. A parameterized table decodes each key with DecodeDateTimeLabel back into the date and time
 * that label the closing bar. The same table checks that GetPeriodKeys fills the same value into
 * each period's slot. Separate tests pin the fractional-day offsets of the calendar keys and the
 * day-serial encoding that GetBarDateTime and EncodeDateSerial use.
 */
#include <gtest/gtest.h>

#include "market/periodkey.h"

namespace corvane {
namespace {

// One row of the table: a period, an input bar date (yyyymmdd) and time (hhmm), and the expected
// label.
struct KeyCase {
  TWeekStyle period;
  int date, time;
  int labelDate, labelTime;  // the key as an aggregated bar's label
};

class PeriodKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PeriodKeyTest, KeyLabelsTheClosingBar) {
  const KeyCase& c = GetParam();
  std::int32_t date = 0, time = 0;
  DecodeDateTimeLabel(GetPeriodKey(c.period, c.date, c.time), date, time);
  EXPECT_EQ(date, c.labelDate);
  EXPECT_EQ(time, c.labelTime);
  // GetPeriodKeys fills one key per period index below kPeriodCount.
  std::array<double, kPeriodCount> keys;
  GetPeriodKeys(c.date, c.time, keys);
  // Periods numbered at or past kPeriodCount have no slot in the array, so only the single-key
  // form is checked for them.
  if (c.period < kPeriodCount) EXPECT_DOUBLE_EQ(keys[c.period], GetPeriodKey(c.period, c.date, c.time));
}

// Worked examples: in wsMin3, 09:01 closes at 09:03, 09:58 at 10:00, and a bar exactly on a
// boundary (09:00, 09:57) labels itself; 23:58 rolls to 00:00 of the next day, and 23:59 on Dec 31
// rolls into the next year. From wsMin120 up, 10:00 no longer labels itself but goes to 12:00.
INSTANTIATE_TEST_SUITE_P(
    Periods, PeriodKeyTest,
    ::testing::Values(
        KeyCase{wsmin1, 20230915, 931, 20230915, 931},
        KeyCase{wsMin3, 20230915, 900, 20230915, 900}, KeyCase{wsMin3, 20230915, 901, 20230915, 903},
        KeyCase{wsMin3, 20230915, 957, 20230915, 957}, KeyCase{wsMin3, 20230915, 958, 20230915, 1000},
        KeyCase{wsMin3, 20230915, 2358, 20230916, 0}, KeyCase{wsMin3, 20231231, 2359, 20240101, 0},
        KeyCase{wsMin5, 20230915, 901, 20230915, 905}, KeyCase{wsMin5, 20230915, 1000, 20230915, 1000},
        KeyCase{wsMin5, 20230915, 956, 20230915, 1000}, KeyCase{wsMin5, 20230915, 955, 20230915, 955},
        KeyCase{wsmin10, 20230915, 950, 20230915, 950}, KeyCase{wsmin10, 20230915, 951, 20230915, 1000},
        KeyCase{wsMin15, 20230915, 946, 20230915, 1000}, KeyCase{wsMin15, 20230915, 916, 20230915, 930},
        KeyCase{wsMin30, 20230915, 1031, 20230915, 1100}, KeyCase{wsMin30, 20230915, 1030, 20230915, 1030},
        KeyCase{wsMin60, 20230915, 1000, 20230915, 1000}, KeyCase{wsMin60, 20230915, 1001, 20230915, 1100},
        KeyCase{wsMin120, 20230915, 1000, 20230915, 1200}, KeyCase{wsMin120, 20230915, 959, 20230915, 1000},
        KeyCase{wsMin120, 20230915, 2300, 20230916, 0}, KeyCase{wsMin240, 20230915, 1459, 20230915, 1600},
        KeyCase{wsMin240, 20230915, 2101, 20230916, 0}, KeyCase{wsMin480, 20230915, 800, 20230915, 1600},
        KeyCase{wsMin480, 20230915, 759, 20230915, 800}, KeyCase{wsFenBi, 20230915, 1459, 20230915, 1600},
        KeyCase{wsNone, 20230915, 1459, 20230915, 1600}, KeyCase{wsDay, 20230915, 1459, 20230915, 0},
        // Week: Monday 2023-09-11 .. Sunday 2023-09-17 -> Friday the 15th.
        KeyCase{wsWeek, 20230911, 930, 20230915, 0}, KeyCase{wsWeek, 20230917, 930, 20230915, 0},
        KeyCase{wsWeek, 20230918, 930, 20230922, 0}, KeyCase{wsWeek, 20240101, 930, 20240105, 0},
        KeyCase{wsMonth, 20240210, 930, 20240229, 0}, KeyCase{wsMonth, 20230201, 930, 20230228, 0},
        KeyCase{wsYear, 20230105, 930, 20231231, 0}, KeyCase{wsJi, 20230301, 930, 20230331, 2359},
        KeyCase{wsJi, 20230401, 930, 20230630, 2359}, KeyCase{wsJi, 20230701, 930, 20231031, 2359},
        KeyCase{wsJi, 20231031, 930, 20231031, 2359}, KeyCase{wsJi, 20231101, 930, 20231231, 2359},
        KeyCase{wsDay45, 20230815, 930, 20231031, 2359},
        // Invalid inputs give the epoch.
        KeyCase{wsmin1, 20231345, 930, 18991230, 0}, KeyCase{wsDay, 20230230, 930, 18991230, 0},
        KeyCase{wsMin5, 20230915, 2401, 18991230, 0}, KeyCase{wsMin3, 20230915, 975, 18991230, 0},
        KeyCase{wsMin240, 20230915, 2500, 18991230, 0}, KeyCase{wsJi, 20231301, 930, 18991230, 0},
        KeyCase{wsMin5, 20230915, -5, 18991230, 0},
        // Minutes above 59 are no error for the 10..60-minute periods: next hour.
        KeyCase{wsmin10, 20230915, 975, 20230915, 1000}));

TEST(PeriodKey, WeekMonthYearKeysCarrySixtyMilliseconds) {
  const double friday = GetPeriodKey(wsDay, 20230915, 0);
  // The week key lies 0.059 seconds, expressed in days, after the plain day key of its Friday.
  EXPECT_NEAR(GetPeriodKey(wsWeek, 20230913, 1000) - friday, 0.059 / 86400, 1e-9);
  // The quarter-style key sits 86399 seconds into its label day, that is 23:59:59, which decodes
  // as time 2359.
  EXPECT_NEAR(GetPeriodKey(wsJi, 20230913, 1000) - GetPeriodKey(wsDay, 20231031, 0), 86399.0 / 86400, 1e-9);
}

TEST(PeriodKey, BarDateTimeIsTheMinute) {
  double serial = 0;
  ASSERT_TRUE(EncodeDateSerial(2023, 9, 15, serial));
  EXPECT_DOUBLE_EQ(serial, 45184);  // 2023-09-15 as a day count since 1899-12-30
  // 09:31 is 9*60+31 = 571 minutes, so the bar time is the day serial plus 571/1440.
  EXPECT_NEAR(GetBarDateTime(20230915, 931), serial + 571.0 / 1440, 1e-10);
  EXPECT_DOUBLE_EQ(GetBarDateTime(20230915, 931), GetPeriodKey(wsmin1, 20230915, 931));
  EXPECT_TRUE(EncodeDateSerial(1899, 12, 30, serial));
  EXPECT_EQ(serial, 0);
  // 2023 is not a leap year, so Feb 29 is rejected; 2024 is a leap year, so it is accepted. Year 0
  // is rejected too.
  EXPECT_FALSE(EncodeDateSerial(2023, 2, 29, serial));
  EXPECT_TRUE(EncodeDateSerial(2024, 2, 29, serial));
  EXPECT_FALSE(EncodeDateSerial(0, 1, 1, serial));
}

}  // namespace
}  // namespace corvane
