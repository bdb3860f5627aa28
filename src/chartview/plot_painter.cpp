/*
 * Paints the plots of one pane scene onto a QPainter. PaintPlots builds a short-lived Painter. Its
 * run sets the font, draws the close dots when the scene asks for them, then walks the plots in
 * order, setting each entry's colour and pen before passing it to the routine for its kind. Every
 * coordinate comes from the scene's X, Xc and Y mappings over the bar range nLeft..nRight, and
 * fixed colours pass through ReadableOn against the background. Gradient bar images are cached per
 * painter by colour and width, and bitmap pictures are cached for the whole process by path.
 */
#include "chartview/plot_painter.h"

#include <QFontMetrics>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>

#include "chart/tgp.h"
#include "chartview/colour.h"
#include "chartview/icons.h"
#include "chartview/paint_helpers.h"
#include "chart/theme.h"
#include "common/paths.h"

namespace corvane {
namespace {

using paint::kAqua;
using paint::kLime;
using paint::kRed;
using paint::kWhite;
using paint::makePen;
using paint::qs;
using paint::qtPen;
using paint::trunc;

// Pictures of DRAWBMP/DRAWGBK, read once per path.
const QImage* picture(const std::string& path) {
  // The cache is shared by every caller in the process, so a mutex guards both lookup and
  // insertion. The returned pointer stays valid because std::map never moves its entries and
  // nothing is erased.
  static std::mutex mu;
  static std::map<std::string, QImage> cache;
  std::lock_guard<std::mutex> lock(mu);
  auto it = cache.find(path);
  if (it == cache.end()) {
    QImage img;
    std::error_code ec;
    // A missing or unreadable file is cached as a null image, so each path goes to disk only once
    // and later calls get nullptr at once.
    if (std::filesystem::exists(path, ec)) img.load(qs(path));
    it = cache.emplace(path, std::move(img)).first;
  }
  return it->second.isNull() ? nullptr : &it->second;
}

class Painter {
 public:
  // The four fixed colours are made readable on this background once; bar3d_ and high_ copy the
  // scene's switches.
  Painter(QPainter& p, const PaneScene& s, const PlotFonts& f, std::uint32_t background)
      : p_(p), s_(s), f_(f), bg_(background), red_(ink(kRed)), aqua_(ink(kAqua)), white_(ink(kWhite)),
        lime_(ink(kLime)), bar3d_(s.bar3d), high_(s.highQuality), fm_(f.font) {}

  void run() {
    p_.setFont(f_.font);
    if (s_.closeDots) closeDots();
    for (const Plot& pl : s_.plots) {
      // Skipped plots, and line plots marked nodraw, draw nothing; other kinds still draw when
      // nodraw is set.
      if (pl.skip || (pl.attrs.nodraw && pl.kind == PlotKind::SyLine)) continue;
      colour_ = ink(pl.attrs.colour);
      pen_ = makePen(colour_, pl.attrs.width, qtPen(pl.attrs.pen));
      p_.setPen(pen_);
      p_.setBrush(Qt::NoBrush);
      switch (pl.kind) {
        case PlotKind::SyLine: syline(pl); break;
        case PlotKind::DrawKLine: drawKLine(pl); break;
        case PlotKind::StickLine: stickLine(pl); break;
        case PlotKind::StickBar: stickBar(pl); break;
        case PlotKind::PartLine: partLine(pl); break;
        case PlotKind::PolyLine: polyLine(pl); break;
        case PlotKind::DrawText: drawText(pl); break;
        case PlotKind::DrawTextFix: drawTextFix(pl); break;
        case PlotKind::DrawNumber: drawNumber(pl); break;
        case PlotKind::DrawNumberFix: drawNumberFix(pl); break;
        case PlotKind::DrawIcon: drawIcon(pl); break;
        case PlotKind::DrawBmp: drawBmp(pl); break;
        case PlotKind::DrawGbk: drawGbk(pl); break;
        case PlotKind::DrawRectRel: drawRectRel(pl); break;
        case PlotKind::DrawBand: drawBand(pl); break;
        case PlotKind::Twr: twr(pl); break;
        case PlotKind::Btx: btx(pl); break;
        default: break;
      }
    }
  }

 private:
  // Every colour, fixed or from an entry, passes through here so that it stays readable on this
  // pane's background.
  std::uint32_t ink(std::uint32_t colour) const { return ReadableOn(colour, bg_); }
  int X(int i) const { return s_.X(i); }
  int Xc(int i) const { return s_.Xc(i); }
  int Y(double v) const { return s_.Y(v); }
  int Qi() const { return trunc(s_.Q); }
  int from() const { return s_.nLeft; }
  int to() const { return s_.nRight; }

  // A box of width w between two rows, filled plainly or as a gradient bar.
  void box(int x, int w, int y1, int y2, std::uint32_t colour, bool gradient) {
    // The rows may come in either order; a zero-height box still gets one row and a zero-width box
    // one column.
    int top = std::min(y1, y2), bottom = std::max(y1, y2);
    if (bottom == top) bottom = top + 1;
    if (w < 1) w = 1;
    // A gradient needs at least two columns, so a one-column box is always filled plainly.
    if (gradient && w > 1) gradientBar(QRect(x, top, w, bottom - top), colour);
    else p_.fillRect(x, top, w, bottom - top, ToQColor(colour));
  }

