/*
 * Turns user lines, stored as up to three (bar, price) anchors, into figures of lines, arcs,
 * rectangles and texts in pane pixels, and handles pressing, dragging and capturing them. For
 * painting, LinePixels maps the anchors to pixels and BuildFigure draws them by tool type.
 * PressOnLines snapshots every line into oldfxx/oldfyy and selects the ones under the pointer
 * through ComputeHandles; DragLines then moves the selected lines from that snapshot, and EndDrag
 * commits it. LineCapture keeps a template line in the pointer whose FXX/FYY hold raw control
 * pixels: Choose arms a tool, Press fixes the first point, Move lets the free points follow,
 * Release counts the points, and finish converts the pixels to anchors and appends the line to its
 * pane.
 */
#include "chart/userlines.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstdio>

#include "chart/cursor.h"
#include "chart/hittest.h"
#include "chart/tgp.h"

namespace corvane {

namespace {

// Truncates toward zero like the cast itself, so -2.7 becomes -2; every pixel coordinate below is
// made this way.
int trunc(double v) { return static_cast<int>(v); }

// Output longer than 127 characters is cut off by snprintf.
template <typename... A>
std::string fmt(const char* f, A... a) {
  char buf[128];
  std::snprintf(buf, sizeof buf, f, a...);
  return buf;
}

// printf's "%*.*f" by std::to_chars (same digits, a tenth of the time): the
// level tools label their lines by the hundred on every redraw.
void appendFixed(std::string& out, double v, int width, int precision) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, precision);
  // When to_chars cannot fit the digits into the buffer, snprintf writes them instead.
  if (r.ec != std::errc()) {
    out += fmt("%*.*f", width, precision, v);
    return;
  }
  const int n = static_cast<int>(r.ptr - buf);
  // Pads on the left like "%*": 3.14159 with width 6 and precision 3 gives "3.142", five
  // characters, so one space goes in front.
  if (n < width) out.append(static_cast<std::size_t>(width - n), ' ');
  out.append(buf, r.ptr);
}

constexpr std::uint32_t kAqua = 0xFFFF00, kLime = 0x00FF00;

// Ratio table used by types 8, 9 and 10; it holds 23 entries, the count that type 10 passes on.
constexpr double kGolden[] = {0.236, 0.382, 0.5,   0.618, 0.764, 0.809, 1,     1.236, 1.382, 1.5,   1.618, 1.764,
                              2,     2.236, 2.618, 3,     3.14,  3.236, 4,     4.236, 5,     5.236, 6};
// 23 entries; type 18 spaces its line k by entry k-1 and labels it with entry k.
constexpr int kTimeSeries[] = {1, 5, 9, 11, 14, 17, 21, 23, 25, 32, 37, 41, 45, 50, 57, 59, 61, 65, 68, 71, 73, 77, 81};

struct PlotBox {
  int L, T, R, B;
};
// Right and bottom are the far edges minus their margins, in pane pixels.
PlotBox plotRect(const PaneGeometry& g) { return {g.m, g.t, g.W - g.r, g.H - g.b}; }

FigureItem line(Pt a, Pt b, FigPen pen = FigPen::Own) {
  FigureItem it;
  it.kind = FigKind::Line;
  it.a = a;
  it.b = b;
  it.pen = pen;
  return it;
}

FigureItem text(Pt at, std::string s) {
  FigureItem it;
  it.kind = FigKind::Text;
  it.a = at;
  it.text = std::move(s);
  return it;
}

// Clips the segment a-b to the columns L ... R (the rows are already inside).
bool clipColumns(double& ax, double& ay, double& bx, double& by, double L, double R) {
  // Puts the endpoints in column order so that only ax can lie left of L and only bx right of R.
  if (ax > bx) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  if (bx < L || ax > R) return false;
  const double dx = bx - ax;
  if (ax < L && dx != 0) {
    ay += (by - ay) * (L - ax) / dx;
    ax = L;
  }
  if (bx > R && dx != 0) {
    by = ay + (by - ay) * (R - ax) / (bx - ax);
    bx = R;
  }
  return true;
}

// The line through a and b from the top row to the bottom row of the plotting
// rectangle, clipped at its sides. A horizontal line is not drawn (the tool's
// rule; see the table of figures).
void extended(Figure& f, Pt a, Pt b, const PaneGeometry& g, FigPen pen = FigPen::Own) {
  const PlotBox P = plotRect(g);
  if (a.x == b.x) {
    f.items.push_back(line({a.x, P.T}, {a.x, P.B}, pen));
    return;
  }
  if (a.y == b.y) return;
  // Example: a=(10,50) and b=(20,70) give k=0.5, so with P.T=0 the top end lies at column
  // 10+(0-50)*0.5=-15, which the clip then moves onto P.L.
  const double k = static_cast<double>(b.x - a.x) / (b.y - a.y);  // columns per row
  double x1 = a.x + (P.T - a.y) * k, y1 = P.T, x2 = a.x + (P.B - a.y) * k, y2 = P.B;
  // A line that crosses the plotting rows wholly outside its columns draws nothing.
  if (!clipColumns(x1, y1, x2, y2, P.L, P.R)) return;
  f.items.push_back(line({trunc(x1), trunc(y1)}, {trunc(x2), trunc(y2)}, pen));
}

