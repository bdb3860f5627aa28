// The period items of the chart's menus and toolbar: the chart period each one
// shows and the display ratio it sets (base bars per displayed bar).
#pragma once

#include <optional>
#include <string_view>

#include "market/price.h"

namespace corvane {

struct PeriodItem {
  TWeekStyle zhouQi;
  int ratio;
};

// The toolbar's ratio of a period ("日线" 1, "周线" 5 ...); periods only the pop-up
// menu offers (240 and 480 minutes) give the menu's ratio. nullopt for a period
// that no item offers.
std::optional<int> toolbarRatio(TWeekStyle period);
// The pop-up menu's ratio ("日线" 240, "周线" 1680 ...); nullopt when not offered.
std::optional<int> menuRatio(TWeekStyle period);

// A period by name: "wsMin5", "5", "5分钟", "5min", "day", "week", "month",
// "season", "year" (any letter case). nullopt for anything else.
std::optional<TWeekStyle> parsePeriodName(std::string_view text);

}  // namespace corvane