  // A bar graded from `colour` at the left to black at the right.
  void gradientBar(const QRect& r, std::uint32_t colour) {
    // drawImage stretches the cached w x 2 image over the rectangle's full height.
    const QImage& img = gradientImage(colour, r.width());
    p_.drawImage(r, img);
  }
  const QImage& gradientImage(std::uint32_t colour, int w) {
    auto key = std::make_pair(colour, w);
    auto it = gradients_.find(key);
    if (it != gradients_.end()) return it->second;
    // Two rows are enough because the image is only stretched vertically. For example w = 5 gives
    // the factors 1, 0.75, 0.5, 0.25 and 0, so the last column is black.
    QImage img(w, 2, QImage::Format_RGB32);
    QColor c = ToQColor(colour);
    for (int x = 0; x < w; ++x) {
      double f = w > 1 ? 1.0 - static_cast<double>(x) / (w - 1) : 1.0;
      QRgb px = qRgb(static_cast<int>(std::lround(c.red() * f)), static_cast<int>(std::lround(c.green() * f)),
                     static_cast<int>(std::lround(c.blue() * f)));
      img.setPixel(x, 0, px);
      img.setPixel(x, 1, px);
    }
    return gradients_.emplace(key, std::move(img)).first->second;
  }

  void vline(int x, int y1, int y2) {
    if (y1 > y2) std::swap(y1, y2);
    p_.drawLine(x, y1, x, y2);
  }

  // --- output lines ---

  int stickBase() const { return s_.geo.MinValue >= 0 ? s_.H - s_.b : Y(0); }

  // Draws one bar's mark for a non-line style at value v; prev is the value on the bar before, and
  // only the plain FsStick colour reads it.
  void marker(LineStyle style, int i, double v, double prev) {
    const int xc = Xc(i), y = Y(v);
    switch (style) {
      case LineStyle::PointDot: p_.drawPoint(xc, y); break;
      case LineStyle::CircleDot: {
        // The dot's radius is half the bar spacing Q; below 1 the dot shrinks to a single pixel.
        int r = trunc(s_.Q / 2);
        p_.save();
        p_.setPen(Qt::NoPen);
        p_.setBrush(ToQColor(colour_));
        if (r < 1) p_.fillRect(xc, y, 1, 1, ToQColor(colour_));
        else p_.drawEllipse(QPoint(xc, y), r, r);
        p_.restore();
        break;
      }
      case LineStyle::CrossDot: {
        int c = trunc(s_.Q / 2);
        // Crosses with a half-width above 4 lose 2 pixels: Q = 12 gives c = 6, drawn as 4.
        if (c > 4) c -= 2;
        p_.drawLine(xc - c, y - c, xc + c, y + c);
        p_.drawLine(xc - c, y + c, xc + c, y - c);
        break;
      }
      case LineStyle::ColorStick:
      case LineStyle::FsStick: {
        const int R = stickBase();
        // A ColorStick, or any stick in 3D with Q of at least 2, is red when above zero; a plain
        // FsStick is red only when it rose from a valid previous value.
        const bool red = style == LineStyle::ColorStick || (bar3d_ && s_.Q >= 2) ? v > 0 : (isValid(prev) && v > prev);
        const std::uint32_t c = red ? red_ : aqua_;
        if (bar3d_ && s_.Q >= 2) {
          // A zero value sits on the base, so a flat white line replaces an empty bar.
          if (y == R && v <= 0) {
            p_.setPen(makePen(white_));
            p_.drawLine(X(i), y, X(i) + Qi() - 1, y);
          } else {
            int top = std::min(y, R), bottom = std::max(y, R);
            gradientBar(QRect(X(i), top, std::max(trunc(s_.geo.scale), 1), std::max(bottom - top, 1)), c);
          }
        } else {
          p_.setPen(makePen(c));
          vline(xc, y, R);
        }
        break;
      }
      case LineStyle::VolStick: {
        const int R = stickBase();
        // A bar that lands on the base is lifted one row so that it stays visible.
        int yv = y == R ? y - 1 : y;
        double o = s_.open.at(i), cl = s_.close.at(i);
        // The colour follows the bar's own open and close, not the plotted value; a missing price
        // counts as falling.
        const bool rising = isValid(o) && isValid(cl) && cl > o;
        const std::uint32_t c = rising ? red_ : aqua_;
        // Cases in order: time-sharing draws a line at the centre, scale below 1 draws a line at
        // the left edge, 3D draws a gradient, and otherwise a hollow or filled box is drawn.
        if (s_.timeSharing) {
          p_.setPen(makePen(c));
          vline(xc, yv, R);
        } else if (s_.geo.scale < 1) {
          p_.setPen(makePen(c));
          vline(X(i), yv, R);
        } else if (bar3d_ && s_.Q >= 2) {
          if (yv == R) {
            p_.setPen(makePen(c));
            p_.drawLine(X(i), R, X(i) + Qi() - 1, R);
          } else {
            gradientBar(QRect(X(i), std::min(yv, R), Qi(), std::abs(R - yv)), c);
          }
        } else {
          // Rising bars are hollow, the others filled.
          const int w = std::max(Qi(), 1), top = std::min(yv, R), h = std::max(std::abs(R - yv), 1);
          if (w <= 1) {
            p_.setPen(makePen(c));
            vline(X(i), top, top + h - 1);
          } else {
            p_.fillRect(X(i), top, w, h, ToQColor(rising ? bg_ : c));
            p_.setPen(makePen(c));
            p_.setBrush(Qt::NoBrush);
            p_.drawRect(X(i), top, w - 1, h - 1);
          }
        }
        break;
      }
      default: break;
    }
  }

