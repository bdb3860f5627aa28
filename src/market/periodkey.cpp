/*
 * Turns a yyyymmdd date and hhmm time into a day-serial date-time and, for each period, into the
 * key that closes the bar holding that minute. dateInfo splits and validates the date and derives
 * its serial with days-from-civil arithmetic; keyFor then applies one rule per period: minute
 * blocks, hour blocks, week, month end, year end or quarter-like end. PeriodKeyCalculator applies
 * the same rules to all 17 periods at once and caches the keys that depend only on the date.
 * DecodeDateTimeLabel runs the serial arithmetic backwards.
 */
#include "market/periodkey.h"

#include <cmath>

namespace corvane {
namespace {

constexpr double kMinutesPerDay = 1440.0;
// Week, month and year keys: end of the span (…23:59:59.999) minus one or three days plus 0.06 s.
constexpr double kEndOfDay = 86399999.0 / 86400000.0;
// Sixty milliseconds as a fraction of a day.
constexpr double kSixtyMs = 1.0 / 1440000.0;
// Quarter-like keys end at 23:59:59.
constexpr double kLastSecond = 86399.0 / 86400.0;

constexpr bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

constexpr int daysInMonth(int y, int m) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// Days since 1899-12-30 of a proleptic Gregorian date (civil-from-days arithmetic).
constexpr std::int64_t daySerial(int y, int m, int d) {
  // Months are counted from March, so February becomes the last month of the previous year and the
  // leap day falls at the end of that year.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 moves the count's origin from 0000-03-01 to 1970-01-01, and 25569 moves it on to
  // 1899-12-30. For example, 1970-01-01 gives 25569 and 1899-12-30 gives 0.
  return era * 146097 + doe - 719468 + 25569;
}

void civilFromSerial(std::int64_t serial, int& y, int& m, int& d) {
  std::int64_t z = serial - 25569 + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February go back to their own year, undoing the shift daySerial makes.
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

struct DateInfo {
  bool valid = false;
  int year = 0, month = 0, day = 0;
  double serial = 0;
};

// The parts are not range-checked here. EncodeDateSerial marks a date such as 20230230 invalid and
// leaves the serial at 0.
DateInfo dateInfo(std::int32_t date) {
  DateInfo info;
  info.year = date / 10000;
  info.month = date % 10000 / 100;
  info.day = date % 100;
  info.valid = EncodeDateSerial(info.year, info.month, info.day, info.serial);
  return info;
}

// m / 1440.0 and h / 24.0 for every minute and hour of a day (and one more day for the
// 1-minute keys of odd times), looked up instead of divided.
struct DayFractions {
  // 2881 entries cover minute offsets 0..2880, so odd 1-minute times that reach into the next day
  // still hit the table.
  double minute[2 * 1440 + 1]{};
  double hour[25]{};
  constexpr DayFractions() {
    for (int m = 0; m <= 2 * 1440; ++m) minute[m] = m / kMinutesPerDay;
    for (int h = 0; h <= 24; ++h) hour[h] = h / 24.0;
  }
};
constexpr DayFractions kFractions{};

// Negative offsets and offsets past 2880 fall back to the same division that filled the table, so
// the result does not depend on which path is taken.
inline double minuteFraction(int minutes) {
  return minutes >= 0 && minutes <= 2 * 1440 ? kFractions.minute[minutes] : minutes / kMinutesPerDay;
}

// Minute periods of n minutes: hh:00 closes the block before it; a block reaching
// minute 60 ends at the next hour :00.
double minuteBlockKey(double serial, int hour, int minute, int n) {
  // A time at hh:00 keys to that hour and so closes the block that ended there. For example, 10:00
  // with n=5 gives serial + 10/24.
  if (minute == 0) return serial + kFractions.hour[hour];
  // Rounds the minute up to a multiple of n: 10:07 with n=5 gives 10:10, and 10:10 stays 10:10.
  const int end = (minute + n - 1) / n * n;
  // An end of minute 60 or later becomes the next hour's :00. For example, 10:59 with n=15 gives
  // end 60 and key 11:00; at hour 23 the key is serial + 1.
  if (end >= 60) return serial + kFractions.hour[hour] + kFractions.hour[1];
  // Here end is below 60 and the caller has rejected hours outside 0..23, so the offset stays
  // inside the table.
  return serial + kFractions.minute[hour * 60 + end];
}

// Hour blocks of n hours: hh:00 opens the block starting at hh.
double hourBlockKey(double serial, int hour, int n) {
  // A block ends at the next multiple of n after the hour. For example, 09:xx with n=4 ends at
  // 12:00, 12:00 itself maps to 16:00, and an end of 24 becomes the next day's 00:00.
  const int end = (hour / n + 1) * n;
  return end >= 24 ? serial + 1.0 : serial + kFractions.hour[end];
}

double weekKey(double serial) {
  const std::int64_t s = static_cast<std::int64_t>(serial);
  // ISO weekday with Monday 1; the double modulo keeps it positive before the epoch. Serial 0
  // gives 6, a Saturday.
  const std::int64_t isoDay = ((s + 5) % 7 + 7) % 7 + 1;  // 1899-12-30 was a Saturday
  // This is the following Sunday, or the same day when it is a Sunday (isoDay 7).
  const double sunday = static_cast<double>(s + 7 - isoDay);
  // Sunday plus one day less 1 ms, minus three days, plus 60 ms lands on Friday 00:00:00.059 of
  // that week.
  return sunday + kEndOfDay - 3.0 + kSixtyMs;
}

// The last day plus one day less 1 ms, minus one day, plus 60 ms is that day's 00:00:00.059. For
// example, February 2024 keys to 2024-02-29 00:00:00.059.
double lastDayKey(int year, int month) {
  return static_cast<double>(daySerial(year, month, daysInMonth(year, month))) + kEndOfDay - 1.0 +
         kSixtyMs;
}

double jiKey(int year, int month) {
  // Months 7 to 10 close on October 31 and months 11 and 12 on December 31. For example, an August
  // date keys to October 31, 23:59:59.
  const int endMonth = month <= 3 ? 3 : month <= 6 ? 6 : month <= 10 ? 10 : 12;
  return static_cast<double>(daySerial(year, endMonth, daysInMonth(year, endMonth))) + kLastSecond;
}

double keyFor(TWeekStyle period, const DateInfo& di, int hour, int minute) {
  // An invalid date gives 0 for every period, whatever the time.
  if (!di.valid) return kNoPeriodKey;
  const bool badHour = hour > 23 || hour < 0;
  const bool badTime = badHour || minute > 59 || minute < 0;
  switch (period) {
    // The 1-minute key takes the time unchecked, so 2399 becomes 23:00 plus 99 minutes, which is
    // the next day's 00:39.
    case wsmin1: return di.serial + minuteFraction(hour * 60 + minute);
    case wsMin3: return badTime ? kNoPeriodKey : minuteBlockKey(di.serial, hour, minute, 3);
    case wsMin5: return badTime ? kNoPeriodKey : minuteBlockKey(di.serial, hour, minute, 5);
    case wsmin10:
    case wsMin15:
    case wsMin30:
    case wsMin60: {
      // These blocks accept minutes above 59, which minuteBlockKey rounds into the next hour; only
      // the 3- and 5-minute blocks reject them.
      if (badHour || minute < 0) return kNoPeriodKey;
      constexpr int kSpan[] = {10, 15, 30, 60};
      // The four cases are consecutive enumerators, so the difference indexes 0..3.
      return minuteBlockKey(di.serial, hour, minute, kSpan[period - wsmin10]);
    }
    case wsMin120: return badHour ? kNoPeriodKey : hourBlockKey(di.serial, hour, 2);
    case wsMin480: return badHour ? kNoPeriodKey : hourBlockKey(di.serial, hour, 8);
    case wsMin240:
    case wsFenBi:
    case wsNone: return badHour ? kNoPeriodKey : hourBlockKey(di.serial, hour, 4);
    case wsDay: return di.serial;
    case wsWeek: return weekKey(di.serial);
    case wsMonth: return lastDayKey(di.year, di.month);
    case wsYear: return lastDayKey(di.year, 12);
    case wsDay45:
    case wsJi: return jiKey(di.year, di.month);
  }
  // Reached only for a value outside the enumeration.
  return kNoPeriodKey;
}

}  // namespace

// Rejects years outside 1..9999, months outside 1..12 and days past the month's length, such as
// February 29 outside leap years, and leaves serial untouched.
bool EncodeDateSerial(int year, int month, int day, double& serial) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > daysInMonth(year, month))
    return false;
  serial = static_cast<double>(daySerial(year, month, day));
  return true;
}

