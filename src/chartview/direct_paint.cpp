#include "chartview/direct_paint.h"

#include <QFontMetrics>
#include <QRegion>
#include <QTransform>
#include <array>
#include <cmath>
#include <cstdint>
#include <climits>
#include <cstring>
#include <algorithm>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace corvane {

namespace {

// Qt's patterns of the standard pen styles, in units of the pen's width.
using Pattern = DirectTarget::Pattern;

bool penPattern(Qt::PenStyle style, int width, Pattern& out) {
  static constexpr int kDash[] = {4, 2}, kDot[] = {1, 2}, kDashDot[] = {4, 2, 1, 2}, kDashDotDot[] = {4, 2, 1, 2, 1, 2};
  const int* pattern = nullptr;
  int n = 0;
  switch (style) {
    case Qt::SolidLine: out = Pattern{}; return true;
    case Qt::DashLine: pattern = kDash; n = 2; break;
    case Qt::DotLine: pattern = kDot; n = 2; break;
    case Qt::DashDotLine: pattern = kDashDot; n = 4; break;
    case Qt::DashDotDotLine: pattern = kDashDotDot; n = 6; break;
    default: return false;
  }
  out = Pattern{};
  out.runs = n / 2;
  int at = 0;
  for (int i = 0; i < n; i += 2) {
    out.start[static_cast<std::size_t>(i / 2)] = at;
    out.length[static_cast<std::size_t>(i / 2)] = pattern[i] * width;
    for (int k = 0; k < pattern[i] * width; ++k) out.mask |= 1u << (at + k);
    at += (pattern[i] + pattern[i + 1]) * width;
  }
  out.period = at;
  return true;
}

// Calls set(i) for each pixel in [lo, hi] that the pattern starting at origin
// covers.
template <class Set>
void forRuns(const Pattern& pt, int origin, int lo, int hi, Set set) {
  if (pt.period == 1) {
    for (int i = lo; i <= hi; ++i) set(i);
    return;
  }
  const int base = origin + (lo - origin) / pt.period * pt.period - pt.period;
  for (int r = 0; r < pt.runs; ++r) {
    const int len = pt.length[static_cast<std::size_t>(r)];
    for (int from = base + pt.start[static_cast<std::size_t>(r)]; from <= hi; from += pt.period) {
      const int a = std::max(from, lo), b = std::min(from + len - 1, hi);
      for (int i = a; i <= b; ++i) set(i);
    }
  }
}

// The ink of one character: its coverage inside `box`, a rectangle relative to
// the pen position on the text line's top row.
struct Span {  // one row of ink: n coverages from (dx, dy) rightwards
  std::int16_t dx, dy;
  std::uint16_t n;
  std::uint32_t at;  // first coverage in Glyph::alpha
};
struct Glyph {
  int advance = 0;
  QRect box;  // bounds of the ink
  std::vector<Span> spans;
  std::vector<std::uint8_t> alpha;
  std::vector<std::uint16_t> lanes;  // each coverage four times, for blending two pixels at once
};

Glyph renderGlyph(const QFont& font, const QFontMetrics& fm, char32_t c) {
  Glyph g;
  const QString s = QString::fromUcs4(&c, 1);
  g.advance = fm.horizontalAdvance(s);
  const int pad = fm.height();
  QImage cell(g.advance + 2 * pad, fm.height() + 2 * pad, QImage::Format_ARGB32_Premultiplied);
  cell.fill(Qt::transparent);
  {
    QPainter q(&cell);
    q.setFont(font);
    q.setPen(Qt::white);
    q.drawText(pad, pad + fm.ascent(), s);
  }
  int x0 = cell.width(), y0 = cell.height(), x1 = -1, y1 = -1;
  for (int y = 0; y < cell.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(cell.constScanLine(y));
    for (int x = 0; x < cell.width(); ++x)
      if (qAlpha(row[x])) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  }
  if (x1 < 0) return g;  // a space
  g.box = QRect(QPoint(x0 - pad, y0 - pad), QPoint(x1 - pad, y1 - pad));
  for (int y = y0; y <= y1; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(cell.constScanLine(y));
    int from = x0, to = x1;
    while (from <= to && !qAlpha(row[from])) ++from;
    while (to >= from && !qAlpha(row[to])) --to;
    if (from > to) continue;
    g.spans.push_back({static_cast<std::int16_t>(from - pad), static_cast<std::int16_t>(y - pad),
                       static_cast<std::uint16_t>(to - from + 1), static_cast<std::uint32_t>(g.alpha.size())});
    for (int x = from; x <= to; ++x) g.alpha.push_back(static_cast<std::uint8_t>(qAlpha(row[x])));
    // An odd span keeps one empty coverage after it: where the pixel after
    // it may be written, the span is blended two pixels at a time throughout.
    if ((to - from + 1) % 2) g.alpha.push_back(0);
  }
  for (std::uint8_t a : g.alpha) g.lanes.insert(g.lanes.end(), 4, a);
  g.lanes.resize(g.lanes.size() + 4, 0);
  return g;
}

// Characters drawn glyph by glyph: printable ASCII, and Chinese, Japanese and
// common punctuation and symbols, whose glyphs sit side by side at their
// advances. Scripts that join or stack glyphs, marks and controls are left to
// QPainter's layout.
bool standsAlone(char32_t c) {
  if (c < 0x80) return c >= 32 && c < 127;
  if (c > 0xFFFF) return false;
  const QChar ch(static_cast<char16_t>(c));
  switch (ch.category()) {
    case QChar::Mark_NonSpacing: case QChar::Mark_SpacingCombining: case QChar::Mark_Enclosing:
    case QChar::Other_Control: case QChar::Other_Format: case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse: case QChar::Other_NotAssigned: case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
      return false;
    default:
      break;
  }
  switch (ch.script()) {
    case QChar::Script_Common: case QChar::Script_Latin: case QChar::Script_Han: case QChar::Script_Hiragana:
    case QChar::Script_Katakana: case QChar::Script_Bopomofo:
      return true;
    default:
      return false;
  }
}

// The next character of UTF-8 text from byte i (then past it), or false at
// a malformed sequence.
bool nextChar(std::string_view text, std::size_t& i, char32_t& c) {
  if (i >= text.size()) return false;
  const auto b = static_cast<unsigned char>(text[i]);
  int more = 0;
  if (b < 0x80) {
    c = b;
  } else if ((b & 0xE0) == 0xC0) {
    c = b & 0x1F;
    more = 1;
  } else if ((b & 0xF0) == 0xE0) {
    c = b & 0x0F;
    more = 2;
  } else {
    return false;  // beyond the BMP, or not a lead byte: none stands alone
  }
  if (i + static_cast<std::size_t>(more) >= text.size() && more > 0) return false;  // cut short
  for (int k = 1; k <= more; ++k) {
    const auto t = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
    if ((t & 0xC0) != 0x80) return false;
    c = c << 6 | (t & 0x3F);
  }
  if ((more == 1 && c < 0x80) || (more == 2 && c < 0x800)) return false;
  i += static_cast<std::size_t>(more) + 1;
  return true;
}

// The glyphs of one font, rendered on first use.
class GlyphSet {
 public:
  // Glyphs taller than this are not kept as masks (a text box's size comes
  // from the line file): such text goes through QPainter.
  static constexpr int kLargestGlyphs = 96;