  void syline(const Plot& pl) {
    const PlotArg& a = pl.arg(0);
    if (!a.ok()) return;
    const LineStyle style = pl.attrs.style;
    // A plain number gives the same row at every bar.
    if (!a.series) {
      const int y = Y(a.number);
      if (style == LineStyle::PointDot || style == LineStyle::CircleDot || style == LineStyle::CrossDot ||
          style == LineStyle::ColorStick || style == LineStyle::VolStick) {
        for (int i = from(); i < to(); ++i) {
          p_.setPen(pen_);
          marker(style, i, a.number, kInvalid);
        }
      } else if (pl.attrs.lineStick || pl.attrs.stick) {
        const int base = stickBase();
        for (int i = from(); i < to(); ++i) vline(Xc(i), y, base);
      } else if (pl.attrs.linedot) {
        // linedot fills every second pixel from m to e.
        for (int x = s_.m; x <= s_.e; x += 2) p_.fillRect(x, y, 1, 1, ToQColor(colour_));
      } else if (to() > 0) {
        // to() > 0 ensures there is a last bar; the line runs from the pane's left edge m to that
        // bar's centre.
        p_.drawLine(s_.m, y, Xc(to() - 1), y);
      }
      return;
    }
    if (style != LineStyle::Line) {
      for (int i = from(); i < to(); ++i) {
        double v = a.at(i);
        if (!isValid(v)) continue;
        // The dot styles draw with the entry's pen; the stick styles pick their own pen for each
        // bar.
        if (style == LineStyle::PointDot || style == LineStyle::CircleDot || style == LineStyle::CrossDot) p_.setPen(pen_);
        marker(style, i, v, i > 0 ? a.at(i - 1) : kInvalid);
      }
      return;
    }
    if (!pl.attrs.stick) polyline(a, from(), to());
    if (pl.attrs.lineStick || pl.attrs.stick) {
      // The stick base is zero's row when the scale reaches (almost) down to zero; otherwise it is
      // the pane bottom H - b, with g2 added for lineStick.
      int base = pl.attrs.lineStick ? (s_.geo.MinValue < 0.000001 ? Y(0) : s_.H + s_.g2 - s_.b)
                                    : (s_.geo.MinValue < 0.0000001 ? Y(0) : s_.H - s_.b);
      p_.setPen(pen_);
      for (int i = from(); i < to(); ++i) {
        double v = a.at(i);
        if (isValid(v)) vline(Xc(i), Y(v), base);
      }
    }
  }

  // The anti-aliased segment of the High switch: stepped one pixel at a time
  // along its longer axis, the colour blended into the four pixels around each
  // exact point by their closeness. Vertical segments are drawn plainly.
  void smoothSegment(QPoint a, QPoint b, std::uint32_t colour) {
    // Blends directly into the image's pixels, so it works only on an RGB32 QImage device; other
    // devices, and vertical segments, fall back to drawLine.
    QImage* img = p_.device() && p_.device()->devType() == QInternal::Image ? static_cast<QImage*>(p_.device()) : nullptr;
    if (a.x() == b.x() || !img || img->format() != QImage::Format_RGB32) {
      p_.drawLine(a, b);
      return;
    }
    // Only the painter's translation is applied to the end points before they are turned into
    // pixel positions.
    const QPoint shift(static_cast<int>(p_.transform().dx()), static_cast<int>(p_.transform().dy()));
    // Pixels outside the clip (the pane when there is no clip) or outside the image are left
    // unchanged.
    const QRect clip = (p_.hasClipping() ? p_.clipBoundingRect().toAlignedRect() : QRect(0, 0, s_.W, s_.H))
                           .translated(shift)
                           .intersected(img->rect());
    // Red is taken from the low byte, green from the next byte and blue from the third.
    const int cr = colour & 0xFF, cg = (colour >> 8) & 0xFF, cb = (colour >> 16) & 0xFF;
    auto blend = [&](int x, int y, double share) {
      if (share <= 0 || !clip.contains(x, y)) return;
      QRgb* row = reinterpret_cast<QRgb*>(img->scanLine(y));
      const QRgb old = row[x];
      auto mix = [&](int o, int c) { return std::min(255, static_cast<int>(std::lround(o * (1 - share) + c * share))); };
      row[x] = qRgb(mix(qRed(old), cr), mix(qGreen(old), cg), mix(qBlue(old), cb));
    };
    const double x0 = a.x() + shift.x(), y0 = a.y() + shift.y(), x1 = b.x() + shift.x(), y1 = b.y() + shift.y();
    const double dx = x1 - x0, dy = y1 - y0;
    // One sample per pixel along the longer axis: a segment from (0,0) to (10,3) takes 11 samples.
    const int steps = static_cast<int>(std::max(std::fabs(dx), std::fabs(dy)));
    if (steps > 20000) {  // far off the pane: nothing to blend worth the steps
      p_.drawLine(a, b);
      return;
    }
    for (int k = 0; k <= steps; ++k) {
      const double t = steps ? static_cast<double>(k) / steps : 0;
      const double x = x0 + dx * t, y = y0 + dy * t;
      const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
      const double fx = x - ix, fy = y - iy;
      // Bilinear weights: a sample at (2.25, 4.5) gives 0.375 to (2,4) and (2,5), and 0.125 to
      // (3,4) and (3,5).
      blend(ix, iy, (1 - fx) * (1 - fy));
      blend(ix + 1, iy, fx * (1 - fy));
      blend(ix, iy + 1, (1 - fx) * fy);
      blend(ix + 1, iy + 1, fx * fy);
    }
  }

