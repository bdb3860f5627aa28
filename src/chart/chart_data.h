// The bars and ticks of a chart (TGP::Data()): fed by the session, read back
// only for what the chart itself shows (titles, the value window, the cursor).
// The data keeps the bar table, which every pane of the bar view runs on, and
// the tick table, which the time-sharing panes run on; it tells the chart when
// they changed and the chart runs the panes and redraws. A series is named as the
// formula language names it ("date", "time", "open", "high", "low", "close",
// "amount", "vol", "advance", "decline"). A series that cannot take a value is
// told through the chart's OnError. Whole periods at once: FillChart and
// FeedChartBars (chart_feed.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "chart/chart_parts.h"
#include "market/price.h"

namespace corvane {

class SeriesTable;
class TGS;

class ChartData {
 public:
  // What the data asks of its chart besides the panes.
  class Host : public virtual ChartPaneHost {
   public:
    virtual TWeekStyle Period() const = 0;
    virtual bool TimeSharingShown() const = 0;
    // The bars and ticks were emptied: the panes drop what their runs made,
    // the view goes back to the start; then the chart redraws.
    virtual void BarsCleared() = 0;
    // Bars changed: the shown panes run (after the view scrolled to the end
    // with `scrollToEnd`) and the bar view redraws.
    virtual void BarsChanged(bool scrollToEnd) = 0;
    // Ticks changed: the time-sharing panes run and redraw while shown.
    virtual void TicksChanged() = 0;
    // The value at the cursor's row in the price pane (kInvalid: none).
    virtual float CursorValue() const = 0;

   protected:
    ~Host() = default;
  };

  explicit ChartData(Host& host);
  ~ChartData();
  ChartData(const ChartData&) = delete;
  ChartData& operator=(const ChartData&) = delete;

  // --- bars (K_Main) ---
  // Empties every pane's bars and ticks, keeping their indicators; the
  // instrument's name and code stay, the period caption goes. The second pane
  // becomes the current one. Redraws.
  void Clear();
  // Replaces bar series `name` with `len` values. With `repaint` the window
  // scrolls to the end, the shown panes run and the bar view redraws.
  void SetSeries(std::string_view name, const double* values, int len, bool repaint);
  // Appends a value to bar series `name` (append) or writes it over the last
  // one. With `repaint` as SetSeries (an overwrite does not scroll).
  void AddValue(std::string_view name, double value, bool append, bool repaint);
  // One bar appended to every bar series; the panes run and the chart redraws.
  void AddBar(double date, double time, double open, double high, double low, double close, double amount,
              double vol, double advance, double decline);
  // The last bar written over, and the last tick with its time, close and
  // quantities (a minute still forming in both views).
  void RewriteLastBar(double date, double time, double open, double high, double low, double close,
                      double amount, double vol, double advance, double decline);
  // A bar of a shorter period merged into the chart's period: appended (dated
  // as its period slot) when it starts a new slot, else folded into the last
  // bar (open kept, high and low widened, the rest replaced).
  void MergeBar(double date, double time, double open, double high, double low, double close, double amount,
                double vol, double advance, double decline);

  // --- ticks (FS_Main) ---
  // As SetSeries and AddValue for the tick series; a repaint runs and redraws
  // the time-sharing panes only while that view is shown.
  void SetTickSeries(std::string_view name, const double* values, int len, bool repaint);
  void AddTickValue(std::string_view name, double value, bool append, bool repaint);
  // One tick appended (time, close, amount, vol) and repainted.
  void AddTick(double time, double vol, double amount, double close);

  // --- the formula objects that run on the bars or on the ticks ---
  void ShareBars(TGS& runner) const;
  void ShareTicks(TGS& runner) const;

  // --- reading ---
  // The last value of a bar series; "close" is the last tick's while the
  // time-sharing view is shown.
  double LastValue(std::string_view name) const;
  double LastTickValue(std::string_view name) const;
  int BarCount() const;
  int TickCount() const;
  std::string LastDate() const;  // date and time of the newest bar, "yyyymmdd-hhmm"
  // Series `name` of K_Main at bar `index` as "%.4f", "-" without a value.
  std::string ValueText(std::string_view name, int index) const;
  // The last value of series `name` of GS(pane) as "%.2f", "-" without one.
  std::string LastValueText(int pane, std::string_view name);
  // Date, weekday, time, cursor value, open, high, low, close, volume, open
  // interest, change and range of bar `index`, one per line ("" without a close).
  std::string BarInfoText(int index);

 private:
  // Bar series `name` at bar `index`: false when missing or without a value.
  bool barValueAt(std::string_view name, int index, double& out) const;
  void writeBar(bool append, double date, double time, double open, double high, double low, double close,
                double amount, double vol, double advance, double decline);

  Host& host_;
  std::shared_ptr<SeriesTable> bars_, ticks_;
};

}  // namespace corvane
