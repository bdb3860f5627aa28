#include "chartview/trade_line_renderer.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <algorithm>
#include <string>

#include "chart/theme.h"
#include "chartview/colour.h"
#include "chartview/paint_helpers.h"

namespace corvane {

namespace {

QRect rectOf(const TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }
bool empty(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

QPen linePen(std::uint32_t ink, bool thick, bool dashed) {
  QPen pen(ToQColor(ink));
  pen.setWidth(thick ? 2 : 0);  // 0: the cosmetic one-pixel pen
  pen.setCapStyle(Qt::FlatCap);
  if (dashed) pen.setDashPattern({5, 3});
  return pen;
}

// A text in a box, vertically centred, from `left`.
void boxText(QPainter& p, const QFontMetrics& fm, const TRect& box, int left, const std::string& text) {
  const int top = box.Top + (box.Bottom - box.Top - fm.height()) / 2;
  p.drawText(left, top + fm.ascent(), paint::qs(text));
}

}  // namespace

std::uint32_t TradeLineInk(std::uint32_t colour, std::uint32_t background) { return ReadableOn(colour, background); }

std::uint32_t TradeLabelTextColour(std::uint32_t ink) { return ReadableOn(0xFFFFFF, ink); }

void PaintTradeLines(QPainter& p, const ChartScene& scene, const QFont& font, std::uint32_t background) {
  const TradeLinesScene& t = scene.trades;
  if (t.pane < 0 || t.pane >= static_cast<int>(scene.panes.size())) return;
  if (t.lines.empty() && t.edges.empty()) return;
  const ShownPaneScene& sp = scene.panes[t.pane];
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setClipRect(0, sp.top, scene.width, sp.height);
  p.setFont(font);
  const QFontMetrics fm(font);

  // The lines first: every box lies over every line.
  for (const TradeLineShape& l : t.lines) {
    const std::uint32_t ink = TradeLineInk(l.line.colour, background);
    p.setPen(linePen(ink, l.selected || l.dragged, l.dashed));
    const int end = empty(l.label) ? l.right - 1 : l.label.Left - 1;
    if (end >= l.left) p.drawLine(l.left, l.y, end, l.y);
  }
  const std::uint32_t frame = ReadableOn(0xFFFFFF, background);  // white on a dark background, black on a light one
  for (const TradeLineShape& l : t.lines) {
    const std::uint32_t ink = TradeLineInk(l.line.colour, background);
    const QColor text = ToQColor(TradeLabelTextColour(ink));
    if (!empty(l.label)) {
      p.fillRect(rectOf(l.label), ToQColor(ink));
      p.setPen(text);
      p.save();
      p.setClipRect(rectOf(l.label), Qt::IntersectClip);
      boxText(p, fm, l.label, l.label.Left + 4, l.text);
      p.restore();
    }
    if (!empty(l.close)) {
      const QRect c = rectOf(l.close);
      p.fillRect(c, ToQColor(ink));
      p.setPen(text);
      p.drawLine(c.left(), c.top() + 2, c.left(), c.bottom() - 2);  // apart from the label
      const int inset = std::max(3, c.width() / 4);
      p.drawLine(c.left() + inset, c.top() + inset, c.right() - inset, c.bottom() - inset);
      p.drawLine(c.left() + inset, c.bottom() - inset, c.right() - inset, c.top() + inset);
    }
    if (l.selected && !empty(l.label)) {
      TRect all = l.label;
      if (!empty(l.close)) all.Right = l.close.Right;
      p.setPen(ToQColor(frame));
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRect(all.Left - 1, all.Top - 1, all.Right - all.Left + 1, all.Bottom - all.Top + 1));
    }
    if (!empty(l.tag)) {
      p.fillRect(rectOf(l.tag), ToQColor(ink));
      p.setPen(text);
      boxText(p, fm, l.tag, l.tag.Left + 2, l.tagText);
    }
  }
  for (const TradeEdgeTag& e : t.edges) {
    const std::uint32_t ink = TradeLineInk(e.colour, background);
    const QRect box = rectOf(e.box);
    p.fillRect(box, ToQColor(ink));
    const QColor text = ToQColor(TradeLabelTextColour(ink));
    // The arrow in the first square of the box, pointing to where the order lies.
    const int side = box.height(), x = box.left(), y = box.top();
    QPolygon arrow;
    if (e.above)
      arrow << QPoint(x + side / 2, y + 3) << QPoint(x + side - 4, y + side - 4) << QPoint(x + 3, y + side - 4);
    else
      arrow << QPoint(x + 3, y + 3) << QPoint(x + side - 4, y + 3) << QPoint(x + side / 2, y + side - 4);
    p.setPen(Qt::NoPen);
    p.setBrush(text);
    p.drawPolygon(arrow);
    p.setBrush(Qt::NoBrush);
    p.setPen(text);
    boxText(p, fm, e.box, x + side + 2, e.text);
  }
  p.restore();
}

}  // namespace corvane
