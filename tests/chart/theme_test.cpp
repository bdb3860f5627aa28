// Chart colours against each theme's background: every text and line colour
// reads, colours that already read are kept, the neutral texts swap ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "chart/theme.h"

namespace corvane {
namespace {

std::string hex(std::uint32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06X", c);
  return buf;
}

TEST(ChartTheme, EveryInkReadsOnEveryThemeAndOnTheCurrentPaneBand) {
  ASSERT_EQ(ChartThemes().size(), 2u);
  for (const ChartTheme& t : ChartThemes()) {
    for (std::uint32_t bg : {t.background, CurrentPaneBand(t.background)}) {
      for (std::uint32_t c : ChartInkColours()) {
        const std::uint32_t drawn = ReadableOn(c, bg);
        EXPECT_GE(ContrastRatio(drawn, bg), kMinChartContrast)
            << t.caption << " background " << hex(bg) << " ink " << hex(c) << " drawn " << hex(drawn);
      }
    }
  }
}

TEST(ChartTheme, ColoursThatReadAreKeptOthersKeepTheirHue) {
  struct Case {
    const char* name;
    std::uint32_t colour, background, expected;  // expected 0xFFFFFFFF: changed, see below
  } cases[] = {
      {"white on black", 0xFFFFFF, 0x000000, 0xFFFFFF},
      {"red on white", 0x0000FF, 0xFFFFFF, 0x0000FF},
      {"blue on white", 0xFF0000, 0xFFFFFF, 0xFF0000},
      {"yellow on black", 0x00FFFF, 0x000000, 0x00FFFF},
      {"white title on white", 0xFFFFFF, 0xFFFFFF, 0x000000},
      {"light grey on white", 0xC0C0C0, 0xFFFFFF, 0x000000},
      {"black on black", 0x000000, 0x000000, 0xFFFFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(hex(ReadableOn(c.colour, c.background)), hex(c.expected)) << c.name;

  // Yellow on white turns olive (red = green, no blue), aqua teal, lime green,
  // each darker than before; blue on black turns a lighter blue.
  const std::uint32_t olive = ReadableOn(0x00FFFF, 0xFFFFFF), teal = ReadableOn(0xFFFF00, 0xFFFFFF),
                      green = ReadableOn(0x00FF00, 0xFFFFFF), blue = ReadableOn(0xFF0000, 0x000000);
  EXPECT_EQ(olive & 0xFF, (olive >> 8) & 0xFF);
  EXPECT_EQ(olive >> 16, 0u);
  EXPECT_LT(olive & 0xFF, 0xFFu);
  EXPECT_EQ(teal & 0xFF, 0u);
  EXPECT_EQ((teal >> 8) & 0xFF, teal >> 16);
  EXPECT_EQ(green & 0xFF00FF, 0u);
  EXPECT_EQ(blue >> 16, 0xFFu);
  EXPECT_EQ(blue & 0xFF, (blue >> 8) & 0xFF);
  EXPECT_GT(blue & 0xFF, 0u);
  // Just enough: the changed colour is not pushed all the way to black.
  EXPECT_LT(ContrastRatio(olive, 0xFFFFFF), 4.5);
}

TEST(ChartTheme, CurrentPaneBandAndContrastScale) {
  EXPECT_EQ(hex(CurrentPaneBand(0x000000)), "181818");
  EXPECT_EQ(hex(CurrentPaneBand(0xFFFFFF)), "E7E7E7");
  EXPECT_DOUBLE_EQ(ContrastRatio(0x000000, 0xFFFFFF), 21.0);
  EXPECT_DOUBLE_EQ(ContrastRatio(0x123456, 0x123456), 1.0);
  EXPECT_DOUBLE_EQ(ContrastRatio(0x0000FF, 0xFFFFFF), ContrastRatio(0xFFFFFF, 0x0000FF));
}

}  // namespace
}  // namespace corvane
