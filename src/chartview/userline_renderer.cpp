/*
 * Paints a pane's user-drawn lines and the line being drawn. Each line is turned into a Figure of
 * items, and paintFigure sends straight strokes to a DirectTarget that writes them into the image,
 * falling back to the QPainter for other shapes. Before the painter draws over an area, waiting
 * direct lines there are flushed so the stacking order holds. Labels follow in a second pass with
 * cached QStaticText layouts. Lines being edited also get a dotted outline and square handles, and
 * the line under construction is drawn solid with its capture points marked.
 */
#include "chartview/userline_renderer.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygon>
#include <QStaticText>
#include <string>
#include <unordered_map>
#include <algorithm>
#include <array>

#include "chartview/colour.h"
#include "chartview/direct_paint.h"
#include "chart/theme.h"

namespace corvane {

namespace {

// Fixed colours for the selection outline (fuchsia) and the handles (lime); both pass through
// ReadableOn before use.
constexpr std::uint32_t kLime = 0x00FF00, kFuchsia = 0xFF00FF;

// FLineType 1 to 4 pick the broken styles; 0 and any other value draw solid.
Qt::PenStyle penStyle(int lineType) {
  switch (lineType) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
  }
}

QPen pen(std::uint32_t colour, int width, Qt::PenStyle style) {
  QPen pn(ToQColor(colour));
  // Widths below 1 become 1, so a zero width never turns into Qt's cosmetic pen here.
  pn.setWidth(std::max(width, 1));
  pn.setStyle(style);
  pn.setCapStyle(Qt::FlatCap);
  return pn;
}

QRect plotRect(const PaneScene& s) {
  // A QRect built from two corner points includes both, so drawing it as an outline needs
  // adjusted(0, 0, -1, -1), as the Rect items and the capture frame do.
  return QRect(QPoint(s.geo.m, s.geo.t), QPoint(s.geo.W - s.geo.r, s.geo.H - s.geo.b));
}

}  // namespace

const QImage& ArrowMark(bool up) {
  // Both 16x16 arrows are painted once, on first use, and kept for the program's life; index 0 is
  // the red up arrow, index 1 the green down arrow.
  static const std::array<QImage, 2> images = [] {
    QImage out[2];
    for (int k = 0; k < 2; ++k) {
      QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
      img.fill(Qt::transparent);
      QPainter p(&img);
      p.setRenderHint(QPainter::Antialiasing);
      const bool isUp = k == 0;
      p.setPen(Qt::NoPen);
      p.setBrush(isUp ? QColor(230, 30, 30) : QColor(20, 200, 60));
      QPolygon arrow;
      if (isUp)
        arrow << QPoint(8, 0) << QPoint(15, 8) << QPoint(11, 8) << QPoint(11, 15) << QPoint(5, 15) << QPoint(5, 8)
              << QPoint(1, 8);
      else
        arrow << QPoint(8, 15) << QPoint(15, 7) << QPoint(11, 7) << QPoint(11, 0) << QPoint(5, 0) << QPoint(5, 7)
              << QPoint(1, 7);
      p.drawPolygon(arrow);
      out[k] = img;
    }
    return std::array<QImage, 2>{out[0], out[1]};
  }();
  return images[up ? 0 : 1];
}

QCursor DrawingCursor() {
  // Built anew on each call; the hotspot (1, 22) is the pencil's point, so a click lands where the
  // tip is drawn.
  QPixmap pm(24, 24);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // A pencil lying from the upper right down to its point at (1, 22).
  QPolygonF body;
  body << QPointF(6, 14) << QPointF(17, 3) << QPointF(21, 7) << QPointF(10, 18);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(QColor(250, 210, 60));
  p.drawPolygon(body);
  QPolygonF tip;
  tip << QPointF(6, 14) << QPointF(10, 18) << QPointF(1, 22);
  p.setBrush(QColor(240, 220, 180));
  p.drawPolygon(tip);
  p.setBrush(Qt::black);
  p.drawEllipse(QPointF(2.5, 20.5), 1.2, 1.2);
  p.end();
  return QCursor(pm, 1, 22);
}

