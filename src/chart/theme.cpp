#include "chart/theme.h"

#include <cmath>
#include <utility>

namespace corvane {

namespace {

double channel(std::uint32_t c, int shift) {
  const double v = static_cast<double>((c >> shift) & 0xFF) / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double luminance(std::uint32_t c) { return 0.2126 * channel(c, 0) + 0.7152 * channel(c, 8) + 0.0722 * channel(c, 16); }

// Each byte of `c` moved the fraction t of the way to `to` (0 or 255).
std::uint32_t mix(std::uint32_t c, int to, double t) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const double v = static_cast<double>((c >> shift) & 0xFF);
    const long b = std::lround(v + (to - v) * t);
    out |= static_cast<std::uint32_t>(b < 0 ? 0 : b > 255 ? 255 : b) << shift;
  }
  return out;
}

bool grey(std::uint32_t c) { return (c & 0xFF) == ((c >> 8) & 0xFF) && (c & 0xFF) == ((c >> 16) & 0xFF); }

}  // namespace

double ContrastRatio(std::uint32_t a, std::uint32_t b) {
  double la = luminance(a & 0xFFFFFF), lb = luminance(b & 0xFFFFFF);
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}

const std::vector<ChartTheme>& ChartThemes() {
  static const std::vector<ChartTheme> themes = {{"白色主题", 0xFFFFFF}, {"黑色主题", 0x000000}};
  return themes;
}

std::uint32_t ReadableOn(std::uint32_t colour, std::uint32_t background) {
  colour &= 0xFFFFFF;
  background &= 0xFFFFFF;
  if (ContrastRatio(colour, background) >= kMinChartContrast) return colour;
  // Which end reads better: black on a light background, white on a dark one.
  const bool light = ContrastRatio(0x000000, background) >= ContrastRatio(0xFFFFFF, background);
  const std::uint32_t end = light ? 0x000000 : 0xFFFFFF;
  if (grey(colour)) return end;
  for (int step = 1; step < 32; ++step) {
    const std::uint32_t c = mix(colour, light ? 0 : 255, step / 32.0);
    if (ContrastRatio(c, background) >= kMinChartContrast) return c;
  }
  return end;
}

std::uint32_t CurrentPaneBand(std::uint32_t background) {
  const bool light = ContrastRatio(0x000000, background) >= ContrastRatio(0xFFFFFF, background);
  std::uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int v = static_cast<int>((background >> shift) & 0xFF) + (light ? -0x18 : 0x18);
    out |= static_cast<std::uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v) << shift;
  }
  return out;
}

const std::vector<std::uint32_t>& ChartInkColours() {
  // 0x00BBGGRR: white, yellow, aqua, lime, red, blue, magenta, grey, green,
  // orange (high labels), the American-line pens, the signal marks, black.
  static const std::vector<std::uint32_t> colours = {
      0xFFFFFF, 0x00FFFF, 0xFFFF00, 0x00FF00, 0x0000FF, 0xFF0000, 0xFF00FF, 0x808080, 0x008000,
      0x0080FF, 0x3232FF, 0xFFFF54, 0x0221F7, 0x009900, 0xEE00EE, 0x03F163, 0xFCFCFC, 0x000080, 0x000000};
  return colours;
}

}  // namespace corvane
