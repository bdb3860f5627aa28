// The multi-period view's model: nine charts "DZQGP0" ... "DZQGP8" of one
// instrument, each in its own period, laid out in one of five layouts, all fed
// from the same replay position. No window system here: a view composes the
// charts' pictures at the places computed below.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "chart/tgp.h"
#include "market/tstock.h"

namespace corvane {

// Layouts (Ftxsl): four, six or nine charts, two side by side, two one above the other.
enum DzqLayout : int { kDzq4 = 4, kDzq6 = 6, kDzq9 = 9, kDzqSideBySide = 21, kDzqStacked = 22 };
inline constexpr int kDzqCharts = 9;
inline constexpr const char* kDzqConfig = "dzq";

// Place k (0 ... 8) in the 3 x 3 table of chart number n: column k div 3, row k mod 3.
int DzqPlaceOfChart(int n);
int DzqChartAtPlace(int k);

// Period of chart n: with one-minute base data (basePeriod 0) n itself (1, 3, 5,
// 10, 15, 30, 60, 120, 240 minutes); with daily base data n + 7 for n = 0 ... 7
// (120 minutes ... 季线) and `defaultPeriod` for chart 8.
TWeekStyle DzqPeriodOf(int n, int basePeriod, TWeekStyle defaultPeriod = wsDay);

struct DzqSlot {
  bool shown = false;
  int x = 0, y = 0, w = 0, h = 0;
};
// Where each chart n appears in a window of width x height under a layout. Charts
// placed outside the window are not shown; in the two-chart layouts the first
// row's (21) or the first column's (22) two charts are shown.
std::array<DzqSlot, kDzqCharts> DzqSlots(int layout, int width, int height);
bool IsDzqLayout(int layout);

class MultiPeriodView {
 public:
  explicit MultiPeriodView(const FormulaCatalogue* catalogue = nullptr, std::vector<std::string> mainFormulas = {});

  TGP& Chart(int n) { return *charts_[n]; }
  int Layout() const { return Ftxsl; }
  // 4, 6, 9, 21 or 22; others ignored. False when ignored.
  bool SetLayout(int layout);
  int BasePeriod() const { return Fperiod; }

  // Periods for the base data, then the configuration "dzq" (which overrides
  // them when it holds them). Done whenever the view is shown.
  void AssignPeriods(int basePeriod, int techWindows);
  // Every chart cleared and refilled from the replay series in its own period
  // (at most 10,001 bars up to the replay position), then laid out.
  // name, label: the instrument's name and code for the titles.
  // `wholeNewest` false: the newest base bar is known by its open only, as on the main chart.
  void drawdzq(int basePeriod, const Tstock& stock, const std::string& name = {}, const std::string& label = {},
               bool wholeNewest = true);
  // Sizes the shown charts for a window and lays them out (RePosition).
  void RePosition(int width, int height);
  // Saves or loads the nine charts' configuration "dzq". Saving before the view
  // was ever shown writes nothing and returns false: its charts have no periods
  // of their own yet, and storing them would override the assignment for good.
  bool SaveConfig();
  bool LoadConfig();

 private:
  std::array<std::unique_ptr<TGP>, kDzqCharts> charts_;
  int Ftxsl = kDzq4;
  int Fperiod = 0;
  int width_ = 0, height_ = 0;
  bool assigned_ = false;
};

// Feeds a chart the newest (at most 10,001) bars of its period; a period
// without bars leaves the chart empty.
void FeedPeriodBars(TGP& chart, const Tstock& stock, bool wholeNewest = true);

}  // namespace corvane
