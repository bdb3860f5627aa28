#include "chart/pane_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/paths.h"

namespace corvane {

namespace {
int trunc(double v) { return static_cast<int>(v); }  // towards zero
constexpr double kNone = -10000000.0;
constexpr std::uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kWhite = 0xFFFFFF, kGreen = 0x00FF00;

std::string printf1(const char* fmt, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

int utf8Chars(std::string_view s, int* wide) {
  int n = 0, w = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) == 0x80) continue;
    ++n;
    if (c >= 0xE0) ++w;  // CJK and symbols take about two digit widths
  }
  *wide = w;
  return n;
}

std::uint32_t signColour(double v) { return v > 0 ? kRed : (v < 0 ? kBlue : kWhite); }
}  // namespace

int TextMetrics::TextWidth(std::string_view s) const {
  if (width) return width(s);
  int wide = 0, n = utf8Chars(s, &wide);
  return (n + wide) * digitWidth;
}

int TextMetrics::SmallTextWidth(std::string_view s) const {
  if (smallWidth) return smallWidth(s);
  int wide = 0, n = utf8Chars(s, &wide);
  return (n + wide) * std::max(1, digitWidth * 7 / 8);
}

// --- axis format ---

std::string AxisFormat::Format(double v) const {
  char fmt[32];
  std::snprintf(fmt, sizeof fmt, "%%%d.%df", width, decimals);
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, std::fabs(v / dh));
  return buf;
}

