// The built-in catalogue: entries, lookups, the mended texts, formula references
// through the default catalogue, and every formula running over real bars.
#include <gtest/gtest.h>

#include <map>

#include "common/text.h"
#include "formula/catalogue.h"
#include "formula/funcstr.h"
#include "formula_fixture.h"
#include "library_fixture.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

using Names = std::vector<std::string>;
using testing::feedBars;
using testing::sampleBars;
using testing::values;

// Cuts a catalogue text into lines with splitLines, copying each view into its own string.
std::vector<std::string> textLines(const std::string& text) {
  std::vector<std::string> out;
  for (auto line : splitLines(text)) out.emplace_back(line);
  return out;
}

bool isHelpLine(const std::string& line) { return !line.empty() && (line[0] == '*' || line[0] == '#'); }

TEST(Catalogue, ListsInCatalogueOrderByType) {
  const TFuncStr& cat = builtinCatalogue();
  // 39 entries: the 11 advanced and 28 ordinary names listed below.
  EXPECT_EQ(cat.Count(), 39);
  Names advanced;
  cat.GetList(kFuncTypeAdvanced, advanced);
  EXPECT_EQ(advanced, (Names{"BDT", "DB6", "BTX", "TWR", "EXPMA", "FS", "PBX", "LB", "FSVOL", "TEST", "TEST1"}));
  Names ordinary;
  cat.GetList(kFuncTypeOrdinary, ordinary);
  EXPECT_EQ(ordinary, (Names{"自动测试", "MA",  "VOL", "MACD", "BOLL", "RSI",  "KDJ",  "CCI",  "DMA", "ATR",
                             "DMI",      "FSL", "TRIX", "BRAR", "CR",   "VR",   "OBV",  "ASI",  "EMV", "WR",
                             "SAR",      "ROC", "MTM",  "PSY",  "MCST", "BIAS", "MIKE", "WVAD"}));
  // With the preset entry, 1 + 28 + 11 = 40 names; all[1] being 自动测试 shows the ordinary names come
  // before the advanced ones.
  Names all{"KEPT"};  // GetList appends
  cat.GetList(kFuncTypeAll, all);
  ASSERT_EQ(all.size(), 40u);
  EXPECT_EQ(all[1], "自动测试");
  EXPECT_EQ(all.back(), "TEST1");
}

TEST(Catalogue, GetStrIgnoresCaseAndKnowsNoOtherName) {
  const TFuncStr& cat = builtinCatalogue();
  const std::string macd = cat.GetStr("MACD");
  EXPECT_EQ(cat.GetStr("macd"), macd);
  EXPECT_EQ(cat.GetStr("MacD"), macd);
  // rfind at position 0 checks that the MACD text starts with these statements; its help lines may
  // follow.
  EXPECT_EQ(macd.rfind(
                "TECHNAME:=MACD;\r\nTECHTITLE:=平滑异同平均;\r\nDRAWK:=FALSE;\r\n"
                "SHORT:=INPUT(2,200,12,12,'Param日快线移动平均');\r\nLONG:=INPUT(2,200,26,26,'Param日慢线移动平均');\r\n"
                "MID:=INPUT(2,200,9,9,'Param日移动平均');\r\nDIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);\r\n"
                "DEA:EMA(DIF,MID);\r\nMACD:(DIF-DEA)*2,COLORSTICK;\r\n0,LINEDOT,COLORWHITE;\r\n",
                0),
            0u);
  // An unknown name and the empty name both give the empty string, not an error.
  EXPECT_EQ(cat.GetStr("NOSUCH"), "");
  EXPECT_EQ(cat.GetStr(""), "");
}

TEST(Catalogue, TextsHaveTheirHelpLinesAfterTheStatements) {
  // Expected help line counts per formula; a formula missing from this map must have none.
  const std::map<std::string, int> help = {
      {"MA", 2},   {"MACD", 9}, {"BOLL", 4}, {"RSI", 3},  {"KDJ", 5},  {"CCI", 2},   {"DMA", 5},   {"DMI", 8},
      {"TRIX", 3}, {"BRAR", 4}, {"CR", 2},   {"VR", 4},   {"OBV", 5},  {"EMV", 5},   {"WR", 2},    {"ROC", 3},
      {"MTM", 3},  {"PSY", 3},  {"MCST", 3}, {"BIAS", 3}, {"MIKE", 3}, {"WVAD", 5},  {"EXPMA", 5}, {"TEST1", 3}};
  const TFuncStr& cat = builtinCatalogue();
  for (int i = 0; i < cat.Count(); ++i) {
    const std::string& name = cat.FNameList[i];
    const std::string& text = cat.FFuncStr[i];
    SCOPED_TRACE(name);
    // The size check comes first so that size() - 2 below cannot wrap around.
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    auto lines = textLines(text);
    int count = 0;
    // Once a help line is seen, any later statement line fails, so the help must form one block at
    // the end.
    bool helpStarted = false;
    for (const auto& line : lines) {
      if (isHelpLine(line)) {
        ++count;
        helpStarted = true;
      } else {
        EXPECT_FALSE(helpStarted) << "a statement after the help: " << line;
      }
    }
    auto it = help.find(name);
    EXPECT_EQ(count, it == help.end() ? 0 : it->second);
  }
}