double GetPeriodKey(TWeekStyle period, std::int32_t date, std::int32_t time) {
  // hhmm is split by division, so 930 is 09:30; a negative time yields negative parts.
  return keyFor(period, dateInfo(date), time / 100, time % 100);
}

double GetBarDateTime(std::int32_t date, std::int32_t time) {
  return keyFor(wsmin1, dateInfo(date), time / 100, time % 100);
}

void GetPeriodKeys(std::int32_t date, std::int32_t time, std::array<double, kPeriodCount>& keys) {
  // Each thread has its own calculator, so the date cache carries over between calls on one thread
  // and is never shared between threads.
  thread_local PeriodKeyCalculator calculator;
  calculator.Keys(date, time, keys);
}

void PeriodKeyCalculator::Keys(std::int32_t date, std::int32_t time, std::array<double, kPeriodCount>& keys) {
  // The date keys are recomputed only when the date changes; date_ starts at -1, so the first call
  // always computes them.
  if (date != date_) {
    const DateInfo di = dateInfo(date);
    date_ = date;
    valid_ = di.valid;
    if (valid_) {
      serial_ = di.serial;
      week_ = weekKey(di.serial);
      month_ = lastDayKey(di.year, di.month);
      year_ = lastDayKey(di.year, 12);
      ji_ = jiKey(di.year, di.month);
    }
  }
  // An invalid date fills every slot with 0, including wsDay.
  if (!valid_) {
    keys.fill(kNoPeriodKey);
    return;
  }
  const int hour = time / 100, minute = time % 100;
  const bool badHour = hour > 23 || hour < 0;
  const bool badMinute = minute < 0;
  const bool badTime = badHour || badMinute || minute > 59;
  // Each slot follows keyFor's rule for its period, so keys[p] equals GetPeriodKey(p, date, time).
  keys[wsmin1] = serial_ + minuteFraction(hour * 60 + minute);
  keys[wsMin3] = badTime ? kNoPeriodKey : minuteBlockKey(serial_, hour, minute, 3);
  keys[wsMin5] = badTime ? kNoPeriodKey : minuteBlockKey(serial_, hour, minute, 5);
  const bool badLong = badHour || badMinute;
  keys[wsmin10] = badLong ? kNoPeriodKey : minuteBlockKey(serial_, hour, minute, 10);
  keys[wsMin15] = badLong ? kNoPeriodKey : minuteBlockKey(serial_, hour, minute, 15);
  keys[wsMin30] = badLong ? kNoPeriodKey : minuteBlockKey(serial_, hour, minute, 30);
  keys[wsMin60] = badLong ? kNoPeriodKey : minuteBlockKey(serial_, hour, minute, 60);
  keys[wsMin120] = badHour ? kNoPeriodKey : hourBlockKey(serial_, hour, 2);
  keys[wsMin240] = badHour ? kNoPeriodKey : hourBlockKey(serial_, hour, 4);
  keys[wsMin480] = badHour ? kNoPeriodKey : hourBlockKey(serial_, hour, 8);
  keys[wsFenBi] = keys[wsMin240];
  keys[wsDay] = serial_;
  keys[wsWeek] = week_;
  keys[wsMonth] = month_;
  keys[wsYear] = year_;
  keys[wsDay45] = keys[wsJi] = ji_;
}

