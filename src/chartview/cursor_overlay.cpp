#include "chartview/cursor_overlay.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

#include "chart/tgp.h"
#include "common/format.h"

namespace corvane {

namespace {

QColor colourOf(std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QRect lineRect(const OverlayLine& l) {
  return QRect(QPoint(std::min(l.x0, l.x1), std::min(l.y0, l.y1)), QPoint(std::max(l.x0, l.x1), std::max(l.y0, l.y1)));
}

QRect boxRect(const OverlayBox& b) {
  return QRect(b.rect.Left, b.rect.Top, b.rect.Right - b.rect.Left, b.rect.Bottom - b.rect.Top);
}

}  // namespace

CursorOverlayPainter::CursorOverlayPainter(const QFont& font) { SetFont(font); }

void CursorOverlayPainter::SetFont(const QFont& font) {
  font_ = font;
  hintFont_ = font;
  hintFont_.setPixelSize(27);  // size 20 at 96 dots per inch
}

CursorOverlayStyle CursorOverlayPainter::Style(TGP& chart) const {
  CursorOverlayStyle s;
  QFontMetrics fm(font_);
  s.lineHeight = fm.height() + 2;
  s.textWidth = [fm](std::string_view t) {
    return fm.horizontalAdvance(QString::fromUtf8(t.data(), static_cast<int>(t.size())));
  };
  s.formatValue = [](int, double v, bool absolute) { return formatFixed(absolute ? std::fabs(v) : v, 2); };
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
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(colourOf(b.textColor));
    const QRect inner = r.adjusted(2, 0, -2, 0);
    const int align = Qt::AlignVCenter | (b.align == OverlayBox::AlignLeft    ? Qt::AlignLeft
                                          : b.align == OverlayBox::AlignRight ? Qt::AlignRight
                                                                              : Qt::AlignHCenter);
    p.drawText(inner, align, QString::fromStdString(b.text));
  }
  if (!o.hintInf.empty()) {
    p.setFont(hintFont_);
    p.setPen(QColor(255, 255, 0));
    const QRect r = hintRect(o);
    p.drawText(r, Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(o.hintInf));
  }
  return Region(o);
}

}  // namespace corvane