// From a through b to the edge of the plotting rectangle.
Pt rayEnd(Pt a, Pt b, const PaneGeometry& g) {
  const PlotBox P = plotRect(g);
  // s is the smallest multiple of (dx,dy) that reaches a side: a=(0,0), b=(10,5) with P.R=100 and
  // P.B=200 give s=min(10,40)=10, ending at (100,50). A start outside the rectangle can give s<0,
  // which falls back to a itself.
  const double dx = b.x - a.x, dy = b.y - a.y;
  if (dx == 0 && dy == 0) return b;
  double s = 1e18;
  if (dx > 0) s = std::min(s, (P.R - a.x) / dx);
  if (dx < 0) s = std::min(s, (P.L - a.x) / dx);
  if (dy > 0) s = std::min(s, (P.B - a.y) / dy);
  if (dy < 0) s = std::min(s, (P.T - a.y) / dy);
  if (s < 0) s = 0;
  return {trunc(a.x + dx * s), trunc(a.y + dy * s)};
}

// Price of a pane row and the row of a price for the level tools.
double rowPrice(const PaneGeometry& g, int row) {
  // Linear in the row: with t=10, a height of 100 rows, MaxValue 110 and MinValue 100, each row is
  // 0.1, so row 60 reads 105. Rows outside the plot give prices outside that range.
  const int h = g.H - g.b - g.t;
  const double step = h > 0 ? (g.MaxValue - g.MinValue) / h : 0;
  return g.MaxValue - (row - g.t) * step;
}

// A level line across the plotting columns labelled "<head><price>", where
// head is the given text or, without one, the percentage as "%5.1f% ".
void level(Figure& f, const PaneGeometry& g, int lineHeight, double price, FigPen pen, const char* head,
           double percent = 0, bool aqua = false) {
  // Without a price scale there is no row to put a level on.
  if (g.PixelsPerValue() == 0) return;
  const int row = g.ValueToY(price);
  const PlotBox P = plotRect(g);
  // A level on the top or bottom edge row, or beyond it, is dropped together with its label.
  if (row <= P.T || row >= P.B) return;
  std::string label;
  if (head) {
    label = head;
  } else {
    // Example: 61.8 percent at price 3500.5 gives " 61.8% 3500.500"; a price wider than six
    // characters gets no padding.
    appendFixed(label, percent, 5, 1);
    label += "% ";
  }
  appendFixed(label, price, 6, 3);
  FigureItem it = line({P.L, row}, {P.R, row}, pen);
  // Both the line and its label carry the level's price.
  it.value = price;
  FigureItem t = text({P.L + 2, row - lineHeight}, std::move(label));
  t.value = price;
  if (aqua) {
    it.ownColour = t.ownColour = true;
    it.colour = t.colour = kAqua;
    it.width = 2;
  }
  f.items.push_back(std::move(it));
  f.items.push_back(std::move(t));
}

// Column of the centre of the bar under a column (cycle tools).
int cycleCentre(const PaneGeometry& g, int column) {
  // Example: m=10, scale 8, column 35 give bar trunc(25/8)=3 and column trunc(24+4)+10-1=37.
  if (g.scale <= 0) return column;
  const int bar = trunc((column - g.m) / g.scale);
  return trunc(bar * g.scale + g.scale / 2) + g.m - 1;
}

void vertical(Figure& f, const PaneGeometry& g, int x, FigPen pen = FigPen::Own) {
  const PlotBox P = plotRect(g);
  f.items.push_back(line({x, P.T}, {x, P.B}, pen));
}

void retracement(Figure& f, const PaneGeometry& g, int lineHeight, double base, double top, const double* ratios,
                 int n, bool eighths, bool aquaLevels) {
  // Base and top are drawn solid, and each ratio level dotted at base+(top-base)*r. With eighths
  // the label is (i+1)*12.5 rather than r*100. The aqua highlight needs an exact 0.62 or 0.786,
  // which only type 11's table holds.
  level(f, g, lineHeight, base, FigPen::Solid, "  Base ");
  level(f, g, lineHeight, top, FigPen::Solid, "100.0% ");
  for (int i = 0; i < n; ++i) {
    const double r = ratios[i];
    const double price = base + (top - base) * r;
    const double shown = eighths ? (i + 1) * 12.5 : r * 100;
    const bool aqua = aquaLevels && (r == 0.62 || r == 0.786);
    level(f, g, lineHeight, price, FigPen::Dot, nullptr, shown, aqua);
  }
}

TRect square(Pt c, int half) { return {c.x - half, c.y - half, c.x + half, c.y + half}; }

}  // namespace

