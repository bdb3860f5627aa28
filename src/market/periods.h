// The periods a chart can show, in one table: the captions every route offers
// them under (the main window's toolbar and pop-up menu, the multi-period view,
// corvane-sim) and the display ratio each sets over the base data (base bars per
// displayed bar), which decides whether "上一K线" may step back.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "market/price.h"

namespace corvane {

struct PeriodRow {
  TWeekStyle period;
  std::string_view caption;       // the pop-up menu's item ("季度线"); empty: not in the main menus
  std::string_view chartCaption;  // the chart's title, the toolbar's hint, the multi-period menu ("季线")
  std::string_view button;        // the toolbar button ("季"); empty: no button
  int minuteRatio;                // 1-minute bars per displayed bar
  int dayRatio;                   // daily bars per displayed bar; 0: a part of a day
};

// Every period the multi-period view offers, shortest first.
std::span<const PeriodRow> PeriodTable();
// The row of a period; null for one the table does not hold (分笔, 自定义).
const PeriodRow* FindPeriod(TWeekStyle period);

// Over 1-minute data (base wsmin1) every period of the main menus is offered;
// over daily data (base wsDay) the day and longer. The ratio follows the base:
// 日线 is 240 minutes over 1-minute data and 1 day over daily data, whichever
// route chose it. nullopt: the period is not offered over that base.
std::optional<int> PeriodRatio(TWeekStyle base, TWeekStyle period);
bool PeriodOffered(TWeekStyle base, TWeekStyle period);

}  // namespace corvane
