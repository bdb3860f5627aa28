// Bar record, period codes and tick records shared by the whole system.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// One bar. Dates are yyyymmdd, times hhmm without leading zero (daily bars carry 930).
struct Price {
  std::int32_t Srq = 0;    // date
  std::int32_t Ssj = 0;    // time of the end of the bar
  float Spk = 0;           // open
  float Spg = 0;           // high
  float Spd = 0;           // low
  float Sps = 0;           // close
  float Scjl = 0;          // first quantity column ("amount" on the chart)
  float Scje = 0;          // second quantity column ("vol" on the chart)
  std::int32_t rIndex = 0; // line of the bar in its file; first constituent for aggregated bars
};

enum TWeekStyle : std::uint8_t {
  wsmin1, wsMin3, wsMin5, wsmin10, wsMin15, wsMin30, wsMin60, wsMin120, wsMin240, wsMin480,
  wsDay, wsWeek, wsMonth, wsDay45, wsJi, wsYear, wsFenBi, wsNone
};

inline constexpr int kPeriodCount = 17;  // codes 0..16 have an aggregation; wsNone has none

// "wsMin5" etc.; empty for codes outside 0..17.
std::string_view WeekStyleName(TWeekStyle ws);
// Caption offered by the main window ("5分钟"), empty when the period is not offered.
std::string_view WeekStyleCaption(TWeekStyle ws);
// A name (any letter case) or an ordinal 0..17.
std::optional<TWeekStyle> ParseWeekStyle(std::string_view text);

// The bars of one period, oldest first.
struct NperdPrice {
  TWeekStyle nperiod = wsmin1;
  std::vector<Price> value;
};

// Intraday tick.
struct rtick {
  std::int32_t ndate = 0;
  std::int32_t ntime = 0;
  float close = 0;
  float amount = 0;
  float vol = 0;
};
using Arrtick = std::vector<rtick>;

}  // namespace corvane