// How many points capture takes before the line is stored.
int ToolPointCount(int type) {
  switch (type) {
    case 5: case 6: case 9: return 3;
    case 22: case 23: case 24: case 29: case 30: case 31: case 32: case 50: case 51: return 1;
    default: return 2;
  }
}

// Types 25, 26 and 51 and anything past 50 are not drawing tools, so Choose arms nothing for them.
bool IsDrawingTool(int type) { return (type >= 1 && type <= 24) || (type >= 27 && type <= 50); }

int AnchorBar(const PaneGeometry& g, int x) { return g.BarAt(x); }
float AnchorPrice(const PaneGeometry& g, int y) { return static_cast<float>(g.YToValue(y)); }

Pt AnchorPixel(const PaneGeometry& g, int bar, double price) {
  // A column from the bar's offset to leftBar plus half a bar body, and a row from the price; both
  // are relative to the pane.
  return {g.m + trunc(g.scale * (bar - g.leftBar) + BarBodyWidth(g.scale) / 2), g.ValueToY(price)};
}

// Type 51 always counts one point; other counts are held to 1..3 so they never index past the
// three anchors.
int DrawnPointCount(const XXLine& l) { return l.FType == 51 ? 1 : std::clamp(l.FPointCount, 1, 3); }

std::array<Pt, 3> LinePixels(const XXLine& l, const PaneGeometry& g) {
  std::array<Pt, 3> p{};
  const int n = DrawnPointCount(l);
  // Points beyond the count repeat the last one: with two points, p[2] equals p[1].
  for (int i = 0; i < 3; ++i) p[i] = AnchorPixel(g, l.FXX[i < n ? i : n - 1], l.FYY[i < n ? i : n - 1]);
  return p;
}

Figure BuildFigure(const XXLine& l, const std::array<Pt, 3>& p, const PaneGeometry& g, int lineHeight,
                   bool construction) {
  Figure f;
  BuildFigure(f, l, p, g, lineHeight, construction);
  return f;
}

