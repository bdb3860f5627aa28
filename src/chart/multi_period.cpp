/*
 * Lays out and feeds a group of charts of one instrument, each showing its own period.
 * MultiPeriodView owns the charts and sets their names and options when it is built. AssignPeriods
 * gives each chart a period and then loads the stored configuration. drawdzq refills every chart
 * with the stock's bars for its period, and RePosition sizes the charts whose slot DzqSlots marks
 * as shown. The last width and height are kept, so later layout changes and redraws can place the
 * charts again.
 */
#include "chart/multi_period.h"

#include <algorithm>
#include <vector>

#include "chart/chart_config.h"
#include "chart/chart_feed.h"

namespace corvane {

// The place k is 3*(n%3) + n/3, which puts chart n in column n%3 and row n/3. Charts 0, 1 and 2
// fill row 0, and chart 4 lands in column 1, row 1. The mapping is its own inverse, so
// DzqChartAtPlace uses the same formula.
int DzqPlaceOfChart(int n) { return 3 * (n % 3) + n / 3; }
int DzqChartAtPlace(int k) { return 3 * (k % 3) + k / 3; }

TWeekStyle DzqPeriodOf(int n, int basePeriod, TWeekStyle defaultPeriod) {
  // When basePeriod is 0, chart n gets period n. Otherwise the first 8 charts get n + 7 and the
  // rest keep the given default.
  if (basePeriod == 0) return static_cast<TWeekStyle>(n);
  if (n < 8) return static_cast<TWeekStyle>(n + 7);
  return defaultPeriod;
}

bool IsDzqLayout(int layout) {
  return layout == kDzq4 || layout == kDzq6 || layout == kDzq9 || layout == kDzqSideBySide || layout == kDzqStacked;
}

std::array<DzqSlot, kDzqCharts> DzqSlots(int layout, int width, int height) {
  std::array<DzqSlot, kDzqCharts> slots{};
  int w = 0, h = 0;
  switch (layout) {
    case kDzq4: w = width / 2; h = height / 2; break;
    case kDzq6: w = width / 3; h = height / 2; break;
    case kDzq9: w = width / 3; h = height / 3; break;
    case kDzqSideBySide: w = width / 2; h = height; break;
    case kDzqStacked: w = width; h = height / 2; break;
    default: return slots;
  }
  for (int n = 0; n < kDzqCharts; ++n) {
    const int k = DzqPlaceOfChart(n), column = k / 3, row = k % 3;
    DzqSlot& s = slots[n];
    s.w = w;
    s.h = h;
    // Stacked layouts use a single column and side-by-side layouts use a single row.
    s.x = layout == kDzqStacked ? 0 : column * w;
    s.y = layout == kDzqSideBySide ? 0 : row * h;
    // Two-chart layouts: one chart per spot (the first row or column), not three on top of each other.
    if (layout == kDzqSideBySide) s.shown = row == 0 && column < 2;
    else if (layout == kDzqStacked) s.shown = column == 0 && row < 2;
    else s.shown = s.x + w <= width && s.y + h <= height && w > 0 && h > 0;
  }
  return slots;
}

void FeedPeriodBars(TGP& chart, const Tstock& stock, bool wholeNewest) {
  const TWeekStyle p = chart.Options().period;
  const std::vector<Price>& bars = stock.Bars(p);
  // An empty series clears the bars and redraws at once, outside any BeginUpdate/EndUpdate pair.
  if (bars.empty()) {
    chart.K_Main().ClearBars();
    chart.ReDraw();
    return;
  }
  chart.BeginUpdate();
  const std::optional<Price> newest = stock.RevealedBar(p, wholeNewest);
  FeedChartBars(chart, p, bars, wholeNewest, newest ? &*newest : nullptr);
  chart.EndUpdate();
}

MultiPeriodView::MultiPeriodView(const FormulaCatalogue* catalogue, std::vector<std::string> mainFormulas) {
  for (int n = 0; n < kDzqCharts; ++n) {
    charts_[n] = std::make_unique<TGP>(catalogue, mainFormulas);
    TGP& c = *charts_[n];
    c.Name = "DZQGP" + std::to_string(n);
    c.SetOption(&ChartOptions::showLeftAxis, true);
    c.SetOption(&ChartOptions::showRightAxis, true);
    c.SetOption(&ChartOptions::showHighLow, false);
    c.SetOption(&ChartOptions::showTabBar, false);
  }
}

bool MultiPeriodView::SetLayout(int layout) {
  if (!IsDzqLayout(layout)) return false;
  Ftxsl = layout;
  if (width_ > 0) RePosition(width_, height_);
  return true;
}

void MultiPeriodView::AssignPeriods(int basePeriod, int techWindows) {
  Fperiod = basePeriod;
  assigned_ = true;
  for (int n = 0; n < kDzqCharts; ++n) {
    TGP& c = *charts_[n];
    c.BeginUpdate();
    if (techWindows >= 1 && techWindows <= kPaneCount) c.SetTechWindows(techWindows);
    c.SetOption(&ChartOptions::period, DzqPeriodOf(n, basePeriod, c.Options().period));
    // The configuration is loaded after the period is set, so a period stored there overrides
    // DzqPeriodOf.
    LoadChartConfig(c, kDzqConfig);  // a stored period wins
    c.EndUpdate();
  }
}

void MultiPeriodView::drawdzq(int basePeriod, const Tstock& stock, const std::string& name,
                              const std::string& label, bool wholeNewest) {
  Fperiod = basePeriod;
  for (auto& c : charts_) {
    // The period is read before Data().Clear() and set again afterwards, so it survives the
    // refill.
    const TWeekStyle p = c->Options().period;
    c->BeginUpdate();
    c->Data().Clear();
    c->SetOption(&ChartOptions::period, p);
    c->SetOption(&ChartOptions::instrumentName, name);
    c->SetOption(&ChartOptions::instrumentCode, label);
    FeedPeriodBars(*c, stock, wholeNewest);
    c->EndUpdate();
  }
  // The charts are resized only after all of them are fed.
  if (width_ > 0) RePosition(width_, height_);
}

void MultiPeriodView::RePosition(int width, int height) {
  width_ = width;
  height_ = height;
  const auto slots = DzqSlots(Ftxsl, width, height);
  for (int n = 0; n < kDzqCharts; ++n)
    if (slots[n].shown) charts_[n]->SetSize(slots[n].w, slots[n].h);
}

bool MultiPeriodView::SaveConfig() {
  // Nothing is saved until AssignPeriods has run.
  if (!assigned_) return false;
  bool ok = true;
  // The save comes before && so every chart is saved even after one fails.
  for (auto& c : charts_) ok = SaveChartConfig(*c, kDzqConfig) && ok;
  return ok;
}

bool MultiPeriodView::LoadConfig() {
  bool ok = true;
  for (auto& c : charts_) ok = LoadChartConfig(*c, kDzqConfig) && ok;
  return ok;
}

}  // namespace corvane