namespace {

// Labels repeat from one redraw to the next (levels, cycle numbers): their
// laid-out glyphs are kept, so a redraw only places them.
const QStaticText& staticText(const std::string& text, const QFont& font) {
  // Keyed by text alone, so the whole cache is dropped when the font changes; it is also dropped
  // past 4096 entries to bound its size. A returned reference stays valid until such a clear.
  static std::unordered_map<std::string, QStaticText> cache;
  static QFont cachedFont;
  if (!(cachedFont == font) || cache.size() > 4096) {
    cache.clear();
    cachedFont = font;
  }
  auto it = cache.find(text);
  if (it == cache.end()) {
    QStaticText st(QString::fromStdString(text));
    st.setTextFormat(Qt::PlainText);
    st.setPerformanceHint(QStaticText::AggressiveCaching);
    st.prepare(QTransform(), font);
    it = cache.emplace(text, std::move(st)).first;
  }
  return it->second;
}

}  // namespace

namespace {

// One figure: lines go straight into the image where they can, the rest
// through the painter under a clip to the plotting rectangle; then the labels.
void paintFigure(QPainter& p, DirectTarget& direct, const Figure& f, const XXLine& l, const PaneScene& s,
                 const QFont& font, bool solid, std::uint32_t background) {
  const QRect plot = plotRect(s);
  bool clipped = false, anyText = false;
  // The painter paints over `bounds` next: waiting lines there are written
  // first unless it paints in their colour only.
  auto viaPainter = [&](const QRect& bounds, QRgb colour, bool oneColour = true) {
    direct.flushUnder(bounds, colour, oneColour);
    if (clipped) return;
    p.save();
    p.setClipRect(plot, Qt::IntersectClip);
    p.setBrush(Qt::NoBrush);
    clipped = true;
  };
  for (const FigureItem& it : f.items) {
    if (it.kind == FigKind::Text) {
      anyText = true;
      continue;
    }
    // An item's own colour wins over the line's FColor; either one is made readable on the
    // background.
    const std::uint32_t colour = ReadableOn(it.ownColour ? it.colour : l.FColor, background);
    // Item width if positive, else the line's, and at least 1; the bounds grow by that width on
    // each side so a wide stroke's edge is covered by the flush.
    const int width = std::max(it.width > 0 ? it.width : l.FLineWidth, 1);
    const QRgb rgb = ToQColor(colour).rgb();
    const QPoint a(it.a.x, it.a.y), b(it.b.x, it.b.y);
    const QRect bounds = QRect(a, b).normalized().adjusted(-width, -width, width, width);
    // `solid` forces solid strokes for the preview line; an item's own Solid or Dot pen overrides
    // both.
    Qt::PenStyle style = solid ? Qt::SolidLine : penStyle(l.FLineType);
    if (it.pen == FigPen::Solid) style = Qt::SolidLine;
    if (it.pen == FigPen::Dot) style = Qt::DotLine;
    switch (it.kind) {
      case FigKind::Line:
        // A direct axis line is tried first, then a direct thin line only for width 1; only when
        // both decline does the painter draw it.
        if (direct.axisLine(a, b, rgb, width, style, &plot) || (width == 1 && direct.thinLine(a, b, rgb, style, &plot)))
          break;
        viaPainter(bounds, rgb);
        p.setPen(pen(colour, width, style));
        p.drawLine(a, b);
        break;
      case FigKind::Rect:
        viaPainter(bounds, rgb);
        p.setPen(pen(colour, width, style));
        p.drawRect(QRect(a, b).adjusted(0, 0, -1, -1));
        break;
      case FigKind::Arc:
        viaPainter(bounds, rgb);
        p.setPen(pen(colour, width, style));
        // Angles are held in degrees and Qt's drawArc takes sixteenths of a degree: 90 becomes
        // 1440.
        p.drawArc(QRect(a, b), it.startAngle * 16, it.spanAngle * 16);
        break;
      case FigKind::UpArrow:
      case FigKind::DownArrow:
        // The arrow image is placed with its top-left corner at the item's first point.
        viaPainter(QRect(a, QSize(16, 16)), rgb, false);
        p.drawImage(a, ArrowMark(it.kind == FigKind::UpArrow));
        break;
      case FigKind::Text:
        break;
    }
  }
  // Labels are painted after this restore, so they are not held to the plot rectangle.
  if (clipped) p.restore();
  if (!anyText) return;
  // Labels within the pane (level labels sit in the left band).
  QFont current = font;
  bool fontSet = false;
  for (const FigureItem& it : f.items) {
    if (it.kind != FigKind::Text || it.text.empty()) continue;
    // A new point size only marks the font as unset; the painter's font is set once a label
    // actually falls back to the painter.
    if (it.fontSize > 0 && current.pointSize() != it.fontSize) {
      current.setPointSize(it.fontSize);
      fontSet = false;
    }
    const QColor colour = ToQColor(ReadableOn(it.ownColour ? it.colour : l.FColor, background));
    const QRect box(QPoint(it.clip.Left, it.clip.Top), QPoint(it.clip.Right, it.clip.Bottom));
    // Direct text is tried first; when it declines, direct output is flushed so earlier lines land
    // under this label, then the painter draws it, clipped to the item's box when asked.
    if (direct.text(it.a.x, it.a.y, it.text, colour.rgb(), current, it.clipped ? &box : nullptr)) continue;
    direct.flush();
    if (!fontSet) {
      p.setFont(current);
      fontSet = true;
    }
    p.setPen(colour);
    if (it.clipped) {
      p.save();
      p.setClipRect(box, Qt::IntersectClip);
      p.drawStaticText(it.a.x, it.a.y, staticText(it.text, current));
      p.restore();
    } else {
      p.drawStaticText(it.a.x, it.a.y, staticText(it.text, current));
    }
  }
}

}  // namespace

