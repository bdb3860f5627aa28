/*
 * Checks that SaveChartConfig and LoadChartConfig carry a chart's period and pane programs through
 * a JSON file set/<name>.zb under the program directory. Charts come from make() and all report
 * into one errors list, so a second chart can load what the first one saved. The tests fix the
 * layout: gs, then the chart's Name, then zhouqi and one key per pane. Missing or malformed files
 * leave the chart unchanged, values of the wrong kind are skipped one at a time, and a failed save
 * keeps the old file.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

#include "chart/chart_config.h"
#include "chart/tgp.h"
#include "chart_fixture.h"
#include "common/paths.h"
#include "common/text.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

class ConfigTest : public ::testing::Test {
 protected:
  // setProgramDir points the set/ folder at this test's temporary directory before any chart
  // exists.
  void SetUp() override {
    setProgramDir(dir.path());
    chart = make();
  }
  // Every chart made here reports into the same errors list, so the checks cover both the saving
  // chart and the loading chart.
  std::unique_ptr<TGP> make() {
    auto c = std::make_unique<TGP>(&catalogue, charttest::mainGroup());
    c->OnError = [this](const std::string& e) { errors.push_back(e); };
    c->SetSize(800, 500);
    return c;
  }
  std::string readConfig(const std::string& name) {
    std::string bytes;
    readFileBytes(dir / ("set/" + name + ".zb"), bytes);
    return bytes;
  }
  testing::TempDir dir;
  charttest::TestCatalogue catalogue;
  std::unique_ptr<TGP> chart;
  std::vector<std::string> errors;
};

TEST_F(ConfigTest, RoundTripOfPeriodAndPanePrograms) {
  chart->SetOption(&ChartOptions::period, wsMin15);
  // Pane numbers here start at 1: pane 2 is GS(1), which the file stores under key "1".
  chart->Formulas().SetWFCString(2, "甲:C+1;");
  ASSERT_TRUE(SaveChartConfig(*chart, "Main"));
  auto doc = nlohmann::json::parse(readConfig("Main"));
  EXPECT_EQ(doc["gs"]["gp1"]["zhouqi"], 4);
  EXPECT_EQ(doc["gs"]["gp1"]["1"], "甲:C+1;");
  // Key "0" is the main pane, which still holds the catalogue's MA text.
  EXPECT_EQ(doc["gs"]["gp1"]["0"], catalogue.texts["MA"]);

  auto other = make();
  ASSERT_TRUE(LoadChartConfig(*other, "Main"));
  EXPECT_EQ(other->Options().period, wsMin15);
  EXPECT_EQ(other->Options().periodCaption, "15分钟");
  EXPECT_EQ(other->GS(1).GetProgText(), "甲:C+1;");
  for (int i = 0; i < kPaneCount; ++i) EXPECT_EQ(other->GS(i).GetProgText(), chart->GS(i).GetProgText()) << i;
  EXPECT_TRUE(errors.empty());
}

// The file keeps one display option, the period ("zhouqi"): every period
// code comes back as it was saved, with its caption.
TEST_F(ConfigTest, EveryPeriodRoundTrips) {
  // Codes run from 0 through kZhouQiNone inclusive.
  for (int code = 0; code <= kZhouQiNone; ++code) {
    const auto period = static_cast<TWeekStyle>(code);
    chart->SetOption(&ChartOptions::period, period);
    ASSERT_TRUE(SaveChartConfig(*chart, "Main"));
    auto other = make();
    // The loading chart starts on a different period, so a passing check shows that the load set
    // the period, not a default.
    other->SetOption(&ChartOptions::period, code == wsDay ? wsMin5 : wsDay);
    ASSERT_TRUE(LoadChartConfig(*other, "Main"));
    EXPECT_EQ(other->Options().period, period) << code;
    EXPECT_EQ(other->Options().periodCaption, chart->Options().periodCaption) << code;
  }
  EXPECT_TRUE(errors.empty());
}

// Both charts write to one file under their own Names, so the second save has to keep gp2's entry
// instead of replacing the whole file.
TEST_F(ConfigTest, SavingKeepsTheOtherChartsOfTheFile) {
  auto second = make();
  second->Name = "gp2";
  second->SetOption(&ChartOptions::period, wsWeek);
  ASSERT_TRUE(SaveChartConfig(*second, "dzq"));
  ASSERT_TRUE(SaveChartConfig(*chart, "dzq"));
  auto doc = nlohmann::json::parse(readConfig("dzq"));
  EXPECT_EQ(doc["gs"]["gp2"]["zhouqi"], static_cast<int>(wsWeek));
  EXPECT_EQ(doc["gs"]["gp1"]["zhouqi"], static_cast<int>(wsDay));
}

TEST_F(ConfigTest, MissingFileChangesNothingAndMissingKeysGiveEmptyPrograms) {
  EXPECT_FALSE(LoadChartConfig(*chart, "none"));
  EXPECT_EQ(chart->K_Main().GetProgText(), catalogue.texts["MA"]);
  EXPECT_TRUE(errors.empty());

  dir.write("set/part.zb", R"({"gs":{"gp1":{"zhouqi":0,"0":"M:C;"}}})");
  charttest::feedBars(*chart, 20);
  ASSERT_TRUE(LoadChartConfig(*chart, "part"));
  EXPECT_EQ(chart->Options().period, wsmin1);
  EXPECT_EQ(chart->K_Main().GetProgText(), "M:C;");
  // GS(1) had the VOL program; with no "1" key in the file it is emptied instead of kept.
  EXPECT_EQ(chart->GS(1).GetProgText(), "");
  EXPECT_TRUE(chart->GS(1).LineName.empty());
  charttest::feedBars(*chart, 20);  // a pane without program is no error
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(ConfigTest, MalformedFilesGiveAMessageAndChangeNothing) {
  // A file without a gp1 entry counts as malformed, unlike missing keys inside gp1, which the
  // previous test loads as empty programs.
  const char* bodies[] = {
      "",
      "{",
      "not json at all",
      "[1,2,3]",
      R"({"gs":5})",
      R"({"gs":{"other":{}}})",
      R"({"gs":{"gp1":"text"}})",
      "\xff\xfe\x00{",
  };
  int n = 0;
  for (const char* body : bodies) {
    std::string name = "bad" + std::to_string(n++);
    dir.write("set/" + name + ".zb", body);
    // The list is cleared for each body, so exactly one message is counted per bad file.
    errors.clear();
    EXPECT_FALSE(LoadChartConfig(*chart, name)) << body;
    ASSERT_EQ(errors.size(), 1u) << body;
    EXPECT_NE(errors[0].find("配置文件格式错误"), std::string::npos);
    // The period and main program keep their defaults, so a failed parse applies nothing.
    EXPECT_EQ(chart->Options().period, wsDay);
    EXPECT_EQ(chart->K_Main().GetProgText(), catalogue.texts["MA"]);
  }
  // Values of the wrong kind are skipped one by one.
  dir.write("set/odd.zb", R"({"gs":{"gp1":{"zhouqi":99,"0":12,"1":"V:VOL;"}}})");
  errors.clear();
  // zhouqi 99 is ignored and wsDay stays; "0" holding a number empties the main program instead of
  // keeping MA.
  ASSERT_TRUE(LoadChartConfig(*chart, "odd"));
  EXPECT_EQ(chart->Options().period, wsDay);
  EXPECT_EQ(chart->K_Main().GetProgText(), "");
  EXPECT_EQ(chart->GS(1).GetProgText(), "V:VOL;");
}

TEST_F(ConfigTest, AFailedSaveKeepsTheOldFile) {
  ASSERT_TRUE(SaveChartConfig(*chart, "Main"));
  const std::string before = readConfig("Main");
  ASSERT_FALSE(before.empty());
  // The 2000 spaces make the new file longer than the old one, so a cap at the old size stops the
  // write partway.
  chart->Formulas().SetWFCString(1, std::string(2000, ' ') + "LONGER:CLOSE;");
  {
    charttest::FileSizeLimit full(before.size());  // the disk fills up during the write
    EXPECT_FALSE(SaveChartConfig(*chart, "Main"));
  }
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back().rfind("配置文件无法保存: ", 0), 0u);
  EXPECT_EQ(readConfig("Main"), before);
  EXPECT_FALSE(std::filesystem::exists(dir / "set/Main.zb.part"));
  auto other = make();
  EXPECT_TRUE(LoadChartConfig(*other, "Main"));
}

TEST_F(ConfigTest, SavingOverADamagedFileRewritesIt) {
  dir.write("set/Main.zb", "{{{");
  ASSERT_TRUE(SaveChartConfig(*chart, "Main"));
  // Exactly one error comes from the unreadable old content, yet the save still succeeds and the
  // rewritten file loads.
  EXPECT_EQ(errors.size(), 1u);
  auto other = make();
  EXPECT_TRUE(LoadChartConfig(*other, "Main"));
}

}  // namespace
}  // namespace corvane
