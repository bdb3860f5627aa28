/*
 * Paints a laid-out chart scene into a QImage with QPainter. render sizes the image, paints each
 * pane at its top offset, fills the rows no pane covers, then draws trade lines, the tab bar and
 * any line being drawn over everything. Each pane is painted in its own translated and clipped
 * coordinates in this order: background, frame, axis labels, plots (clipped to the plotting
 * columns), title, high/low and last-price labels, date axis and user lines, so later pieces sit
 * on top. Impl builds its fonts and metrics once in its constructor. It also holds the background
 * of the scene being painted, which ink uses to keep text readable.
 */
#include "chartview/chart_renderer.h"
#include "chartview/trade_line_renderer.h"
#include "chartview/userline_renderer.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygon>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "chartview/icons.h"
#include "chartview/paint_helpers.h"
#include "chartview/plot_painter.h"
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

// The outline of a rectangle given by its corners with the right and bottom
// edges left out (x2 and y2 are the first columns and rows outside).
QRect outline(int x1, int y1, int x2, int y2) { return QRect(x1, y1, std::max(x2 - x1 - 1, 0), std::max(y2 - y1 - 1, 0)); }

}  // namespace

// The family is chosen once, on the first call, and that value is returned for the rest of the
// process. The list is tried in order and the first installed name wins.
QString ChartFontFamily() {
  static const QString family = [] {
    const QStringList wanted = {"Noto Sans CJK SC", "Noto Sans SC", "WenQuanYi Micro Hei", "WenQuanYi Zen Hei",
                                "Source Han Sans SC", "AR PL UMing CN", "DejaVu Sans"};
    const QStringList have = QFontDatabase::families();
    for (const QString& f : wanted)
      if (have.contains(f)) return f;
    return QGuiApplication::font().family();
  }();
  return family;
}

struct ChartRenderer::Impl {
  QFont font, fontSmallDec, small, smallDec, titleFont;
  // The ascents are cached so that text() and number() can turn a top edge into the baseline that
  // drawText needs.
  int ascent = 0, smallAscent = 0, decAscent = 0;
  // fm, fmDec, sfm and sfmDec measure font, fontSmallDec, small and smallDec respectively.
  std::unique_ptr<QFontMetrics> fm, fmDec, sfm, sfmDec;
  std::string pictureDir;
  // render sets this for each scene, so ink and inkOn judge colours against the background of the
  // picture being painted.
  std::uint32_t bg = 0;

  // A text or line colour as it reads on the chart's background (or on `on`).
  QColor ink(std::uint32_t colour) const { return ToQColor(ReadableOn(colour, bg)); }
  QColor inkOn(std::uint32_t colour, std::uint32_t on) const { return ToQColor(ReadableOn(colour, on)); }

  // All four fonts share one family and differ only in pixel size: 14 for text and number heads,
  // 13 for decimals, 12 for the small labels and 11 for smallDec.
  Impl() {
    const QString family = ChartFontFamily();
    font = QFont(family);
    font.setPixelSize(14);
    font.setHintingPreference(QFont::PreferFullHinting);
    fontSmallDec = font;
    fontSmallDec.setPixelSize(13);
    small = font;
    small.setPixelSize(12);
    smallDec = font;
    smallDec.setPixelSize(11);
    fm = std::make_unique<QFontMetrics>(font);
    fmDec = std::make_unique<QFontMetrics>(fontSmallDec);
    sfm = std::make_unique<QFontMetrics>(small);
    sfmDec = std::make_unique<QFontMetrics>(smallDec);
    ascent = fm->ascent();
    smallAscent = sfm->ascent();
    decAscent = fmDec->ascent();
  }