void PaintFigure(QPainter& p, const Figure& f, const XXLine& l, const PaneScene& s, const QFont& font, bool solid,
                 std::uint32_t background) {
  DirectTarget direct(p);
  paintFigure(p, direct, f, l, s, font, solid, background);
}

void PaintUserLines(QPainter& p, const PaneScene& s, const QFont& font, std::uint32_t background) {
  if (s.userLines.empty() || !s.drawable) return;
  const PaneGeometry& g = s.geo;
  // One direct target for all the pane's lines: vertical lines of one colour
  // wait for each other across figures.
  DirectTarget direct(p);
  // thread_local keeps one Figure's storage alive across redraws on each thread, reused for every
  // line.
  thread_local Figure figure;
  for (const XXLine& l : s.userLines) {
    const auto px = LinePixels(l, g);
    BuildFigure(figure, l, px, g, s.g);
    paintFigure(p, direct, figure, l, s, font, false, background);
    if (!l.Bedit) continue;
    // Flushing here puts the outline and handles over the line's directly written strokes.
    direct.flush();
    const LineHandles h = ComputeHandles(l, px, g);
    p.save();
    QPen outline = pen(ReadableOn(kFuchsia, background), 1, Qt::DotLine);
    p.setPen(outline);
    p.setBrush(Qt::NoBrush);
    const auto pts = SelectionOutline(l, px, h);
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) p.drawLine(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y);
    p.setPen(Qt::NoPen);
    p.setBrush(ToQColor(ReadableOn(kLime, background)));
    for (int i = 0; i < h.count; ++i) {
      // Each handle is a 10x10 square centred on its rect: Left 100, Right 110 gives a centre of
      // 105 and a square over 100..109.
      const int cx = (h.rec[i].Left + h.rec[i].Right) / 2, cy = (h.rec[i].Top + h.rec[i].Bottom) / 2;
      p.drawRect(cx - 5, cy - 5, 10, 10);
    }
    p.restore();
  }
}

void PaintLineUnderConstruction(QPainter& p, const ChartScene& scene, const QFont& font) {
  const LineCaptureScene& capture = scene.capture;
  const int i = capture.paneIndex;
  // No valid pane or no captured point yet: nothing is painted.
  if (i < 0 || i >= static_cast<int>(scene.panes.size()) || capture.points < 1) return;
  const PaneScene& s = scene.panes[i].scene;
  const int top = scene.panes[i].top;
  XXLine l = capture.line;
  l.FColor = ReadableOn(l.FColor, scene.background);
  std::array<Pt, 3> px{};
  for (int k = 0; k < 3; ++k) px[k] = {capture.x[k], capture.y[k]};
  p.save();
  // Capture coordinates are pane-relative, so the painter moves to the pane's top and clips to the
  // pane.
  p.translate(0, top);
  p.setClipRect(0, 0, s.W, s.H);
  p.setPen(pen(l.FColor, 1, Qt::DotLine));
  p.setBrush(Qt::NoBrush);
  p.drawRect(plotRect(s).adjusted(0, 0, -1, -1));
  if (l.FType != kToolRuler) {
    p.setPen(pen(l.FColor, 1, Qt::SolidLine));
    // One square for each of the first points + 1 capture entries, at most three: with points 1
    // the squares go on px[0] and px[1].
    for (int k = 0; k < std::min(capture.points + 1, 3); ++k) p.drawRect(px[k].x - 5, px[k].y - 5, 10, 10);
  }
  XXLine solid = l;
  // Line type 0 and solid=true draw the preview as a solid line whatever style was chosen.
  solid.FLineType = 0;
  PaintFigure(p, BuildFigure(solid, px, s.geo, s.g, true), solid, s, font, true, scene.background);
  p.restore();
}

}  // namespace corvane
