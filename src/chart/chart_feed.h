// Feeding the chart from the replay series: the bars of the chart's period, the
// intraday tick list of a day and the previous day's close.
#pragma once

#include <array>
#include <vector>

#include "chart/tgp.h"
#include "common/messages.h"
#include "market/price.h"
#include "market/replay_clock.h"
#include "market/tstock.h"

namespace corvane {

inline constexpr int kChartWindowBars = 10001;

// The base series a chart is fed, and a formula run standing in for one: the
// newest (at most 10,001) of `bars` as date, time, open, high, low, close,
// amount, vol (in kBarColumnNames' order), with `newest` (when not null) in
// place of the last; without it and with showWholeLastBar false the last shows
// its open only. `out` keeps its buffers from call to call.
inline constexpr const char* kBarColumnNames[8] = {"date", "time", "open", "high", "low", "close", "amount", "vol"};
struct BarColumns {
  std::array<std::vector<double>, 8> values;
  int count = 0;
};
void MakeBarColumns(const std::vector<Price>& bars, bool showWholeLastBar, const Price* newest, BarColumns& out);

// Hands the chart the newest (at most 10,001) bars of its period as the series
// date, time, open, high, low, close, amount, vol. With showWholeLastBar false the
// newest base bar shows its open only (see Tstock::RevealedBar): the chart's newest
// bar is the aggregate of the revealed rows, on every period. Nothing changes when the period has no bars.
// The chart only shows: the account is marked from the replay series itself.
void FillChart(TGP& chart, const Tstock& stock, bool showWholeLastBar);
// The chart set to show `period` of what the replay has revealed (the newest bar
// as the aggregate of its revealed rows, see ReplayClock::newestBar).
void FillChart(TGP& chart, const ReplayClock& clock, TWeekStyle period);
// Empties K_Main, then hands it the newest (at most 10,001) of these bars of period p.
// With showWholeLastBar false the newest bar shows its open only.
void FeedChartBars(TGP& chart, TWeekStyle p, const std::vector<Price>& bars, bool showWholeLastBar);
// The same with `newest` (when not null) drawn in place of the last of `bars`, as it is.
void FeedChartBars(TGP& chart, TWeekStyle p, const std::vector<Price>& bars, bool showWholeLastBar,
                   const Price* newest);

// The revealed 1-minute bars of the day n days back (0 = the current day, n past
// the first day: the first day) as ticks, oldest first. Nothing is revealed: the
// current day is listed up to its newest revealed minute. "日线为0！" and an empty
// list when there are no daily bars.
Arrtick GetFsTick(const Tstock& stock, int n, MessageSink& sink);

// The status bar's chart figures: "T:" the bars held, "L：" the first bar shown.
std::string ChartStatusText(const TGP& chart);

// The previous trading day (a bar whose Sps is -10,000,000 when there is none).
Price Pzuoshou(const Tstock& stock);

}  // namespace corvane
