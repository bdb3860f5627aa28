/*
 * Draws the toolbar's icons with QPainter code and sets the application's style and palette.
 * PaletteIconEngine renders an icon's draw function into a pixmap on every request. It scales a
 * fixed design canvas to the requested size and reads the application palette current at that
 * moment, so icons follow palette changes made by ApplyVisualStyle. InkOnBars moves a colour
 * towards white or black until it reaches 4.5:1 contrast against the palette's window and button
 * colours. MakeToolIcon supplies the draw function for each ToolIcon kind on a 24-unit canvas.
 */
#include "app/icons.h"

#include <QApplication>
#include <QIconEngine>
#include <QStyleOption>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QStyleFactory>
#include <cstdint>
#include <utility>

#include "chart/theme.h"

namespace corvane {

namespace {

// Packs a colour with red in the low byte, green in the middle and blue above, which is the form
// handed to ContrastRatio here; alpha is dropped. For example, (255, 0, 0) becomes 0x0000FF.
std::uint32_t colourNumber(QColor c) {
  return static_cast<std::uint32_t>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

class PaletteIconEngine : public QIconEngine {
 public:
  PaletteIconEngine(int size, std::function<void(QPainter&, const QPalette&)> draw)
      : size_(size), draw_(std::move(draw)) {}
  // paint and pixmap both go through scaledPixmap. paint draws at scale 1 into the target
  // rectangle.
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
  }
  // Reports whatever size is asked for, since the drawing scales to any size.
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1);
  }
  // For example, 16x16 at scale 2 gives a 32x32 pixmap; with a design size_ of 24 the painter
  // scales by 32/24, so x=12 lands on pixel 16. An empty size yields a 1x1 pixmap.
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
    const QSize pixels = size * scale;
    QPixmap pm(pixels.isEmpty() ? QSize(1, 1) : pixels);
    pm.fill(Qt::transparent);
    {
      QPainter p(&pm);
      p.setRenderHint(QPainter::Antialiasing);
      // Width and height are scaled separately, so a non-square request stretches the drawing.
      p.scale(static_cast<double>(pm.width()) / size_, static_cast<double>(pm.height()) / size_);
      // The palette is read at draw time rather than stored, which is what lets a skin change
      // recolour existing icons.
      draw_(p, QApplication::palette());
    }
    // Disabled and Selected looks come from the current style's generated pixmap. Normal and
    // Active modes return the drawing unchanged.
    if (mode == QIcon::Disabled || mode == QIcon::Selected) {
      QStyleOption option;
      option.palette = QApplication::palette();
      pm = QApplication::style()->generatedIconPixmap(mode, pm, &option);
    }
    // Setting the device pixel ratio makes the larger pixmap display at the requested logical
    // size.
    pm.setDevicePixelRatio(scale);
    return pm;
  }
  // Clones share the same draw function and canvas size.
  QIconEngine* clone() const override { return new PaletteIconEngine(size_, draw_); }

 private:
  int size_;
  std::function<void(QPainter&, const QPalette&)> draw_;
};

}  // namespace

QIcon PaletteIcon(int size, std::function<void(QPainter&, const QPalette&)> draw) {
  return QIcon(new PaletteIconEngine(size, std::move(draw)));
}

QColor InkOnBars(QColor colour, const QPalette& palette) {
  // Strokes of an icon are a pixel or two wide and blend into the bar at their
  // edges: they keep the contrast of a text (4.5:1), not just that of a chart line.
  constexpr double kIconContrast = 4.5;
  const std::uint32_t window = colourNumber(palette.color(QPalette::Window));
  const std::uint32_t button = colourNumber(palette.color(QPalette::Button));
  const QColor bar = palette.color(QPalette::Window);
  // The direction depends only on the window colour: lightness below 0.5 counts as a dark bar and
  // moves towards white, otherwise towards black. The button colour is only checked, never used to
  // choose.
  const bool darkBar = bar.lightnessF() < 0.5;
  const QColor towards = darkBar ? QColor(255, 255, 255) : QColor(0, 0, 0);
  QColor out = colour;
  // Tries 21 blends in 5% steps. Step 0 is the colour itself, so a colour that already reads well
  // is kept unchanged. If no step passes both checks, the loop ends on pure white or black.
  for (int step = 0; step <= 20; ++step) {
    const double f = step / 20.0;
    out = QColor::fromRgbF(colour.redF() + (towards.redF() - colour.redF()) * f,
                           colour.greenF() + (towards.greenF() - colour.greenF()) * f,
                           colour.blueF() + (towards.blueF() - colour.blueF()) * f);
    const std::uint32_t c = colourNumber(out);
    if (ContrastRatio(c, window) >= kIconContrast && ContrastRatio(c, button) >= kIconContrast) break;
  }
  // The blend builds an opaque colour, so the original alpha is restored afterwards.
  out.setAlpha(colour.alpha());
  return out;
}

