// ChartData: feeding bars and ticks into a chart, reading its values.
#include "chart/chart_data.h"

#include <algorithm>
#include <cmath>

#include "chart/chart_types.h"
#include "chart/layout.h"
#include "common/text.h"
#include "formula/tables.h"
#include "formula/tgs.h"
#include "common/format.h"
#include "common/paths.h"
#include "market/periodkey.h"

namespace corvane {

namespace {

const char* weekdayName(std::int32_t yyyymmdd) {
  static const char* names[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
  int y = yyyymmdd / 10000, m = yyyymmdd / 100 % 100, d = yyyymmdd % 100;
  double serial = 0;
  // An empty name is returned when EncodeDateSerial rejects the date, for example when the date is
  // 0.
  if (!EncodeDateSerial(y, m, d, serial)) return "";
  // Day 0 (1899-12-30) was a Saturday.
  long day = static_cast<long>(serial);
  // Serial day 0 maps to (0 + 6) % 7 = 6, "星期六", and day 1 maps to 0, "星期日". The second modulo
  // keeps negative serials in range: day -7 gives -1 % 7 = -1, then +7 gives 6.
  return names[((day + 6) % 7 + 7) % 7];
}

}  // namespace

// ShareBars and ShareTicks give runners these same table pointers, so data written here reaches
// them without handing over the tables again.
ChartData::ChartData(Host& host)
    : host_(host), bars_(std::make_shared<SeriesTable>()), ticks_(std::make_shared<SeriesTable>()) {}

ChartData::~ChartData() = default;

void ChartData::ShareBars(TGS& runner) const { runner.mainbian = bars_; }

void ChartData::ShareTicks(TGS& runner) const { runner.mainbian = ticks_; }

// --- bars ---

void ChartData::Clear() {
  bars_->clear();
  ticks_->clear();
  host_.BarsCleared();
}

void ChartData::SetSeries(std::string_view name, const double* values, int len, bool repaint) {
  // The series is emptied (len = 0) before appending, which makes SetSeries replace its values
  // instead of extending them.
  if (Tbian* b = bars_->find(toLowerAscii(name))) b->len = 0;
  std::string error;
  if (!AppendBaseValues(*bars_, name, values, len, error)) host_.ReportError(error);
  if (repaint) host_.BarsChanged(true);
}

void ChartData::AddValue(std::string_view name, double value, bool append, bool repaint) {
  std::string error;
  if (!PutBaseValue(*bars_, name, value, append, error)) host_.ReportError(error);
  // BarsChanged receives append, so the host can tell a new bar apart from a rewrite of the last
  // one.
  if (repaint) host_.BarsChanged(append);
}

void ChartData::AddBar(double date, double time, double open, double high, double low, double close, double amount,
                       double vol, double advance, double decline) {
  writeBar(true, date, time, open, high, low, close, amount, vol, advance, decline);
}

void ChartData::RewriteLastBar(double date, double time, double open, double high, double low, double close,
                               double amount, double vol, double advance, double decline) {
  writeBar(false, date, time, open, high, low, close, amount, vol, advance, decline);
  // The last tick is overwritten with the same time, close, amount and vol; only the final vol
  // write repaints the ticks.
  AddTickValue("time", time, false, false);
  AddTickValue("close", close, false, false);
  AddTickValue("amount", amount, false, false);
  AddTickValue("vol", vol, false, true);
}

// One bar into every base series: appended, or written over the last bar. The
// last series ("vol") repaints.
void ChartData::writeBar(bool append, double date, double time, double open, double high, double low, double close,
                         double amount, double vol, double advance, double decline) {
  AddValue("date", date, append, false);
  AddValue("time", time, append, false);
  AddValue("high", high, append, false);
  AddValue("low", low, append, false);
  AddValue("open", open, append, false);
  AddValue("close", close, append, false);
  AddValue("Amount", amount, append, false);
  AddValue("advance", advance, append, false);
  AddValue("decline", decline, append, false);
  AddValue("vol", vol, append, true);
}

void ChartData::MergeBar(double date, double time, double open, double high, double low, double close, double amount,
                         double vol, double advance, double decline) {
  const TWeekStyle period = host_.Period();
  auto key = [period](double d, double t) {
    return GetPeriodKey(period, static_cast<std::int32_t>(d), static_cast<std::int32_t>(t));
  };
  double newKey = key(date, time);
  // A new bar starts when there are no bars or when the last bar's period key differs from the
  // incoming one; otherwise the incoming data belongs to the last bar's period.
  bool append = BarCount() == 0 || std::fabs(key(LastValue("date"), LastValue("time")) - newKey) > 1e-7;
  if (append) {
    std::int32_t d = 0, t = 0;
    // An appended bar is labelled with the decoded period key, while a merged bar (below) takes
    // the incoming raw date and time.
    DecodeDateTimeLabel(newKey, d, t);
    AddBar(d, t, open, high, low, close, amount, vol, advance, decline);
    return;
  }
  // High and low widen, open keeps the first value, and close, amount, vol, advance and decline
  // are replaced, not summed. For example, a last bar with open 10.2, high 10.5 and low 10.1,
  // merged with high 10.7, low 10.3 and close 10.6, becomes 10.2 / 10.7 / 10.1 / 10.6.
  double mergedHigh = std::max(LastValue("high"), high);
  double mergedLow = std::min(LastValue("low"), low);
  writeBar(false, date, time, LastValue("open"), mergedHigh, mergedLow, close, amount, vol, advance, decline);
}

// --- ticks ---

void ChartData::SetTickSeries(std::string_view name, const double* values, int len, bool repaint) {
  // Emptying the series first makes this a replacement, as with SetSeries.
  if (Tbian* b = ticks_->find(toLowerAscii(name))) b->len = 0;
  std::string error;
  if (!AppendBaseValues(*ticks_, name, values, len, error)) host_.ReportError(error);
  if (repaint) host_.TicksChanged();
}

void ChartData::AddTickValue(std::string_view name, double value, bool append, bool repaint) {
  std::string error;
  if (!PutBaseValue(*ticks_, name, value, append, error)) host_.ReportError(error);
  if (repaint) host_.TicksChanged();
}

void ChartData::AddTick(double time, double vol, double amount, double close) {
  // vol is written last with repaint set, so all four series repaint once.
  AddTickValue("time", time, true, false);
  AddTickValue("close", close, true, false);
  AddTickValue("amount", amount, true, false);
  AddTickValue("vol", vol, true, true);
}

// --- reading ---

namespace {
const Tbian* baseSeries(const SeriesTable& table, std::string_view name) { return table.find(toLowerAscii(name)); }
}  // namespace

double ChartData::LastValue(std::string_view name) const {
  // While the time-sharing view is shown, "close" in any letter case reads the last tick; every
  // other name reads the bars.
  if (host_.TimeSharingShown() && equalsIgnoreCase(name, "close")) return LastTickValue(name);
  const Tbian* b = baseSeries(*bars_, name);
  // A series that does not exist yields kInvalid.
  return b ? b->last() : kInvalid;
}

double ChartData::LastTickValue(std::string_view name) const {
  const Tbian* b = baseSeries(*ticks_, name);
  return b ? b->last() : kInvalid;
}

int ChartData::BarCount() const {
  // The bar count is the length of the close series; the other base series are not checked.
  const Tbian* close = bars_->find("close");
  return close ? clampLen(close->len) : 0;
}

int ChartData::TickCount() const {
  const Tbian* close = ticks_->find("close");
  return close ? clampLen(close->len) : 0;
}

std::string ChartData::LastDate() const {
  auto lastOf = [&](const char* name) -> std::string {
    const Tbian* b = bars_->find(name);
    // A missing or empty series gives "0", so an empty chart reads "0-0".
    return b && b->len > 0 ? formatFixed(b->last(), 0) : std::string("0");
  };
  return lastOf("date") + "-" + lastOf("time");
}

bool ChartData::barValueAt(std::string_view name, int index, double& out) const {
  const Tbian* b = baseSeries(*bars_, name);
  // Out-of-range indexes and invalid values both give false, so callers can fall back to their
  // defaults.
  if (!b || index < 0 || index >= b->len || !isValid(b->value[index])) return false;
  out = b->value[index];
  return true;
}

std::string ChartData::ValueText(std::string_view name, int index) const {
  double v = 0;
  return barValueAt(name, index, v) ? formatFixed(v, 4) : "-";
}

std::string ChartData::LastValueText(int pane, std::string_view name) {
  if (pane < 0 || pane >= kPaneCount) return "-";
  const Tbian* b = PaneSeries(host_.BarPane(pane), name);
  if (!b || b->len <= 0 || !isValid(b->last())) return "-";
  return formatFixed(b->last(), 2);
}

std::string ChartData::BarInfoText(int index) {
  double date = 0, time = 0, open = 0, high = 0, low = 0, close = 0, vol = 0, amount = 0;
  // Only close is required; the other fields stay 0 when they are missing.
  if (!barValueAt("close", index, close)) return {};
  barValueAt("date", index, date);
  barValueAt("time", index, time);
  barValueAt("open", index, open);
  barValueAt("high", index, high);
  barValueAt("low", index, low);
  barValueAt("vol", index, vol);
  barValueAt("amount", index, amount);
  double prev = close;
  // prev defaults to close, so on the first bar (where index - 1 fails) the change shows 0.00%.
  barValueAt("close", index - 1, prev);
  // A zero base gives "-". With close 10.5 and prev 10.0 the change is 0.5 / 10.0 * 100 = 5.00%;
  // with high 10.8 and low 10.2 the amplitude is 6.00%.
  auto pct = [](double a, double b) { return b != 0 ? formatFixed(a / b * 100, 2) + "%" : std::string("-"); };
  std::string cur = "-";
  // The cursor value appears only when it is valid; otherwise it shows "-".
  if (const float v = host_.CursorValue(); isValid(v)) cur = formatFixed(v, 2);
  std::int32_t d = static_cast<std::int32_t>(date);
  std::string text;
  // The weekday is left blank when the date cannot be converted.
  text += "日期:" + std::to_string(d) + " " + weekdayName(d) + "\r\n";
  text += "时间:" + std::to_string(static_cast<std::int32_t>(time)) + "\r\n";
  text += "数值:" + cur + "\r\n";
  text += "开盘:" + formatFixed(open, 2) + "\r\n";
  text += "最高:" + formatFixed(high, 2) + "\r\n";
  text += "最低:" + formatFixed(low, 2) + "\r\n";
  text += "收盘:" + formatFixed(close, 2) + "\r\n";
  text += "成交量:" + formatFixed(vol, 0) + "\r\n";
  text += "持仓量:" + formatFixed(amount, 0) + "\r\n";
  text += "涨幅:" + pct(close - prev, prev) + "\r\n";
  text += "振幅:" + pct(high - low, prev);
  return text;
}

}  // namespace corvane