void BuildFigure(Figure& f, const XXLine& l, const std::array<Pt, 3>& p, const PaneGeometry& g, int lineHeight,
                 bool construction) {
  // Cleared first, so a figure can be rebuilt in place on every redraw.
  f.items.clear();
  const PlotBox P = plotRect(g);
  // S,E is the first point, U,V the second and q,pp the third, all pane pixels.
  const int S = p[0].x, E = p[0].y, U = p[1].x, V = p[1].y, q = p[2].x, pp = p[2].y;
  switch (l.FType) {
    case 1:
      f.items.push_back(line(p[0], p[1]));
      break;
    case 3: {
      f.items.push_back(line(p[0], p[1]));
      // Two strokes from p[1] back toward p[0], each turned by the half perpendicular (about 27
      // degrees) and about 9 pixels long; coinciding points leave only the line.
      const double dx = S - U, dy = E - V, len = std::sqrt(dx * dx + dy * dy);
      if (len == 0) break;
      f.items.push_back(line(p[1], {trunc(U + (dx + dy / 2) * 8 / len), trunc(V + (dy - dx / 2) * 8 / len)}));
      f.items.push_back(line(p[1], {trunc(U + (dx - dy / 2) * 8 / len), trunc(V + (dy + dx / 2) * 8 / len)}));
      break;
    }
    case 2:
      extended(f, p[0], p[1], g);
      break;
    case 5:
    case 6: {
      // A level first line gives nothing at all; an upright one is handled by a horizontal shift.
      if (S != U && E == V) break;  // slope 0: nothing, parallels included
      extended(f, p[0], p[1], g);
      Pt shift;  // from the first line to point 3
      if (S == U) {
        shift = {q - S, 0};
      } else {
        // Example: (0,100) to (100,0) with point 3 at (50,80) puts the line's row at column 50 on
        // 50, so the shift is {0,30}.
        const double onLine = E + static_cast<double>(q - S) * (V - E) / (U - S);
        shift = {0, trunc(pp - onLine)};
      }
      extended(f, {S + shift.x, E + shift.y}, {U + shift.x, V + shift.y}, g);
      // Type 5 adds the mirror parallel on the other side; type 6 keeps a single parallel.
      if (l.FType == 5) extended(f, {S - shift.x, E - shift.y}, {U - shift.x, V - shift.y}, g);
      break;
    }
    case 4:
      if (S == U && E == V) break;
      // An upright ray runs to the top or bottom edge, the way the second point lies; otherwise
      // rayEnd clips it.
      f.items.push_back(line(p[0], S == U ? Pt{S, V < E ? P.T : P.B} : rayEnd(p[0], p[1], g)));
      break;
    case 7: {
      // A half ellipse with radii a and c, centred on a corner of the box the two points span;
      // which corner and start angle depend on the direction from the first point to the second.
      const int a = std::abs(U - S), c = std::abs(V - E);
      FigureItem arc;
      arc.kind = FigKind::Arc;
      arc.spanAngle = 180;
      Pt centre;
      if (V > E && U < S) {
        centre = {S, V};
        arc.startAngle = 90;   // from the top through the leftmost point
      } else if (V > E) {
        centre = {U, E};
        arc.startAngle = 180;  // from the leftmost point through the bottom
      } else if (U < S) {
        centre = {U, E};
        arc.startAngle = 0;    // from the rightmost point through the top
      } else {
        centre = {S, V};
        arc.startAngle = 270;  // from the bottom through the rightmost point
      }
      arc.a = {centre.x - a, centre.y - c};
      arc.b = {centre.x + a, centre.y + c};
      // While capturing, the chord between the points is drawn too.
      if (construction) f.items.push_back(line(p[0], p[1], FigPen::Solid));
      if (a > 0 || c > 0) f.items.push_back(arc);
      break;
    }
    case 8: {
      // The base is the second point's price; each ratio puts a level at base*(1+r) and
      // base*(1-r). Base 100 with r=0.5 gives 150 labelled "150.0%" and 50 labelled "50.0%".
      const double base = rowPrice(g, V);
      level(f, g, lineHeight, base, FigPen::Solid, "  Base ");
      for (double r : kGolden) {
        level(f, g, lineHeight, base * (1 + r), FigPen::Dot, nullptr, (1 + r) * 100);
        level(f, g, lineHeight, base * (1 - r), FigPen::Dot, nullptr, (1 - r) * 100);
      }
      break;
    }
    case 9: {
      // The first two points' price difference, scaled by each ratio, is added to the third
      // point's price.
      const double a = rowPrice(g, E), c = rowPrice(g, V), base = rowPrice(g, pp);
      level(f, g, lineHeight, base, FigPen::Solid, "  Base ");
      for (double r : kGolden) {
        const double price = base + (c - a) * r;
        level(f, g, lineHeight, price, FigPen::Dot, nullptr, r * 100);
      }
      break;
    }
    case 10:
      // The level of ratio 0 is the solid base line itself: it is not drawn a
      // second time, so its label does not overwrite "Base".
      retracement(f, g, lineHeight, rowPrice(g, E), rowPrice(g, V), kGolden, 23, false, false);
      break;
    case 11: {
      static constexpr double r[] = {0.25, 0.333, 0.4, 0.5, 0.62, 0.786};
      // Only the ratios 0.62 and 0.786 of this table come out aqua and two pixels wide.
      retracement(f, g, lineHeight, rowPrice(g, E), rowPrice(g, V), r, 6, false, true);
      break;
    }
    case 12: {
      static constexpr double r[] = {1 / 8.0, 2 / 8.0, 3 / 8.0, 4 / 8.0, 5 / 8.0, 6 / 8.0, 7 / 8.0};
      retracement(f, g, lineHeight, rowPrice(g, E), rowPrice(g, V), r, 7, true, false);
      break;
    }
    case 15:
      vertical(f, g, S);
      vertical(f, g, U);
      f.items.push_back(line(p[0], p[1]));
      break;
    case 16: {
      const int c1 = cycleCentre(g, S), c2 = cycleCentre(g, U);
      const int d = std::abs(c2 - c1);
      if (d <= 0) break;
      const int from = std::min(c1, c2);
      // The spacing in bars, rounded by "%.f": 24 pixels at scale 8 print 3.
      f.items.push_back(text({from + 2, P.T + 2}, fmt("间隔%.f", d / g.scale)));
      int k = 0;
      // Lines every d pixels from the leftmost centre to the right edge, numbered 0, 1, 2 and on.
      for (int x = from; x < P.R; x += d, ++k) {
        vertical(f, g, x);
        f.items.push_back(text({x + 2, P.B - lineHeight}, std::to_string(k)));
      }
      break;
    }
    case 17: {
      const int c = cycleCentre(g, U), w = trunc(g.scale);
      // a and b run 1, 1, 2, 3, 5, 8: line a lies a-1 bars after c, at 0, 0, 1, 2, 4, 7 bars, and
      // is labelled a, so the first two lines coincide.
      long a = 1, b = 1;
      while (c + (a - 1) * w < P.R) {
        const int x = static_cast<int>(c + (a - 1) * w);
        vertical(f, g, x);
        f.items.push_back(text({x + 2, P.T + 2}, std::to_string(a)));
        // With a bar under one pixel wide the column never moves on, so only one line is drawn.
        if (w <= 0) break;
        const long next = a + b;
        a = b;
        b = next;
      }
      break;
    }
    case 18: {
      // Line k >= 1 stands n(k-1) bars from the start and is labelled n(k):
      // the labels run one step ahead of the spacing (the tool's own rule).
      const int c = cycleCentre(g, U), w = trunc(g.scale);
      // The start line is labelled "1"; line k lies kTimeSeries[k-1] bars on and is labelled
      // kTimeSeries[k]: 1 bar on labelled 5, 5 bars on labelled 9, and so on.
      if (c >= P.R) break;
      vertical(f, g, c);
      f.items.push_back(text({c + 2, P.T + 2}, "1"));
      for (int k = 1; k < 23; ++k) {
        const int x = c + kTimeSeries[k - 1] * w;
        if (x >= P.R) break;
        vertical(f, g, x);
        f.items.push_back(text({x + 2, P.T + 2}, std::to_string(kTimeSeries[k])));
      }
      break;
    }
    case 19: {
      // Only drawn left to right. Example: E=100 and V=160 give third=20, so the dotted rays pass
      // (U,120) and (U,140).
      if (S >= U) break;
      f.items.push_back(line(p[0], rayEnd(p[0], p[1], g), FigPen::Solid));
      const int third = trunc((V - E) / 3.0);
      const Pt t1{U, E + third}, t2{U, E + 2 * third};
      f.items.push_back(line(p[0], rayEnd(p[0], t1, g), FigPen::Dot));
      f.items.push_back(line(p[0], rayEnd(p[0], t2, g), FigPen::Dot));
      f.items.push_back(text(t1, "3:1"));
      f.items.push_back(text(t2, "3:2"));
      break;
    }
    case 20: {
      if (S >= U) break;
      // The vertical ray through the start toward the second point's side, the horizontal ray to
      // the right edge and the ray through p[1], all solid.
      f.items.push_back(line(p[0], {S, V < E ? P.T : P.B}, FigPen::Solid));
      f.items.push_back(line(p[0], {P.R, E}, FigPen::Solid));
      f.items.push_back(line(p[0], rayEnd(p[0], p[1], g), FigPen::Solid));
      // For each k, a lies on column U at 1/k of the row span and b on row V at 1/k of the column
      // span; both get a dotted ray and a "k:1" label.
      for (int k : {2, 3, 4, 8}) {
        const Pt a{U, E + trunc((V - E) / static_cast<double>(k))};
        const Pt b{S + trunc((U - S) / static_cast<double>(k)), V};
        f.items.push_back(line(p[0], rayEnd(p[0], a, g), FigPen::Dot));
        f.items.push_back(line(p[0], rayEnd(p[0], b, g), FigPen::Dot));
        f.items.push_back(text(a, fmt("%d:1", k)));
        f.items.push_back(text(b, fmt("%d:1", k)));
      }
      break;
    }
    case 21: {
      FigureItem r;
      r.kind = FigKind::Rect;
      // Normalised, so the corners can be placed in any order.
      r.a = {std::min(S, U), std::min(E, V)};
      r.b = {std::max(S, U), std::max(E, V)};
      f.items.push_back(r);
      break;
    }
    case 22:
    case 23: {
      FigureItem m;
      m.kind = l.FType == 22 ? FigKind::UpArrow : FigKind::DownArrow;
      // The arrow is anchored 8 pixels left of the point.
      m.a = {S - 8, E};
      f.items.push_back(m);
      break;
    }
    case 24: {
      // The text starts at the point placed and is held to the 200-pixel
      // square below and right of it, so it shows where the trader clicked
      // (a box centred on the point put it out of sight near the pane's top).
      FigureItem t = text({S, E}, l.FString);
      t.clipped = true;
      t.clip = {S, E, S + 200, E + 200};
      t.fontSize = l.FFontSize;
      f.items.push_back(std::move(t));
      break;
    }
    case 29: {
      // A row across the plotting columns; its price label is set at column 2, one text line above
      // the row.
      f.items.push_back(line({P.L, E}, {P.R, E}));
      FigureItem t = text({2, E - lineHeight}, fmt("%.3f", rowPrice(g, E)));
      t.value = rowPrice(g, E);
      f.items.push_back(std::move(t));
      break;
    }
    case 30:
      vertical(f, g, S);
      break;
    case 50:
      // A short stick 10 to 25 rows above the point, the text 45 rows above it, and a row across
      // the plot.
      f.items.push_back(line({S, E - 10}, {S, E - 25}));
      f.items.push_back(text({S - 4, E - 45}, l.FString));
      f.items.push_back(line({P.L, E}, {P.R, E}));
      break;
    case 51: {
      vertical(f, g, S);
      FigureItem t = text({S - 50, 0}, l.FString);
      t.clipped = true;
      // The text is held to the 100-pixel square centred on (S,50): columns S-50 to S+50, rows 0
      // to 100.
      t.clip = square({S, 50}, 50);
      f.items.push_back(std::move(t));
      break;
    }
    // The measure is drawn in lime at the middle column, on the first point's row.
    case kToolRuler: {
      f.items.push_back(line(p[0], p[1], FigPen::Solid));
      FigureItem t = text({(S + U) / 2, E}, RulerText(g, p[0], p[1]));
      t.ownColour = true;
      t.colour = kLime;
      f.items.push_back(std::move(t));
      break;
    }
    default:
      break;
  }
}