QIcon MakeToolIcon(ToolIcon kind, const QString& label) {
  // kind and label are captured by value, so the icon does not depend on the caller's string after
  // it returns.
  return PaletteIcon(24, [kind, label](QPainter& p, const QPalette& palette) {
    constexpr int S = 24;
    // Outlines of filled shapes keep their colour; strokes on the bar read on it.
    const QColor outline(40, 60, 100);
    // ink, red and green are recomputed for the current palette on every render. Colours used on a
    // light shape stay fixed, because they sit on the shape rather than the bar.
    const QColor ink = InkOnBars(outline, palette), red = InkOnBars(QColor(210, 50, 50), palette),
                 green = InkOnBars(QColor(20, 150, 90), palette);
    switch (kind) {
      case ToolIcon::New: {
        QPainterPath page;
        page.moveTo(5, 3);
        page.lineTo(14, 3);
        page.lineTo(19, 8);
        page.lineTo(19, 21);
        page.lineTo(5, 21);
        page.closeSubpath();
        p.setPen(QPen(outline, 1.4));
        p.setBrush(QColor(250, 250, 240));
        p.drawPath(page);
        p.setPen(QPen(QColor(20, 150, 90), 2.4));  // on the page
        p.drawLine(QPointF(12, 11), QPointF(12, 19));
        p.drawLine(QPointF(8, 15), QPointF(16, 15));
        break;
      }
      case ToolIcon::Period: {
        p.setPen(QPen(outline, 1.2));
        p.setBrush(QColor(232, 240, 252));
        p.drawRoundedRect(QRectF(1.5, 2.5, 21, 19), 4, 4);
        QFont f = p.font();
        f.setBold(true);
        // The font shrinks with label length: 13 px for one character, 11 px for two, 9 px for
        // three or more.
        f.setPixelSize(label.size() > 2 ? 9 : label.size() > 1 ? 11 : 13);
        p.setFont(f);
        p.setPen(outline);  // on the box
        p.drawText(QRectF(0, 2, S, 20), Qt::AlignCenter, label);
        break;
      }
      case ToolIcon::Tree: {
        p.setPen(QPen(ink, 1.5));
        p.drawLine(6, 5, 6, 19);
        // Draws three branches at y=5, 12 and 19. Each gets an 8x5 box centred on its line, orange
        // for the top one and blue for the two below.
        for (int y : {5, 12, 19}) {
          p.drawLine(6, y, 11, y);
          p.fillRect(QRectF(12, y - 2.5, 8, 5), y == 5 ? QColor(255, 190, 60) : QColor(120, 160, 220));
        }
        break;
      }
      case ToolIcon::TimeSharing: {
        p.setPen(QPen(QColor(160, 160, 160), 1, Qt::DashLine));
        p.drawLine(2, 12, 22, 12);
        p.setPen(QPen(InkOnBars(QColor(30, 90, 200), palette), 1.8));
        const QPointF pts[] = {{2, 14}, {6, 9}, {9, 11}, {12, 6}, {15, 13}, {18, 10}, {22, 7}};
        p.drawPolyline(pts, 7);
        p.setPen(QPen(QColor(230, 170, 30), 1.4));
        const QPointF avg[] = {{2, 13}, {8, 11}, {14, 10}, {22, 9}};
        p.drawPolyline(avg, 4);
        break;
      }
      case ToolIcon::Bars: {
        // x is the body's left edge, and the wick runs down the body's centre at x+2.5. Rising
        // candles are hollow red and falling ones filled green.
        auto candle = [&](double x, double top, double bottom, double hi, double lo, bool up) {
          const QColor c = up ? red : green;
          p.setPen(QPen(c, 1.2));
          p.drawLine(QPointF(x + 2.5, hi), QPointF(x + 2.5, lo));
          p.setBrush(up ? QBrush(Qt::white) : QBrush(c));
          p.drawRect(QRectF(x, top, 5, bottom - top));
        };
        // y grows downwards, so hi is the smaller number. For example, the first wick spans 6 to
        // 21 around a body from 10 to 18.
        candle(3, 10, 18, 6, 21, false);
        candle(10, 7, 14, 3, 17, true);
        candle(17, 5, 11, 2, 13, true);
        break;
      }
      case ToolIcon::SaveViews:
      case ToolIcon::LoadViews:
      case ToolIcon::ToggleViews: {
        p.setPen(QPen(ink, 1.2));
        // A 3x3 grid of 5.5-unit cells spaced 6.5 apart, covering 2.5 to 21.5.
        for (int r = 0; r < 3; ++r)
          for (int c = 0; c < 3; ++c) p.drawRect(QRectF(2.5 + c * 6.5, 2.5 + r * 6.5, 5.5, 5.5));
        if (kind != ToolIcon::ToggleViews) {
          p.setPen(QPen(kind == ToolIcon::SaveViews ? red : green, 2.2));
          // Save draws a red arrow pointing down (14 to 22) and load a green one pointing up (22
          // to 14). The head's wings meet at y1 and start one unit past the midpoint towards it;
          // for save that is from y 19 to 22.
          const double y0 = kind == ToolIcon::SaveViews ? 14 : 22, y1 = kind == ToolIcon::SaveViews ? 22 : 14;
          p.drawLine(QPointF(18, y0), QPointF(18, y1));
          p.drawLine(QPointF(15, (y0 + y1) / 2 + (y1 > y0 ? 1 : -1)), QPointF(18, y1));
          p.drawLine(QPointF(21, (y0 + y1) / 2 + (y1 > y0 ? 1 : -1)), QPointF(18, y1));
        }
        break;
      }
      case ToolIcon::Draw: {
        p.setPen(QPen(outline, 1.2));
        p.setBrush(QColor(255, 200, 80));
        QPolygonF pencil;
        pencil << QPointF(5, 19) << QPointF(7, 13) << QPointF(17, 3) << QPointF(21, 7) << QPointF(11, 17);
        p.drawPolygon(pencil);
        p.setPen(QPen(red, 1.5));
        p.drawLine(2, 22, 22, 22);
        break;
      }
      // Draws a white square inside a red disc with no outline.
      case ToolIcon::Stop: {
        p.setPen(Qt::NoPen);
        p.setBrush(red);
        p.drawEllipse(QRectF(2, 2, 20, 20));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8, 8, 8, 8));
        break;
      }
    }
  });
}

