// Direct writes into the painted image must give QPainter's own pixels for
// the lines they take, keep the painting order where lines wait for each other,
// and refuse everything they cannot draw the same way.
#include <gtest/gtest.h>

#include <QPainter>
#include <QRegion>
#include <functional>
#include <random>

#include "chart/chart_types.h"
#include "chartview/chart_renderer.h"
#include "chartview/direct_paint.h"
#include "render_fixture.h"

namespace corvane {
namespace {

constexpr QRgb kBackground = 0xFF102030;

// Both images start alike; each is painted under the same translation and clip.
struct Pair {
  QImage byPainter{120, 90, QImage::Format_RGB32}, direct{120, 90, QImage::Format_RGB32};
  QPoint shift{7, 11};
  QRect clip{3, 2, 100, 70};  // logical

  Pair() {
    viewtest::ensureApp();
    byPainter.fill(kBackground);
    direct.fill(kBackground);
  }
  void paint(QImage& img, const std::function<void(QPainter&)>& f) const {
    QPainter p(&img);
    p.translate(shift);
    p.setClipRect(clip);
    f(p);
  }
  int differing() const {
    int n = 0;
    for (int y = 0; y < byPainter.height(); ++y)
      for (int x = 0; x < byPainter.width(); ++x) n += byPainter.pixel(x, y) != direct.pixel(x, y);
    return n;
  }
};

QPen flatPen(QRgb colour, int width, Qt::PenStyle style) {
  QPen pen{QColor::fromRgb(colour)};
  pen.setWidth(width);
  pen.setStyle(style);
  pen.setCapStyle(Qt::FlatCap);
  return pen;
}

TEST(DirectPaint, AxisLinesGiveQPaintersPixels) {
  const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
  struct Case {
    QPoint a, b;
  };
  // Ends inside and beyond the clip, on odd and even pixels; (-9, 69) and
  // (30, -20) start outside the image itself.
  const Case cases[] = {{{0, 10}, {110, 10}}, {{5, 33}, {60, 33}}, {{-9, 69}, {97, 69}}, {{4, 2}, {103, 2}},
                        {{20, -5}, {20, 80}}, {{41, 7}, {41, 52}}, {{3, 0}, {3, 90}},    {{102, 30}, {102, 71}},
                        {{30, -20}, {30, 60}}};
  for (int width : {1, 2})
    for (Qt::PenStyle style : styles)
      for (const Case& c : cases) {
        Pair pair;
        const QRgb colour = 0xFFFFFF00;
        pair.paint(pair.byPainter, [&](QPainter& p) {
          p.setPen(flatPen(colour, width, style));
          p.drawLine(c.a, c.b);
        });
        pair.paint(pair.direct, [&](QPainter& p) {
          DirectTarget t(p);
          ASSERT_TRUE(t.usable());
          EXPECT_TRUE(t.axisLine(c.a, c.b, colour, width, style));
        });
        EXPECT_EQ(pair.differing(), 0) << "width " << width << " style " << style << " from " << c.a.x() << ","
                                       << c.a.y() << " to " << c.b.x() << "," << c.b.y();
      }
}

// Slanted one-pixel lines (fans, channels, trend lines) in every direction
// and style, clipped and translated: QPainter's pixels exactly.
TEST(DirectPaint, ThinLinesGiveQPaintersPixels) {
  const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
  std::mt19937 random(5);
  int drawn = 0;
  for (int n = 0; n < 600; ++n) {
    Pair pair;
    const QPoint a(static_cast<int>(random() % 112) - 7, static_cast<int>(random() % 90) - 11);
    const QPoint b(static_cast<int>(random() % 112) - 7, static_cast<int>(random() % 90) - 11);
    const Qt::PenStyle style = styles[n % 5];
    pair.paint(pair.byPainter, [&](QPainter& p) {
      p.setPen(flatPen(0xFFFF00FF, 1, style));
      p.drawLine(a, b);
    });
    bool direct = false;
    pair.paint(pair.direct, [&](QPainter& p) {
      DirectTarget t(p);
      direct = t.thinLine(a, b, 0xFFFF00FF, style);
      if (!direct) {
        p.setPen(flatPen(0xFFFF00FF, 1, style));
        p.drawLine(a, b);
      }
    });
    drawn += direct;
    EXPECT_EQ(pair.differing(), 0) << "style " << style << " from " << a.x() << "," << a.y() << " to " << b.x() << ","
                                   << b.y();
  }
  EXPECT_GT(drawn, 500);  // only ends outside the image (and a == b) are left to QPainter
}

TEST(DirectPaint, AnExtraClipNarrowsThePaintersClip) {
  Pair pair;
  const QRect narrow(20, 0, 30, 200);
  pair.paint(pair.byPainter, [&](QPainter& p) {
    p.setClipRect(narrow, Qt::IntersectClip);
    p.setPen(flatPen(0xFF00FF00, 1, Qt::DotLine));
    p.drawLine(0, 40, 119, 40);
    p.drawLine(30, 0, 30, 89);
  });
  pair.paint(pair.direct, [&](QPainter& p) {
    DirectTarget t(p);
    EXPECT_TRUE(t.axisLine({0, 40}, {119, 40}, 0xFF00FF00, 1, Qt::DotLine, &narrow));
    EXPECT_TRUE(t.axisLine({30, 0}, {30, 89}, 0xFF00FF00, 1, Qt::DotLine, &narrow));
  });
  EXPECT_EQ(pair.differing(), 0);
}

// Vertical lines wait to be written row by row; lines of another colour and
// the painter after a flush must still land over them as painted in order.
TEST(DirectPaint, WaitingVerticalLinesKeepThePaintingOrder) {
  Pair pair;
  auto sequence = [](QPainter& p, DirectTarget* t) {
    auto line = [&](QPoint a, QPoint b, QRgb c, int w, Qt::PenStyle s) {
      if (t && t->axisLine(a, b, c, w, s)) return;
      p.setPen(flatPen(c, w, s));
      p.drawLine(a, b);
    };
    line({30, 0}, {30, 80}, 0xFFFF0000, 1, Qt::SolidLine);
    line({40, 0}, {40, 80}, 0xFFFF0000, 2, Qt::DashLine);
    line({0, 20}, {110, 20}, 0xFF00FF00, 1, Qt::SolidLine);  // another colour crosses both
    line({35, 0}, {35, 80}, 0xFF00FF00, 1, Qt::DotLine);
    line({0, 50}, {110, 50}, 0xFF00FF00, 2, Qt::SolidLine);  // same colour: may pass the waiting line
    if (t) t->flush();
    p.setPen(flatPen(0xFFFFFFFF, 1, Qt::SolidLine));
    p.drawLine(0, 60, 110, 60);  // the painter over everything
  };
  pair.paint(pair.byPainter, [&](QPainter& p) { sequence(p, nullptr); });
  pair.paint(pair.direct, [&](QPainter& p) {
    DirectTarget t(p);
    sequence(p, &t);
  });
  EXPECT_EQ(pair.differing(), 0);
}

// Slanted lines, the painter and text of another colour land over waiting
// lines only where they meet them; elsewhere the lines keep waiting.
TEST(DirectPaint, OtherColoursOverWaitingLinesComeOnTop) {
  Pair pair;
  const QRgb yellow = 0xFFFFFF00, blue = 0xFF0000FF;
  auto sequence = [&](QPainter& p, DirectTarget* t) {
    auto line = [&](QPoint a, QPoint b, QRgb c, Qt::PenStyle s) {
      if (t && (t->axisLine(a, b, c, 1, s) || t->thinLine(a, b, c, s))) return;
      p.setPen(flatPen(c, 1, s));
      p.drawLine(a, b);
    };
    line({20, 0}, {20, 80}, yellow, Qt::SolidLine);
    line({60, 0}, {60, 80}, yellow, Qt::DotLine);
    line({0, 10}, {100, 30}, blue, Qt::SolidLine);  // crosses both
    line({40, 0}, {40, 80}, yellow, Qt::DashLine);
    line({70, 60}, {100, 70}, blue, Qt::DotLine);  // meets none
    line({80, 0}, {80, 80}, yellow, Qt::SolidLine);
    const QRect box(75, 20, 16, 16);
    if (t) t->flushUnder(box, 0, false);
    p.fillRect(box, QColor(Qt::white));  // the painter over the last one
  };
  pair.paint(pair.byPainter, [&](QPainter& p) { sequence(p, nullptr); });
  pair.paint(pair.direct, [&](QPainter& p) {
    DirectTarget t(p);
    sequence(p, &t);
  });
  EXPECT_EQ(pair.differing(), 0);

  // Text of another colour over a waiting line blends over the line, as it
  // does when the line was written first.
  QFont font(ChartFontFamily());
  font.setPixelSize(14);
  auto draw = [&](bool flushFirst) {
    QImage img(60, 30, QImage::Format_RGB32);
    img.fill(kBackground);
    QPainter p(&img);
    DirectTarget t(p);
    EXPECT_TRUE(t.axisLine({12, 0}, {12, 30}, yellow, 1, Qt::SolidLine));
    if (flushFirst) t.flush();
    EXPECT_TRUE(t.text(2, 4, "8888", blue, font));
    t.flush();
    return img;
  };
  const QImage inOrder = draw(true), waiting = draw(false);
  int inked = 0;
  for (int y = 0; y < 30; ++y) inked += inOrder.pixel(12, y) != yellow;
  ASSERT_GT(inked, 0) << "the text crosses the line";
  EXPECT_EQ(waiting, inOrder);
}

TEST(DirectPaint, RefusesWhatItCannotDrawLikeQPainter) {
  Pair pair;
  pair.paint(pair.direct, [&](QPainter& p) {
    DirectTarget t(p);
    EXPECT_FALSE(t.axisLine({0, 0}, {50, 40}, 0xFFFFFFFF, 1, Qt::SolidLine)) << "diagonal";
    EXPECT_FALSE(t.axisLine({50, 10}, {0, 10}, 0xFFFFFFFF, 1, Qt::SolidLine)) << "right to left";
    EXPECT_FALSE(t.axisLine({10, 50}, {10, 0}, 0xFFFFFFFF, 1, Qt::SolidLine)) << "bottom to top";
    EXPECT_FALSE(t.axisLine({0, 10}, {50, 10}, 0xFFFFFFFF, 3, Qt::SolidLine)) << "three pixels wide";
    EXPECT_FALSE(t.axisLine({0, 10}, {50, 10}, 0x80FFFFFF, 1, Qt::SolidLine)) << "translucent";
    EXPECT_FALSE(t.axisLine({0, 10}, {50, 10}, 0xFFFFFFFF, 1, Qt::CustomDashLine));
    EXPECT_FALSE(t.thinLine({-8, 0}, {50, 40}, 0xFFFFFFFF, Qt::DotLine)) << "starts outside the image";
    EXPECT_FALSE(t.thinLine({5, 5}, {5, 5}, 0xFFFFFFFF, Qt::SolidLine)) << "a point";
    EXPECT_FALSE(t.text(0, 0, "\xD8\xB3\xD8\xB9\xD8\xB1", 0xFFFFFFFF, QFont())) << "Arabic joins its letters";
    EXPECT_FALSE(t.text(0, 0, "e\xCC\x81", 0xFFFFFFFF, QFont())) << "a combining mark";
    EXPECT_FALSE(t.text(0, 0, "3\xE9\x97", 0xFFFFFFFF, QFont())) << "cut short";
    EXPECT_FALSE(t.text(0, 0, "\xFF", 0xFFFFFFFF, QFont())) << "not UTF-8";
    QFont huge;
    huge.setPixelSize(4000);  // a text box's size read from a damaged line file
    EXPECT_FALSE(t.text(0, 0, "8", 0xFFFFFFFF, huge));
  });
  EXPECT_EQ(pair.differing(), 0) << "nothing was drawn";

  auto usable = [](QImage img, const std::function<void(QPainter&)>& setUp) {
    QPainter p(&img);
    setUp(p);
    return DirectTarget(p).usable();
  };
  const QImage rgb32(40, 40, QImage::Format_RGB32);
  EXPECT_TRUE(usable(rgb32, [](QPainter&) {}));
  EXPECT_FALSE(usable(QImage(40, 40, QImage::Format_RGB16), [](QPainter&) {}));
  EXPECT_FALSE(usable(rgb32, [](QPainter& p) { p.setRenderHint(QPainter::Antialiasing); }));
  EXPECT_FALSE(usable(rgb32, [](QPainter& p) { p.rotate(10); }));
  EXPECT_FALSE(usable(rgb32, [](QPainter& p) { p.translate(0.5, 0); }));
  EXPECT_FALSE(usable(rgb32, [](QPainter& p) { p.setClipRegion(QRegion(0, 0, 10, 10) + QRegion(20, 20, 10, 10)); }));
}

// Labels, Chinese ones too: the same ink as QPainter's text within a pixel (glyph positions are
// whole pixels; QPainter blends edges with its own gamma), clipped like it.
TEST(DirectPaint, AsciiLabelsLandWhereQPainterPutsThem) {
  viewtest::ensureApp();
  QFont font(ChartFontFamily());
  font.setPixelSize(14);
  font.setHintingPreference(QFont::PreferFullHinting);
  const QRgb colour = 0xFF00FFFF;
  auto inkBox = [](const QImage& img) {
    QRect box;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (img.pixel(x, y) != kBackground) box |= QRect(x, y, 1, 1);
    return box;
  };
  for (const char* label : {" 61.8% 3456.789", "  Base 1234.500", "3:1", "100.0% 0.250", "间隔15", "文字（注）"}) {
    Pair pair;
    pair.clip = QRect(0, 0, 120, 90);
    pair.byPainter = pair.direct = QImage(240, 40, QImage::Format_RGB32);
    pair.byPainter.fill(kBackground);
    pair.direct.fill(kBackground);
    pair.paint(pair.byPainter, [&](QPainter& p) {
      p.setClipping(false);
      p.setFont(font);
      p.setPen(QColor::fromRgb(colour));
      p.drawText(5, 3 + QFontMetrics(font).ascent(), QString::fromUtf8(label));
    });
    pair.paint(pair.direct, [&](QPainter& p) {
      p.setClipping(false);
      DirectTarget t(p);
      EXPECT_TRUE(t.text(5, 3, label, colour, font));
    });
    const QRect a = inkBox(pair.byPainter), b = inkBox(pair.direct);
    ASSERT_FALSE(a.isEmpty()) << label;
    EXPECT_LE(std::abs(a.left() - b.left()), 1) << label;
    EXPECT_LE(std::abs(a.right() - b.right()), 1) << label;
    EXPECT_LE(std::abs(a.top() - b.top()), 1) << label;
    EXPECT_LE(std::abs(a.bottom() - b.bottom()), 1) << label;
    // Fully covered pixels are the label's colour in both.
    int solidA = 0, solidBoth = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 240; ++x)
        if (pair.byPainter.pixel(x, y) == colour) {
          ++solidA;
          solidBoth += pair.direct.pixel(x, y) == colour;
        }
    EXPECT_GE(solidBoth * 10, solidA * 8) << label;
  }

  // A clip rectangle keeps every pixel outside it.
  Pair pair;
  const QRect box(10, 0, 12, 30);
  pair.paint(pair.direct, [&](QPainter& p) {
    DirectTarget t(p);
    EXPECT_TRUE(t.text(0, 5, "8888888888", colour, font, &box));
  });
  const QRect device = box.translated(pair.shift) & pair.clip.translated(pair.shift);
  int inside = 0;
  for (int y = 0; y < pair.direct.height(); ++y)
    for (int x = 0; x < pair.direct.width(); ++x) {
      const bool changed = pair.direct.pixel(x, y) != kBackground;
      if (!device.contains(x, y)) {
        EXPECT_FALSE(changed) << x << "," << y;
      }
      inside += changed;
    }
  EXPECT_GT(inside, 10);
}

}  // namespace
}  // namespace corvane
