// The chart's colours against its background ("外观": 黑色主题, 白色主题). The
// chart keeps one colour set, made for a black background; each colour a text
// or a line is drawn in passes ReadableOn first, so titles, axis values, labels
// and formula lines read on every background.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace corvane {

// Contrast ratio of two colours 0x00BBGGRR by their relative luminance: 1 (the
// same) to 21 (black and white).
double ContrastRatio(std::uint32_t a, std::uint32_t b);

// The least contrast a text or a line keeps against the chart's background.
inline constexpr double kMinChartContrast = 3.0;

struct ChartTheme {
  std::string_view caption;  // menu item
  std::uint32_t background;  // the chart's Color
};

// The themes of the "外观" menu, in menu order.
const std::vector<ChartTheme>& ChartThemes();

// `colour` as drawn on `background`: unchanged when it reads there; a grey
// that does not read becomes black or white (the neutral texts: white on the
// black background, black on the white one); any other colour keeps its hue and
// is darkened on a light background or lightened on a dark one just enough to
// read.
std::uint32_t ReadableOn(std::uint32_t colour, std::uint32_t background);

// The left band of the current pane: the background moved 0x18 towards the
// other end (0x181818 on black).
std::uint32_t CurrentPaneBand(std::uint32_t background);

// Every fixed colour the chart draws texts and lines in: neutral text, rises
// and falls, high/low labels, the formula colours, the drawing default.
const std::vector<std::uint32_t>& ChartInkColours();

}  // namespace corvane