// Each call starts from a new Fusion style and its standard palette, so no colours carry over from
// the previous skin. Windows changes only the link colour.
void ApplyVisualStyle(VisualStyle style) {
  qApp->setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QPalette pal = qApp->style()->standardPalette();
  // Notes on the pages are drawn in the link colour: rust on the light skin.
  pal.setColor(QPalette::Link, QColor(160, 64, 0));
  if (style == VisualStyle::Auric) {
    // Warm gold on deep brown.
    pal.setColor(QPalette::Window, QColor(58, 44, 30));
    pal.setColor(QPalette::WindowText, QColor(244, 222, 170));
    pal.setColor(QPalette::Base, QColor(252, 246, 230));
    pal.setColor(QPalette::AlternateBase, QColor(240, 228, 200));
    pal.setColor(QPalette::Text, QColor(50, 36, 20));
    pal.setColor(QPalette::Button, QColor(92, 70, 40));
    pal.setColor(QPalette::ButtonText, QColor(255, 226, 150));
    pal.setColor(QPalette::Highlight, QColor(200, 150, 40));
    pal.setColor(QPalette::HighlightedText, QColor(30, 20, 10));
    pal.setColor(QPalette::Link, QColor(255, 190, 100));
    pal.setColor(QPalette::ToolTipBase, QColor(92, 70, 40));
    pal.setColor(QPalette::ToolTipText, QColor(255, 236, 190));
    // Disabled colours are set separately, because the group-less setColor calls above apply to
    // every colour group, including disabled.
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(150, 130, 100));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(150, 130, 100));
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(160, 140, 110));
  } else if (style == VisualStyle::Amakrits) {
    // Cool grey-blue.
    pal.setColor(QPalette::Window, QColor(38, 46, 56));
    pal.setColor(QPalette::WindowText, QColor(214, 226, 238));
    pal.setColor(QPalette::Base, QColor(236, 242, 248));
    pal.setColor(QPalette::AlternateBase, QColor(220, 230, 240));
    pal.setColor(QPalette::Text, QColor(24, 32, 44));
    pal.setColor(QPalette::Button, QColor(54, 66, 80));
    pal.setColor(QPalette::ButtonText, QColor(214, 232, 250));
    pal.setColor(QPalette::Highlight, QColor(70, 140, 210));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::Link, QColor(140, 200, 255));
    pal.setColor(QPalette::ToolTipBase, QColor(54, 66, 80));
    pal.setColor(QPalette::ToolTipText, QColor(230, 240, 250));
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 130, 140));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 130, 140));
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 130, 140));
  }
  // Icons built by PaletteIcon read this palette at their next render.
  qApp->setPalette(pal);
}

}  // namespace corvane