TEST(Catalogue, MendedTextsAndTheRunOnTitlesThatStay) {
  const TFuncStr& cat = builtinCatalogue();
  struct Case {
    const char* name;
    const char* contains;
  } cases[] = {
      {"FSL", "卖:EMA(RSI2,M2),LINETHICK2,COLORFFFF00;\r\nDRAWK:=FALSE;\r\nVAR1:=REF(CLOSE,1);\r\n"},
      {"ROC", "TECHTITLE:=变动速率交易系统;\r\nDRAWK:=FALSE;\r\nN:=INPUT(1,100,12,12);\r\n"},
      {"BTX", "TECHNAME:=BTX;\r\nTECHTITLE:=宝塔线一;\r\nDRAWK:=FALSE;\r\nMA5:MA(CLOSE,5);\r\nMA10:MA(CLOSE,10);\r\n"
              "MA20:MA(CLOSE,20);\r\nMA30:MA(CLOSE,30);\r\nMA60:MA(CLOSE,40);\r\nBTX(CLOSE,COLORRED,COLORGREEN);\r\n"},
      {"ATR", "TECHTITLE:=真实波动指标\r\nDRAWK:=FALSE;\r\n"},
      {"CCI", "TECHTITLE:=商品路径指标\r\nDRAWK:=FALSE;\r\n"},
      {"TWR", "TECHTITLE:=宝塔线二;\r\nDRAWK:=FALSE\r\nMA5:=MA(CLOSE,5);\r\n"},
      {"TWR", "TWR(CLOSE,COLORRED,COLORGREEN)\r\n"},
  };
  // Each case needs its snippet somewhere in the text, CRLF line breaks included; the ATR, CCI and
  // TWR snippets pin lines that end without a semicolon.
  for (const auto& c : cases) EXPECT_NE(cat.GetStr(c.name).find(c.contains), std::string::npos) << c.name;
  // The BTX snippet is its whole text, so the entry holds nothing before or after it.
  EXPECT_EQ(cat.GetStr("BTX"), std::string(cases[2].contains));
}

TEST(Catalogue, AddKeepsTheFirstEntryAndTakesTheTitleLine) {
  TFuncStr cat;
  // Add refuses a name already present in any case, leaving the count at 39 and MACD's text
  // untouched.
  EXPECT_FALSE(cat.Add("macd", "X:C;", 2));
  EXPECT_EQ(cat.Count(), 39);
  EXPECT_NE(cat.GetStr("MACD"), "X:C;");
  ASSERT_TRUE(cat.Add("mine", "TECHNAME:=MINE;\r\nTECHTITLE:=my Title;\r\nX:C;\r\n", 2));
  EXPECT_EQ(cat.FNameList.back(), "MINE");
  // The title is taken from the TECHTITLE line and upper-cased, while GetStr returns the text
  // exactly as given.
  EXPECT_EQ(cat.FTitleList.back(), "MY TITLE");
  EXPECT_EQ(cat.GetStr("Mine"), "TECHNAME:=MINE;\r\nTECHTITLE:=my Title;\r\nX:C;\r\n");
  Names advanced;
  cat.GetList(2, advanced);
  EXPECT_EQ(advanced.back(), "MINE");

  auto titleOf = [&](const char* name) { return cat.FTitleList[static_cast<std::size_t>(cat.IndexOf(name))]; };
  EXPECT_EQ(titleOf("MA"), "均线");
  EXPECT_EQ(titleOf("CCI"), "商品路径指标");  // the line runs on, the title is still the line's value
  EXPECT_EQ(titleOf("MCST"), "市场成本");    // its title line comes last
  // Formulas without a TECHTITLE line get an empty title.
  EXPECT_EQ(titleOf("自动测试"), "");
  EXPECT_EQ(titleOf("TEST"), "");
}

class CatalogueRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests here rely on defaultCatalogue() already pointing at the built-in catalogue, since
    // formula references below resolve through it.
    ASSERT_EQ(defaultCatalogue(), &builtinCatalogue()) << "the catalogue is the default from the start";
    feedBars(gs, sampleBars());
  }
  TGS gs;
};