  // Text with its top-left corner at (x, top).
  void text(QPainter& p, int x, int top, const std::string& s) {
    p.setFont(font);
    p.drawText(x, top + ascent, qs(s));
  }
  int width(const std::string& s) const { return fm->horizontalAdvance(qs(s)); }
  // A number with the digits after the point one pixel smaller; returns its width.
  int numberWidth(const std::string& s) const {
    auto [head, tail] = SplitDecimals(s);
    return fm->horizontalAdvance(qs(head)) + (tail.empty() ? 0 : fmDec->horizontalAdvance(qs(tail)));
  }
  // head is drawn in the main font and tail in the smaller font straight after it, on the same
  // baseline. With no tail the string is drawn whole in the main font.
  void number(QPainter& p, int x, int top, const std::string& s) {
    auto [head, tail] = SplitDecimals(s);
    p.setFont(font);
    p.drawText(x, top + ascent, qs(head));
    if (tail.empty()) return;
    p.setFont(fontSmallDec);
    p.drawText(x + fm->horizontalAdvance(qs(head)), top + ascent, qs(tail));
  }
  // Right-aligns by measuring with the same split, so the last character ends at `right`.
  void numberRight(QPainter& p, int right, int top, const std::string& s) {
    number(p, right - numberWidth(s), top, s);
  }

  void render(const ChartScene& scene, int width, int height, QImage& image);
  void paintPane(QPainter& p, const ChartScene& chart, const PaneScene& s, int top);
  void paintFrame(QPainter& p, const ChartScene& chart, const PaneScene& s);
  void paintAxes(QPainter& p, const ChartScene& chart, const PaneScene& s);
  void paintPlots(QPainter& p, const ChartScene& chart, const PaneScene& s);
  void paintTitle(QPainter& p, const ChartScene& chart, const PaneScene& s);
  void paintHighLow(QPainter& p, const PaneScene& s);
  void paintDateAxis(QPainter& p, const ChartScene& chart, const PaneScene& s);
  void paintLastPrice(QPainter& p, const PaneScene& s);
  void paintUserLines(QPainter& p, const PaneScene& s);
  // The tab bar along the bottom of a picture `width` x `height` (the scene's size,
  // not the live control's: a picture lays out at its own size).
  void paintTabBar(QPainter& p, const ChartScene& chart, int width, int height);
};

ChartRenderer::ChartRenderer() : d(std::make_unique<Impl>()) {}
ChartRenderer::~ChartRenderer() = default;

const QFont& ChartRenderer::font() const { return d->font; }
const QFont& ChartRenderer::smallFont() const { return d->small; }
void ChartRenderer::SetPictureDirectory(const std::string& dir) { d->pictureDir = dir; }

TextMetrics ChartRenderer::Metrics() const {
  TextMetrics m;
  // Copies of the metrics: the chart may outlive this painter.
  auto fm = std::make_shared<QFontMetrics>(d->font);
  auto sfm = std::make_shared<QFontMetrics>(d->small);
  // Example: an "H" box 10 high gives 12 and a font height of 16 gives 15, so lines are 15 apart.
  // The larger of the two values always wins.
  m.lineHeight = fm->boundingRect(QStringLiteral("H")).height() + 2;
  m.lineHeight = std::max(m.lineHeight, fm->height() - 1);
  // The digit width is measured on '8'.
  m.digitWidth = fm->horizontalAdvance(QLatin1Char('8'));
  // Each lambda holds its own shared metrics, so the functions stay valid after this renderer is
  // destroyed.
  m.width = [fm](std::string_view s) {
    return fm->horizontalAdvance(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())));
  };
  m.smallWidth = [sfm](std::string_view s) {
    return sfm->horizontalAdvance(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())));
  };
  m.smallHeight = sfm->height();
  return m;
}

// The control's size: a control too small to lay out keeps its last scene and is only filled.
void ChartRenderer::render(const TGP& chart, QImage& image) {
  // Uses the control's size rather than the scene's own width and height.
  d->render(chart.Scene(), chart.Width(), chart.Height(), image);
}

// The chart argument is ignored; the size comes from the scene.
void ChartRenderer::render(const TGP&, const ChartScene& scene, QImage& image) { render(scene, image); }

void ChartRenderer::render(const ChartScene& scene, QImage& image) {
  d->render(scene, scene.width, scene.height, image);
}

