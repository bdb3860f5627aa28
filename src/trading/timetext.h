// Local wall-clock times written into archives.
#pragma once

#include <chrono>
#include <string>

namespace corvane {

// strftime pattern on the local time, optionally followed by three digits of milliseconds.
std::string localTimeText(std::chrono::system_clock::time_point t, const char* pattern, bool millis = false);

inline std::string archiveNameAt(std::chrono::system_clock::time_point t) {
  return "T" + localTimeText(t, "%Y_%m_%d_%H_%M_%S");  // T2023_09_15_14_30_05
}
inline std::string compactTime(std::chrono::system_clock::time_point t) {
  return localTimeText(t, "%Y%m%d%H%M%S");  // yyyymmddhhnnss
}
inline std::string compactTimeMillis(std::chrono::system_clock::time_point t) {
  return localTimeText(t, "%Y%m%d%H%M%S", true);  // yyyymmddhhnnsszzz
}
inline std::string tradeTime(std::chrono::system_clock::time_point t) {
  return localTimeText(t, "%Y%m%d %H%M%S");  // YYYYMMDD HHNNSS
}

}  // namespace corvane
