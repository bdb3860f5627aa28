#include "market/periods.h"

#include <array>

namespace corvane {
namespace {

constexpr std::array<PeriodRow, 16> kRows = {{
    {wsmin1, "1分钟", "1分钟", "1", 1, 0},
    {wsMin3, "3分钟", "3分钟", "3", 3, 0},
    {wsMin5, "5分钟", "5分钟", "5", 5, 0},
    {wsmin10, "10分钟", "10分钟", "10", 10, 0},
    {wsMin15, "15分钟", "15分钟", "15", 15, 0},
    {wsMin30, "30分钟", "30分钟", "30", 30, 0},
    {wsMin60, "60分钟", "60分钟", "60", 60, 0},
    {wsMin120, "", "120分钟", "", 120, 0},
    {wsMin240, "240分钟", "240分钟", "", 240, 0},
    {wsMin480, "480分钟", "480分钟", "", 480, 0},
    // A week, a month, a season and a year of minutes count seven, 22, 66 and
    // 250 days of 240 minutes: the week as the pop-up menu always counted it.
    {wsDay, "日线", "日线", "日", 240, 1},
    {wsWeek, "周线", "周线", "周", 1680, 5},
    {wsMonth, "月线", "月线", "月", 5280, 22},
    {wsDay45, "", "45天", "", 10800, 45},
    {wsJi, "季度线", "季线", "季", 15840, 66},
    {wsYear, "年线", "年线", "年", 60000, 250},
}};

}  // namespace

std::span<const PeriodRow> PeriodTable() { return kRows; }

const PeriodRow* FindPeriod(TWeekStyle period) {
  for (const PeriodRow& r : kRows)
    if (r.period == period) return &r;
  return nullptr;
}

bool PeriodOffered(TWeekStyle base, TWeekStyle period) {
  const PeriodRow* r = FindPeriod(period);
  if (!r || r->caption.empty()) return false;
  return base == wsDay ? r->dayRatio > 0 : true;
}

std::optional<int> PeriodRatio(TWeekStyle base, TWeekStyle period) {
  if (!PeriodOffered(base, period)) return std::nullopt;
  const PeriodRow* r = FindPeriod(period);
  return base == wsDay ? r->dayRatio : r->minuteRatio;
}

}  // namespace corvane