void ChartRenderer::Impl::render(const ChartScene& scene, int width, int height, QImage& image) {
  // Sizes below 1 are raised to 1 so that a QImage can always be made. The image is reallocated
  // only when its size or format differ, so repeated paints at one size reuse it.
  const int w = std::max(width, 1), h = std::max(height, 1);
  if (image.width() != w || image.height() != h || image.format() != QImage::Format_RGB32)
    image = QImage(w, h, QImage::Format_RGB32);
  bg = scene.background;
  QPainter p(&image);
  // This is tested on the unclamped size: a picture under 10 pixels in either direction is only
  // filled with the background.
  if (width < 10 || height < 10) {
    p.fillRect(0, 0, w, h, ToQColor(scene.background));
    return;
  }
  // Each pane fills its own rows; only what no pane covers is filled here.
  int covered = 0;
  for (const ShownPaneScene& sp : scene.panes) {
    paintPane(p, scene, sp.scene, sp.top);
    // covered ends as the bottom of the last pane in the list, so only the rows below it, down to
    // the tab bar, are filled. With no panes it stays 0 and everything above the tab bar is
    // filled.
    covered = sp.top + sp.height;
  }
  // There is no tab bar in the time-sharing view; without it, the fill reaches the bottom of the
  // image.
  const bool tab = scene.showTab && !scene.timeSharing;
  const int tabTop = tab ? h - kTabHeight : h;
  if (covered < tabTop)
    p.fillRect(0, std::max(covered, 0), w, tabTop - std::max(covered, 0), ToQColor(scene.background));
  // Trade lines, the tab bar and the line being drawn are painted after the panes so they lie over
  // them. The line under construction comes last and so stays above the tab bar.
  PaintTradeLines(p, scene, font, scene.background);
  if (tab) paintTabBar(p, scene, w, h);
  PaintLineUnderConstruction(p, scene, font);
}

// --- one pane ---

void ChartRenderer::Impl::paintPane(QPainter& p, const ChartScene& chart, const PaneScene& s, int top) {
  // A pane with no area paints nothing, not even its background.
  if (s.W <= 0 || s.H <= 0) return;
  p.save();
  // From here on, (0,0) is the pane's top-left corner and the clip keeps the pane off its
  // neighbours. The restore at the end undoes both.
  p.translate(0, top);
  p.setClipRect(0, 0, s.W, s.H);
  // Background: plain, or the gradient of the look's fill style from the fill colour to the background.
  if (chart.fillStyle == wNone) {
    p.fillRect(0, 0, s.W, s.H, ToQColor(chart.background));
  } else {
    QColor from = ToQColor(chart.fillColor), to = ToQColor(chart.background);
    QPointF a, b;
    const double W = s.W, H = s.H;
    // Each style picks the gradient's start point (fill colour) and end point (background). For
    // example, wLeft runs left to right across the width, and wRightBottom runs from the
    // bottom-right corner to the top-left.
    switch (chart.fillStyle) {
      case wLeft: a = {0, 0}; b = {W, 0}; break;
      case wRight: a = {W, 0}; b = {0, 0}; break;
      case wTop: a = {0, 0}; b = {0, H}; break;
      case wBottom: a = {0, H}; b = {0, 0}; break;
      case wLeftTop: a = {0, 0}; b = {W, H}; break;
      case wLeftBottom: a = {0, H}; b = {W, 0}; break;
      case wRightTop: a = {W, 0}; b = {0, H}; break;
      case wRightBottom: a = {W, H}; b = {0, 0}; break;
      default: break;
    }
    if (chart.fillStyle == wCenter) {
      // The gradient is centred on the pane with a radius of half the longer side. For a 400 x 200
      // pane, the background colour is reached 200 pixels from the centre.
      QRadialGradient g(QPointF(W / 2, H / 2), std::max(W, H) / 2);
      g.setColorAt(0, from);
      g.setColorAt(1, to);
      p.fillRect(0, 0, s.W, s.H, g);
    } else {
      QLinearGradient g(a, b);
      g.setColorAt(0, from);
      g.setColorAt(1, to);
      p.fillRect(0, 0, s.W, s.H, g);
    }
  }
  if (s.current) {
    p.setPen(makePen(chart.lineColor));
    p.setBrush(ToQColor(CurrentPaneBand(chart.background)));
    // outline(0, 0, s.m + 1, ...) covers columns 0 to s.m, the left margin including its dividing
    // line, down to row H - b + g2.
    p.drawRect(outline(0, 0, s.m + 1, s.H - s.b + s.g2));
    p.setBrush(Qt::NoBrush);
  }
  paintFrame(p, chart, s);
  if (s.drawable) {
    paintAxes(p, chart, s);
    // Hour lines and plots are clipped to columns m to e, intersected with the pane clip.
    QRect area(s.m, 0, std::max(s.e - s.m, 0), s.H);
    p.save();
    p.setClipRect(area, Qt::IntersectClip);
    // Tick-by-tick bars: a dotted red line where the hour changes.
    if (!s.hourLines.empty()) {
      p.setPen(makePen(0x0000FF, 1, Qt::DotLine));
      for (int x : s.hourLines) p.drawLine(x, s.t, x, s.H - s.b);
    }
    paintPlots(p, chart, s);
    p.restore();
  }
  // The title and the labels after it are painted outside the plot clip, over the plots.
  paintTitle(p, chart, s);
  if (s.drawable) {
    paintHighLow(p, s);
    if (s.lastPrice.shown) paintLastPrice(p, s);
  }
  paintDateAxis(p, chart, s);
  if (s.drawable) paintUserLines(p, s);
  p.restore();
}