void DecodeDateTimeLabel(double dateTime, std::int32_t& date, std::int32_t& hhmm, double* labelDateTime) {
  double days = std::floor(dateTime);
  // Rounding to whole milliseconds absorbs floating error, so a value just below 0.75 still reads
  // as 64800000 ms, which is 18:00.
  auto ms = static_cast<std::int64_t>(std::llround((dateTime - days) * 86400000.0));
  // A fraction that rounds up to a full day becomes 00:00 of the next day.
  if (ms >= 86400000) {
    days += 1;
    ms -= 86400000;
  }
  // Labels of one day follow each other: remember the last day's date.
  thread_local double cachedDays = -1e18;
  thread_local std::int32_t cachedDate = 0;
  if (days != cachedDays) {
    int y = 0, m = 0, d = 0;
    civilFromSerial(static_cast<std::int64_t>(days), y, m, d);
    cachedDays = days;
    cachedDate = y * 10000 + m * 100 + d;
  }
  date = cachedDate;
  // Integer division drops the seconds and milliseconds, so 18:00:59.999 reads as 1800.
  const auto minutes = static_cast<int>(ms / 60000);
  hhmm = minutes / 60 * 100 + minutes % 60;
  // The same arithmetic as GetBarDateTime(date, hhmm).
  if (labelDateTime) *labelDateTime = days + minuteFraction(minutes);
}

}  // namespace corvane
