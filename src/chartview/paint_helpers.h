// Small painting helpers shared by the renderers: pens from the model's styles,
// UTF-8 texts, the colours the panes use most.
#pragma once

#include <QPen>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <string>

#include "chart/plots.h"
#include "chartview/colour.h"

namespace corvane::paint {

inline int trunc(double v) { return static_cast<int>(v); }

inline constexpr std::uint32_t kRed = 0x0000FF, kAqua = 0xFFFF00, kWhite = 0xFFFFFF, kLime = 0x00FF00;

inline QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

inline Qt::PenStyle qtPen(PenStyle s) {
  switch (s) {
    case PenStyle::Dash: return Qt::DashLine;
    case PenStyle::Dot: return Qt::DotLine;
    case PenStyle::DashDot: return Qt::DashDotLine;
    case PenStyle::DashDotDot: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
  }
}

inline QPen makePen(std::uint32_t colour, int width = 1, Qt::PenStyle style = Qt::SolidLine) {
  QPen p(ToQColor(colour), std::max(width, 1), style, Qt::FlatCap, Qt::MiterJoin);
  if (width <= 1) p.setWidth(0);  // cosmetic one-pixel pen: exact pixels
  if (style == Qt::DotLine) p.setDashPattern({1, 1});  // every second pixel
  return p;
}

}  // namespace corvane::paint