  // A line through consecutive valid values; an invalid value breaks it.
  void polyline(const PlotArg& a, int i0, int i1) {
    // pts_ is a member, so its storage is reused between plots instead of being allocated each
    // time.
    pts_.clear();
    auto flush = [&] {
      if (high_ && pts_.size() >= 2) {
        for (std::size_t k = 1; k < pts_.size(); ++k) smoothSegment(pts_[k - 1], pts_[k], colour_);
      } else if (pts_.size() >= 2) {
        p_.drawPolyline(pts_.data(), static_cast<int>(pts_.size()));
      } else if (pts_.size() == 1) {
        // A lone valid value between two gaps becomes a single point.
        p_.drawPoint(pts_[0]);
      }
      pts_.clear();
    };
    for (int i = i0; i < i1; ++i) {
      double v = a.at(i);
      if (!isValid(v)) {
        flush();
        continue;
      }
      pts_.emplace_back(Xc(i), Y(v));
    }
    flush();
  }

  void closeDots() {
    // Each valid close gets a disc of diameter Q centred on its row, red when above the previous
    // close and aqua otherwise.
    const int d = trunc(s_.Q);
    p_.setPen(Qt::NoPen);
    for (int i = from(); i < to(); ++i) {
      double c = s_.close.at(i), prev = i > 0 ? s_.close.at(i - 1) : kInvalid;
      if (!isValid(c)) continue;
      p_.setBrush(ToQColor(isValid(prev) && c > prev ? red_ : aqua_));
      p_.drawEllipse(QRect(X(i), Y(c) - d / 2, d, d));
    }
    p_.setBrush(Qt::NoBrush);
  }

  // --- directives ---

  void drawKLine(const Plot& pl) {
    const PlotArg &hi = pl.arg(0), &op = pl.arg(1), &lo = pl.arg(2), &cl = pl.arg(3);
    if (!hi.series || !op.series || !lo.series || !cl.series) return;
    // ksBar draws candles in red and aqua; other bar styles use two fixed colours for up and down.
    const bool candles = s_.barStyle == ksBar;
    const std::uint32_t upPen = candles ? red_ : ink(0x3232FF), downPen = candles ? aqua_ : ink(0xFFFF54);
    const QPen upQ = makePen(upPen), downQ = makePen(downPen);
    const QColor bgQ = ToQColor(bg_), downFill = ToQColor(aqua_);
    const int q = Qi();
    const bool gradient = bar3d_ && s_.Q >= 2 && candles;
    for (int i = from(); i < to(); ++i) {
      const double h = hi.at(i), o = op.at(i), l = lo.at(i), c = cl.at(i);
      if (!isValid(h) || !isValid(o) || !isValid(l) || !isValid(c)) continue;
      // An equal open and close counts as up, so the pen for that bar is the up pen.
      const bool up = c >= o;
      const int xc = Xc(i), x = X(i);
      p_.setPen(up ? upQ : downQ);
      vline(xc, Y(h), Y(l));
      const int yo = Y(o), yc = Y(c);
      if (candles) {
        // Bars narrower than a pixel keep only their wick.
        if (q < 1) continue;
        int top = std::min(yo, yc), bottom = std::max(yo, yc);
        if (gradient) {
          if (yo == yc) {
            p_.drawLine(x, yo, x + q - 1, yo);
          } else {
            gradientBar(QRect(x, top, q, bottom - top), c > o ? red_ : aqua_);
          }
          continue;
        }
        if (bottom == top) bottom = top + 1;
        // A one-pixel body is filled solid. Wider rising bodies are hollow (a background fill plus
        // an outline), and wider falling ones are filled aqua.
        if (q == 1 || bottom - top == 1) {
          p_.fillRect(x, top, q, bottom - top, up ? ToQColor(upPen) : downFill);
          continue;
        }
        p_.fillRect(x, top, q, bottom - top, up ? bgQ : downFill);
        p_.drawRect(x, top, q - 1, bottom - top - 1);
      } else if (s_.barStyle == ksAmericia) {
        // Open to the left, close to the right, as bar charts are read.
        p_.drawLine(x, yo, xc, yo);
        p_.drawLine(xc, yc, x + q, yc);
      }
    }
    // The scene's icon marks are drawn after all the bars, so they sit on top.
    for (const PaneScene::IconMark& mk : s_.marks) DrawChartIcon(p_, mk.icon, QPoint(mk.x, mk.y));
  }

