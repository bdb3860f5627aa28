#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chart/pane_commands.h"
#include "chart/tgp.h"
#include "chart_fixture.h"
#include "common/paths.h"
#include "common/text.h"
#include "formula/formulafile.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

class PaneCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setProgramDir(dir.path());
    chart = std::make_unique<TGP>(&catalogue, charttest::mainGroup());
    chart->OnError = [this](const std::string& e) { errors.push_back(e); };
    chart->SetSize(800, 500);
    chart->SetStkLabel("IFL8");
    chart->SetZhouQi(wsDay);
    chart->SetWeek("日线");
    chart->ReStoreWfc();
    charttest::feedBars(*chart, 30);
  }
  std::string read(const std::filesystem::path& p) {
    std::string bytes;
    readFileBytes(p, bytes);
    return decodeText(bytes);
  }
  double lastOf(TChartPane& pane, std::string_view name) {
    Tbian* b = pane.GetBian(name);
    return b ? b->last() : kInvalid;
  }
  testing::TempDir dir;
  charttest::TestCatalogue catalogue;
  std::unique_ptr<TGP> chart;
  std::vector<std::string> errors;
};

// Each export writes the file named after code, period and indicator; the
// tables read back hold the indicator's series and one row per bar.
TEST_F(PaneCommandsTest, ExportsAreNamedAndReadBack) {
  TChartPane& pane = chart->GS(2);  // MACD: DIF, DEA and compiler temporaries
  struct Case {
    PaneExport kind;
    const char* file;
    bool temporaries;
  } cases[] = {{PaneExport::Text, "IFL8_日线_MACD.txt", false},
               {PaneExport::Excel, "IFL8_日线_MACD.csv", false},
               {PaneExport::ExcelAll, "IFL8_日线_MACD.csv", true}};
  for (const Case& c : cases) {
    PaneCommandResult r = exportPaneData(*chart, pane, c.kind);
    ASSERT_TRUE(r.ok) << c.file;
    EXPECT_EQ(r.message, kExportDone);
    EXPECT_EQ(r.file, dir / c.file);
    const std::string text = toUpperAscii(read(r.file));
    EXPECT_NE(text.find("DIF"), std::string::npos) << c.file;
    EXPECT_NE(text.find("DEA"), std::string::npos) << c.file;
    EXPECT_NE(text.find("20200130"), std::string::npos) << c.file;  // the last bar
    if (c.kind != PaneExport::Text) {
      EXPECT_EQ(text.find('@') != std::string::npos, c.temporaries) << c.file;
      EXPECT_EQ(splitLines(text).size(), 31u) << c.file;  // the header and one row per bar
    }
  }
}

TEST_F(PaneCommandsTest, RawDataSavesUnderCodeAndPeriodAndLoadsBack) {
  PaneCommandResult saved = saveRawData(*chart);
  ASSERT_TRUE(saved.ok);
  EXPECT_EQ(saved.file, dir / "IFL8_日线.bin");
  EXPECT_EQ(saved.message, "IFL8_日线.bin 保存完成!");

  // A file that is no raw file: the message, the pane untouched.
  const double before = lastOf(chart->K_Main(), "MA1");
  PaneCommandResult bad = loadRawData(*chart, chart->K_Main(), dir.write("x.BIN", "not a data file"));
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.message, "加载:x.BIN 失败!");
  EXPECT_EQ(lastOf(chart->K_Main(), "MA1"), before);

  charttest::feedBars(*chart, 30, 100);
  EXPECT_NE(lastOf(chart->K_Main(), "MA1"), before);
  PaneCommandResult loaded = loadRawData(*chart, chart->K_Main(), saved.file);
  ASSERT_TRUE(loaded.ok) << loaded.message;
  EXPECT_DOUBLE_EQ(lastOf(chart->K_Main(), "MA1"), before);
}

TEST_F(PaneCommandsTest, RestoreDefaultLoadsThePanesOwnFormula) {
  loadFormulaByName(*chart, chart->GS(1), "KDJ");
  EXPECT_EQ(chart->GS(1).GetBian("VOLUME"), nullptr);
  struct Case {
    TChartPane* pane;
    const char* name;
  } cases[] = {{&chart->GS(0), "MA"}, {&chart->GS(1), "VOL"}, {&chart->GS(2), "MACD"},
               {&chart->GS(3), "KDJ"}, {&chart->GS(4), ""}, {&chart->FS_VOL(), "FSVOL"}};
  for (const Case& c : cases) EXPECT_EQ(defaultFormulaOf(*chart, *c.pane), c.name);
  ASSERT_TRUE(restoreDefaultFormula(*chart, chart->GS(1)));
  EXPECT_NE(chart->GS(1).GetBian("VOLUME"), nullptr);
  // A pane beyond the main group started empty and is emptied again.
  loadFormulaByName(*chart, chart->GS(4), "KDJ");
  ASSERT_TRUE(restoreDefaultFormula(*chart, chart->GS(4)));
  EXPECT_TRUE(chart->GS(4).GetProgText().empty());
  EXPECT_TRUE(chart->GS(4).LineName.empty());
}

