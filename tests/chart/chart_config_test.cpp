// The codec of the charts' configuration file, without a chart.
#include <gtest/gtest.h>

#include "chart/chart_config.h"

namespace corvane {
namespace {

// DecodeChartConfig finds the "gs" object, then the entry named after the control. It returns
// nothing when that entry is missing or not an object, or when the text is not a JSON object. Once
// the entry is found, a bad field is dropped on its own: a period outside the accepted range, a
// negative period, or a period given as text leaves the period empty; a program that is not text
// reads as "".
TEST(ChartConfigCodec, ReadsTheControlsEntry) {
  struct Case {
    const char* what;
    const char* text;
    bool found;
    std::optional<int> period;
    const char* pane0;
    const char* pane9;
  } cases[] = {
      {"full entry", R"({"gs":{"gp1":{"zhouqi":2,"0":"MA:C;","9":"V:VOL;"}}})", true, 2, "MA:C;", "V:VOL;"},
      {"missing keys", R"({"gs":{"gp1":{}}})", true, std::nullopt, "", ""},
      {"period out of range", R"({"gs":{"gp1":{"zhouqi":99,"0":"X:C;"}}})", true, std::nullopt, "X:C;", ""},
      {"negative period", R"({"gs":{"gp1":{"zhouqi":-1}}})", true, std::nullopt, "", ""},
      {"period as text", R"({"gs":{"gp1":{"zhouqi":"2"}}})", true, std::nullopt, "", ""},
      {"program not a text", R"({"gs":{"gp1":{"0":5}}})", true, std::nullopt, "", ""},
      {"another control only", R"({"gs":{"gp2":{"zhouqi":1}}})", false, std::nullopt, "", ""},
      {"entry not an object", R"({"gs":{"gp1":3}})", false, std::nullopt, "", ""},
      {"no gs", R"({"x":1})", false, std::nullopt, "", ""},
      {"not json", "zhouqi=2", false, std::nullopt, "", ""},
      {"empty", "", false, std::nullopt, "", ""},
      {"an array", "[1,2]", false, std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto config = DecodeChartConfig(c.text, "gp1");
    // found separates "no entry" (nullopt) from an entry whose fields are all absent or rejected.
    ASSERT_EQ(config.has_value(), c.found);
    if (!config) continue;
    EXPECT_EQ(config->period, c.period);
    // Panes 0 and 9 are checked, the first and last of the entries the cases write.
    EXPECT_EQ(config->programs[0], c.pane0);
    EXPECT_EQ(config->programs[9], c.pane9);
  }
}

TEST(ChartConfigCodec, WritingReplacesOneEntryAndKeepsTheOthers) {
  ChartConfig mine;
  mine.period = 5;
  mine.programs[0] = "MA:C;";
  mine.programs[3] = "中文:C;";
  bool damaged = true;
  // With no existing text, a fresh file is built and nothing counts as damaged.
  const std::string fresh = EncodeChartConfig(std::nullopt, "gp1", mine, &damaged);
  EXPECT_FALSE(damaged);
  // Another chart of the program writes its own entry into the same file.
  ChartConfig other;
  other.period = 1;
  // Encoding a second control's entry into the first result must keep gp1's entry alongside it.
  const std::string both = EncodeChartConfig(fresh, "dzq3", other, &damaged);
  EXPECT_FALSE(damaged);
  // Both entries must decode back exactly, including the non-ASCII program text in pane 3.
  for (const auto& [control, want] : {std::pair{"gp1", &mine}, {"dzq3", &other}}) {
    SCOPED_TRACE(control);
    const auto back = DecodeChartConfig(both, control);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->period, want->period);
    EXPECT_EQ(back->programs, want->programs);
  }
  // A file that cannot be read is replaced whole, and said so; an empty file too.
  for (const char* bad : {"{broken", "", "[]"}) {
    SCOPED_TRACE(bad);
    const std::string text = EncodeChartConfig(std::string_view(bad), "gp1", mine, &damaged);
    EXPECT_TRUE(damaged);
    const auto back = DecodeChartConfig(text, "gp1");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->programs, mine.programs);
  }
}

}  // namespace
}  // namespace corvane
