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

// Day count of a calendar date; false when the date does not exist (years 1..9999).
bool EncodeDateSerial(int year, int month, int day, double& serial);
// A date-time as yyyymmdd and hhmm, rounded to the millisecond as the labels of bars are.
void DecodeDateTimeLabel(double dateTime, std::int32_t& date, std::int32_t& hhmm);

}  // namespace corvane