  void stickLine(const Plot& pl) {
    const PlotArg &cond = pl.arg(0), &p1 = pl.arg(1), &p2 = pl.arg(2);
    if (!cond.ok() || !p1.ok() || !p2.ok()) return;
    const double width = pl.arg(3).at(0);
    const double empty = pl.arg(4).ok() ? pl.arg(4).at(0) : 0;
    // Half-width of the box: Q = 10 and width 3 give c = 5, a box 10 pixels wide starting at xc -
    // 5. Below 1, a single line is drawn instead.
    const int c = trunc(s_.Q * (isValid(width) ? width : 0) / 6);
    for (int i = from(); i < to(); ++i) {
      double cv = cond.at(i), a = p1.at(i), b = p2.at(i);
      if (!isValid(cv) || !(cv > 0) || !isValid(a) || !isValid(b)) continue;
      int ya = Y(a), yb = Y(b), xc = Xc(i);
      if (c < 1) {
        p_.setPen(pen_);
        vline(xc, ya, yb);
        continue;
      }
      int top = std::min(ya, yb), bottom = std::max(ya, yb);
      if (top == bottom) bottom = top + 1;
      QRect r(QPoint(xc - c, top), QPoint(xc + c - 1, bottom - 1));
      // An empty value of 0 fills the box. Any other value draws a background box with an outline,
      // dotted when the value is -1.
      if (empty == 0) {
        p_.fillRect(r, ToQColor(colour_));
      } else {
        p_.fillRect(r, ToQColor(bg_));
        QPen outline = pen_;
        if (empty == -1) outline = makePen(colour_, 1, Qt::DotLine);
        p_.setPen(outline);
        p_.setBrush(Qt::NoBrush);
        // The rectangle shrinks by the pen width less one, so a wide outline stays inside the
        // filled box.
        p_.drawRect(r.adjusted(0, 0, -std::max(outline.width(), 1) + 1, -std::max(outline.width(), 1) + 1));
      }
    }
  }

  // Colour arguments are read when the entry is bound.
  std::uint32_t colourArg(const PlotArg& a) const { return a.colour; }

  void stickBar(const Plot& pl) {
    const PlotArg &a = pl.arg(0), &b = pl.arg(1);
    // The colour slots are set before the validity check, so they change even when nothing is
    // drawn.
    slot_[0] = colourArg(pl.arg(2));
    slot_[1] = colourArg(pl.arg(3));
    if (!a.ok() || !b.ok()) return;  // a number stands for the same value at every bar
    const QPen up = makePen(ink(slot_[0]), pl.attrs.width), down = makePen(ink(slot_[1]), pl.attrs.width);
    for (int i = from(); i < to(); ++i) {
      double v1 = a.at(i), v2 = b.at(i);
      if (!isValid(v1) || !isValid(v2)) continue;
      // Where the first value is above the second the first colour is used, otherwise the second.
      p_.setPen(v1 > v2 ? up : down);
      vline(Xc(i), Y(v1), Y(v2));
    }
  }

  void partLine(const Plot& pl) {
    const PlotArg& a = pl.arg(0);
    slot_[0] = colourArg(pl.arg(1));
    slot_[1] = colourArg(pl.arg(2));
    if (!a.series) return;
    const QPen up = makePen(ink(slot_[0]), pl.attrs.width, qtPen(pl.attrs.pen));
    const QPen down = makePen(ink(slot_[1]), pl.attrs.width, qtPen(pl.attrs.pen));
    bool have = false;
    QPoint last;
    for (int i = from(); i < to(); ++i) {
      double v = a.at(i);
      if (!isValid(v)) continue;
      QPoint pt(Xc(i), Y(v));
      if (have) {
        // An invalid value on the bar before counts as lower.
        const double before = a.at(i - 1);
        const bool rising = !isValid(before) || v > before;
        p_.setPen(rising ? up : down);
        // In High mode the colour is passed directly, because smoothSegment writes pixels and
        // ignores the pen.
        if (high_) smoothSegment(last, pt, ink(rising ? slot_[0] : slot_[1]));
        else p_.drawLine(last, pt);
      }
      last = pt;
      have = true;
    }
  }

  void polyLine(const Plot& pl) {
    const PlotArg &cond = pl.arg(0), &price = pl.arg(1);
    if (!cond.ok() || !price.ok()) return;
    auto holds = [&](int i) {
      double c = cond.at(i);
      return isValid(c) && c != 0 && isValid(price.at(i));
    };
    int start = -1;
    // Searches back from the first visible bar (or the last bar when the range is short) for the
    // nearest holding bar, so the line enters the view from there.
    for (int i = std::min(from(), to() - 1); i >= 0; --i)
      if (holds(i)) {
        start = i;
        break;
      }
    // Each segment in the entry's own colour.
    p_.setPen(pen_);
    bool have = start >= 0;
    QPoint last = have ? QPoint(Xc(start), Y(price.at(start))) : QPoint();
    // Bars that do not hold are skipped, so the line joins holding bars across the gaps.
    for (int i = std::max(from(), start + 1); i < to(); ++i) {
      if (!holds(i)) continue;
      QPoint pt(Xc(i), Y(price.at(i)));
      if (have) {
        if (high_) smoothSegment(last, pt, colour_);
        else p_.drawLine(last, pt);
      }
      last = pt;
      have = true;
    }
  }