std::string RulerText(const PaneGeometry& g, Pt from, Pt to) {
  // Bars are the pixel distance over the bar width, truncated; prices come from the rows. Example:
  // from 100 to 105 gives a change of 5.00 and 5.00%. A start price of 0 gives 0%.
  const int bars = g.scale > 0 ? trunc(std::abs(to.x - from.x) / g.scale) : 0;
  const double a = rowPrice(g, from.y), b = rowPrice(g, to.y);
  const double pct = a != 0 ? (b - a) / a * 100 : 0;
  return fmt("距离 %d,涨跌 %.2f,涨幅%.2f％  数值:%.2f", bars, b - a, pct, b);
}

bool RectContains(const TRect& r, int x, int y) {
  // Both edges are inclusive, so a square of half 5 grabs 11 columns.
  return x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom;
}

LineHandles ComputeHandles(const XXLine& l, const std::array<Pt, 3>& p, const PaneGeometry& g) {
  LineHandles h;
  const int n = DrawnPointCount(l);
  const PlotBox P = plotRect(g);
  // A one-point line gets one handle and a body around it, both sized by type.
  if (n == 1) {
    h.count = 1;
    const Pt a = p[0];
    switch (l.FType) {
      case 22: case 23:
        h.rec[0] = square(a, 5);
        h.body = square(a, 10);
        break;
      case 29:
        // The handle is a 100-pixel square on the right edge at the line's row; the body is a
        // ten-row band across the plot.
        h.rec[0] = square({P.R, a.y}, 50);
        h.body = {P.L, a.y - 5, P.R, a.y + 5};
        break;
      case 30:
        h.rec[0] = square({a.x, P.T}, 50);
        h.body = {a.x - 5, P.T, a.x + 5, P.B};
        break;
      case kToolText:  // the box the text is drawn in
        h.rec[0] = square(a, 25);
        h.body = {a.x, a.y, a.x + 200, a.y + 200};
        break;
      default:
        h.rec[0] = square(a, 25);
        h.body = square(a, 100);
    }
    return h;
  }
  if (n == 2) {
    const int S = p[0].x, E = p[0].y, U = p[1].x, V = p[1].y;
    // The box's corners and edge midpoints in turn, starting at (S,E); DragLines reads its xs/ys
    // tables in this order.
    const Pt pts[8] = {{S, E}, {(S + U) / 2, E}, {U, E}, {U, (E + V) / 2},
                       {U, V}, {(S + U) / 2, V}, {S, V}, {S, (E + V) / 2}};
    h.count = 8;
    for (int i = 0; i < 8; ++i) h.rec[i] = square(pts[i], 5);
    // A flat or upright line still has a body to grab: five pixels around it.
    h.body = {std::min(S, U) - 5, std::min(E, V) - 5, std::max(S, U) + 5, std::max(E, V) + 5};
    return h;
  }
  h.count = 3;
  // Three-point lines get a handle on each point and their bounding box as the body, with no
  // margin.
  for (int i = 0; i < 3; ++i) h.rec[i] = square(p[i], 5);
  h.body = {std::min({p[0].x, p[1].x, p[2].x}), std::min({p[0].y, p[1].y, p[2].y}),
            std::max({p[0].x, p[1].x, p[2].x}), std::max({p[0].y, p[1].y, p[2].y})};
  return h;
}

