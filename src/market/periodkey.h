// Period keys: the date-time that closes the period bar holding a minute.
// Date-times are day counts since 1899-12-30 with the time of day as the fraction.
#pragma once

#include <array>
#include <cstdint>

#include "market/price.h"

namespace corvane {

// An invalid date or time (no such calendar day, or a time the period rejects) yields 0, the epoch.
inline constexpr double kNoPeriodKey = 0.0;

// End of the bar of `period` holding the minute date yyyymmdd, time hhmm.
double GetPeriodKey(TWeekStyle period, std::int32_t date, std::int32_t time);
// The minute itself (seconds 0).
double GetBarDateTime(std::int32_t date, std::int32_t time);
// Keys of all 17 aggregated periods at once (what revealing one bar needs).
void GetPeriodKeys(std::int32_t date, std::int32_t time, std::array<double, kPeriodCount>& keys);

// Computes the 17 keys of bar after bar, reusing the date's work while the date repeats.
class PeriodKeyCalculator {
 public:
  void Keys(std::int32_t date, std::int32_t time, std::array<double, kPeriodCount>& keys);

 private:
  std::int32_t date_ = -1;
  bool valid_ = false;
  double serial_ = 0, week_ = 0, month_ = 0, year_ = 0, ji_ = 0;
};

// Day count of a calendar date; false when the date does not exist (years 1..9999).
bool EncodeDateSerial(int year, int month, int day, double& serial);
// A date-time as yyyymmdd and hhmm, rounded to the millisecond as the labels of bars are.
// labelDateTime (optional) receives GetBarDateTime(date, hhmm) of the result.
void DecodeDateTimeLabel(double dateTime, std::int32_t& date, std::int32_t& hhmm,
                         double* labelDateTime = nullptr);

}  // namespace corvane