  void textAt(int x, int top, const std::string& text) {
    p_.setPen(ToQColor(colour_));
    // top is the text's top row; adding the ascent gives the baseline that drawText expects.
    p_.drawText(x, top + f_.ascent, qs(text));
  }

  void drawText(const Plot& pl) {
    const PlotArg &cond = pl.arg(0), &price = pl.arg(1);
    if (!cond.ok() || !price.ok()) return;
    const std::string text = pl.arg(2).plainText();
    for (int i = from(); i < to(); ++i) {
      double c = cond.at(i), v = price.at(i);
      // Only a condition of exactly 1 draws; 2 or 0.5 do not.
      if (c != 1 || !isValid(v)) continue;
      // The text's top is raised by half of g from the price row.
      textAt(X(i), Y(v) - s_.g / 2, text);
    }
  }

  // Column and middle row of the fraction-placed directives.
  QPoint fixPoint(const Plot& pl) const {
    double fx = pl.arg(1).at(0), fy = pl.arg(2).at(0);
    if (!isValid(fx)) fx = 0;
    if (!isValid(fy)) fy = 0;
    // Fractions of the span from m to e and from t to H - b: fx = 0.5 with m = 10 and e = 210
    // gives x = 110.
    return {s_.m + trunc((s_.e - s_.m) * fx), s_.t + trunc((s_.H - s_.b - s_.t) * fy)};
  }

  void drawTextFix(const Plot& pl) {
    const PlotArg& cond = pl.arg(0);
    if (!cond.ok()) return;
    // The text is drawn once if a direct number is 1 or any visible bar holds 1.
    bool show = cond.isNumber && cond.number == 1;
    for (int i = from(); !show && i < to(); ++i) show = cond.at(i) == 1;
    if (!show) return;
    const std::string text = pl.arg(4).plainText();
    QPoint pt = fixPoint(pl);
    int x = pt.x();
    // An alignment argument of 1 puts the text's right end at the point.
    if (pl.arg(3).at(0) == 1) x -= fm_.horizontalAdvance(qs(text));
    textAt(x, pt.y() - s_.g / 2, text);
  }

  static std::string numberText(double v) {
    char buf[64];
    // Whole numbers print without decimals and others with three: 5 gives "5", 2.5 gives "2.500".
    if (v != std::trunc(v)) std::snprintf(buf, sizeof buf, "%.3f", v);
    else std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
  }

  void drawNumber(const Plot& pl) {
    const PlotArg &cond = pl.arg(0), &price = pl.arg(1), &num = pl.arg(2);
    if (!cond.ok() || !price.ok() || !num.ok()) return;
    for (int i = from(); i < to(); ++i) {
      double c = cond.at(i), v = price.at(i), n = num.at(i);
      if (c != 1 || !isValid(v) || !isValid(n)) continue;
      if (price.isNumber) v = std::trunc(v);  // a number given directly is truncated
      if (num.isNumber) n = std::trunc(n);
      textAt(X(i), Y(v), numberText(n));
    }
  }

  void drawNumberFix(const Plot& pl) {
    const PlotArg &cond = pl.arg(0), &num = pl.arg(4);
    if (!cond.ok() || !num.ok()) return;
    double value = kInvalid;
    bool show = false;
    if (cond.isNumber && cond.number == 1) {
      show = true;
      // A direct condition shows the last value of the num series, at index len - 1, even when
      // that bar is outside the view.
      value = num.series ? num.at(num.len - 1) : num.number;
    } else {
      // Every holding bar writes at the same place: the last one is what shows.
      for (int i = from(); i < to(); ++i)
        if (cond.at(i) == 1) {
          show = true;
          value = num.at(i);
          // A plain number is the same at every bar, so the first holding bar is enough.
          if (!num.series) break;
        }
    }
    if (!show) return;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", value);
    // An invalid value shows as "-".
    std::string text = isValid(value) ? std::string(buf) : "-";
    QPoint pt = fixPoint(pl);
    int x = pt.x();
    if (pl.arg(3).at(0) == 1) x -= fm_.horizontalAdvance(qs(text));
    textAt(x, pt.y(), text);
  }

  void drawIcon(const Plot& pl) {
    const PlotArg &cond = pl.arg(0), &price = pl.arg(1);
    if (!cond.ok() || !price.ok()) return;
    const int icon = pl.arg(2).icon;
    if (!HasIcon(icon)) return;
    for (int i = from(); i < to(); ++i) {
      double c = cond.at(i), v = price.at(i);
      if (c != 1 || !isValid(v)) continue;
      // The icon's bottom centre sits on the price point.
      DrawChartIcon(p_, icon, QPoint(Xc(i) - kIconSize / 2, Y(v) - kIconSize));
    }
  }

  std::string picturePath(const std::string& name, bool signalsFolder) const {
    std::filesystem::path dir(f_.pictureDir);
    if (signalsFolder) dir /= "signals";
    // .bmp is appended to the name; drawBmp looks in the signals folder and drawGbk in pictureDir
    // itself.
    return (dir / (name + ".bmp")).string();
  }