  explicit GlyphSet(const QFont& f) : font(f), fm(f), tooLarge(fm.height() > kLargestGlyphs) {}
  const Glyph& get(char32_t c) {
    if (c >= 32 && c < 127) {
      Glyph& g = ascii_[c - 32];
      if (!asciiReady_[c - 32]) {
        g = renderGlyph(font, fm, c);
        asciiReady_[c - 32] = true;
      }
      return g;
    }
    auto it = other_.find(c);
    if (it == other_.end()) it = other_.emplace(c, renderGlyph(font, fm, c)).first;
    return it->second;
  }

  const QFont font;
  const QFontMetrics fm;
  const bool tooLarge;

 private:
  std::array<Glyph, 95> ascii_;
  std::array<bool, 95> asciiReady_{};
  std::unordered_map<char32_t, Glyph> other_;
};

// A chart uses a handful of fonts; painting happens on the GUI thread, but a
// picture rendered elsewhere gets its own masks.
GlyphSet& glyphsFor(const QFont& font) {
  thread_local std::vector<std::unique_ptr<GlyphSet>> sets;
  for (const auto& s : sets)
    if (s->font == font) return *s;
  if (sets.size() >= 8) sets.erase(sets.begin());
  sets.push_back(std::make_unique<GlyphSet>(font));
  return *sets.back();
}

// Source-over of an opaque colour with coverage a onto a premultiplied (or
// opaque) pixel: two channels per multiplication.
inline QRgb blend(QRgb d, QRgb c, std::uint32_t a) {
  const std::uint32_t ia = 255 - a;
  std::uint32_t rb = (c & 0xFF00FF) * a + (d & 0xFF00FF) * ia;
  rb = ((rb + ((rb >> 8) & 0xFF00FF) + 0x800080) >> 8) & 0xFF00FF;
  std::uint32_t ag = ((c >> 8) & 0xFF00FF) * a + ((d >> 8) & 0xFF00FF) * ia;
  ag = (ag + ((ag >> 8) & 0xFF00FF) + 0x800080) & 0xFF00FF00;
  return ag | rb;
}

// Rows of coverages blended in one colour; blend() is exact at coverages 0
// and 255, so no pixel needs a branch. Two pixels at a time in 16-bit lanes.
class Blender {
 public:
  explicit Blender(QRgb c) : c_(c) {
    U8x8 c8;
    std::memcpy(&c8, &c, 4);
    std::memcpy(reinterpret_cast<char*>(&c8) + 4, &c, 4);
    src_ = __builtin_convertvector(c8, U16x8);
  }
  // a: the coverages, lanes: the same four times each.
  void span(QRgb* d, const std::uint8_t* a, const std::uint16_t* lanes, int n) const {
    int i = 0;
    for (; i + 2 <= n; i += 2) {
      U8x8 d8;
      std::memcpy(&d8, d + i, 8);
      const U16x8 dst = __builtin_convertvector(d8, U16x8);
      U16x8 al;
      std::memcpy(&al, lanes + 4 * i, 16);
      U16x8 v = src_ * al + dst * (255 - al) + 128;
      v = (v + (v >> 8)) >> 8;
      d8 = __builtin_convertvector(v, U8x8);
      std::memcpy(d + i, &d8, 8);
    }
    if (i < n) d[i] = blend(d[i], c_, a[i]);
  }