std::vector<Pt> SelectionOutline(const XXLine& l, const std::array<Pt, 3>& p, const LineHandles& h) {
  const int n = DrawnPointCount(l);
  // Closed polylines: the handle square for one point, the box of the two points for two, and the
  // triangle for three.
  if (n == 1) {
    const TRect& r = h.rec[0];
    return {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}, {r.Left, r.Top}};
  }
  if (n == 2) return {p[0], {p[1].x, p[0].y}, p[1], {p[0].x, p[1].y}, p[0]};
  return {p[0], p[1], p[2], p[0]};
}

namespace {
bool lineShown(const TChartPane& pane, const XXLine& l) {
  // Only while the pane shows lines and the line's Fweek equals the pane's ZhouQi.
  return pane.FShowLine && static_cast<int>(l.Fweek) == pane.ZhouQi;
}
}  // namespace

TCursorType PressOnLines(TChartPane& pane, const PaneGeometry& g, int x, int y) {
  TCursorType mode = ctNone;
  // Every line, shown or not, is deselected and snapshotted, so a drag starts from the positions
  // at this press.
  for (XXLine& l : pane.FLine) {
    l.Bedit = false;
    l.nCtrPt = -1;
    l.oldfxx = l.FXX;
    l.oldfyy = l.FYY;
  }
  for (XXLine& l : pane.FLine) {
    // Types 50 and 51 are never picked by a press.
    if (!lineShown(pane, l) || l.FType == 50 || l.FType == 51) continue;
    const LineHandles h = ComputeHandles(l, LinePixels(l, g), g);
    l.Frec = h.rec;
    l.FBody = h.body;
    int handle = -1;
    // The first handle that holds the point wins for this line. Every line under the point is
    // selected, and one handle hit anywhere makes the mode ctEdit.
    for (int i = 0; i < h.count && handle < 0; ++i)
      if (RectContains(h.rec[i], x, y)) handle = i;
    if (handle >= 0) {
      l.Bedit = true;
      l.nCtrPt = handle;
      mode = ctEdit;
    } else if (RectContains(h.body, x, y)) {
      l.Bedit = true;
      // nCtrPt 8 stands for the body: the whole line moves.
      l.nCtrPt = 8;
      if (mode == ctNone) mode = ctPan;
    }
  }
  return mode;
}

