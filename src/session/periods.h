// The period items of the chart's menus and toolbar over the session's base data
// (the table itself is market/periods.h) and the period names scripts use.
#pragma once

#include <optional>
#include <string_view>

#include "market/periods.h"
#include "market/price.h"
#include "session/settings.h"

namespace corvane {

// The chart period of the base data: wsmin1 over 1-minute data, wsDay over daily data.
TWeekStyle basePeriodOf(BasePeriod base);
// The display ratio a period item sets over this base data (日线: 240 over
// 1-minute data, 1 over daily data); nullopt for a period not offered over it.
std::optional<int> periodRatio(BasePeriod base, TWeekStyle period);

// A period by name: "wsMin5", "5", "5分钟", "5min", "day", "week", "month",
// "season", "year" (any letter case). nullopt for anything else.
std::optional<TWeekStyle> parsePeriodName(std::string_view text);

}  // namespace corvane