void ChartRenderer::Impl::paintPlots(QPainter& p, const ChartScene& chart, const PaneScene& s) {
  // Pictures are taken from the directory set with SetPictureDirectory, or from the program
  // directory when none was set.
  PlotFonts f{font, ascent, pictureDir.empty() ? programDir().string() : pictureDir};
  PaintPlots(p, s, f, chart.background);
}

void ChartRenderer::Impl::paintFrame(QPainter& p, const ChartScene& chart, const PaneScene& s) {
  const QPen line = makePen(chart.lineColor);
  p.setPen(line);
  if (!s.timeSharing) {
    p.drawLine(0, 0, s.e, 0);
    if (s.m > 0) p.drawLine(s.m, 0, s.m, s.H);
    if (s.showBottom) p.drawLine(s.m, s.H - 18, s.e, s.H - 18);
    p.drawLine(s.e - 1, 0, s.e - 1, s.H);
    if (s.r > 0) p.drawLine(s.e + s.r - 1, 0, s.e + s.r - 1, s.H);
    if (s.gridRows) {
      p.setPen(makePen(chart.lineColor, 1, Qt::DotLine));
      for (const AxisLabel& l : s.labels) p.drawLine(s.m, l.y, s.e, l.y);
    }
    return;
  }
  // In the time-sharing view the top edge spans the whole width, a second line marks the plot top
  // t, and the bottom line sits at H + g2 - b. Dotted columns mark the time grid.
  p.drawLine(0, 0, s.W, 0);
  p.drawLine(s.m, s.t, s.e, s.t);
  if (s.m > 0) p.drawLine(s.m, 0, s.m, s.H);
  p.drawLine(s.e + s.r - 1, 0, s.e + s.r - 1, s.H);
  p.drawLine(0, s.H + s.g2 - s.b, s.e + s.m, s.H + s.g2 - s.b);
  p.setPen(makePen(chart.lineColor, 1, Qt::DotLine));
  for (int x : s.tsColumns) p.drawLine(x, s.t, x, s.H + s.g2 - s.b);
  // Rows in the price pane are solid lines; rows in the volume pane are dotted, in a colour
  // adjusted for the background.
  if (!s.volumePane) {
    p.setPen(line);
    for (const AxisLabel& l : s.labels) p.drawLine(s.m, l.y, s.e, l.y);
  } else {
    p.setPen(makePen(ReadableOn(0x00FFFF, bg), 1, Qt::DotLine));
    for (const AxisLabel& l : s.labels) p.drawLine(s.m, l.y, s.e, l.y);
  }
  p.setPen(ink(kWhite));
  // Time labels sit one pixel below the bottom line.
  for (const DateMark& t : s.tsTimes) text(p, t.textX, s.H - s.b + s.g2 + 1, t.text);
}