void DragLines(TChartPane& pane, const PaneGeometry& g, TCursorType mode, int px, int py, int x, int y) {
  if (mode != ctPan && mode != ctEdit) return;
  // Measured from the press each time, not step by step: moving 20 pixels at scale 8 shifts 2
  // bars. dp grows as the mouse moves up, since rows count downward.
  const int bars = g.scale > 0 ? trunc((x - px) / g.scale) : 0;
  // The price moves with the mouse over the plotting height, so the grabbed
  // point stays under the mouse.
  const int h = g.H - g.t - g.b;
  const double dp = h > 0 ? (g.MaxValue - g.MinValue) * (py - y) / h : 0;
  for (XXLine& l : pane.FLine) {
    if (!l.Bedit) continue;
    const int n = DrawnPointCount(l);
    auto moveX = [&](int i) { l.FXX[i] = l.oldfxx[i] + bars; };
    auto moveY = [&](int i) { l.FYY[i] = static_cast<float>(l.oldfyy[i] + dp); };
    const int c = l.nCtrPt;
    if (c == 8) {
      // All three anchors move, even the unused ones, so they keep their place with the rest.
      for (int i = 0; i < 3; ++i) {
        moveX(i);
        moveY(i);
      }
    } else if (c >= 0 && n == 2) {
      // Corner and edge-middle handles: which coordinates of P1 (0) and P2 (1) each moves.
      static constexpr int xs[8] = {0, -1, 1, 1, 1, -1, 0, 0};
      static constexpr int ys[8] = {0, 0, 0, -1, 1, 1, 1, -1};
      if (xs[c] >= 0) moveX(xs[c]);
      if (ys[c] >= 0) moveY(ys[c]);
    } else if (c >= 0 && c < n) {
      // For one- and three-point lines the grabbed handle is the point itself.
      moveX(c);
      moveY(c);
    }
  }
}

void EndDrag(TChartPane& pane) {
  for (XXLine& l : pane.FLine) {
    // Commits the moved positions as the start of the next drag, for selected and unselected lines
    // alike.
    l.oldfxx = l.FXX;
    l.oldfyy = l.FYY;
  }
}

// --- capture ---

void LineCapture::Choose(const ToolChoice& c, bool hidden) {
  LineCaptureHost& gp = chart_;
  // New lines go to the first time-sharing pane or to bar pane 0 until a press picks a pane.
  gp.Lines().Current = gp.Options().showTimeSharing ? &gp.TimeSharingPane(false) : &gp.BarPane(0);
  pane_ = nullptr;
  paneIndex_ = -1;
  gp.Pointer().FLineCount = 0;
  // Clear and hide are handled before the drawing-tool check, since they are not drawing tools.
  if (c.picture == kToolClear) {
    gp.Pointer().FCursorType = ctNone;
    gp.Lines().ClearAll();
    return;
  }
  if (c.picture == kToolHide) {
    gp.Lines().SetShown(!hidden);
    return;
  }
  if (!IsDrawingTool(c.picture)) {
    gp.Pointer().FCursorType = ctNone;
    gp.Redraw();
    return;
  }
  // Only drawing tools are remembered, so Rechoose repeats the last one actually armed.
  last_ = c;
  gp.Pointer().FCursorType = ctDrawLine;
  XXLine l;
  l.FType = static_cast<std::uint8_t>(c.picture);
  l.FName = c.hint;
  l.FPointCount = ToolPointCount(c.picture);
  l.FColor = c.colour;
  l.FLineWidth = std::clamp(c.width, 1, 10);
  l.FLineType = 0;
  l.FFontSize = 8;
  // During capture the pointer's line holds control pixels in FXX/FYY; finish turns them into
  // anchors.
  gp.Pointer().FLine = l;
  gp.Redraw();
}

bool LineCapture::Rechoose() {
  if (!IsDrawingTool(last_.picture)) return false;
  Choose(last_);
  return true;
}

bool LineCapture::ConfineRect(TRect& r) const {
  // Only once the first point is fixed and its pane known; the rectangle is that pane's plot in
  // control pixels.
  if (chart_.Pointer().FCursorType != ctDrawLine || chart_.Pointer().FLineCount < 1 || paneIndex_ < 0) return false;
  LineCaptureHost& gp = chart_;
  if (paneIndex_ >= gp.ShownPaneCount()) return false;
  const PaneGeometry g = gp.ShownPaneGeometry(paneIndex_, lineHeight);
  const int top = gp.ShownPaneTop(paneIndex_);
  r = {g.m, top + g.t, g.W - g.r, top + g.H - g.b};
  return true;
}