TEST_F(CatalogueRun, ParametersReplaceTheWrittenValuesInOrder) {
  // The parameter string 3 replaces the first INPUT's written value, so MA1 becomes a 3-bar
  // average.
  ASSERT_TRUE(gs.SetProgText(builtinCatalogue().GetStr("MA"), "3")) << gs.FErrorString;
  auto ma1 = values(gs, "ma1");
  // Bar 2 is the first with three closes: (22.14 + 22.15 + 20.02) / 3 = 21.4367.
  EXPECT_NEAR(ma1[2], (22.14 + 22.15 + 20.02) / 3, 1e-9);
  EXPECT_NEAR(ma1[5], (20.12 + 20.39 + 20.44) / 3, 1e-9);
  auto ma2 = values(gs, "ma2");  // 10 bars: none of the six has a value
  for (double v : ma2) EXPECT_FALSE(isValid(v));
  EXPECT_EQ(gs.LineName.size(), 5u);
  EXPECT_EQ(gs.showk, 1);
}

TEST_F(CatalogueRun, FormulaReferencesResolveThroughTheCatalogue) {
  ASSERT_TRUE(gs.SetProgText(builtinCatalogue().GetStr("MACD"))) << gs.FErrorString;
  auto dif = values(gs, "dif"), dea = values(gs, "dea");

  TGS other;
  feedBars(other, sampleBars());
  // Three forms of reference: formula.line, a call with parameters whose result is the first
  // output line, and a quoted formula.line.
  ASSERT_TRUE(other.SetProgText("A:MACD.DEA*1;B:MACD(12,26,9);C1:\"MACD.DIF\";")) << other.FErrorString;
  testing::expectSeries(values(other, "a"), dea, "MACD.DEA");
  testing::expectSeries(values(other, "b"), dif, "MACD(12,26,9) is its first output");
  testing::expectSeries(values(other, "c1"), dif, "quoted reference");

  auto got = other.Get("macd", "dea");
  ASSERT_TRUE(got);
  // Get returns the referenced series with its own len, which bounds the copy.
  testing::expectSeries(std::vector<double>(got->value.begin(), got->value.begin() + got->len), dea, "Get");
  EXPECT_FALSE(other.Get("NOSUCH", "X"));

  // A bar name written where a number parameter goes is refused, and the error text quotes the
  // call in lower case.
  EXPECT_FALSE(other.SetProgText("X:MACD(C,26,9);"));
  EXPECT_EQ(other.FErrorString, "macd(c,26,9)中的变量未定义!");
}

// Runs every catalogue formula over `bars`; failures name the formula.
void runAll(const std::vector<testing::Bar>& bars, const std::string& what) {
  const TFuncStr& cat = builtinCatalogue();
  for (int i = 0; i < cat.Count(); ++i) {
    // A fresh TGS for each formula, so no series or output lines carry over from the one before.
    TGS gs;
    feedBars(gs, bars);
    // Each formula must compile and run and produce at least one output line.
    EXPECT_TRUE(gs.SetProgText(cat.FFuncStr[i])) << what << " " << cat.FNameList[i] << ": " << gs.FErrorString;
    EXPECT_FALSE(gs.LineName.empty()) << what << " " << cat.FNameList[i];
  }
}

TEST(CatalogueFormulas, EveryOneRunsOverFiveBars) {
  // Five bars are fewer than some of the formulas' windows, so this checks that short data still
  // runs.
  runAll(std::vector<testing::Bar>(sampleBars().begin(), sampleBars().begin() + 5), "5 bars");
}

TEST(CatalogueFormulas, EveryOneRunsOverRealDailyFiles) {
  auto dir = testing::realDayDataDir();
  // Skipped when no directory of real daily data is available.
  if (dir.empty()) GTEST_SKIP() << "no real daily data";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    auto bars = testing::readDailyFile(entry.path());
    // Files that yield no bars are passed over, but at least one must yield bars for the test to
    // pass.
    if (bars.empty()) continue;
    runAll(bars, entry.path().filename().string());
    ++files;
  }
  EXPECT_GT(files, 0);
}

TEST(CatalogueFormulas, MendedFormulasDrawWhatTheyWrite) {
  struct Case {
    const char* name;
    Names entriesStartingWith;
  } cases[] = {
      {"BTX", {"syline=ma5::", "syline=ma60::", "btx=close,colorred,colorgreen,::"}},
      {"FSL", {"syline=买::", "syline=var2::", "drawicon=", "drawtext=", "syline=var7::"}},
      {"ROC", {"syline=roc::", "syline=maroc::", "syline=6.5::"}},
  };
  auto bars = sampleBars();
  for (const auto& c : cases) {
    TGS gs;
    feedBars(gs, bars);
    ASSERT_TRUE(gs.SetProgText(builtinCatalogue().GetStr(c.name))) << c.name << gs.FErrorString;
    for (const auto& prefix : c.entriesStartingWith) {
      bool found = false;
      // rfind with position 0 tests that an output entry starts with the prefix.
      for (const auto& e : gs.LineName) found = found || e.rfind(prefix, 0) == 0;
      EXPECT_TRUE(found) << c.name << " lacks " << prefix;
    }
    // All three texts set DRAWK:=FALSE, so showk must be 0, unlike the MA run above where it is 1.
    EXPECT_EQ(gs.showk, 0) << c.name;
  }
}

}  // namespace
}  // namespace corvane