// "恢复默认指标" of the main window: every pane, shown or hidden, in the group
// or beyond it, gets the indicator it started with.
TEST_F(PaneCommandsTest, RestoreWfcPutsEveryPaneBack) {
  chart->SetTechWindows(3);
  for (int win = 1; win <= kPaneCount; ++win) ASSERT_TRUE(chart->SetWFCString(win, "X:C*2;"));
  loadFormulaByName(*chart, chart->FS_VOL(), "MA");
  chart->ReStoreWfc();
  for (int i = 0; i < kPaneCount; ++i) {
    const std::string name = defaultFormulaOf(*chart, chart->GS(i));
    EXPECT_EQ(chart->GS(i).GetProgText(), name.empty() ? std::string() : catalogue.texts[name]) << i;
  }
  EXPECT_EQ(chart->GS(2).GetProgText(), catalogue.texts["MACD"]);
  EXPECT_EQ(chart->FS_VOL().GetProgText(), catalogue.texts["FSVOL"]);
  EXPECT_TRUE(errors.empty()) << errors.front();
}

// OK in the editor: the text goes to the pane's formula file and runs; a text
// that does not compile is kept as source while the old program stays.
TEST_F(PaneCommandsTest, EditedFormulaIsWrittenAndRun) {
  TChartPane& pane = chart->GS(1);
  EXPECT_EQ(editorCaption(pane).substr(editorCaption(pane).size() - 7), "VOL.Wfc");
  std::string error;
  ASSERT_TRUE(applyEditedFormula(*chart, pane, "TWICE:VOL*2;", &error)) << error;
  EXPECT_DOUBLE_EQ(lastOf(pane, "TWICE"), 14);
  std::string text;
  ASSERT_TRUE(readFormulaFile(pane.FFileName, text));
  EXPECT_NE(text.find("TWICE:VOL*2;"), std::string::npos);

  EXPECT_FALSE(applyEditedFormula(*chart, pane, "Y:NOSUCH(;", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(errors.empty());
  EXPECT_DOUBLE_EQ(lastOf(pane, "TWICE"), 14);
}

TEST_F(PaneCommandsTest, NotesAreReadAndSavedIntoTheFormula) {
  TChartPane& pane = chart->GS(1);
  ASSERT_TRUE(loadFormulaText(*chart, pane, "VOLUME:VOL;\r\n*old note\r\n"));
  pane.FFileName = (dir / "set" / "VOL.Wfc").string();
  EXPECT_EQ(notesCaption(pane), "VOL.Wfc指标用法");
  EXPECT_EQ(notesText(pane), "old note\n");
  PaneCommandResult r = saveNotes(*chart, pane, "first; with semicolon\n\nsecond\n");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.file, dir / "VOL.Wfc");
  EXPECT_EQ(notesText(pane), "first； with semicolon\nsecond\n");
  EXPECT_DOUBLE_EQ(lastOf(pane, "VOLUME"), 7);
}

TEST_F(PaneCommandsTest, ParameterChangeRewritesInputAndRuns) {
  TChartPane& pane = chart->GS(1);
  ASSERT_TRUE(loadFormulaText(*chart, pane, "N:=INPUT(1,20,3,3);\r\nM:MA(CLOSE,N);"));
  std::vector<ParamValue> rows = paneParameters(pane);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].value, 3);
  EXPECT_DOUBLE_EQ(lastOf(pane, "M"), 38);  // (37+38+39)/3
  rows[0].value = 5;
  ASSERT_TRUE(applyParameters(*chart, pane, rows));
  EXPECT_DOUBLE_EQ(lastOf(pane, "M"), 37);
  EXPECT_NE(pane.pgs.find("N:=INPUT(1,20,3,5);"), std::string::npos);
  EXPECT_EQ(paneParameters(pane)[0].value, 5);
  rows[0].value = rows[0].def;
  ASSERT_TRUE(applyParameters(*chart, pane, rows));
  EXPECT_DOUBLE_EQ(lastOf(pane, "M"), 38);
}

}  // namespace
}  // namespace corvane
