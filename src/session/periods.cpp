/*
 * Maps the session's base data to its chart period and ratio, and turns period names into periods.
 * parsePeriodName walks the alias table in order, matching each period by its alias, its table
 * caption or its style name, and for minute periods its minute count.
 */
#include "session/periods.h"

#include <array>
#include <string>

#include "common/paths.h"

namespace corvane {
namespace {

struct Alias {
  TWeekStyle period;
  const char* name;
};

constexpr std::array<Alias, 14> kAliases = {{
    {wsmin1, "1min"},    {wsMin3, "3min"},   {wsMin5, "5min"},   {wsmin10, "10min"}, {wsMin15, "15min"},
    {wsMin30, "30min"},  {wsMin60, "60min"}, {wsMin240, "240min"}, {wsMin480, "480min"}, {wsDay, "day"},
    {wsWeek, "week"},    {wsMonth, "month"}, {wsJi, "season"},   {wsYear, "year"},
}};

}  // namespace

// Every base other than Minute falls back to wsDay.
TWeekStyle basePeriodOf(BasePeriod base) { return base == BasePeriod::Minute ? wsmin1 : wsDay; }

std::optional<int> periodRatio(BasePeriod base, TWeekStyle period) {
  return PeriodRatio(basePeriodOf(base), period);
}

std::optional<TWeekStyle> parsePeriodName(std::string_view text) {
  for (const Alias& a : kAliases) {
    const PeriodRow* row = FindPeriod(a.period);
    // The caption comparison is case-sensitive; the alias and the style name ignore case.
    if (equalsIgnoreCase(text, a.name) || text == row->caption || equalsIgnoreCase(text, WeekStyleName(a.period)))
      return a.period;
    // Only periods up to wsMin480 also match their row's minuteRatio written as plain digits.
    if (a.period <= wsMin480 && text == std::to_string(row->minuteRatio)) return a.period;
  }
  return std::nullopt;
}

}  // namespace corvane