 private:
  using U16x8 = std::uint16_t __attribute__((vector_size(16)));
  using U8x8 = std::uint8_t __attribute__((vector_size(8)));
  QRgb c_;
  U16x8 src_;
};

}  // namespace

DirectTarget::DirectTarget(QPainter& p) {
  QPaintDevice* device = p.device();
  if (!device || device->devType() != QInternal::Image) return;
  auto* image = static_cast<QImage*>(device);
  const auto format = image->format();
  if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
      format != QImage::Format_ARGB32_Premultiplied)
    return;
  if (image->devicePixelRatio() != 1.0 || p.testRenderHint(QPainter::Antialiasing)) return;
  const QTransform t = p.deviceTransform();
  if (t.type() > QTransform::TxTranslate || t.dx() != std::round(t.dx()) || t.dy() != std::round(t.dy())) return;
  offset_ = QPoint(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
  clip_ = image->rect();
  if (p.hasClipping()) {
    const QRegion r = p.clipRegion();
    if (r.rectCount() > 1) return;
    clip_ &= r.boundingRect().translated(offset_);
  }
  image_ = image;
}

DirectTarget::~DirectTarget() { flush(); }

bool DirectTarget::axisLine(QPoint a, QPoint b, QRgb colour, int width, Qt::PenStyle style, const QRect* clip) {
  if (!image_ || width < 1 || width > 2 || qAlpha(colour) != 255) return false;
  const bool horizontal = a.y() == b.y() && a.x() < b.x();
  const bool vertical = a.x() == b.x() && a.y() < b.y();
  if (!horizontal && !vertical) return false;
  Pattern pattern;
  if (!penPattern(style, width, pattern)) return false;
  // A two-pixel line covers the row (column) above (left of) its own as well.
  const QPoint d = a + offset_, e = b + offset_;
  // QPainter's one-pixel lines are cut to the image before they are dashed: a
  // line from left of (above) the image starts its pattern at column (row) -1.
  const int origin = horizontal ? (width == 1 ? std::max(d.x(), -1) : d.x()) : (width == 1 ? std::max(d.y(), -1) : d.y());
  QRect span = horizontal ? QRect(QPoint(d.x(), d.y() - width / 2), QPoint(e.x() - 1, d.y() - width / 2 + width - 1))
                          : QRect(QPoint(d.x() - width / 2, d.y()), QPoint(d.x() - width / 2 + width - 1, e.y() - 1));
  span &= clip_;
  if (clip) span &= clip->translated(offset_);
  if (span.isEmpty()) return true;
  const QRgb px = colour | 0xFF000000u;
  const qsizetype stride = image_->bytesPerLine() / 4;
  QRgb* const bits = reinterpret_cast<QRgb*>(image_->bits());
  if (horizontal) {
    flushUnderDevice(span, px);
    for (int y = span.top(); y <= span.bottom(); ++y) {
      QRgb* row = bits + y * stride;
      forRuns(pattern, origin, span.left(), span.right(), [row, px](int x) { row[x] = px; });
    }
  } else {
    // Vertical lines wait, so that all of them are written row by row (one
    // image row after another instead of one row per line); only lines of
    // one colour wait together, so the order of writes does not matter.
    if (!pending_.empty() && pending_.front().colour != px) flush();
    pending_.push_back({span, origin, pattern, px, 0});
  }
  return true;
}

