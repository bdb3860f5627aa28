// ChartData: feeding bars and ticks into a chart, reading its values.
#include "chart/chart_data.h"

#include <algorithm>
#include <cmath>

#include "chart/tgp.h"
#include "common/format.h"
#include "common/paths.h"
#include "market/periodkey.h"

namespace corvane {

namespace {

// Replaces the base series `name` of a pane with the given values.
bool replaceSeries(TChartPane& pane, std::string_view name, const double* values, int len) {
  if (Tbian* b = pane.mainbian->find(toLowerAscii(name))) b->len = 0;
  return pane.AddAll(name, values, len);
}

const char* weekdayName(std::int32_t yyyymmdd) {
  static const char* names[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
  int y = yyyymmdd / 10000, m = yyyymmdd / 100 % 100, d = yyyymmdd % 100;
  double serial = 0;
  if (!EncodeDateSerial(y, m, d, serial)) return "";
  // Day 0 (1899-12-30) was a Saturday.
  long day = static_cast<long>(serial);
  return names[((day + 6) % 7 + 7) % 7];
}

}  // namespace

// --- bars ---

void ChartData::Clear() {
  TGP& c = chart_;
  // The instrument's name and code stay: only its data goes.
  c.options_.periodCaption.clear();
  c.setTitles();
  c.view_.ForgetBars();
  c.forEachPane([](TChartPane& p) {
    p.ClearBars();
    p.Prevclose = kInvalid;
    p.CurGS = false;
  });
  c.FCURGS = 1;
  c.GS_[1]->CurGS = true;
  c.ReDraw();
}

void ChartData::SetSeries(std::string_view name, const double* values, int len, bool repaint) {
  TGP& c = chart_;
  if (!replaceSeries(*c.GS_[0], name, values, len)) c.reportError(*c.GS_[0]);
  if (!repaint) return;
  c.view_.ShowNewest(BarCount());
  c.RunShownPanes();
  if (!c.options_.showTimeSharing) c.ReDraw();
}

void ChartData::AddValue(std::string_view name, double value, bool append, bool repaint) {
  TGP& c = chart_;
  if (!c.GS_[0]->AddOne(name, value, append)) c.reportError(*c.GS_[0]);
  if (!repaint) return;
  if (append) c.view_.ShowNewest(BarCount());
  c.RunShownPanes();
  if (!c.options_.showTimeSharing) c.ReDraw();
}

void ChartData::AddBar(double date, double time, double open, double high, double low, double close, double amount,
                       double vol, double advance, double decline) {
  writeBar(true, date, time, open, high, low, close, amount, vol, advance, decline);
}

void ChartData::RewriteLastBar(double date, double time, double open, double high, double low, double close,
                               double amount, double vol, double advance, double decline) {
  writeBar(false, date, time, open, high, low, close, amount, vol, advance, decline);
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
  const TWeekStyle period = chart_.options_.period;
  auto key = [period](double d, double t) {
    return GetPeriodKey(period, static_cast<std::int32_t>(d), static_cast<std::int32_t>(t));
  };
  double newKey = key(date, time);
  TChartPane& main = *chart_.GS_[0];
  bool append = BarCount() == 0 || std::fabs(key(main.GetLast("date"), main.GetLast("time")) - newKey) > 1e-7;
  if (append) {
    std::int32_t d = 0, t = 0;
    DecodeDateTimeLabel(newKey, d, t);
    AddBar(d, t, open, high, low, close, amount, vol, advance, decline);
    return;
  }
  double mergedHigh = std::max(main.GetLast("high"), high);
  double mergedLow = std::min(main.GetLast("low"), low);
  writeBar(false, date, time, main.GetLast("open"), mergedHigh, mergedLow, close, amount, vol, advance, decline);
}

// --- ticks ---

void ChartData::SetTickSeries(std::string_view name, const double* values, int len, bool repaint) {
  TGP& c = chart_;
  if (!replaceSeries(*c.FS_Main_, name, values, len)) c.reportError(*c.FS_Main_);
  if (!repaint || !c.options_.showTimeSharing) return;
  c.runTimeSharing();
  c.ReDraw();
}

void ChartData::AddTickValue(std::string_view name, double value, bool append, bool repaint) {
  TGP& c = chart_;
  if (!c.FS_Main_->AddOne(name, value, append)) c.reportError(*c.FS_Main_);
  if (!repaint || !c.options_.showTimeSharing) return;
  c.runTimeSharing();
  c.ReDraw();
}

void ChartData::AddTick(double time, double vol, double amount, double close) {
  AddTickValue("time", time, true, false);
  AddTickValue("close", close, true, false);
  AddTickValue("amount", amount, true, false);
  AddTickValue("vol", vol, true, true);
}

// --- reading ---

double ChartData::LastValue(std::string_view name) {
  if (chart_.options_.showTimeSharing && equalsIgnoreCase(name, "close")) return chart_.FS_Main_->GetLast(name);
  return chart_.GS_[0]->GetLast(name);
}

double ChartData::LastTickValue(std::string_view name) { return chart_.FS_Main_->GetLast(name); }

int ChartData::BarCount() const { return chart_.GS_[0]->getdatalen(); }

std::string ChartData::LastDate() const { return chart_.GS_[0]->getlastdate(); }

std::string ChartData::ValueText(std::string_view name, int index) {
  double v = 0;
  return PaneValueAt(*chart_.GS_[0], name, index, v) ? formatFixed(v, 4) : "-";
}

std::string ChartData::LastValueText(int pane, std::string_view name) {
  if (pane < 0 || pane >= kPaneCount) return "-";
  Tbian* b = chart_.GS_[pane]->check(name);
  if (!b || b->len <= 0 || !isValid(b->last())) return "-";
  return formatFixed(b->last(), 2);
}

std::string ChartData::BarInfoText(int index) {
  TChartPane& main = *chart_.GS_[0];
  double date = 0, time = 0, open = 0, high = 0, low = 0, close = 0, vol = 0, amount = 0;
  if (!PaneValueAt(main, "close", index, close)) return {};
  PaneValueAt(main, "date", index, date);
  PaneValueAt(main, "time", index, time);
  PaneValueAt(main, "open", index, open);
  PaneValueAt(main, "high", index, high);
  PaneValueAt(main, "low", index, low);
  PaneValueAt(main, "vol", index, vol);
  PaneValueAt(main, "amount", index, amount);
  double prev = close;
  PaneValueAt(main, "close", index - 1, prev);
  auto pct = [](double a, double b) { return b != 0 ? formatFixed(a / b * 100, 2) + "%" : std::string("-"); };
  std::string cur = "-";
  if (const float v = chart_.Pointer().CursorIn(0).value; isValid(v)) cur = formatFixed(v, 2);
  std::int32_t d = static_cast<std::int32_t>(date);
  std::string text;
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
