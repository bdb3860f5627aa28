/*
 * Tests the helpers that format numbers, parse numbers and make row keys, each checked against
 * fixed expected text. formatFixed and formatNum run under a German locale to show that their
 * decimal point stays '.', and the locale goes back to "C" at the end so later tests see the
 * default.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <set>

#include "common/format.h"
#include "common/rowkey.h"

namespace corvane {
namespace {

TEST(Format, FourDecimalsWhateverTheLocale) {
  // A locale-aware printf would put commas here, so the '.' in every expected text shows
  // formatFixed ignores the locale; if setlocale fails, the C locale stays and the test still
  // holds.
  std::setlocale(LC_ALL, "de_DE.UTF-8");  // may be absent; the result must not depend on it
  struct Case { double v; int d; const char* text; };
  // 0.00005 to four places shows as 0.0001, so the last kept digit rounds up here; 1.0/3 to six
  // places gives 0.333333.
  const Case cases[] = {
      {1.5, 4, "1.5000"}, {-2.25, 4, "-2.2500"}, {3720, 4, "3720.0000"},
      {0.00005, 4, "0.0001"}, {1.0 / 3, 6, "0.333333"}, {-10000000, 6, "-10000000.000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatFixed(c.v, c.d), c.text);
  // formatNum always gives four decimals: 100000 becomes 100000.0000.
  EXPECT_EQ(formatNum(100000), "100000.0000");
  std::setlocale(LC_ALL, "C");
}

TEST(Format, ShortFormDropsTrailingZeros) {
  const struct {
    double v;
    const char* text;
  } cases[] = {{3500, "3500"}, {3500.5, "3500.5"}, {0.00004, "0"}, {-0.0, "0"}, {-2.25, "-2.25"}, {1e-4, "0.0001"}};
  // formatShort drops trailing zeros and a bare point, so 3500.0 prints as 3500; both 0.00004 and
  // -0.0 print as a plain 0 with no sign, and 1e-4 keeps its single digit.
  for (const auto& c : cases) EXPECT_EQ(formatShort(c.v), c.text) << c.v;
}

// Figures a trader reads never show "-0.00"; real negatives keep their sign.
TEST(Format, ShownFiguresHaveNoNegativeZero) {
  const struct {
    double v;
    int d;
    const char* text;
  } cases[] = {{-0.001, 2, "0.00"}, {-0.0, 2, "0.00"}, {-0.004999, 2, "0.00"}, {-0.005001, 2, "-0.01"},
               {-1.5, 2, "-1.50"}, {-0.00001, 4, "0.0000"}, {2.5, 0, "2"}, {-0.4, 0, "0"}};
  // -0.004999 rounds to zero at two places and loses its sign, while -0.005001 rounds to -0.01 and
  // keeps it; with zero decimals 2.5 gives 2 and -0.4 gives 0.
  for (const auto& c : cases) EXPECT_EQ(formatShown(c.v, c.d), c.text) << c.v;
}

TEST(Format, ParsingWithDefaults) {
  EXPECT_EQ(parseDouble(" 3.5 "), 3.5);
  EXPECT_EQ(parseDouble("+2"), 2.0);
  // A comma separator, empty text and an exponent with no digits all fail to parse.
  EXPECT_FALSE(parseDouble("3,5"));
  EXPECT_FALSE(parseDouble(""));
  EXPECT_FALSE(parseDouble("1e"));
  // Leading zeros are read as decimal (0931 is 931); trailing junk or a value too big for an int
  // gives back the default.
  EXPECT_EQ(strToIntDef("0931", 930), 931);
  EXPECT_EQ(strToIntDef("9x", 930), 930);
  EXPECT_EQ(strToIntDef("99999999999", 1), 1);
  EXPECT_EQ(strToFloatDef("abc", 300), 300);
}

TEST(RowKey, TwentySevenUpperHexDigitsAndUnique) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    std::string k = newRowKey();
    ASSERT_EQ(k.size(), 27u);
    for (char c : k) ASSERT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << k;
    seen.insert(k);
  }
  // All 1000 keys drawn in a row differ.
  EXPECT_EQ(seen.size(), 1000u);
  // The GUID text is 38 characters, with braces at positions 0 and 37 and a dash at 9.
  std::string g = newGuidText();
  ASSERT_EQ(g.size(), 38u);
  EXPECT_EQ(g[0], '{');
  EXPECT_EQ(g[9], '-');
  EXPECT_EQ(g[37], '}');
}

}  // namespace
}  // namespace corvane
