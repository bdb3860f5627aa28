// The chart model's colour numbers (0x00BBGGRR) as Qt colours and back, for
// every painter and window that shows or picks a chart colour.
#pragma once

#include <QColor>
#include <cstdint>

namespace corvane {

// Colour number 0x00BBGGRR as a QColor.
inline QColor ToQColor(std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// A QColor as the colour number 0x00BBGGRR (alpha dropped).
inline std::uint32_t FromQColor(const QColor& c) {
  return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
         (static_cast<std::uint32_t>(c.blue()) << 16);
}

}  // namespace corvane
