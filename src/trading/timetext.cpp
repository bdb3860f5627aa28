/*
 * Formats a time point as local wall-clock text through strftime, optionally with three
 * millisecond digits appended.
 */
#include "trading/timetext.h"

#include <cstdio>
#include <ctime>

namespace corvane {

std::string localTimeText(std::chrono::system_clock::time_point t, const char* pattern, bool millis) {
  using namespace std::chrono;
  const std::time_t seconds = system_clock::to_time_t(t);
  std::tm local{};
  localtime_r(&seconds, &local);
  char buffer[64];
  std::size_t n = std::strftime(buffer, sizeof buffer, pattern, &local);
  std::string text(buffer, n);
  if (millis) {
    auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count() % 1000;
    // Before the epoch the remainder is negative, so -250 becomes 750 and still prints as three
    // digits.
    if (ms < 0) ms += 1000;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", static_cast<int>(ms));
    text += digits;
  }
  return text;
}

}  // namespace corvane