  void drawBmp(const Plot& pl) {
    const PlotArg &cond = pl.arg(0), &price = pl.arg(1);
    if (!cond.ok() || !price.ok()) return;
    const QImage* img = picture(picturePath(pl.arg(2).plainText(), true));
    if (!img) return;
    for (int i = from(); i < to(); ++i) {
      double c = cond.at(i), v = price.at(i);
      if (c != 1 || !isValid(v)) continue;
      if (price.isNumber) v = std::trunc(v);
      // The picture's top-left corner goes at the bar's left edge and the price row.
      p_.drawImage(QPoint(X(i), Y(v)), *img);
    }
  }

  void drawGbk(const Plot& pl) {
    const PlotArg& cond = pl.arg(0);
    if (!cond.ok()) return;
    bool holds = false;
    for (int i = from(); !holds && i < to(); ++i) holds = cond.at(i) == 1;
    const std::uint32_t c1 = colourArg(pl.arg(1)), c2 = colourArg(pl.arg(2));
    // Slot 0 takes the first colour even when the condition does not hold.
    slot_[0] = c1;
    if (!holds) return;
    const QRect area(QPoint(s_.m, s_.t), QPoint(s_.e, s_.H - s_.b));
    // Two non-zero colours give a gradient, down the pane or across it when argument 3 is 1;
    // otherwise a background picture is tried.
    if (c1 != 0 && c2 != 0) {
      const bool across = pl.arg(3).at(0) == 1;
      QLinearGradient g(area.topLeft(), across ? area.topRight() : area.bottomLeft());
      g.setColorAt(0, ToQColor(c1));
      g.setColorAt(1, ToQColor(c2));
      p_.fillRect(area, g);
    } else if (const QImage* img = picture(picturePath(pl.arg(4).plainText(), false))) {
      p_.drawImage(area.topLeft(), *img);
    }
  }

