// Straight writes into the painter's 32-bit image for what user lines draw by
// the hundred: the level lines, time zones, fans and channels of the drawing
// tools and their labels. A chart full of golden-section levels spent most of
// its redraw in QPainter's per-call work (pen set-up, dash stroking, text
// layout); here a line is one loop over its pixels and a label a few glyph
// masks. Lines are QPainter's own pixels; labels its glyphs at its places
// (edges blended without its gamma). Everything else makes a call return
// false, and the caller paints it with QPainter.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace corvane {

class DirectTarget {
 public:
  // Usable when the painter paints unantialiased on a 32-bit image (RGB32,
  // ARGB32, premultiplied ARGB32) under a whole-pixel translation only, clipped
  // to one rectangle or not at all. The painter's state is read here, once.
  explicit DirectTarget(QPainter& p);
  ~DirectTarget();  // flushes
  DirectTarget(const DirectTarget&) = delete;
  DirectTarget& operator=(const DirectTarget&) = delete;
  bool usable() const { return image_ != nullptr; }

  // A horizontal line from a to the right or a vertical one from a downwards,
  // b's own pixel left out (flat cap), width 1 or 2, opaque colour, one of Qt's
  // five standard pen styles with its pattern starting at a: exactly the
  // pixels QPainter sets for it. Logical coordinates.
  // Vertical lines of one colour are collected and written row by row at the
  // next flush, or as soon as anything of another colour is drawn over one
  // of them. Before the painter paints, call flushUnder() (or flush()).
  // `clip` (logical, optional) narrows the painter's clip.
  bool axisLine(QPoint a, QPoint b, QRgb colour, int width, Qt::PenStyle style, const QRect* clip = nullptr);
  void flush();
  // The painter paints over `area` (logical) next, in `colour` only or (not
  // oneColour) in several: waiting lines it could cover are written first.
  void flushUnder(const QRect& area, QRgb colour, bool oneColour = true);

  // Any other line one pixel wide from a to b (b's pixel left out), both ends
  // inside the image: the pixels of QPainter's one-pixel line in that style.
  bool thinLine(QPoint a, QPoint b, QRgb colour, Qt::PenStyle style, const QRect* clip = nullptr);

  // UTF-8 text with its top-left corner at (x, top), glyph by glyph at the
  // font's whole-pixel advances, blended in the colour; `clip` (logical,
  // optional) narrows the painter's clip. Only characters that stand alone
  // (ASCII, Chinese, common punctuation and symbols) are taken: false for
  // text with any other (scripts that join or stack glyphs go through
  // QPainter's layout) and for malformed UTF-8.
  bool text(int x, int top, std::string_view text, QRgb colour, const QFont& font, const QRect* clip = nullptr);

  // The pixel runs of one period of a pen's pattern.
  struct Pattern {
    int period = 1;
    int runs = 1;
    std::array<int, 3> start{}, length{1};
    std::uint32_t mask = 1;  // bit i: the pattern sets its i-th pixel
  };

 private:
  // Writes the waiting lines when one of them meets `device` (device pixels),
  // in any colour or in another colour than theirs.
  void flushIfOver(const QRect& device);
  void flushUnderDevice(const QRect& area, QRgb colour);
  struct Vertical {
    QRect span;  // device pixels, clipped
    int origin;  // row where the pattern starts
    Pattern pattern;
    QRgb colour;
    int phase;           // while flushing: the pattern's pixel on the current row
  };

  QImage* image_ = nullptr;
  QPoint offset_;
  QRect clip_;  // device pixels
  std::vector<Vertical> pending_;
};

}  // namespace corvane
