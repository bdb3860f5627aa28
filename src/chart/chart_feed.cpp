/*
 * Turns a stock's or a replay clock's bars into the chart's eight base series, and reads out a
 * day's minute bars, a status line and the previous day's bar. FillChart picks the bars of the
 * chart's period and the newest revealed bar. FeedChartBars empties K_Main and copies in the
 * columns that MakeBarColumns builds. Only the last of the eight SetSeries calls repaints.
 */
#include "chart/chart_feed.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

namespace corvane {

// Without `newest`, the last of `bars` is drawn as it stands, apart from the open-only rule.
void FeedChartBars(TGP& chart, TWeekStyle p, const std::vector<Price>& bars, bool showWholeLastBar) {
  FeedChartBars(chart, p, bars, showWholeLastBar, nullptr);
}

void MakeBarColumns(const std::vector<Price>& bars, bool showWholeLastBar, const Price* newest, BarColumns& out) {
  const int count = static_cast<int>(bars.size());
  // Keeps at most the newest kChartWindowBars: 12,000 bars give first = 1,999 and n = 10,001,
  // while 5 bars give first = 0 and n = 5.
  const int first = std::max(0, count - kChartWindowBars);
  const int n = count - first;
  out.count = n;
  for (auto& c : out.values) c.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    // `newest` replaces only the last row; every other row comes from `bars`.
    const Price& b = newest && i == n - 1 ? *newest : bars[static_cast<std::size_t>(first + i)];
    const double values[] = {static_cast<double>(b.Srq), static_cast<double>(b.Ssj), b.Spk, b.Spg, b.Spd, b.Sps,
                             b.Scjl, b.Scje};
    for (int c = 0; c < 8; ++c) out.values[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] = values[c];
  }
  // High, low and close (columns 3 to 5) take the open's value, so the unfinished bar is a flat
  // mark at its open.
  if (!showWholeLastBar && !newest && n > 0)
    for (int c = 3; c <= 5; ++c) out.values[static_cast<std::size_t>(c)].back() = out.values[2].back();
}

void FeedChartBars(TGP& chart, TWeekStyle p, const std::vector<Price>& bars, bool showWholeLastBar,
                   const Price* newest) {
  // K_Main is emptied even when there are no bars, so an empty period leaves the chart blank.
  chart.K_Main().ClearBars();
  if (bars.empty()) return;
  BarColumns columns;
  MakeBarColumns(bars, showWholeLastBar, newest, columns);
  chart.SetOption(&ChartOptions::period, p);
  chart.SetOption(&ChartOptions::showBar3d, false);
  for (int c = 0; c < 8; ++c)
    chart.Data().SetSeries(kBarColumnNames[c], columns.values[static_cast<std::size_t>(c)].data(), columns.count, c == 7);
}

void FillChart(TGP& chart, const Tstock& stock, bool showWholeLastBar) {
  const TWeekStyle p = chart.Options().period;
  const std::vector<Price>& bars = stock.Bars(p);
  if (bars.empty()) return;
  // The newest bar shows what is revealed of it, whatever the period: while only the
  // newest base bar's open is known, the rows before it in the same bar count whole.
  const std::optional<Price> newest = stock.RevealedBar(p, showWholeLastBar);
  FeedChartBars(chart, p, bars, showWholeLastBar, newest ? &*newest : nullptr);
}

void FillChart(TGP& chart, const ReplayClock& clock, TWeekStyle period) {
  const std::vector<Price>& bars = clock.bars(period);
  // With nothing revealed, the period is still set, so the chart switches to it.
  if (bars.empty()) {
    chart.SetOption(&ChartOptions::period, period);
    return;
  }
  const std::optional<Price> newest = clock.newestBar(period);
  FeedChartBars(chart, period, bars, clock.wholeNewest(), newest ? &*newest : nullptr);
}

Arrtick GetFsTick(const Tstock& stock, int n, MessageSink& sink) {
  const std::vector<Price>& day = stock.Bars(wsDay);
  const std::vector<Price>& m1 = stock.Bars(wsmin1);
  if (day.empty()) {
    sink.show(MessageKind::Error, "日线为0！");
    return {};
  }
  const int count = static_cast<int>(day.size());
  // Clamps n: with 10 daily bars, n = 3 gives index 6, n = -1 gives 9 (the newest day), and n = 12
  // gives 0 (the first day).
  const int index = n < 0 ? count - 1 : (n > count - 1 ? 0 : count - 1 - n);
  const std::int32_t target = day[index].Srq;
  // The minutes ascend: the day's run is found from the newest end.
  auto end = m1.end();
  while (end != m1.begin() && std::prev(end)->Srq > target) --end;
  auto begin = end;
  while (begin != m1.begin() && std::prev(begin)->Srq == target) --begin;
  Arrtick ticks;
  ticks.reserve(static_cast<std::size_t>(end - begin));
  for (auto b = begin; b != end; ++b) ticks.push_back({b->Srq, b->Ssj, b->Sps, b->Scje, b->Scjl});
  return ticks;
}

std::string ChartStatusText(const TGP& chart) {
  return "T:" + std::to_string(chart.Data().BarCount()) + "  L：" + std::to_string(chart.View().LeftBar());
}

Price Pzuoshou(const Tstock& stock) {
  const std::vector<Price>& day = stock.Bars(wsDay);
  // With fewer than two daily bars, a default bar is returned, with Sps set to -10,000,000 as its
  // only mark.
  if (day.size() >= 2) return day[day.size() - 2];
  Price none;
  none.Sps = -10000000.0f;
  return none;
}

}  // namespace corvane
