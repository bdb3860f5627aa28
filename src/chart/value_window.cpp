/*
 * Builds the floating value window's text and placement for the bar under the cursor.
 * ValueWindowText takes the bar index from pane 0's cursor and hands it to the tick text
 * (time-sharing view) or to the bar text. Both read named series of one pane through PaneValueAt,
 * format one labelled line per value with fmt, and join the lines with CR LF. ValueWindowAmount
 * scales amounts for both texts. ValueWindowPlacement chooses the offset and height from the same
 * time-sharing flag and the view's pane heights.
 */
#include "chart/value_window.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>
#include <vector>

#include "chart/tgp.h"
#include "market/periodkey.h"

namespace corvane {

namespace {

// vsnprintf cuts longer output to 127 bytes plus the terminator, so a label and its number must
// fit in that.
std::string fmt(const char* f, ...) {
  char buf[128];
  va_list ap;
  va_start(ap, f);
  std::vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  return buf;
}

// Takes the weekday from the date serial's whole days. Day 0 gives (0 + 6) % 7 = 6, the last name,
// which matches the Saturday noted below; day 1 gives index 0. The added 7 and second % 7 keep the
// index in 0..6 for negative serials. A date that cannot be encoded gives an empty name.
const char* weekdayChar(int y, int m, int d) {
  static const char* names[] = {"日", "一", "二", "三", "四", "五", "六"};
  double serial = 0;
  if (!EncodeDateSerial(y, m, d, serial)) return "";
  long day = static_cast<long>(serial);  // day 0, 1899-12-30, was a Saturday
  return names[((day + 6) % 7 + 7) % 7];
}

// Decides whether the bar text gets a time line: periods ordered up to wsMin480, plus the tick
// view.
bool intraday(TWeekStyle ws) { return ws <= wsMin480 || ws == wsFenBi; }

// The separator goes only between lines, so there is no trailing CR LF, and an empty list gives an
// empty string.
std::string join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) {
    if (!text.empty()) text += "\r\n";
    text += l;
  }
  return text;
}

}  // namespace

// Futures bars carry lots and amounts as they are: no share-market hundreds.
std::string ValueWindowAmount(double amount) {
  // The thresholds test the magnitude, so negative amounts scale too: -25000 gives "-2.50万" and
  // 33700 gives "3.37万".
  const double size = amount < 0 ? -amount : amount;
  if (size >= 100000000) return fmt("%.2f亿", amount / 100000000);
  if (size >= 10000) return fmt("%.2f万", amount / 10000);
  return fmt("%.0f", amount);
}

std::string ValueWindowBarText(TGP& chart, int c) {
  TChartPane& main = chart.K_Main();
  double close = 0;
  const Tbian* closes = PaneSeries(main, "close");
  // The close series decides which bars exist: a missing series, or c outside 0 ... len - 1, gives
  // empty text.
  if (!closes || c < 0 || c >= closes->len) return {};
  std::vector<std::string> lines;
  double date = 0, time = 0, open = 0, high = 0, low = 0, vol = 0, amount = 0;
  PaneValueAt(main, "date", c, date);
  PaneValueAt(main, "time", c, time);
  PaneValueAt(main, "open", c, open);
  PaneValueAt(main, "high", c, high);
  PaneValueAt(main, "low", c, low);
  PaneValueAt(main, "close", c, close);
  PaneValueAt(main, "vol", c, vol);
  PaneValueAt(main, "amount", c, amount);
  // Without the code the training also hides when the bars happened.
  if (chart.Options().showInstrument && !chart.Options().hideDates) {
    // The date arrives as a yyyymmdd number, split by division; %.02d pads month and day to two
    // digits.
    const int d = static_cast<int>(date), y = d / 10000, m = d / 100 % 100, dd = d % 100;
    lines.push_back(fmt("　 日期:%d/%.02d/%.02d/%s", y, m, dd, weekdayChar(y, m, dd)));
    if (intraday(chart.Options().period)) {
      // The time is an hhmm number: 935 gives "09:35".
      const int t = static_cast<int>(time);
      lines.push_back(fmt(" 　时间: %.2d:%.2d", t / 100, t % 100));
    }
  }
  // The value line is left out when the cursor's value is not valid.
  const float value = chart.Pointer().CursorIn(0).value;  // the price pane's, at the cursor's row
  if (isValid(value)) lines.push_back(fmt(" 　数值:%.4f", static_cast<double>(value)));
  lines.push_back(fmt(" 　开盘:%.4f", open));
  lines.push_back(fmt("　 最高:%.4f", high));
  lines.push_back(fmt(" 　最低:%.4f", low));
  lines.push_back(fmt(" 　收盘:%.4f", close));
  // The volume as the VOL pane shows it.
  lines.push_back(fmt(" 成交量:%.0f", vol));
  lines.push_back(" 成交额:" + ValueWindowAmount(amount));
  double prev = 0;
  // Bar 1 has a previous bar as well, so its change shows too.
  if (c >= 1 && PaneValueAt(main, "close", c - 1, prev) && prev != 0)
    lines.push_back(fmt("　 涨跌:%.4f%%", (close - prev) * 100 / prev));
  // The amplitude is measured against the low: high 11 and low 10 give "10.00%". A zero low skips
  // the line.
  if (low != 0) lines.push_back(fmt("　 振幅:%.2f%%", (high - low) * 100 / low));
  return join(lines);
}

std::string ValueWindowTickText(TGP& chart, int c) {
  TChartPane& fs = chart.FS_Main();
  const Tbian* closes = PaneSeries(fs, "close");
  if (!closes || c < 0 || c >= closes->len) return {};
  double time = 0, close = 0, vol = 0, amount = 0;
  PaneValueAt(fs, "time", c, time);
  PaneValueAt(fs, "close", c, close);
  PaneValueAt(fs, "vol", c, vol);
  PaneValueAt(fs, "amount", c, amount);
  std::vector<std::string> lines;
  const int t = static_cast<int>(time);
  lines.push_back(fmt(" 　时间:%.2d:%.2d", t / 100, t % 100));
  lines.push_back(fmt(" 　价位:%.4f", close));
  const double pc = chart.Options().prevClose;
  // Ticks measure their change against the prior close from the options, not against the previous
  // tick. An invalid or zero prior close drops the line.
  if (isValid(pc) && pc != 0) lines.push_back(fmt("　 涨跌:%.2f%%", (close - pc) * 100 / pc));
  lines.push_back(fmt(" 成交量:%.0f", vol));
  lines.push_back(" 成交额:" + ValueWindowAmount(amount));
  return join(lines);
}

std::string ValueWindowText(TGP& chart) {
  // FS_Main or the main pane: the first shown pane either way.
  const int bar = chart.Pointer().CursorIn(0).bar;
  if (chart.Options().showTimeSharing) return ValueWindowTickText(chart, bar);
  return ValueWindowBarText(chart, bar);
}

ValueWindowPlace ValueWindowPlacement(const TGP& chart) {
  ValueWindowPlace p;
  if (chart.Options().showTimeSharing) {
    // In the time-sharing view the window sits a bar width plus 30 px in and half the time-sharing
    // pane height plus 10 down. Otherwise it sits 30 px in and two thirds of the way down the
    // first pane.
    p.dx = chart.Options().barWidth + 30;
    p.dy = chart.View().FSH() / 2 + 10;
    p.height = kValueWindowFsHeight;
  } else {
    p.dx = 30;
    p.dy = chart.View().GSH(0) * 2 / 3;
    p.height = kValueWindowBarHeight;
  }
  return p;
}

}  // namespace corvane