void DirectTarget::flushIfOver(const QRect& device) {
  for (const Vertical& v : pending_)
    if (v.span.intersects(device)) {
      flush();
      return;
    }
}

void DirectTarget::flushUnderDevice(const QRect& area, QRgb colour) {
  if (!pending_.empty() && pending_.front().colour != colour) flushIfOver(area);
}

void DirectTarget::flushUnder(const QRect& area, QRgb colour, bool oneColour) {
  if (oneColour)
    flushUnderDevice(area.translated(offset_), colour | 0xFF000000u);
  else
    flushIfOver(area.translated(offset_));
}

void DirectTarget::flush() {
  if (pending_.empty()) return;
  // Lines over the same rows with the same pattern in step (the cycles of the
  // time-zone tools) form one group: a row of the group is either set at all
  // its columns or at none. Sorted by column, so each row is written left to
  // right, and a column drawn twice is written once.
  for (Vertical& v : pending_) v.phase = (v.span.top() - v.origin) % v.pattern.period;
  auto key = [](const Vertical& v) {
    return std::make_tuple(v.span.top(), v.span.bottom(), v.pattern.period, v.pattern.mask, v.phase, v.span.left(),
                           v.span.right());
  };
  std::sort(pending_.begin(), pending_.end(), [&](const Vertical& p, const Vertical& q) { return key(p) < key(q); });
  const qsizetype stride = image_->bytesPerLine() / 4;
  QRgb* const bits = reinterpret_cast<QRgb*>(image_->bits());
  const QRgb colour = pending_.front().colour;
  thread_local std::vector<std::pair<int, int>> columns;
  for (std::size_t g = 0; g < pending_.size();) {
    const Vertical& first = pending_[g];
    std::size_t end = g;
    columns.clear();
    for (; end < pending_.size() && std::get<0>(key(pending_[end])) == first.span.top() &&
           pending_[end].span.bottom() == first.span.bottom() && pending_[end].pattern.period == first.pattern.period &&
           pending_[end].pattern.mask == first.pattern.mask && pending_[end].phase == first.phase;
         ++end)
      if (columns.empty() || columns.back() != std::pair{pending_[end].span.left(), pending_[end].span.right()})
        columns.emplace_back(pending_[end].span.left(), pending_[end].span.right());
    int phase = first.phase;
    for (int y = first.span.top(); y <= first.span.bottom(); ++y) {
      if (first.pattern.mask >> phase & 1) {
        QRgb* row = bits + y * stride;
        for (const auto& [left, right] : columns)
          for (int x = left; x <= right; ++x) row[x] = colour;
      }
      if (++phase == first.pattern.period) phase = 0;
    }
    g = end;
  }
  pending_.clear();
}