bool LineCapture::Press(int x, int y) {
  LineCaptureHost& gp = chart_;
  if (gp.Pointer().FCursorType != ctDrawLine) return false;
  // After the first point, presses do nothing; each further point is fixed by a release.
  if (gp.Pointer().FLineCount > 0) return true;  // the next point is taken at the release
  const ChartHit hit = gp.HitAt(x, y);
  // Current follows the press, and becomes null when no pane is hit.
  gp.Lines().Current = hit.pane;
  if (!hit.pane || hit.paneIndex < 0) return false;
  pane_ = hit.pane;
  paneIndex_ = hit.paneIndex;
  gp.Lines().LastPressed = pane_;
  // Every slot starts at the press point, so points not yet placed coincide with it.
  for (int i = 0; i < 3; ++i) {
    gp.Pointer().FLine.FXX[i] = x;
    gp.Pointer().FLine.FYY[i] = static_cast<float>(y);
  }
  gp.Pointer().FLine.nleft = gp.Pointer().CursorIn(paneIndex_).bar;
  gp.Pointer().FLine.nprice = gp.Pointer().CursorIn(paneIndex_).value;
  gp.Pointer().FLineCount = 1;
  gp.Redraw();
  return true;
}

void LineCapture::Move(int x, int y) {
  LineCaptureHost& gp = chart_;
  // Slots from FLineCount onward follow the pointer, while the fixed ones stay: with one point
  // fixed, slots 1 and 2 follow.
  if (gp.Pointer().FCursorType != ctDrawLine || gp.Pointer().FLineCount < 1 || gp.Pointer().FLineCount > 2) return;
  TRect r;
  if (ConfineRect(r)) {
    x = std::clamp(x, r.Left, r.Right);
    y = std::clamp(y, r.Top, r.Bottom);
  }
  for (int i = gp.Pointer().FLineCount; i < 3; ++i) {
    gp.Pointer().FLine.FXX[i] = x;
    gp.Pointer().FLine.FYY[i] = static_cast<float>(y);
  }
  gp.Redraw();
}

void LineCapture::Release(int x, int y) {
  LineCaptureHost& gp = chart_;
  if (gp.Pointer().FCursorType != ctDrawLine) return;
  if (gp.Pointer().FLineCount < 1) return;
  // Move fixes the release point before the count rises. A two-point tool: the press makes count 1
  // and the release count 2, which finishes. A one-point tool finishes at its first release too,
  // keeping the press point in slot 0.
  Move(x, y);
  ++gp.Pointer().FLineCount;
  if (gp.Pointer().FLineCount >= gp.Pointer().FLine.FPointCount) finish();
  else gp.Redraw();
}

void LineCapture::Cancel() {
  chart_.Pointer().FCursorType = ctNone;
  chart_.Pointer().FLineCount = 0;
  pane_ = nullptr;
  paneIndex_ = -1;
  chart_.Redraw();
}

void LineCapture::finish() {
  LineCaptureHost& gp = chart_;
  TChartPane* pane = pane_;
  const int index = paneIndex_;
  // The capture state is cleared first, so every return below leaves the pointer idle.
  gp.Pointer().FCursorType = ctNone;
  gp.Pointer().FLineCount = 0;
  pane_ = nullptr;
  paneIndex_ = -1;
  // A ruler is never stored, and neither is a line whose pane is no longer shown.
  if (!pane || index >= gp.ShownPaneCount() || gp.Pointer().FLine.FType == kToolRuler) {
    gp.Redraw();
    return;
  }
  const PaneGeometry g = gp.ShownPaneGeometry(index, lineHeight);
  const int top = gp.ShownPaneTop(index);
  XXLine l = gp.Pointer().FLine;
  l.Fweek = static_cast<std::uint8_t>(pane->ZhouQi);
  // The instrument code is kept to its first 20 characters.
  l.fcode = gp.Options().instrumentCode.substr(0, 20);
  for (int i = 0; i < 3; ++i) {
    // Rows are made relative to the pane before conversion; columns are used as they are.
    const int x = gp.Pointer().FLine.FXX[i], y = static_cast<int>(gp.Pointer().FLine.FYY[i]) - top;
    l.FXX[i] = AnchorBar(g, x);
    l.FYY[i] = AnchorPrice(g, y);
  }
  l.oldfxx = l.FXX;
  l.oldfyy = l.FYY;
  l.Bedit = false;
  l.nCtrPt = -1;
  // For the text tool OnAskText may refuse, and then the line is dropped.
  if (l.FType == kToolText && OnAskText && !OnAskText(l)) {
    gp.Redraw();
    return;
  }
  pane->FLine.push_back(l);
  // The callback receives the line as stored in the pane's vector.
  if (OnLineAdded) OnLineAdded(pane->FLine.back());
  gp.Redraw();
}

std::array<Pt, 3> ConstructionPixels(const TGP& chart, int paneTop) {
  std::array<Pt, 3> p{};
  // The capture's pixel points with rows made relative to the pane, for drawing the figure while
  // it is built.
  for (int i = 0; i < 3; ++i) p[i] = {chart.Pointer().FLine.FXX[i], static_cast<int>(chart.Pointer().FLine.FYY[i]) - paneTop};
  return p;
}

}  // namespace corvane
