#include "session/periods.h"

#include <array>
#include <string>

#include "common/paths.h"

namespace corvane {
namespace {

struct Entry {
  TWeekStyle period;
  int toolbar;  // 0: no toolbar button
  int menu;
  const char* alias;
};

constexpr std::array<Entry, 14> kItems = {{
    {wsmin1, 1, 1, "1min"},
    {wsMin3, 3, 3, "3min"},
    {wsMin5, 5, 5, "5min"},
    {wsmin10, 10, 10, "10min"},
    {wsMin15, 15, 15, "15min"},
    {wsMin30, 30, 30, "30min"},
    {wsMin60, 60, 60, "60min"},
    {wsMin240, 0, 240, "240min"},
    {wsMin480, 0, 480, "480min"},
    {wsDay, 1, 240, "day"},
    {wsWeek, 5, 1680, "week"},
    {wsMonth, 22, 5280, "month"},
    {wsJi, 66, 15840, "season"},
    {wsYear, 250, 60000, "year"},
}};

const Entry* find(TWeekStyle period) {
  for (const Entry& e : kItems)
    if (e.period == period) return &e;
  return nullptr;
}

}  // namespace

std::optional<int> toolbarRatio(TWeekStyle period) {
  const Entry* e = find(period);
  if (!e) return std::nullopt;
  return e->toolbar ? e->toolbar : e->menu;
}

std::optional<int> menuRatio(TWeekStyle period) {
  const Entry* e = find(period);
  return e ? std::optional<int>(e->menu) : std::nullopt;
}

std::optional<TWeekStyle> parsePeriodName(std::string_view text) {
  for (const Entry& e : kItems) {
    const std::string minutes = std::to_string(e.menu);
    if (equalsIgnoreCase(text, e.alias) || text == WeekStyleCaption(e.period) ||
        equalsIgnoreCase(text, WeekStyleName(e.period)))
      return e.period;
    if (e.period <= wsMin480 && text == minutes) return e.period;
  }
  return std::nullopt;
}

}  // namespace corvane