void ChartRenderer::Impl::paintAxes(QPainter& p, const ChartScene& chart, const PaneScene& s) {
  // The current pane's left band has its own shade.
  const std::uint32_t leftBg = s.current ? CurrentPaneBand(chart.background) : chart.background;
  // Left labels end two pixels left of the margin line and right labels begin two pixels right of
  // e. A side is skipped when it is hidden, has zero width or has no text for that label.
  for (const AxisLabel& l : s.labels) {
    const int top = l.top;
    if (s.showLeft && s.m > 0 && !l.text.empty()) {
      p.setPen(inkOn(l.colour, leftBg));
      numberRight(p, s.m - 2, top, l.text);
    }
    if (s.showRight && s.r > 0 && !l.right.empty()) {
      p.setPen(ink(l.rightColour));
      number(p, s.e + 2, top, l.right);
    }
  }
  // A scale factor above 1 is shown in a red box at the foot of each shown axis. From 10000 up it
  // is given in ten-thousands with the 万 suffix, so dh = 25000 shows ×2万 and dh = 500 shows ×500.
  if (s.format.dh > 1) {
    const int dh = static_cast<int>(s.format.dh);
    char buf[32];
    if (dh > 9999) std::snprintf(buf, sizeof buf, "×%d万", dh / 10000);
    else std::snprintf(buf, sizeof buf, "×%d", dh);
    const std::string unit = buf;
    const int tw = width(unit);
    p.setPen(ink(kRed));
    p.setBrush(Qt::NoBrush);
    if (s.showLeft && s.m > 0) {
      p.drawRect(outline(1, s.H - s.g - 2, s.m, s.H - 1));
      // The left unit is centred in the margin; the right one starts three pixels past e.
      text(p, 1 + (s.m - tw) / 2, s.H - s.g - 1, unit);
    }
    if (s.showRight && s.r > 0) {
      p.drawRect(outline(s.e + 1, s.H - s.g - 2, s.e + s.m, s.H - 1));
      text(p, s.e + 3, s.H - s.g - 1, unit);
    }
  }
}

void ChartRenderer::Impl::paintTitle(QPainter& p, const ChartScene& chart, const PaneScene& s) {
  if (!s.showTop) return;
  // This is the complement of the background's low 24 bits: 0x000000 gives 0xFFFFFF. inkOn then
  // adjusts it for whatever it is drawn on.
  const std::uint32_t inv = ~chart.background & 0xFFFFFF;
  const int tw = width(s.title);
  const std::uint32_t focusFill = 0x800040;
  // With focus, the title gets a filled band exactly as wide as its text.
  if (s.focus && !s.title.empty()) p.fillRect(s.m + 2, 2, tw, s.g - 2, ToQColor(focusFill));
  p.setPen(inkOn(inv, s.focus ? focusFill : chart.background));
  text(p, s.m + 2, 2, s.title);
  int x = s.m + 2 + tw;
  if (!s.title.empty()) x += 6;  // a little air between the title and the first value
  for (const TitleItem& item : s.titleItems) {
    const int w = numberWidth(item.text);
    if (x + w > s.e) break;  // an item that does not fit whole is left out, never cut
    p.setPen(ink(item.colour));
    number(p, x, 2, item.text);
    // Each item takes its own width plus 9 pixels, and the next item's fit check starts from
    // there.
    x += w + 3 + 6;
  }
}

void ChartRenderer::Impl::paintHighLow(QPainter& p, const PaneScene& s) {
  if (s.highLow.empty()) return;
  p.setFont(small);
  for (const HighLowLabel& l : s.highLow) {
    // High and low labels differ only in colour. A joined label also gets a leader line from the
    // bar to the text.
    const QColor c = ink(l.high ? 0x0080FF : kLime);
    p.setPen(c);
    if (l.joined) p.drawLine(l.barX, l.barY, l.lineX, l.lineY);
    p.drawText(l.x, l.y + smallAscent, qs(l.text));
  }
  // Puts the main font back for later drawText calls that do not set it.
  p.setFont(font);
}