std::string AxisFormat::FormatPlain(double v) const {
  char fmt[32];
  std::snprintf(fmt, sizeof fmt, "%%.%df", decimals);
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

AxisFormat ComputeAxisFormat(double maxValue, int barWidth, int digitWidth) {
  AxisFormat f;
  int a = digitWidth > 0 ? trunc(static_cast<double>(barWidth) / digitWidth - 1) : 0;
  int d = static_cast<int>(printf1("%.0f", maxValue).size());
  if (d >= 13) {
    f.width = 8;
    f.decimals = 2;
    f.dh = 1;
    return f;
  }
  f.dh = a < d ? std::trunc(std::pow(10.0, d - a)) : 1;
  if (d < a - 1) {
    f.width = d;
    f.decimals = std::min(a - d, 3);
  } else {
    f.width = std::max(a, 0);
    f.decimals = 0;
  }
  return f;
}

std::pair<std::string, std::string> SplitDecimals(const std::string& text) {
  std::size_t dot = text.find('.');
  if (dot == std::string::npos) return {text, {}};
  return {text.substr(0, dot + 1), text.substr(dot + 1)};
}

// --- value range ---

ValueRange ComputeValueRange(const RangeInput& in) {
  double mx = kNone, mn = 10000000.0;
  const bool fromPrev = in.timeSharingPrice && in.fsAll && in.prevClose != kNone;
  if (fromPrev) mx = mn = in.prevClose;
  auto take = [&](double v) {
    if (v == kNone || !std::isfinite(v)) return;
    if (v > mx) mx = v;
    if (v < mn) mn = v;
  };
  auto takeArg = [&](const PlotArg& a) {
    if (a.isNumber) {
      take(a.number);
      return;
    }
    if (!a.series) return;
    int to = std::min(in.nRight, a.len);
    for (int i = std::max(in.nLeft, 0); i < to; ++i) take(a.series[i]);
  };
  if (in.plots)
    for (const Plot& p : *in.plots) {
      if (p.attrs.nodraw) continue;
      switch (p.kind) {
        case PlotKind::SyLine:
        case PlotKind::Btx:
        case PlotKind::Twr: takeArg(p.arg(0)); break;
        case PlotKind::DrawNumber:
        case PlotKind::DrawBmp:
        case PlotKind::PolyLine:
        case PlotKind::DrawIcon:
        case PlotKind::DrawText: takeArg(p.arg(1)); break;
        // The two curves; the colours beside them are not values.
        case PlotKind::DrawBand:
          takeArg(p.arg(0));
          takeArg(p.arg(2));
          break;
        case PlotKind::DrawKLine:
          for (int k = 0; k < 4; ++k) takeArg(p.arg(k));
          break;
        case PlotKind::StickBar:
          takeArg(p.arg(0));
          takeArg(p.arg(1));
          break;
        case PlotKind::StickLine:
          takeArg(p.arg(1));
          takeArg(p.arg(2));
          break;
        // Placed by fractions of the area: their numbers are positions and colours, not values.
        case PlotKind::DrawTextFix:
        case PlotKind::DrawNumberFix:
        case PlotKind::DrawRectRel:
        case PlotKind::DrawGbk: break;
        default:
          takeArg(p.arg(0));
          takeArg(p.arg(1));
          break;
      }
    }
  for (const PlotArg* a : {in.open, in.close, in.high, in.low})
    if (a) takeArg(*a);
  if (fromPrev) {
    double half = std::max(mx - in.prevClose, in.prevClose - mn);
    mx = in.prevClose + half;
    mn = in.prevClose - half;
  }
  if (mx == kNone) mx = 0;
  if (mn == 10000000.0) mn = 0;
  if (std::trunc(mx * 10000) == std::trunc(mn * 10000)) {
    mx += 0.001;
    mn -= 0.001;
  }
  if (in.timeSharingPrice && in.pr10 && in.prevClose != kNone) {
    if (in.prevClose * 1.1 > mx && in.prevClose * 0.9 < mn) {
      auto round2 = [](double v) { return std::trunc((v + 0.005) * 100) / 100; };
      mx = round2(in.prevClose * 1.1);
      mn = round2(in.prevClose * 0.9);
    }
  }
  return {mx, mn};
}

ValueRange WithRoomAround(ValueRange r, int rows, int room) {
  if (room <= 0 || rows - 2 * room <= 0 || !(r.max > r.min)) return r;
  const double pad = (r.max - r.min) * room / (rows - 2 * room);
  return {r.max + pad, r.min - pad};
}

int PriceRoomRows(int rows, int g) { return std::min(std::max(rows / 20, g + 1), rows / 4); }

// --- titles ---

std::string PaneTitle(const TChartPane& pane, bool barView, TQuanStyle quan) {
  std::string text = pane.StkName.empty() ? pane.StkLabel : pane.StkName;
  if (barView && !pane.Week.empty()) {
    text += "(" + pane.Week;
    if (quan == qsBefore) text += ".前复权";
    else if (quan == qsBack) text += ".后复权";
    text += ")";
  }
  if (!pane.Main && pane.Result()) {
    text += toUpperAscii(pane.Result()->name);
    std::string params;
    for (const Param& p : pane.Result()->params) {
      if (p.Name.empty()) continue;
      if (!params.empty()) params += "_";
      params += std::to_string(p.val1);
    }
    if (!params.empty()) text += "(" + params + ")";
  }
  return text;
}

std::vector<TitleItem> ComputeTitleItems(const PaneScene& scene, int bar) {
  std::vector<TitleItem> items;
  for (const Plot& p : scene.plots) {
    switch (p.kind) {
      case PlotKind::SyLine:
        if (!p.attrs.nodraw && p.arg(0).isNumber) continue;
        break;
      case PlotKind::PartLine:
      case PlotKind::PolyLine:
      case PlotKind::StickBar:
      case PlotKind::Twr:
      case PlotKind::Btx: break;
      default: continue;
    }
    const PlotArg& a = p.arg(0);
    // A directive over a compiler temporary (a condition of PLOYLINE, an
    // expression given to TWR) has no name a trader could read: no item.
    if (p.kind != PlotKind::SyLine && p.name.starts_with("@")) continue;
    std::string name = p.name.starts_with("@") ? std::string() : toUpperAscii(p.name);
    double v = a.at(bar);
    // Without a value the item is "NAME:-" (no arrow after the dash).
    std::string text = name + ":-";
    if (isValid(v)) {
      std::string arrow = "-";
      double prev = bar > 0 ? a.at(bar - 1) : kInvalid;
      if (isValid(prev)) arrow = v > prev ? "↑" : (v < prev ? "↓" : "-");
      text = name + ":" + scene.format.FormatPlain(v) + " " + arrow;
    }
    // The same series listed twice (an output that a TWR or BTX also draws) shows once.
    bool seen = false;
    for (const TitleItem& t : items) seen |= t.text == text;
    if (!seen) items.push_back({text, p.attrs.colour});
  }
  return items;
}

// --- high and low labels ---

std::vector<HighLowPoint> FindHighsLows(const double* high, const double* low, int len, int nLeft, int nRight) {
  std::vector<HighLowPoint> out;
  nRight = std::min(nRight, len);
  nLeft = std::max(nLeft, 0);
  int count = nRight - nLeft;
  if (count <= 0) return out;
  int w = std::max(10, count / 20);
  // Positions count from the newest visible bar (0) to the oldest.
  for (int pos = 0; pos < count; ++pos) {
    int bar = nRight - 1 - pos;
    int lo = std::max(0, pos - w), hi = std::min(count - 1, pos + w);
    double mx = kNone, mn = 1e300;
    for (int q = lo; q <= hi; ++q) {
      int b = nRight - 1 - q;
      if (isValid(high[b])) mx = std::max(mx, high[b]);
      if (isValid(low[b])) mn = std::min(mn, low[b]);
    }
    if (isValid(high[bar]) && high[bar] == mx) out.push_back({bar, true});
    else if (isValid(low[bar]) && low[bar] == mn) out.push_back({bar, false});
  }
  return out;
}

namespace {

void placeHighLow(PaneScene& s, const PlotArg& high, const PlotArg& low, const TextMetrics& metrics) {
  if (!high.series || !low.series) return;
  int len = std::min(high.len, low.len);
  for (const HighLowPoint& p : FindHighsLows(high.series, low.series, len, s.nLeft, s.nRight)) {
    HighLowLabel l;
    l.high = p.high;
    l.bar = p.bar;
    l.value = p.high ? high.series[p.bar] : low.series[p.bar];
    l.text = printf1("%.2f", l.value);
    l.w = metrics.SmallTextWidth(l.text);
    l.h = metrics.smallHeight;
    int cx = trunc(s.geo.scale * (p.bar - s.geo.leftBar + 0.5)) + s.m;
    auto clampX = [&](int x) { return std::max(s.m + 2, std::min(x, s.e - l.w - 2)); };
    l.x = clampX(cx - l.w / 2);
    l.barX = cx;
    l.barY = s.Y(l.value);
    bool moved = false;
    if (p.high) {
      l.y = l.barY - 2 - l.h;
      if (l.y < s.t) {
        l.y = s.t;
        moved = true;
      }
    } else {
      l.y = l.barY + 2;
      int limit = s.H - s.b - l.h - 2;
      if (l.y > limit) {
        l.y = limit;
        moved = true;
      }
    }
    if (moved) {
      l.x = clampX(cx + trunc(s.geo.scale / 2) + 2);
      l.joined = true;
      l.lineX = l.x;
      l.lineY = l.y + l.h / 2;
    }
    // Equal extremes close together would write over each other: the newest keeps its label.
    bool overlaps = false;
    for (const HighLowLabel& o : s.highLow)
      overlaps |= l.x < o.x + o.w + 2 && o.x < l.x + l.w + 2 && l.y < o.y + o.h && o.y < l.y + l.h;
    if (!overlaps) s.highLow.push_back(std::move(l));
  }
}

int dateYear(double d) { return static_cast<int>(d) / 10000; }
int dateMonth(double d) { return static_cast<int>(d) / 100 % 100; }

void dateAxis(PaneScene& s, const TChartPane& pane, const FormulaRunResult& run, const TextMetrics& metrics, bool hideDates) {
  s.dateAxisY = s.H + s.g2 - s.b;
  const Tbian* date = run.Find("date");
  if (!date || !s.drawable) return;
  const double* d = date->value.data();
  int to = std::min(s.nRight, date->len);
  int lastRight = -1000000;
  if (hideDates) {
    // Bar numbers every round step wide enough for a label (a blind run shows no date).
    const double wantBars = 60.0 / std::max(s.geo.scale, 0.01);
    int step = 1;
    for (int st : {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000})
      if (st >= wantBars) {
        step = st;
        break;
      }
    for (int i = s.nLeft; i < to; ++i) {
      if ((i + 1) % step != 0) continue;
      DateMark mk;
      mk.x = s.X(i);
      mk.tick = true;
      mk.textX = mk.x + 2;
      const std::string text = std::to_string(i + 1);
      if (mk.textX >= lastRight + 4 && mk.textX + metrics.TextWidth(text) <= s.e) {
        mk.text = text;
        lastRight = mk.textX + metrics.TextWidth(text);
      }
      s.dateMarks.push_back(std::move(mk));
    }
    return;
  }
  auto label = [&](int x, const std::string& text) {
    DateMark mk;
    mk.x = x;
    mk.tick = true;
    mk.textX = x + 2;
    int w = metrics.TextWidth(text);
    // A label that would run into the one before (or out of the area) is left out; its tick stays.
    if (mk.textX >= lastRight + 4 && mk.textX + w <= s.e) {
      mk.text = text;
      lastRight = mk.textX + w;
    }
    s.dateMarks.push_back(std::move(mk));
  };
  const int period = pane.ZhouQi;
  if (period == wsDay || period == wsWeek) {  // weeks read by months too
    for (int i = s.nLeft; i < to; ++i) {
      if (!isValid(d[i])) continue;
      if (i == s.nLeft) {
        DateMark mk;
        mk.x = s.X(i);
        mk.textX = mk.x;
        mk.text = std::to_string(dateYear(d[i])) + "年";
        lastRight = mk.textX + metrics.TextWidth(mk.text);
        s.dateMarks.push_back(std::move(mk));
        continue;
      }
      if (!isValid(d[i - 1]) || dateMonth(d[i]) == dateMonth(d[i - 1])) continue;
      // A new year shows the year rather than month 1.
      std::string text = dateYear(d[i]) != dateYear(d[i - 1]) ? std::to_string(dateYear(d[i])) + "年"
                                                               : std::to_string(dateMonth(d[i]));
      label(s.X(i), text);
    }
  } else if (period < wsDay) {
    // Minute periods: a tick at each new trading day with its month and day, and
    // between them the times that fall on a round step wide enough for a label.
    // The days are placed first; a time that would run into a label is left out.
    static constexpr int kMinutes[] = {1, 3, 5, 10, 15, 30, 60, 120, 240, 480};
    static constexpr int kSteps[] = {5, 10, 15, 30, 60, 120, 240, 480, 960};
    const int perBar = kMinutes[std::clamp(period, 0, 9)];
    const double wantBars = 90.0 / std::max(s.geo.scale, 0.01);
    int step = 0;
    for (int st : kSteps)
      if (st % perBar == 0 && st / perBar >= wantBars) {
        step = st;
        break;
      }
    const PlotArg& tm = s.time;
    std::vector<std::pair<int, int>> taken;  // text extents already placed
    auto place = [&](int x, const std::string& text, bool tickAlways) {
      DateMark mk;
      mk.x = x;
      mk.tick = true;
      mk.textX = x + 2;
      const int w = metrics.TextWidth(text);
      bool free = mk.textX + w <= s.e;
      for (auto [a, b] : taken) free &= mk.textX + w + 4 <= a || mk.textX >= b + 4;
      if (free) {
        mk.text = text;
        taken.push_back({mk.textX, mk.textX + w});
      }
      if (free || tickAlways) s.dateMarks.push_back(std::move(mk));
    };
    for (int i = std::max(s.nLeft, 1); i < to; ++i) {
      if (!isValid(d[i]) || !isValid(d[i - 1]) || static_cast<int>(d[i]) == static_cast<int>(d[i - 1])) continue;
      char buf[16];
      std::snprintf(buf, sizeof buf, "%02d/%02d", dateMonth(d[i]), static_cast<int>(d[i]) % 100);
      place(s.X(i), buf, true);
    }
    for (int i = std::max(s.nLeft, 1); step > 0 && i < to; ++i) {
      if (!isValid(d[i]) || !isValid(d[i - 1]) || static_cast<int>(d[i]) != static_cast<int>(d[i - 1])) continue;
      if (!isValid(tm.at(i))) continue;
      const int hhmm = static_cast<int>(tm.at(i)), minutes = hhmm / 100 * 60 + hhmm % 100;
      const int prev = isValid(tm.at(i - 1)) ? static_cast<int>(tm.at(i - 1)) : hhmm;
      const int prevMinutes = prev / 100 * 60 + prev % 100;
      // A bar whose time reaches a multiple of the step (bars may skip minutes).
      if (minutes / step == prevMinutes / step) continue;
      char buf[16];
      std::snprintf(buf, sizeof buf, "%02d:%02d", hhmm / 100 % 100, hhmm % 100);
      place(s.X(i), buf, false);  // no tick without its time
    }
    std::sort(s.dateMarks.begin(), s.dateMarks.end(), [](const DateMark& a, const DateMark& b) { return a.x < b.x; });
  } else if (period != wsFenBi && period != wsNone) {
    // Months, 45 days (quarters), quarters and years: a bar is a month or more,
    // so only the years are named.
    for (int i = std::max(s.nLeft, 1); i < to; ++i) {
      if (!isValid(d[i]) || !isValid(d[i - 1]) || dateYear(d[i]) == dateYear(d[i - 1])) continue;
      label(s.X(i), std::to_string(dateYear(d[i])) + "年");
    }
  }
}

// Rights-issue marks and trade marks under the candles.
void barMarks(PaneScene& s, const TChartPane& pane, const FormulaRunResult& run) {
  const PlotArg& date = s.date;
  if (!date.series) return;
  const int len = date.len;
  // First bar whose date is not before d (dates ascend).
  auto firstFrom = [&](double d) {
    return static_cast<int>(std::lower_bound(date.series, date.series + len, d - 0.01) - date.series);
  };
  for (int q = 0; q < static_cast<int>(run.quan.size()); ++q) {
    const TStockQuan& rq = run.quan[q];
    if (rq.Mode == 0) break;
    int bar = firstFrom(rq.date);
    if (bar >= s.nLeft && bar < s.nRight) s.marks.push_back({s.Xc(bar) - 8, s.H - 16, 100});
  }
  int icon = 7;  // a mark of another mode keeps the previous picture (B when none)
  const std::size_t firstTradeMark = s.marks.size();
  for (const RBsMark& mk : pane.BSMark) {
    // The bar holding the mark's date and time, whatever the period: the first bar
    // of that date ending at or after the time (the date's last bar when its bars
    // end earlier, as a daily bar does), else the first bar after the date (a week
    // or a month). None past the newest bar.
    int bar = -1;
    int i = firstFrom(mk.date);
    for (; i < len && std::fabs(date.series[i] - mk.date) < 0.01; ++i) {
      bar = i;
      if (s.time.at(i) >= mk.time - 0.01) break;
    }
    if (bar < 0 && i < len) bar = i;
    if (bar < 0) continue;
    if (mk.Mode == 0) icon = 7;
    else if (mk.Mode == 1) icon = 8;
    if (bar < s.nLeft || bar >= s.nRight || !isValid(s.low.at(bar))) continue;
    const int x = s.Xc(bar) - 8;
    // A buy under the bar, a sell over it, so that a buy and a sell on one bar
    // are both seen; a mark with no room on its side goes to the other.
    const double high = isValid(s.high.at(bar)) ? s.high.at(bar) : s.low.at(bar);
    const int below = s.Y(s.low.at(bar)) + 16, above = s.Y(high) - 32;
    const bool belowFits = below + 16 <= s.H - s.b, aboveFits = above >= s.t;
    bool under = icon == 8 ? !aboveFits && belowFits : belowFits || !aboveFits;
    int y = under ? below : std::max(s.t, above);
    // The same picture once a bar; another picture at the same place moves on, away from the bar.
    bool seen = false;
    for (bool moved = true; moved && !seen;) {
      moved = false;
      for (std::size_t k = firstTradeMark; k < s.marks.size(); ++k) {
        const PaneScene::IconMark& o = s.marks[k];
        if (o.x != x || std::abs(o.y - y) >= 16) continue;
        if (o.icon == icon) {
          seen = true;
          break;
        }
        y = under ? o.y + 16 : o.y - 16;
        moved = true;
      }
    }
    if (!seen) s.marks.push_back({x, y, icon});
  }
}

bool hasBars(const FormulaRunResult& run) {
  return run.Find("high") && run.Find("low") && run.Find("open") && run.Find("close");
}

// A price series for the bars: a missing open, high or low reads the close.
PlotArg bindPrice(const FormulaRunResult& run, const char* name) {
  PlotArg a = BindArg(run, name);
  if (!a.series && std::string_view(name) != "close") {
    a = BindArg(run, "close");
    a.text = name;
  }
  return a;
}

const FormulaRunResult& noRun() {
  static const FormulaRunResult none;
  return none;
}

}  // namespace

void BuildPaneScene(const TChartPane& pane, const SceneInput& in, const TextMetrics& metrics, PaneScene& s) {
  s.run = pane.Result();
  const FormulaRunResult& run = s.run ? *s.run : noRun();
  const bool ts = in.timeSharing;
  s.W = in.width;
  s.H = in.height;
  s.g = metrics.lineHeight;
  s.g2 = s.g / 2;
  s.timeSharing = ts;
  s.volumePane = in.volumePane;
  s.showTop = pane.ShowTop;
  s.showBottom = pane.ShowBottom;
  s.showLeft = pane.ShowLeft;
  s.showRight = pane.ShowRight;
  s.mainPane = pane.Main;
  s.barStyle = pane.KStype;
  s.bar3d = pane.KBar3d;
  s.highQuality = pane.High;
  s.focus = pane.Focus;
  s.userLines.clear();
  if (pane.FShowLine)
    for (const XXLine& l : pane.FLine)
      if (static_cast<int>(l.Fweek) == pane.ZhouQi) s.userLines.push_back(l);  // drawn in its own period only
  s.current = pane.ShowCurWindow && pane.CurGS && pane.ShowLeft && !ts;
  PaneMargins mg = ComputePaneMargins(s.g, pane.ShowTop, pane.ShowBottom, pane.ShowLeft, pane.ShowRight,
                                      pane.FBarWidth, ts);
  s.t = mg.t;
  s.b = mg.b;
  s.m = mg.m;
  s.r = mg.r;
  s.e = s.W - s.r;

  const int count = run.BarCount();
  PaneGeometry& geo = s.geo;
  geo = {};
  geo.m = s.m;
  geo.W = s.W;
  geo.r = s.r;
  geo.H = s.H;
  geo.t = s.t;
  geo.b = s.b;
  geo.barCount = count;
  geo.scale = in.scale;
  geo.leftBar = std::max(in.leftBar, 0);
  if (ts) geo = PaneGeometry::TimeSharing(geo, std::max(in.fsCount, 1));
  const int k = geo.scale > 0 ? trunc((s.e - s.m) / geo.scale) : 0;
  s.nLeft = geo.leftBar;
  s.nRight = std::min(geo.leftBar + k, count);
  s.Q = BarBodyWidth(geo.scale);

  s.drawable = count > 0 && s.H - s.t - s.b >= 5 && s.e > s.m;
  s.plots = BindPlots(run, run.drawList);  // the typed entries of the last run
  s.drawsBars = !ts && (pane.Main || run.showk == 1);
  s.closeDots = false;
  s.labels.clear();
  s.titleItems.clear();
  s.highLow.clear();
  s.dateMarks.clear();
  s.tsColumns.clear();
  s.tsTimes.clear();
  s.lastPrice = {};
  s.dateAxisY = -1;
  s.gridRows = false;

  auto bindBase = [&](const char* name) {
    PlotArg a;
    a.text = name;
    if (const Tbian* b = run.Find(name)) {
      a.series = b->value.data();
      a.len = b->len;
    }
    return a;
  };
  s.open = bindBase("open");
  s.high = bindBase("high");
  s.low = bindBase("low");
  s.close = bindBase("close");
  s.date = bindBase("date");
  s.time = bindBase("time");
  s.marks.clear();
  s.hourLines.clear();
  s.hourTimes.clear();
  s.errors.clear();
  for (Plot& p : s.plots) {
    if (p.kind != PlotKind::SyLine || p.attrs.style != LineStyle::VolStick || p.attrs.nodraw) continue;
    if (s.open.series && s.close.series) continue;
    p.skip = true;
    std::string error = p.name + ":volstick输出需要开盘,收盘原始数据!";
    if (s.errors.find(error) == std::string::npos) s.errors += error;
  }
  // DRAWNUMBER_FIX needs its condition and its number as a series or a number:
  // anything else is the formula's error, and the entry draws nothing.
  s.drawError.clear();
  for (Plot& p : s.plots) {
    if (p.kind != PlotKind::DrawNumberFix || count == 0) continue;
    const char* part = !p.arg(0).ok() ? "COND" : (!p.arg(4).ok() ? "NUMBER" : nullptr);
    if (!part) continue;
    p.skip = true;
    const std::string error = std::string("DRAWNUMBER_FIX(COND,X,Y,TYPE,NUMBER)中") + part + "错误!";
    if (s.drawError.find(error) == std::string::npos) s.drawError += error;
    if (s.errors.find(error) == std::string::npos) s.errors += error;
  }
  PlotArg open, high, low, close;
  if (s.drawsBars) {
    if (hasBars(run)) {
      if (s.plots.empty() || s.plots.front().kind != PlotKind::DrawKLine) {
        Plot k;
        k.kind = PlotKind::DrawKLine;
        k.name = "high";
        for (const char* n : {"high", "open", "low", "close"}) k.args.push_back(bindPrice(run, n));
        s.plots.insert(s.plots.begin(), std::move(k));
      }
    } else if (run.Find("close") && s.Q > 1) {
      s.closeDots = true;
    }
    open = bindPrice(run, "open");
    high = bindPrice(run, "high");
    low = bindPrice(run, "low");
    close = bindPrice(run, "close");
  }

  s.title = PaneTitle(pane, !ts, in.quan);
  if (!s.drawable) {
    s.range = {0, 0};
    geo.MinValue = geo.MaxValue = 0;
    s.format = ComputeAxisFormat(0, pane.FBarWidth, metrics.digitWidth);
    if (pane.ShowBottom && !ts) s.dateAxisY = s.H + s.g2 - s.b;
    // Frame, grid and title only: the grid rows are still laid out.
  } else {
    RangeInput ri;
    ri.plots = &s.plots;
    ri.nLeft = s.nLeft;
    ri.nRight = s.nRight;
    if (s.drawsBars) {
      ri.open = &open;
      ri.high = &high;
      ri.low = &low;
      ri.close = &close;
    }
    ri.timeSharingPrice = ts && !in.volumePane;
    ri.fsAll = in.fsAll;
    ri.pr10 = in.pr10;
    ri.prevClose = pane.Prevclose;
    s.range = ComputeValueRange(ri);
    if (pane.Main && !ts) {
      const int rows = s.H - s.t - s.b;
      s.range = WithRoomAround(s.range, rows, PriceRoomRows(rows, s.g));
    }
    geo.MaxValue = s.range.max;
    geo.MinValue = s.range.min;
    s.format = ComputeAxisFormat(s.range.max, pane.FBarWidth, metrics.digitWidth);
  }

  const int plotH = s.H - s.t - s.b;
  const double N = geo.PixelsPerValue();
  auto rowValue = [&](int y) { return N == 0 ? geo.MaxValue : geo.MaxValue - (y - s.t) / N; };
  if (!ts) {
    if (s.t + s.b + 2 * s.g2 < s.H) {
      s.gridRows = true;
      int n = std::min(4, trunc(static_cast<double>(plotH) / (s.g + 6)) + 1);
      double step = static_cast<double>(plotH) / n;
      for (int j = 0; j <= n; ++j) {
        AxisLabel l;
        l.y = s.t + trunc(j * step);
        l.value = j == 0 ? geo.MaxValue : (j == n ? geo.MinValue : geo.MaxValue - j * step / (N == 0 ? 1 : N));
        if (N == 0 && j > 0) l.value = geo.MinValue;
        l.text = s.format.Format(l.value);
        l.colour = signColour(l.value);
        l.right = l.text;
        l.rightColour = l.colour;
        s.labels.push_back(std::move(l));
      }
    }
  } else if (!in.volumePane) {
    int n = std::max(1, std::min(in.fsCol, trunc(static_cast<double>(plotH) / s.g) + 1));
    const double pc = pane.Prevclose;
    for (int j = 0; j < n; ++j) {
      AxisLabel l;
      l.y = s.t + trunc(static_cast<double>(j) * plotH / n);
      l.value = rowValue(l.y);
      l.text = s.format.Format(l.value);
      if (isValid(pc) && pc != 0) {
        double diff = (l.value - pc) / pc * 100;
        l.colour = diff >= 0.01 ? kRed : (diff <= -0.01 ? kGreen : kWhite);
        double a = std::fabs(diff);
        l.right = printf1(a > 100 ? "%.1f%%" : "%.2f%%", a);
      } else {
        l.colour = kWhite;
        l.right = l.text;
      }
      l.rightColour = l.colour;
      s.labels.push_back(std::move(l));
    }
  } else {
    int n = std::max(1, std::min(7, trunc(static_cast<double>(plotH) / (s.g + 6)) + 1));
    for (int j = 1; j < n; ++j) {
      AxisLabel l;
      l.y = s.t + trunc(static_cast<double>(j) * plotH / n);
      l.value = rowValue(l.y);
      l.text = s.format.Format(l.value);
      l.colour = 0x00FFFF;
      l.right = l.text;
      l.rightColour = l.colour;
      s.labels.push_back(std::move(l));
    }
  }
  // The lowest number stays above the date axis line (or the pane's foot) instead of being cut.
  const int labelFloor = !ts && pane.ShowBottom ? s.H + s.g2 - s.b : s.H;
  for (auto& l : s.labels) l.top = std::max(0, std::min(l.y - 6, labelFloor - s.g));
  if (!s.drawable) {
    for (auto& l : s.labels) l.text = l.right = {};  // no labels without a range
  } else if (s.format.dh > 1) {
    // The unit box at the foot of the axis bands hides no number: a label that
    // would run into it is left out.
    for (auto& l : s.labels)
      if (l.top + s.g > s.H - s.g - 2) l.text = l.right = {};
  }

  if (ts) {
    const int fsCount = std::max(in.fsCount, 1);
    const Tbian* time = run.Find("time");
    int lastRight = -1000000;
    for (int j = 0; j < fsCount; j += 30) {
      int x = s.m + trunc(static_cast<double>(j) * (s.e - s.m) / fsCount);
      s.tsColumns.push_back(x);
      if (s.b > s.g && time && j < time->len && isValid(time->value[j])) {
        int hhmm = static_cast<int>(time->value[j]);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d:%02d", hhmm / 100 % 100, hhmm % 100);
        int w = metrics.TextWidth(buf);
        int tx = std::max(0, x - w / 2);
        if (tx >= lastRight + 4 && tx + w <= s.W) {
          s.tsTimes.push_back({x, false, buf, tx});
          lastRight = tx + w;
        }
      }
    }
  }

  if (!s.drawable) return;
  int bar = in.cursorBar >= 0 && in.cursorBar < count ? in.cursorBar : s.nRight - 1;
  if (pane.ShowTop) s.titleItems = ComputeTitleItems(s, bar);
  if (s.drawsBars && pane.FHighLow) placeHighLow(s, high.series ? high : close, low.series ? low : close, metrics);
  if (!ts && pane.ShowBottom) dateAxis(s, pane, run, metrics, in.hideDates);
  if (s.drawsBars && !s.plots.empty() && s.plots.front().kind == PlotKind::DrawKLine) barMarks(s, pane, run);
  if (!ts && pane.ZhouQi == wsFenBi && s.drawsBars && s.time.series) {
    for (int i = std::max(s.nLeft, 1); i < std::min(s.nRight, s.time.len); ++i) {
      double a = s.time.series[i - 1], c = s.time.series[i];
      if (!isValid(a) || !isValid(c) || std::abs(static_cast<int>(c) / 100 - static_cast<int>(a) / 100) != 1) continue;
      s.hourLines.push_back(s.X(i));
      if (pane.ShowBottom) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d:%02d", static_cast<int>(c) / 100 % 100, static_cast<int>(c) % 100);
        s.hourTimes.push_back({s.X(i), false, buf, s.X(i)});
      }
    }
  }
  if (pane.Main && !ts && pane.ShowLeft && close.series && s.nRight >= 1) {
    double c = close.at(s.nRight - 1);
    if (isValid(c) && c >= geo.MinValue && c <= geo.MaxValue) {
      int yb = std::max(s.Y(c), s.t + 7);
      if (yb + s.g - 4 > s.H) yb = s.H - s.g + 4;
      s.lastPrice.shown = true;
      s.lastPrice.top = yb - 7;
      s.lastPrice.bottom = yb + s.g - 4;
      s.lastPrice.right = s.m - 1;
      s.lastPrice.text = s.format.Format(c);
      // The box covers the left band there: an axis number under it is left out.
      for (AxisLabel& l : s.labels)
        if (l.top < s.lastPrice.bottom && s.lastPrice.top < l.top + s.g) l.text.clear();
    }
  }
}

}  // namespace corvane
