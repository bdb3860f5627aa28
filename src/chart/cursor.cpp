/*
 * Works out where the chart's cursor falls in each shown pane and builds what the overlay draws
 * for it: the cross lines, the value boxes in the price axes, the time-sharing percent box and the
 * date box. The shown panes are FS_Main and FS_VOL in the time-sharing view, otherwise the first
 * TechWindows() bar panes. Geometry comes from the last scene, or is rebuilt from the view state
 * when a pane was not laid out. UpdateCursorFields stores each pane's bar and value in the pointer
 * state, and ComputeCursorOverlay turns the same positions into lines and boxes. The keyboard
 * cursor (cury == -2) keeps a bar number in curx, which KeyCursorLeft and KeyCursorRight step.
 */
#include "chart/cursor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "chart/tgp.h"
#include "common/format.h"

namespace corvane {

namespace {

// Reads the integer part as hours * 100 + minutes and pads both with zeros, so 935 gives "09:35";
// above 9999, only the last four digits count.
std::string hhmm(double time) {
  const int t = static_cast<int>(time);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.02d:%.02d", t / 100 % 100, t % 100);
  return buf;
}

// Cursor position inside one pane: the bar and the column and row to draw at.
struct PaneCursorPos {
  int column = -1;
  int row = -1;      // pane row; -1 none
  int rawBar = -1;   // bar under the column before clamping
  int bar = 0;       // the cursor's bar
};

// Keyboard cursor: the bar is clamped into the visible bars, and only pane 0 gets a row, at that
// bar's close. Mouse cursor: the row is relative to the pane top (-1 at or above it), and the bar
// is clamped to leftBar .. barCount - 1, with rawBar keeping the unclamped one.
PaneCursorPos cursorIn(TGP& chart, int index, const PaneGeometry& g) {
  PaneCursorPos p;
  const bool keyboard = chart.Pointer().cury == -2;
  const int nRight = g.VisibleRight();
  if (keyboard) {
    int bar = std::clamp(chart.Pointer().curx, g.leftBar, std::max(g.leftBar, nRight - 1));
    p.rawBar = p.bar = bar;
    p.column = g.BarCentre(bar) - (g.scale > 8 ? 1 : 0);
    if (index == 0) {
      double close = 0;
      if (PaneValueAt(ShownPane(chart, 0), "close", bar, close) && g.PixelsPerValue() != 0) p.row = g.ValueToY(close);
    }
    return p;
  }
  const int top = ShownPaneTop(chart, index);
  p.column = chart.Pointer().curx;
  p.row = chart.Pointer().cury > top ? chart.Pointer().cury - top : -1;
  p.rawBar = g.BarAt(chart.Pointer().curx);
  p.bar = std::clamp(p.rawBar, g.leftBar, std::max(g.leftBar, g.barCount - 1));
  return p;
}

// Strictly inside the plotting rows: with t = 20, H = 200 and b = 30, rows 21 to 169.
bool rowInside(const PaneGeometry& g, int row) { return row > g.t && row < g.H - g.b; }

}  // namespace

int ShownPaneCount(const TGP& chart) { return chart.Options().showTimeSharing ? 2 : chart.TechWindows(); }

TChartPane& ShownPane(TGP& chart, int index) {
  if (chart.Options().showTimeSharing) return index == 0 ? chart.FS_Main() : chart.FS_VOL();
  return chart.GS(index);
}

// The volume pane starts right below the price pane, at row FSH.
int ShownPaneTop(const TGP& chart, int index) {
  if (chart.Options().showTimeSharing) return index == 0 ? 0 : chart.View().FSH();
  return chart.View().PaneTop(index);
}

PaneGeometry ShownPaneGeometry(TGP& chart, int index, int lineHeight) {
  TChartPane& pane = ShownPane(chart, index);
  // The geometry the last layout drew the pane with.
  if (const PaneScene* scene = chart.Scene().Of(pane)) return scene->geo;
  // Not laid out yet: the same rules without a value range.
  const bool fs = chart.Options().showTimeSharing;
  // Fallback: height, scale, left bar and bar count come from the view state and the data, not
  // from a scene.
  PaneMargins mg = ComputePaneMargins(lineHeight, pane.ShowTop, pane.ShowBottom, pane.ShowLeft, pane.ShowRight,
                                      chart.Options().barWidth, fs);
  PaneGeometry g;
  g.m = mg.m;
  g.r = mg.r;
  g.t = mg.t;
  g.b = mg.b;
  g.W = chart.Width();
  g.H = fs ? (index == 0 ? chart.View().FSH() : chart.View().VOLH()) : chart.View().GSH(index);
  g.scale = chart.View().Scale();
  g.leftBar = chart.View().LeftBar();
  g.barCount = fs ? chart.FS_Main().getdatalen() : chart.Data().BarCount();
  if (fs) g = PaneGeometry::TimeSharing(g, chart.Options().timeSharingPoints);
  return g;
}

// The keyboard cursor shows even when the showCursor option is off.
bool CursorActive(const TGP& chart) {
  if (chart.Pointer().curx == -1 && chart.Pointer().cury == -1) return false;
  return chart.Options().showCursor || chart.Pointer().cury == -2;
}

// The mouse column is turned into a bar without clamping to the bar count: curx 250, left margin
// 50, scale 4 and leftBar 100 give bar 150. It returns -1 in the time-sharing view, with the
// cursor option off, or with no cursor.
int TitleBar(const TGP& chart) {
  if (chart.Options().showTimeSharing || !chart.Options().showCursor || chart.Pointer().curx < 0) return -1;
  if (chart.Pointer().cury == -2) return chart.Pointer().curx;
  if (chart.Pointer().cury < 0) return -1;
  const int m = chart.K_Main().ShowLeft ? chart.Options().barWidth : 0;
  if (chart.Pointer().curx < m || chart.View().Scale() <= 0) return -1;
  return static_cast<int>((chart.Pointer().curx - m) / chart.View().Scale()) + chart.View().LeftBar();
}

void UpdateCursorFields(TGP& chart, int lineHeight) {
  const bool active = CursorActive(chart);
  const int n = ShownPaneCount(chart);
  auto& cursors = chart.Pointer().paneCursors;
  // Cleared first, so an inactive cursor leaves every pane at bar 0 with no value.
  cursors.fill({});
  if (!active) return;
  for (int i = 0; i < n; ++i) {
    const TChartPane& pane = ShownPane(chart, i);
    PaneGeometry g = ShownPaneGeometry(chart, i, lineHeight);
    if (g.barCount <= 0 || g.scale <= 0) continue;
    PaneCursorPos p = cursorIn(chart, i, g);
    cursors[i].bar = std::max(0, p.bar);
    // A value is stored only for a row inside the plotting rows of a pane that shows a price axis.
    if (rowInside(g, p.row) && (pane.ShowLeft || pane.ShowRight) && g.PixelsPerValue() != 0)
      cursors[i].value = static_cast<float>(g.YToValue(p.row));
  }
}

// A hidden cursor starts on the last bar. In the bar view, stepping left of leftBar scrolls by
// one: c 100 and leftBar 100 become 99 and 99.
KeyCursorState KeyCursorLeft(KeyCursorState s) {
  const int last = std::max(0, s.barCount - 1);
  if (!s.shown) s.c = last;
  if (s.timeSharing) {
    s.c = std::min(s.c, std::max(0, s.fsCount - 1));
    if (s.shown && s.c > 0) --s.c;
    s.c = std::clamp(s.c, 0, last);
    return s;
  }
  s.c = std::min(s.c, last);
  if (s.c > 0) --s.c;
  if (s.c < s.leftBar) s.leftBar = std::max(0, s.leftBar - 1);
  s.c = std::max(0, s.c);
  return s;
}

KeyCursorState KeyCursorRight(KeyCursorState s) {
  // A hidden cursor starts from leftBar, or from 0 in the time-sharing view, and then takes the
  // same step as a shown one.
  if (!s.shown) s.c = s.timeSharing ? 0 : s.leftBar;
  if (s.timeSharing) {
    // The time-sharing cursor stops at the last bar that both the bars and the view's points hold.
    if (s.c < std::min(s.barCount, s.fsCount) - 1) ++s.c;
    return s;
  }
  if (s.c < s.barCount - 1) ++s.c;
  // A step onto the first bar right of the plotting area scrolls by one bar, so
  // the cursor never leaves the visible bars.
  if (s.visibleCount > 0 && s.c >= s.leftBar + s.visibleCount) ++s.leftBar;
  s.c = std::max(0, s.c);
  return s;
}

std::string CursorDateText(TGP& chart, int bar) {
  TChartPane& main = chart.K_Main();
  double date = 0, time = 0;
  // An empty text means the bar has no date, and callers then draw no box.
  if (!PaneValueAt(main, "date", bar, date)) return {};
  if (chart.Options().hideDates) return "第" + std::to_string(bar + 1) + "根";  // a blind run shows no date
  char buf[32];
  std::snprintf(buf, sizeof buf, "%08d", static_cast<int>(date));
  std::string text = buf;
  // Daily and longer bars carry no meaningful time of day.
  const TWeekStyle ws = chart.Options().period;
  const bool intraday = ws <= wsMin480 || ws == wsFenBi;
  if (intraday && PaneValueAt(main, "time", bar, time)) {
    text += ' ';
    text += hhmm(time);
  }
  return text;
}

CursorOverlay ComputeCursorOverlay(TGP& chart, const CursorOverlayStyle& style) {
  CursorOverlay o;
  // Inverse of the background in the low 24 bits, so a black background gives a white pen.
  o.pen = ~chart.Look().background & 0xFFFFFF;
  // The hint is placed even when no cursor is active.
  if (!chart.Pointer().HintInf.empty()) {
    o.hintInf = chart.Pointer().HintInf;
    o.hintX = chart.Width() / 4;
    o.hintY = chart.Height() / 2;
  }
  if (!CursorActive(chart)) return o;
  const int gH = style.lineHeight, g2 = gH / 2;
  // Without the style's hooks, values get two fixed decimals and text is measured at 8 pixels per
  // byte.
  auto format = [&](int i, double v, bool absolute) {
    if (style.formatValue) return style.formatValue(i, v, absolute);
    return formatFixed(absolute ? std::fabs(v) : v, 2);
  };
  auto textWidth = [&](std::string_view s) {
    return style.textWidth ? style.textWidth(s) : static_cast<int>(s.size()) * 8;
  };
  const bool fs = chart.Options().showTimeSharing;
  const int n = ShownPaneCount(chart);
  // The vertical line stays within the columns of the main pane's bars, so a
  // mouse over its right axis draws no line through the panes below.
  const PaneGeometry top0 = ShownPaneGeometry(chart, 0, gH);
  const int lastColumn = top0.W - top0.r;
  for (int i = 0; i < n; ++i) {
    PaneGeometry g = ShownPaneGeometry(chart, i, gH);
    if (g.H <= 0 || g.scale <= 0) continue;
    TChartPane& pane = ShownPane(chart, i);
    const int top = ShownPaneTop(chart, i);
    const int e = g.W - g.r;
    PaneCursorPos p = cursorIn(chart, i, g);
    if (fs && chart.Pointer().cury != -2) {
      // The time-sharing view shows no cursor over its axis bands.
      PaneGeometry main = ShownPaneGeometry(chart, 0, gH);
      // Checked while handling pane 0, before anything is added, so a mouse over an axis band
      // leaves every pane without cursor lines or boxes.
      if (chart.Pointer().curx < main.m || chart.Pointer().curx >= main.W - main.r) return o;
    }
    const bool hasBars = g.barCount > 0;
    if (hasBars && rowInside(g, p.row)) {
      o.lines.push_back({g.m, top + p.row, e - 1, top + p.row});
      const double value = g.PixelsPerValue() != 0 ? g.YToValue(p.row) : g.MaxValue;
      // yc is at least 7, so the box, which starts 7 rows above yc, stays in the pane; it is
      // capped so the box ends by row H + 1: with H 200 and lineHeight 16, yc is at most 189.
      int yc = std::max(p.row, 7);
      if (yc + gH - 4 > g.H + 1) yc = g.H + 1 - gH + 4;
      // A box too narrow for its text grows into the plotting area rather
      // than cutting the number off.
      if (g.m > 0) {
        OverlayBox box;
        box.text = format(i, value, false);
        // With a left margin of 50 and a text 64 pixels wide, the box ends at column 71.
        const int right = std::max(g.m, 1 + textWidth(box.text) + 6);
        box.rect = {1, top + yc - 7, right, top + yc + gH - 4};
        box.align = OverlayBox::AlignRight;
        box.smallDecimals = true;
        o.boxes.push_back(box);
      }
      if (g.r > 0) {
        OverlayBox box;
        box.rect = {e + 1, top + yc - 7, g.W, top + yc + gH - 4};
        box.align = OverlayBox::AlignLeft;
        const double pc = pane.Prevclose;
        const bool pcInRange = pc >= g.MinValue && pc <= g.MaxValue;
        const double pct = isValid(pc) && pc != 0 ? (value - pc) * 100 / pc : 0;
        // The percent box needs a previous close that is valid and non-zero, and either inside the
        // value range or less than 30% away; otherwise the right box shows the absolute value.
        if (fs && i == 0 && isValid(pc) && pc != 0 && (pcInRange || std::fabs(pct) < 30)) {
          char buf[32];
          const double a = std::fabs(pct);
          // More precision for smaller changes: 5.5 prints "5.500%", 55 prints "55.00%" and 150
          // prints "150.0%".
          std::snprintf(buf, sizeof buf, a > 100 ? "%.1f%%" : a > 10 ? "%.2f%%" : "%.3f%%", a);
          box.text = buf;
          // Red when at or above the previous close, green below (0x00BBGGRR).
          box.textColor = value >= pc ? 0x0000FF : 0x00FF00;
        } else {
          box.text = format(i, value, true);
          box.smallDecimals = true;
        }
        // Moved left when needed, so the text fits before the control's right edge.
        box.rect.Left = std::min(box.rect.Left, g.W - textWidth(box.text) - 6);
        o.boxes.push_back(box);
      }
    }
    const bool columnInside = p.column >= g.m && p.column < e && p.column < lastColumn;
    if (columnInside) o.lines.push_back({p.column, top + g.t, p.column, top + g.H - 1});
    // The date (time) box in the bottom margin of the pane carrying the date axis.
    const bool visibleBar = hasBars && p.rawBar >= g.leftBar && p.rawBar < g.VisibleRight();
    if (pane.ShowBottom && g.b > gH && visibleBar && columnInside) {
      std::string text;
      if (fs) {
        double time = 0;
        if (PaneValueAt(chart.FS_Main(), "time", p.bar, time)) text = hhmm(time);
      } else {
        text = CursorDateText(chart, p.bar);
      }
      if (!text.empty()) {
        const int w = textWidth(text) + 6, half = w / 2;
        const int lo = g.m + half + 1, hi = e - half - 5;
        // The centre is kept between the left margin and the right axis: margin 50, e 600 and a
        // 70-pixel box give a range of 86 to 560; when the pane is too narrow, the box sits at the
        // low end.
        const int cx = hi >= lo ? std::clamp(p.column, lo, hi) : lo;
        OverlayBox box;
        // Runs from the middle of the bottom margin down to the pane's last row.
        box.rect = {cx - half, top + g.H - g.b + g2 + 1, cx - half + w, top + g.H};
        box.text = text;
        box.align = OverlayBox::AlignCentre;
        o.boxes.push_back(box);
      }
    }
  }
  return o;
}

}  // namespace corvane
