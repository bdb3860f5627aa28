/*
 * Table-driven checks of ParseBarLine, which fills a Price from one line of comma- or
 * blank-separated fields and stamps it with the given row index. The file also tests
 * SplitCommaText and the week-style name, caption and parsing helpers.
 */
#include <gtest/gtest.h>

#include "market/barline.h"

namespace corvane {
namespace {

// Expected result and fields. Every case that returns false expects date 2020, time 930 and zero
// numbers.
struct LineCase {
  const char* line;
  bool ok;
  int date, time;
  float open, high, low, close, q1, q2;
};

class BarLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(BarLineTest, ParsesFieldsAsStated) {
  const LineCase& c = GetParam();
  Price bar;
  // rIndex is set from the passed 42 whether parsing succeeds or not.
  EXPECT_EQ(ParseBarLine(c.line, 42, bar), c.ok);
  EXPECT_EQ(bar.Srq, c.date);
  EXPECT_EQ(bar.Ssj, c.time);
  EXPECT_FLOAT_EQ(bar.Spk, c.open);
  EXPECT_FLOAT_EQ(bar.Spg, c.high);
  EXPECT_FLOAT_EQ(bar.Spd, c.low);
  EXPECT_FLOAT_EQ(bar.Sps, c.close);
  EXPECT_FLOAT_EQ(bar.Scjl, c.q1);
  EXPECT_FLOAT_EQ(bar.Scje, c.q2);
  EXPECT_EQ(bar.rIndex, 42);
}

// Seven fields take time 930, and eight give the time. Nine are accepted with the last one
// ignored, while six and ten fail. A quoted "1,5" stays one field that does not read as a number.
// 1e40, inf, nan and hex read 0, and a date too large for an int reads 2020.
INSTANTIATE_TEST_SUITE_P(
    Lines, BarLineTest,
    ::testing::Values(
        LineCase{"20230915,1,2,0.5,1.5,10,20", true, 20230915, 930, 1, 2, 0.5f, 1.5f, 10, 20},
        LineCase{"20230915,0931,3720.0000,3722.0000,3719.0000,3721.0000,1825.0000,512.0000", true,
                 20230915, 931, 3720, 3722, 3719, 3721, 1825, 512},
        LineCase{"20230915,0931,1,2,3,4,5,6,extra", true, 20230915, 931, 1, 2, 3, 4, 5, 6},
        LineCase{"20230915, 0931 ,1,2,3,4,5,6", true, 20230915, 931, 1, 2, 3, 4, 5, 6},
        LineCase{"20230915,0931,1,2,3,4,5,6,", true, 20230915, 931, 1, 2, 3, 4, 5, 6},
        LineCase{"\t20230915,0931,1,2,3,4,5,6  ", true, 20230915, 931, 1, 2, 3, 4, 5, 6},
        // A blank inside a field splits it: 8 fields here.
        LineCase{"20230915 0931,1,2,3,4,5,6", true, 20230915, 931, 1, 2, 3, 4, 5, 6},
        LineCase{"\"20230915\",\"0931\",\"1,5\",2,3,4,5,6", true, 20230915, 931, 0, 2, 3, 4, 5, 6},
        // Not numbers: date 2020, time 930, numbers 0; nothing else is checked.
        LineCase{"x,y,abc,2,3,4,5,6", true, 2020, 930, 0, 2, 3, 4, 5, 6},
        LineCase{"20231345,2500,1e2,+2,-3,4.,.5,1e40", true, 20231345, 2500, 100, 2, -3, 4, 0.5f, 0},
        LineCase{"20230915,0931,inf,nan,0x10,1..2,-,", true, 20230915, 931, 0, 0, 0, 0, 0, 0},
        LineCase{"99999999999,0931,1,2,3,4,5,6", true, 2020, 931, 1, 2, 3, 4, 5, 6},
        // Malformed: the bar of an empty line.
        LineCase{"", false, 2020, 930, 0, 0, 0, 0, 0, 0},
        LineCase{"   ", false, 2020, 930, 0, 0, 0, 0, 0, 0},
        LineCase{"20230915,1,2,3,4,5", false, 2020, 930, 0, 0, 0, 0, 0, 0},
        LineCase{"1,2,3,4,5,6,7,8,9,10", false, 2020, 930, 0, 0, 0, 0, 0, 0},
        // "a, " ends after the blanks: no empty field is added, so 6 fields.
        LineCase{"20230915,1,2,3,4,5, ", false, 2020, 930, 0, 0, 0, 0, 0, 0}));

TEST(BarLine, EmptyViewWithoutStorageIsMalformed) {
  Price bar;
  // A default string_view has no storage and is treated like an empty line.
  EXPECT_FALSE(ParseBarLine(std::string_view{}, 3, bar));
  EXPECT_EQ(bar.Srq, 2020);
  EXPECT_EQ(bar.rIndex, 3);
}

TEST(SplitCommaText, FollowsTheListRules) {
  using V = std::vector<std::string>;
  // Empty text gives no fields and a blank-only field is empty. A trailing comma adds an empty
  // field, and a blank separates fields. Doubled quotes inside a quoted field give one quote, and
  // an unclosed quote runs to the end.
  EXPECT_EQ(SplitCommaText(""), V{});
  EXPECT_EQ(SplitCommaText("a,,b"), (V{"a", "", "b"}));
  EXPECT_EQ(SplitCommaText("a, ,b"), (V{"a", "", "b"}));
  EXPECT_EQ(SplitCommaText("a,"), (V{"a", ""}));
  EXPECT_EQ(SplitCommaText("IF RB"), (V{"IF", "RB"}));
  EXPECT_EQ(SplitCommaText("\"a \"\"b\"\"\",c"), (V{"a \"b\"", "c"}));
  EXPECT_EQ(SplitCommaText("\"open"), (V{"open"}));
}

TEST(WeekStyle, NamesCaptionsAndParsing) {
  EXPECT_EQ(WeekStyleName(wsMin5), "wsMin5");
  EXPECT_EQ(WeekStyleName(wsNone), "wsNone");
  EXPECT_EQ(WeekStyleCaption(wsJi), "季度线");
  EXPECT_EQ(WeekStyleCaption(wsMin120), "");
  EXPECT_EQ(ParseWeekStyle("WSMIN5"), wsMin5);
  EXPECT_EQ(ParseWeekStyle("wsmin10"), wsmin10);
  // Numbers are taken as indexes from 0 to 17, where 14 is wsJi and 17 is wsNone. Names ignore
  // case, and anything else gives nullopt.
  EXPECT_EQ(ParseWeekStyle("14"), wsJi);
  EXPECT_EQ(ParseWeekStyle("17"), wsNone);
  EXPECT_EQ(ParseWeekStyle("18"), std::nullopt);
  EXPECT_EQ(ParseWeekStyle("-1"), std::nullopt);
  EXPECT_EQ(ParseWeekStyle("week"), std::nullopt);
}

}  // namespace
}  // namespace corvane
