/*
 * Paints the trade lines of scene.trades over the price pane in two passes: first every line
 * stroke, then each line's label box, close box, selection frame and price tag, so boxes always
 * cover strokes. Line colours pass through ReadableOn against the background, and box texts
 * through the same rule against the line's ink. The painter state is saved and restored around the
 * whole paint, with a clip to the pane's band across the full control width.
 */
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

// TRect edges are exclusive on the right and bottom here: Left 10, Right 30 gives a QRect 20 wide
// whose right() is 29.
QRect rectOf(const TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }
// A rectangle with zero or negative width or height counts as absent; this is how a line without a
// label, close box or tag is marked.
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
  // Centres the font's line height in the box: Top 10, Bottom 30 and a height of 14 give a top of
  // 13, and the baseline lands at 13 plus the ascent.
  const int top = box.Top + (box.Bottom - box.Top - fm.height()) / 2;
  p.drawText(left, top + fm.ascent(), paint::qs(text));
}

}  // namespace

std::uint32_t TradeLineInk(std::uint32_t colour, std::uint32_t background) { return ReadableOn(colour, background); }

std::uint32_t TradeLabelTextColour(std::uint32_t ink) { return ReadableOn(0xFFFFFF, ink); }

void PaintTradeLines(QPainter& p, const ChartScene& scene, const QFont& font, std::uint32_t background) {
  const TradeLinesScene& t = scene.trades;
  // An out-of-range pane index or an empty line list paints nothing and leaves the painter
  // untouched.
  if (t.pane < 0 || t.pane >= static_cast<int>(scene.panes.size())) return;
  if (t.lines.empty()) return;
  const ShownPaneScene& sp = scene.panes[t.pane];
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setClipRect(0, sp.top, scene.width, sp.height);
  p.setFont(font);
  const QFontMetrics fm(font);

  // The lines first: every box lies over every line. A marker at the edge has none.
  for (const TradeLineShape& l : t.lines) {
    if (l.right <= l.left) continue;
    const std::uint32_t ink = TradeLineInk(l.line.colour, background);
    // Selected or dragged lines get the 2-pixel pen.
    p.setPen(linePen(ink, l.selected || l.dragged, l.dashed));
    p.drawLine(l.left, l.y, l.right - 1, l.y);
  }
  const std::uint32_t frame = ReadableOn(0xFFFFFF, background);  // white on a dark background, black on a light one
  for (const TradeLineShape& l : t.lines) {
    const std::uint32_t ink = TradeLineInk(l.line.colour, background);
    const QColor text = ToQColor(TradeLabelTextColour(ink));
    if (!empty(l.label)) {
      const QRect box = rectOf(l.label);
      if (l.edge == TradeLineEdge::None && (l.y < box.top() || l.y > box.bottom())) {
        // A label stacked off its row: a stroke from the label back to its line.
        p.setPen(linePen(ink, false, false));
        // The stroke ends 8 pixels left of the box, but never left of where the line itself
        // starts.
        p.drawLine(box.left() - 1, box.center().y(), std::max(l.left, box.left() - 8), l.y);
      }
      p.fillRect(box, ToQColor(ink));
      p.setPen(text);
      p.save();
      // A nested save so the arrow and text clip to the box; the matching restore also brings back
      // the pane clip, pen and brush.
      p.setClipRect(box, Qt::IntersectClip);
      int textLeft = box.left() + 4;
      if (l.edge != TradeLineEdge::None) {
        // The arrow in the first square of the box, pointing to where the price lies.
        const int side = box.height(), x = box.left(), y = box.top();
        QPolygon arrow;
        if (l.edge == TradeLineEdge::Top)
          arrow << QPoint(x + side / 2, y + 3) << QPoint(x + side - 4, y + side - 4) << QPoint(x + 3, y + side - 4);
        else
          arrow << QPoint(x + 3, y + 3) << QPoint(x + side - 4, y + 3) << QPoint(x + side / 2, y + side - 4);
        p.setPen(Qt::NoPen);
        p.setBrush(text);
        p.drawPolygon(arrow);
        p.setBrush(Qt::NoBrush);
        p.setPen(text);
        // Text starts past the arrow's square: a box 16 high puts it at the box's left plus 18.
        textLeft = x + side + 2;
      }
      boxText(p, fm, l.label, textLeft, l.text);
      p.restore();
    }
    if (!empty(l.close)) {
      const QRect c = rectOf(l.close);
      p.fillRect(c, ToQColor(ink));
      p.setPen(text);
      p.drawLine(c.left(), c.top() + 2, c.left(), c.bottom() - 2);  // apart from the label
      // The cross's inset grows with the box but never drops below 3: width 16 gives 4, width 8
      // gives 3.
      const int inset = std::max(3, c.width() / 4);
      p.drawLine(c.left() + inset, c.top() + inset, c.right() - inset, c.bottom() - inset);
      p.drawLine(c.left() + inset, c.bottom() - inset, c.right() - inset, c.top() + inset);
    }
    if (l.selected && !empty(l.label)) {
      TRect all = l.label;
      if (!empty(l.close)) all.Right = l.close.Right;
      p.setPen(ToQColor(frame));
      p.setBrush(Qt::NoBrush);
      // The frame lies one pixel outside the label, and the close box when present, on every side,
      // since a one-pixel pen draws a QRect's right and bottom edges one pixel beyond right() and
      // bottom().
      p.drawRect(QRect(all.Left - 1, all.Top - 1, all.Right - all.Left + 1, all.Bottom - all.Top + 1));
    }
    if (!empty(l.tag)) {
      p.fillRect(rectOf(l.tag), ToQColor(ink));
      p.setPen(text);
      boxText(p, fm, l.tag, l.tag.Left + 2, l.tagText);
    }
  }
  p.restore();
}

}  // namespace corvane