namespace {

// Fixed-point quotient x / y in 16.16, as the rasteriser divides.
int fixedDiv(int x, int y) {
  if (std::abs(x) > 0x7fff) return static_cast<int>(static_cast<long long>(x) * (1 << 16) / y);
  return x * (1 << 16) / y;
}

// The dash pattern along a one-pixel line in 26.6 units: the pixel k steps
// from the line's lower end sits half a pixel into its step. A line drawn
// against the direction it is walked (right to left, bottom to top) runs the
// pattern backwards from its far end.
class Dasher {
 public:
  Dasher(const DirectTarget::Pattern& p, bool reverse, int pixels) : reverse_(reverse) {
    // The pattern as alternating on and off lengths.
    int lengths[6], n = 0;
    for (int r = 0; r < p.runs; ++r) {
      const int on = p.length[static_cast<std::size_t>(r)] * 64;
      const int next = r + 1 < p.runs ? p.start[static_cast<std::size_t>(r + 1)] : p.period;
      lengths[n++] = on;
      lengths[n++] = (next - p.start[static_cast<std::size_t>(r)]) * 64 - on;
    }
    if (reverse) std::reverse(lengths, lengths + n);
    for (int i = 0; i < n; ++i) ends_[i] = (i ? ends_[i - 1] : 0) + lengths[i];
    length_ = ends_[n - 1];
    offset_ = (reverse ? length_ - pixels * 64 + 32 : 32) % length_;
    if (offset_ < 0) offset_ += length_;
    while (offset_ >= ends_[index_]) ++index_;
  }
  bool on() const { return ((index_ & 1) == 0) != reverse_; }
  void next() {
    offset_ += 64;
    if (offset_ >= length_) {
      offset_ -= length_;
      index_ = 0;
    }
    while (offset_ >= ends_[index_]) ++index_;
  }

 private:
  int ends_[6] = {};
  int length_ = 1, offset_ = 0, index_ = 0;
  bool reverse_;
};

}  // namespace

bool DirectTarget::thinLine(QPoint a, QPoint b, QRgb colour, Qt::PenStyle style, const QRect* clip) {
  if (!image_ || a == b || qAlpha(colour) != 255) return false;
  Pattern pattern;
  if (!penPattern(style, 1, pattern)) return false;
  const QPoint d = a + offset_, e = b + offset_;
  // Lines reaching beyond the image are cut by the rasteriser first (which
  // moves the pattern): those stay with QPainter.
  if (!image_->rect().contains(d) || !image_->rect().contains(e)) return false;
  QRect area = clip_;
  if (clip) area &= clip->translated(offset_);
  const QRgb px = colour | 0xFF000000u;
  flushUnderDevice(QRect(d, e).normalized() & area, px);
  if (area.isEmpty()) return true;
  const qsizetype stride = image_->bytesPerLine() / 4;
  QRgb* const bits = reinterpret_cast<QRgb*>(image_->bits());
  const int L = area.left(), R = area.right(), T = area.top(), B = area.bottom();
  auto put = [&](int x, int y) {
    if (x >= L && x <= R && y >= T && y <= B) bits[y * stride + x] = px;
  };
  // QPainter's one-pixel line: walked along its longer axis from the lower
  // end, the other coordinate in 16.16 sampled at the pixels' centres, the far
  // end's own pixel left out.
  int x1 = d.x() * 64, y1 = d.y() * 64, x2 = e.x() * 64, y2 = e.y() * 64;
  const bool steep = std::abs(x2 - x1) < std::abs(y2 - y1);
  if (steep) {
    std::swap(x1, y1);
    std::swap(x2, y2);
  }
  const bool reverse = x1 > x2;
  if (reverse) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int inc = fixedDiv(y2 - y1, x2 - x1);
  int along = (x1 + 32) >> 6;
  const int end = (x2 + 32) >> 6;
  if (along == end) return true;
  int across = y1 * (1 << 10) + (((along * 64) + (inc > 0 ? 32 : 0) - x1) * inc >> 6);
  if (pattern.period == 1) {
    for (; along < end; ++along, across += inc) steep ? put(across >> 16, along) : put(along, across >> 16);
  } else {
    Dasher dash(pattern, reverse, end - along);
    for (; along < end; ++along, across += inc, dash.next())
      if (dash.on()) steep ? put(across >> 16, along) : put(along, across >> 16);
  }
  return true;
}