  void drawRectRel(const Plot& pl) {
    auto v = [&](std::size_t k) {
      double d = pl.arg(k).at(0);
      return isValid(d) ? d : 0.0;
    };
    const int W = s_.e - s_.m, H = s_.H - s_.b - s_.t;
    // Positions are in thousandths of the area: 500 of W = 400 is 200 pixels in from m. Both rows
    // are moved down by one.
    int x1 = s_.m + trunc(W * v(0) / 1000), y1 = s_.t + trunc(H * v(1) / 1000) + 1;
    int x2 = s_.m + trunc(W * v(2) / 1000), y2 = s_.t + trunc(H * v(3) / 1000) + 1;
    if (y2 < y1) std::swap(y1, y2);
    if (x2 < x1) std::swap(x1, x2);
    // The colour (a named constant of the pane, else an integer, else red) is read when bound.
    const std::uint32_t colour = pl.arg(4).colour;
    // A box with zero width or zero height becomes a line, white when the colour is 0.
    if (x1 == x2 || y1 == y2) {
      p_.setPen(makePen(colour == 0 ? white_ : colour));
      p_.drawLine(x1, y1, x2, y2);
      return;
    }
    // A non-zero colour fills the box; a colour of 0 draws only a white outline.
    if (colour != 0) {
      p_.fillRect(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)), ToQColor(colour));
    } else {
      p_.setPen(makePen(white_));
      p_.setBrush(Qt::NoBrush);
      p_.drawRect(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)));
    }
  }

  void drawBand(const Plot& pl) {
    const PlotArg &a = pl.arg(0), &b = pl.arg(2);
    if (!a.ok() || !b.ok()) return;
    const std::uint32_t c1 = colourArg(pl.arg(1)), c2 = colourArg(pl.arg(3));
    slot_[0] = c1;
    std::vector<QPointF> upper, lower;  // curve 1 forward, curve 2 (reversed on fill)
    bool above = false;
    auto fill = [&] {
      // Fewer than three points enclose no area, so the pending points are dropped.
      if (upper.size() + lower.size() < 3) {
        upper.clear();
        lower.clear();
        return;
      }
      QPolygonF poly;
      for (const auto& q : upper) poly << q;
      // The lower curve is added in reverse, so the polygon closes around the band.
      for (auto it = lower.rbegin(); it != lower.rend(); ++it) poly << *it;
      const QColor c = ToQColor(above ? c1 : c2);
      p_.setPen(QPen(c, 0));
      p_.setBrush(c);
      p_.drawPolygon(poly);
      p_.setBrush(Qt::NoBrush);
      upper.clear();
      lower.clear();
    };
    int prev = -1;
    for (int i = from(); i < to(); ++i) {
      double v1 = a.at(i), v2 = b.at(i);
      if (!isValid(v1) || !isValid(v2)) {
        fill();
        prev = -1;
        continue;
      }
      const bool nowAbove = v1 > v2;
      QPointF p1(Xc(i), Y(v1)), p2(Xc(i), Y(v2));
      if (prev >= 0 && nowAbove != above) {
        // The two segments cross between the bars: close the polygon at the crossing.
        const QPointF a0 = upper.back(), b0 = lower.back();
        const double d0 = a0.y() - b0.y(), d1 = p1.y() - p2.y();
        // Finds where the gap changes sign: d0 = 4 and d1 = -4 give t = 0.5, the midpoint. Equal
        // gaps fall back to 0.5 to avoid dividing by zero.
        const double t = d0 == d1 ? 0.5 : d0 / (d0 - d1);
        const QPointF cross(a0.x() + (p1.x() - a0.x()) * t, a0.y() + (p1.y() - a0.y()) * t);
        upper.push_back(cross);
        lower.push_back(cross);
        fill();
        // The crossing also starts the next polygon, which is filled in the other colour.
        upper.push_back(cross);
        lower.push_back(cross);
      }
      above = nowAbove;
      upper.push_back(p1);
      lower.push_back(p2);
      prev = i;
    }
    fill();
  }

  void boxWithLine(int x, int y1, int y2, std::uint32_t colour, int lineRow) {
    const int w = std::max(Qi(), 1);
    // In 3D the box is a gradient with a line of its colour at lineRow; otherwise it is a plain
    // fill.
    const bool grad = bar3d_ && w > 1;
    box(x, w, y1, y2, colour, grad);
    if (grad) {
      p_.setPen(makePen(colour));
      p_.drawLine(x, lineRow, x + w - 2, lineRow);
    }
  }

  void twr(const Plot& pl) {
    const PlotArg& a = pl.arg(0);
    if (!a.series) return;
    for (int i = from(); i < to(); ++i) {
      const double v = a.at(i), v1 = a.at(i - 1);
      if (!isValid(v) || !isValid(v1)) continue;
      const int k = i - from();
      // From the second visible bar on, a box runs from the previous value to this one, red when
      // the value did not fall and lime otherwise.
      if (k >= 1) boxWithLine(X(i), Y(v), Y(v1), v >= v1 ? red_ : lime_, Y(v1));
      if (k >= 3) {
        const double v2 = a.at(i - 2);
        if (!isValid(v2)) continue;
        const double top = std::max(v, v2);
        // From the fourth visible bar on, an extra box runs from v1 to max(v, v2): red when v1
        // peaks (at least v2 and above v), lime when it dips (below v2 and at most v).
        if (v1 >= v2 && v1 > v) boxWithLine(X(i), Y(v1), Y(top), red_, Y(top));
        else if (v1 < v2 && v1 <= v) boxWithLine(X(i), Y(v1), Y(top), lime_, Y(top));
      }
    }
  }

  void btx(const Plot& pl) {
    const PlotArg& s = pl.arg(0);
    if (!s.series) return;
    // Starting at bar 4 at the earliest keeps i - 4 a real index.
    for (int i = std::max(from(), 4); i < to(); ++i) {
      const double a = s.at(i), b = s.at(i - 1), c = s.at(i - 2), d = s.at(i - 3), e = s.at(i - 4);
      if (!isValid(a)) continue;
      // hi and lo cover the last four values; e is read only by the last two tests.
      const double hi = std::max({a, b, c, d}), lo = std::min({a, b, c, d});
      auto draw = [&](std::uint32_t colour, double u, double w) {
        const int y1 = Y(u), y2 = Y(w);
        // These colours pass through ink here, while the twr colours were inked at construction.
        boxWithLine(X(i), y1, y2, ink(colour), std::min(y1, y2));
      };
      if ((a == hi && (b >= c || b >= d)) || (b == hi && (c == lo || d == lo) && a >= c) ||
          (c == hi && d == lo && a >= b) || (d == hi && a >= b && a >= c))
        draw(0x0221F7, a, b);
      if (b == hi && a == lo) draw(0x009900, a, c);
      if (a == hi && b == lo) draw(0xEE00EE, a, c);
      if ((a == lo && (b < c || b < d)) || (b == lo && (c == lo || d == lo) && a < c) ||
          (c == lo && d == lo && a < b) || (d == lo && a < b && a < c))
        draw(0x03F163, a, b);
      if ((b == lo && a >= c) || (((c == lo && b <= d) || (d == lo && b <= c)) && c < e && a >= b))
        draw(0xFCFCFC, b, c);
      if ((b == hi && a < c) || (((c == hi && b > d) || (d == hi && b > c)) && c >= e && a < b))
        draw(0x00FFFF, b, c);
    }
  }

  QPainter& p_;
  const PaneScene& s_;
  const PlotFonts& f_;
  std::uint32_t bg_;
  // The fixed colours as they read on this chart's background.
  const std::uint32_t red_, aqua_, white_, lime_;
  bool bar3d_, high_;
  QFontMetrics fm_;
  // colour_ and slot_ can start from white_ because members are initialised in declaration order
  // and white_ is declared before them.
  std::uint32_t colour_ = white_;
  QPen pen_;
  std::uint32_t slot_[2] = {white_, white_};
  // The gradient images live only as long as this painter.
  std::map<std::pair<std::uint32_t, int>, QImage> gradients_;
  std::vector<QPoint> pts_;
};

}  // namespace

void PaintPlots(QPainter& p, const PaneScene& s, const PlotFonts& fonts, std::uint32_t background) {
  // A new Painter is made for each call, so the gradient cache covers one pane's painting only.
  Painter(p, s, fonts, background).run();
}

}  // namespace corvane
