/*
 * Draws the chart's cursor overlay (cross lines, value boxes and the hint text) onto a finished
 * chart image and returns the pixels it touched as a region. Style gives ComputeCursorOverlay the
 * font measures and each pane's number format, and Paint then draws the CursorOverlay that
 * results. Paint and Region build their rectangles with the same helpers, so the region Paint
 * returns covers what it drew. SetFont also derives the smaller decimal font and the hint font.
 */
#include "chartview/cursor_overlay.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "chart/pane_scene.h"
#include "chart/theme.h"
#include "chart/tgp.h"
#include "common/format.h"

namespace corvane {

namespace {

QColor colourOf(std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QRect lineRect(const OverlayLine& l) {
  // Taking the min and max corners keeps the rectangle valid for lines drawn right to left or
  // upwards. Both end pixels are included: a line from (5,3) to (2,3) gives x 2..5, width 4.
  return QRect(QPoint(std::min(l.x0, l.x1), std::min(l.y0, l.y1)), QPoint(std::max(l.x0, l.x1), std::max(l.y0, l.y1)));
}

QRect boxRect(const OverlayBox& b) {
  // Right and Bottom are exclusive here, so a box with Right == Left has width 0, and Paint skips
  // it.
  return QRect(b.rect.Left, b.rect.Top, b.rect.Right - b.rect.Left, b.rect.Bottom - b.rect.Top);
}

}  // namespace

CursorOverlayPainter::CursorOverlayPainter(const QFont& font) { SetFont(font); }

void CursorOverlayPainter::SetFont(const QFont& font) {
  font_ = font;
  decimalFont_ = font;
  // The decimals are one pixel smaller, but never below 1, so a 1-pixel font does not give a zero
  // size.
  decimalFont_.setPixelSize(std::max(1, QFontInfo(font).pixelSize() - 1));
  hintFont_ = font;
  hintFont_.setPixelSize(27);  // size 20 at 96 dots per inch
}

CursorOverlayStyle CursorOverlayPainter::Style(TGP& chart) const {
  CursorOverlayStyle s;
  s.lineHeight = chart.Metrics.lineHeight;
  const TextMetrics* metrics = &chart.Metrics;
  // These lambdas hold pointers into chart, so the returned style must not be used after chart is
  // gone.
  s.textWidth = [metrics](std::string_view t) { return metrics->TextWidth(t); };
  TGP* c = &chart;
  // The pane's axis format: the value divided by the axis unit, the right
  // band without the sign, as the axis labels print it.
  s.formatValue = [c](int pane, double v, bool absolute) {
    const PaneScene* scene = c->Scene().Of(ShownPane(*c, pane));
    // With no scene for the pane, the value falls back to two fixed decimals.
    if (!scene) return formatFixed(absolute ? std::fabs(v) : v, 2);
    const AxisFormat& f = scene->format;
    std::string text = absolute ? f.Format(v) : f.FormatPlain(v / f.dh);
    const std::size_t first = text.find_first_not_of(' ');
    // Leading spaces from the padded format are cut. Text made only of spaces is returned as it
    // is.
    return first == std::string::npos ? text : text.substr(first);
  };
  return s;
}

QRect CursorOverlayPainter::hintRect(const CursorOverlay& o) const {
  if (o.hintInf.empty()) return {};
  QFontMetrics fm(hintFont_);
  const QString text = QString::fromStdString(o.hintInf);
  return QRect(o.hintX, o.hintY, fm.horizontalAdvance(text) + 2, fm.height());
}

QRegion CursorOverlayPainter::Region(const CursorOverlay& o) const {
  QRegion r;
  for (const OverlayLine& l : o.lines) r += lineRect(l);
  for (const OverlayBox& b : o.boxes) r += boxRect(b);
  if (!o.hintInf.empty()) r += hintRect(o);
  return r;
}

QRegion CursorOverlayPainter::Paint(QImage& image, const CursorOverlay& o) const {
  // An empty overlay opens no painter and touches nothing.
  if (o.empty()) return {};
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(colourOf(o.pen), 1));
  for (const OverlayLine& l : o.lines) p.drawLine(l.x0, l.y0, l.x1, l.y1);
  p.setFont(font_);
  for (const OverlayBox& b : o.boxes) {
    const QRect r = boxRect(b);
    if (r.width() <= 0 || r.height() <= 0) continue;
    p.fillRect(r, colourOf(b.fill));
    p.setPen(colourOf(b.frame));
    // The frame is shrunk by one pixel at the right and bottom, so the one-pixel outline stays
    // inside the filled rectangle.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(colourOf(ReadableOn(b.textColor, b.fill)));
    const QRect inner = r.adjusted(2, 0, -2, 0);
    if (b.smallDecimals) {
      // The digits after the point one pixel smaller, as on the axes.
      const auto [whole, decimals] = SplitDecimals(b.text);
      const QString a = QString::fromStdString(whole), d = QString::fromStdString(decimals);
      const QFontMetrics fa(font_), fd(decimalFont_);
      const int w = fa.horizontalAdvance(a) + fd.horizontalAdvance(d);
      // Centring example: with an inner width of 40 and text 30 wide, x = inner.left() + 5.
      int x = b.align == OverlayBox::AlignLeft    ? inner.left()
              : b.align == OverlayBox::AlignRight ? inner.right() + 1 - w
                                                  : inner.left() + (inner.width() - w) / 2;
      // The font's height is centred in the box, and the text is drawn at the baseline below that
      // top.
      const int baseline = inner.top() + (inner.height() - fa.height()) / 2 + fa.ascent();
      p.drawText(x, baseline, a);
      p.setFont(decimalFont_);
      p.drawText(x + fa.horizontalAdvance(a), baseline, d);
      p.setFont(font_);
      continue;
    }
    const int align = Qt::AlignVCenter | (b.align == OverlayBox::AlignLeft    ? Qt::AlignLeft
                                          : b.align == OverlayBox::AlignRight ? Qt::AlignRight
                                                                              : Qt::AlignHCenter);
    p.drawText(inner, align, QString::fromStdString(b.text));
  }
  if (!o.hintInf.empty()) {
    p.setFont(hintFont_);
    p.setPen(colourOf(ReadableOn(0x00FFFF, ~o.pen & 0xFFFFFF)));  // yellow; the pen is the inverse of the background
    const QRect r = hintRect(o);
    p.drawText(r, Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(o.hintInf));
  }
  return Region(o);
}

}  // namespace corvane