bool DirectTarget::text(int x, int top, std::string_view text, QRgb colour, const QFont& font,
                        const QRect* clip) {
  if (!image_ || image_->format() == QImage::Format_ARGB32 || qAlpha(colour) != 255) return false;
  thread_local std::vector<char32_t> chars;
  chars.clear();
  char32_t ch = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (!nextChar(text, i, ch) || !standsAlone(ch)) return false;
    chars.push_back(ch);
  }
  GlyphSet& set = glyphsFor(font);
  if (set.tooLarge) return false;
  QRect area = clip_;
  if (clip) area &= clip->translated(offset_);
  if (area.isEmpty()) return true;
  const qsizetype stride = image_->bytesPerLine() / 4;
  auto* bits = reinterpret_cast<QRgb*>(image_->bits());
  const QRgb px = colour | 0xFF000000u;
  // Text in the waiting lines' colour blends to the same pixels before or
  // after them; text of another colour over them has them written first.
  if (!pending_.empty() && pending_.front().colour != px) {
    int inkTop = INT_MAX, inkBottom = INT_MIN, inkLeft = 0, inkRight = 0, width = 0;
    for (const char32_t c : chars) {
      const Glyph& g = set.get(c);
      if (!g.spans.empty()) {
        inkTop = std::min(inkTop, g.box.top());
        inkBottom = std::max(inkBottom, g.box.bottom());
        inkLeft = std::min(inkLeft, width + g.box.left());
        inkRight = std::max(inkRight, width + g.box.right());
      }
      width += g.advance;
    }
    const QPoint at = QPoint(x, top) + offset_;
    if (inkTop <= inkBottom)
      flushUnderDevice(QRect(at + QPoint(inkLeft, inkTop), at + QPoint(inkRight, inkBottom)) & area, px);
  }
  const Blender blender(px);
  const int L = area.left(), R = area.right(), T = area.top(), B = area.bottom();
  int penX = x + offset_.x();
  const int penY = top + offset_.y();
  for (const char32_t c : chars) {
    const Glyph& g = set.get(c);
    const int gl = penX + g.box.left(), gr = penX + g.box.right();
    const int gt = penY + g.box.top(), gb = penY + g.box.bottom();
    if (!g.spans.empty() && gr >= L && gl <= R && gb >= T && gt <= B) {
      const bool inside = gl >= L && gr <= R && gt >= T && gb <= B;
      for (const Span& sp : g.spans) {
        const int y = penY + sp.dy;
        int from = penX + sp.dx, to = from + sp.n - 1;
        const std::uint8_t* a = g.alpha.data() + sp.at;
        const std::uint16_t* lanes = g.lanes.data() + 4 * sp.at;
        if (!inside) {
          if (y < T || y > B) continue;
          if (from < L) {
            a += L - from;
            lanes += 4 * (L - from);
            from = L;
          }
          to = std::min(to, R);
        } else if (sp.n % 2 && to < R) {
          ++to;  // the empty coverage: the pixel stays as it is
        }
        blender.span(bits + y * stride + from, a, lanes, to - from + 1);
      }
    }
    penX += g.advance;
  }
  return true;
}

}  // namespace corvane
