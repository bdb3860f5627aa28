// The order items of the main window's menu over the chart, one a kind of the
// order table: "在此价格买入限价…", "在此价格突破买入（止损单）…", "在此价格卖出限价…"
// and "在此价格跌破卖出（止损单）…". An item's id is its kind's value
// (OrderKindFromIndex gives the kind back).
#pragma once

#include <vector>

#include "chart/pane_commands.h"

namespace corvane {

// A kind is offered on the side of the last close where it waits (a buy limit
// below, a buy stop at or above ...): there it would not fill at once.
std::vector<PriceMenuItem> OrderMenuItems();

}  // namespace corvane