void ChartRenderer::Impl::paintDateAxis(QPainter& p, const ChartScene& chart, const PaneScene& s) {
  // There is no date axis in the time-sharing view, whose time labels paintFrame draws. It is also
  // skipped when the layout gave no axis row (a negative y).
  if (s.timeSharing || s.dateAxisY < 0) return;
  p.setPen(makePen(chart.lineColor));
  p.drawLine(0, s.dateAxisY, s.e, s.dateAxisY);
  for (const DateMark& mk : s.dateMarks) {
    // A tick runs from the axis line to the pane bottom. A mark can have a tick, text, both or
    // neither.
    if (mk.tick) {
      p.setPen(makePen(chart.lineColor));
      p.drawLine(mk.x, s.dateAxisY, mk.x, s.H);
    }
    if (!mk.text.empty()) {
      p.setPen(ink(kWhite));
      text(p, mk.textX, s.dateAxisY + 2, mk.text);
    }
  }
  p.setPen(ink(kWhite));
  // Hour labels for tick-by-tick bars share the row of the date labels.
  for (const DateMark& mk : s.hourTimes) text(p, mk.textX, s.dateAxisY + 2, mk.text);
}

void ChartRenderer::Impl::paintLastPrice(QPainter& p, const PaneScene& s) {
  const LastPriceBox& b = s.lastPrice;
  // The box spans from column 1 to b.right and from b.top to b.bottom. It is filled grey and
  // outlined red, with the price right-aligned two pixels inside.
  const QRect box = outline(1, b.top, b.right, b.bottom);
  p.fillRect(box, ToQColor(0x808080));
  p.setPen(makePen(kRed));
  p.setBrush(Qt::NoBrush);
  p.drawRect(box);
  p.setPen(ToQColor(kWhite));
  numberRight(p, b.right - 2, b.top + 1, b.text);
}

void ChartRenderer::Impl::paintUserLines(QPainter& p, const PaneScene& s) {
  // Each tool's figure clips its lines to the plotting columns itself.
  PaintUserLines(p, s, font, bg);
}

void ChartRenderer::Impl::paintTabBar(QPainter& p, const ChartScene& chart, int pictureWidth, int pictureHeight) {
  const int W = pictureWidth, top = pictureHeight - kTabHeight, h = kTabHeight;
  std::uint32_t c = chart.background;
  std::uint32_t bgc = 0;
  // Each colour byte is raised by 28 and wrapped at 256. A background of 0x000000 becomes
  // 0x1C1C1C, while a byte of 0xF0 wraps to 0x0C.
  for (int sh = 0; sh < 24; sh += 8) bgc |= ((((c >> sh) & 0xFF) + 28) & 0xFF) << sh;
  p.fillRect(0, top, W, h, ToQColor(bgc));
  const QPen line = makePen(chart.lineColor);
  const std::string& current = chart.currentFormula;
  int x = 0;
  const auto& tabs = chart.tabs;
  for (int i = 0; i < static_cast<int>(tabs.size()); ++i) {
    // A tab is its text width plus 9 pixels. When the next tab would reach past 29 pixels from the
    // right edge, the rest of the bar is filled green and no more tabs are drawn.
    const int tw = width(tabs[i]) + 9;
    if (x + tw > W - 29) {
      p.fillRect(x, top, W - x, h, ToQColor(0x008000));
      break;
    }
    // The first three tabs form a group selector, and the chosen one gets a darker band. Later
    // tabs are white when their upper-cased name equals the current formula and aqua otherwise.
    if (i < 3 && i == chart.tabGroup) p.fillRect(x, top, tw, h, ToQColor(0x505050));
    std::uint32_t tc = kWhite;
    if (i >= 3) tc = toUpperAscii(tabs[i]) == current ? kWhite : kAqua;
    p.setPen(ToQColor(tc));
    // The text is centred vertically in the bar.
    text(p, x + 4, top + (h - fm->height()) / 2, tabs[i]);
    x += tw;
    p.setPen(line);
    // A separator is drawn at each tab's last column. The top border is drawn after all the tabs,
    // so it crosses the separators.
    p.drawLine(x - 1, top, x - 1, top + h);
  }
  p.setPen(line);
  p.drawLine(0, top, W, top);
}

}  // namespace corvane
