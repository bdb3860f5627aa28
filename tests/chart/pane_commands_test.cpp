/*
 * Tests the pane commands that work without a window: exports of a pane's series, raw data files,
 * restoring default formulas, applying edited formulas, notes and parameters, and the command
 * table behind the menus. Each test starts from the fixture's chart. Its program directory is a
 * temporary folder, and the code IFL8 and period caption 日线 name the files written. ReStoreWfc
 * gives every pane its default formula, and 30 daily bars are fed. What the chart reports lands in
 * errors.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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
    // Collects what the chart reports; some tests expect it to stay empty, others expect an entry
    // after a failure.
    chart->OnError = [this](const std::string& e) { errors.push_back(e); };
    chart->SetSize(800, 500);
    chart->SetOption(&ChartOptions::instrumentCode, "IFL8");
    chart->SetOption(&ChartOptions::period, wsDay);
    chart->SetOption(&ChartOptions::periodCaption, "日线");
    chart->Formulas().ReStoreWfc();
    charttest::feedBars(*chart, 30);
  }
  // Reads a written file's bytes and turns them into text with decodeText, so the Chinese parts
  // compare as UTF-8.
  std::string read(const std::filesystem::path& p) {
    std::string bytes;
    readFileBytes(p, bytes);
    return decodeText(bytes);
  }
  // Returns kInvalid when the pane has no such series, so a missing series fails the comparison
  // instead of being dereferenced.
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
  // Each export kind is run on the same pane; Excel and ExcelAll write the same file name, and the
  // second overwrites the first.
  for (const Case& c : cases) {
    PaneCommandResult r = exportPaneData(*chart, pane, c.kind);
    ASSERT_TRUE(r.ok) << c.file;
    EXPECT_EQ(r.message, kExportDone);
    EXPECT_EQ(r.file, dir / c.file);
    // Upper-casing lets the series names match whatever case the export writes.
    const std::string text = toUpperAscii(read(r.file));
    EXPECT_NE(text.find("DIF"), std::string::npos) << c.file;
    EXPECT_NE(text.find("DEA"), std::string::npos) << c.file;
    EXPECT_NE(text.find("20200130"), std::string::npos) << c.file;  // the last bar
    if (c.kind != PaneExport::Text) {
      // Compiler temporaries have '@' in their names: only ExcelAll writes them.
      EXPECT_EQ(text.find('@') != std::string::npos, c.temporaries) << c.file;
      EXPECT_EQ(splitLines(text).size(), 31u) << c.file;  // the header and one row per bar
    }
  }
}

TEST_F(PaneCommandsTest, RawDataSavesUnderCodeAndPeriodAndLoadsBack) {
  PaneCommandResult saved = saveRawData(*chart);
  ASSERT_TRUE(saved.ok);
  // The raw file is named code_caption.bin in the program directory.
  EXPECT_EQ(saved.file, dir / "IFL8_日线.bin");
  EXPECT_EQ(saved.message, "IFL8_日线.bin 保存完成!");

  // A file that is no raw file: the message, the pane untouched.
  const double before = lastOf(chart->K_Main(), "MA1");
  // dir.write makes a file of plain text; loading it fails, the message names the file, and MA1
  // keeps its value.
  PaneCommandResult bad = loadRawData(*chart, chart->K_Main(), dir.write("x.BIN", "not a data file"));
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.message, "加载:x.BIN 失败!");
  EXPECT_EQ(lastOf(chart->K_Main(), "MA1"), before);

  // Feeding the bars again with another argument changes MA1, so the effect of loading the saved
  // file can be seen.
  charttest::feedBars(*chart, 30, 100);
  EXPECT_NE(lastOf(chart->K_Main(), "MA1"), before);
  PaneCommandResult loaded = loadRawData(*chart, chart->K_Main(), saved.file);
  ASSERT_TRUE(loaded.ok) << loaded.message;
  EXPECT_DOUBLE_EQ(lastOf(chart->K_Main(), "MA1"), before);
}

TEST_F(PaneCommandsTest, RestoreDefaultLoadsThePanesOwnFormula) {
  // With KDJ loaded, the volume pane has no VOLUME series, so its return proves the restore.
  loadFormulaByName(*chart, chart->GS(1), "KDJ");
  EXPECT_EQ(chart->GS(1).GetBian("VOLUME"), nullptr);
  struct Case {
    TChartPane* pane;
    const char* name;
  } cases[] = {{&chart->GS(0), "MA"}, {&chart->GS(1), "VOL"}, {&chart->GS(2), "MACD"},
               {&chart->GS(3), "KDJ"}, {&chart->GS(4), ""}, {&chart->FS_VOL(), "FSVOL"}};
  // GS(4) lies outside the main group and has no default formula, hence the empty name.
  for (const Case& c : cases) EXPECT_EQ(defaultFormulaOf(*chart, *c.pane), c.name);
  ASSERT_TRUE(restoreDefaultFormula(*chart, chart->GS(1)));
  EXPECT_NE(chart->GS(1).GetBian("VOLUME"), nullptr);
  // A pane beyond the main group started empty and is emptied again.
  loadFormulaByName(*chart, chart->GS(4), "KDJ");
  // Restoring such a pane clears its program text and LineName instead of loading a formula.
  ASSERT_TRUE(restoreDefaultFormula(*chart, chart->GS(4)));
  EXPECT_TRUE(chart->GS(4).GetProgText().empty());
  EXPECT_TRUE(chart->GS(4).LineName.empty());
}

// "恢复默认指标" of the main window: every pane, shown or hidden, in the group
// or beyond it, gets the indicator it started with.
TEST_F(PaneCommandsTest, RestoreWfcPutsEveryPaneBack) {
  // Three tech windows leave the other panes hidden; the restore must reach them too.
  chart->SetTechWindows(3);
  // Window numbers run from 1 to kPaneCount while GS indexes run from 0, so every pane's formula
  // is overwritten.
  for (int win = 1; win <= kPaneCount; ++win) ASSERT_TRUE(chart->Formulas().SetWFCString(win, "X:C*2;"));
  loadFormulaByName(*chart, chart->FS_VOL(), "MA");
  // ReStoreWfc gives each pane the catalogue text of its default formula, or empty text where it
  // has none, and reports no error.
  chart->Formulas().ReStoreWfc();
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
  // The editor caption ends with the pane's formula file name.
  EXPECT_EQ(editorCaption(pane).substr(editorCaption(pane).size() - 7), "VOL.Wfc");
  std::string error;
  ASSERT_TRUE(applyEditedFormula(*chart, pane, "TWICE:VOL*2;", &error)) << error;
  // TWICE is twice the last volume fed, 7, so 14.
  EXPECT_DOUBLE_EQ(lastOf(pane, "TWICE"), 14);
  std::string text;
  // The accepted text is written to the file named by the pane's FFileName.
  ASSERT_TRUE(readFormulaFile(pane.FFileName, text));
  EXPECT_NE(text.find("TWICE:VOL*2;"), std::string::npos);

  // A text that does not compile returns false, fills error and reports through OnError. TWICE
  // still reads 14, so the old program keeps running.
  EXPECT_FALSE(applyEditedFormula(*chart, pane, "Y:NOSUCH(;", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(errors.empty());
  EXPECT_DOUBLE_EQ(lastOf(pane, "TWICE"), 14);
}

TEST_F(PaneCommandsTest, NotesAreReadAndSavedIntoTheFormula) {
  TChartPane& pane = chart->GS(1);
  // Lines starting with '*' after the program are the notes; notesText returns them without the
  // asterisk.
  ASSERT_TRUE(loadFormulaText(*chart, pane, "VOLUME:VOL;\r\n*old note\r\n"));
  pane.FFileName = (dir / "set" / "VOL.Wfc").string();
  EXPECT_EQ(notesCaption(pane), "VOL.Wfc指标用法");
  EXPECT_EQ(notesText(pane), "old note\n");
  // Saving replaces the ASCII semicolon with a full-width one and drops the empty line. The file
  // written is dir/VOL.Wfc, and the formula still runs: VOLUME reads 7.
  PaneCommandResult r = saveNotes(*chart, pane, "first; with semicolon\n\nsecond\n");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.file, dir / "VOL.Wfc");
  EXPECT_EQ(notesText(pane), "first； with semicolon\nsecond\n");
  EXPECT_DOUBLE_EQ(lastOf(pane, "VOLUME"), 7);
}

TEST_F(PaneCommandsTest, ParameterChangeRewritesInputAndRuns) {
  TChartPane& pane = chart->GS(1);
  // paneParameters reads the last INPUT number, 3, as the value, and applyParameters rewrites that
  // same number in pgs.
  ASSERT_TRUE(loadFormulaText(*chart, pane, "N:=INPUT(1,20,3,3);\r\nM:MA(CLOSE,N);"));
  std::vector<ParamValue> rows = paneParameters(pane);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].value, 3);
  EXPECT_DOUBLE_EQ(lastOf(pane, "M"), 38);  // (37+38+39)/3
  rows[0].value = 5;
  ASSERT_TRUE(applyParameters(*chart, pane, rows));
  // With N = 5 the average of the closes 35 to 39 is 37.
  EXPECT_DOUBLE_EQ(lastOf(pane, "M"), 37);
  EXPECT_NE(pane.pgs.find("N:=INPUT(1,20,3,5);"), std::string::npos);
  EXPECT_EQ(paneParameters(pane)[0].value, 5);
  // Setting the value back to def, 3, gives 38 again.
  rows[0].value = rows[0].def;
  ASSERT_TRUE(applyParameters(*chart, pane, rows));
  EXPECT_DOUBLE_EQ(lastOf(pane, "M"), 38);
}

// The command set as a table: what each command without a window does to a
// fresh chart, and what is refused (the pane count in the time-sharing view,
// commands that need a window).
TEST_F(PaneCommandsTest, CommandSetTable) {
  using C = ChartCommand;
  // ChartSwitch values travel as the item's integer argument.
  auto sw = [](ChartSwitch s) { return static_cast<int>(s); };
  struct Case {
    const char* what;
    ChartCommandItem item;
    bool timeSharing;
    bool runs;
    std::function<bool(TGP&)> after;
  } cases[] = {
      {"pane count", {C::PaneCount, 5}, false, true, [](TGP& g) { return g.TechWindows() == 5; }},
      {"pane count, time-sharing", {C::PaneCount, 5}, true, false, [](TGP& g) { return g.TechWindows() == 3; }},
      {"Alt+0", paneCountKey(0), false, true, [](TGP& g) { return g.TechWindows() == 10; }},
      {"delete window", {C::DeleteWindow}, false, true, [](TGP& g) { return g.TechWindows() == 2; }},
      {"delete window, time-sharing", {C::DeleteWindow}, true, false, [](TGP& g) { return g.TechWindows() == 3; }},
      {"fill", {C::Fill, wCenter}, false, true, [](TGP& g) { return g.Look().fillStyle == wCenter; }},
      {"cancel background", {C::CancelBackground}, false, true, [](TGP& g) { return g.Look().fillStyle == wNone; }},
      {"American bars",
       {C::BarStyle, ksAmericia},
       false,
       true,
       [](TGP& g) { return g.Options().barStyle == ksAmericia; }},
      {"tab bar", {C::Switch, sw(ChartSwitch::TabBar)}, false, true, [](TGP& g) { return !g.Options().showTabBar; }},
      {"full height",
       {C::Switch, sw(ChartSwitch::TimeSharingFullHeight)},
       true,
       true,
       [](TGP& g) { return g.Look().timeSharingFullHeight; }},
      {"time-sharing off",
       {C::Switch, sw(ChartSwitch::TimeSharing)},
       true,
       true,
       [](TGP& g) { return !g.Options().showTimeSharing; }},
      {"3-D bars off", {C::Switch, sw(ChartSwitch::Bar3d)}, false, true, [](TGP& g) { return !g.Options().showBar3d; }},
      {"restore the pane",
       {C::RestoreDefault},
       false,
       true,
       [](TGP& g) { return g.GS(1).GetBian("VOLUME") != nullptr && g.GS(2).GetBian("VOLUME") != nullptr; }},
      {"restore all",
       {C::RestoreAllDefaults},
       false,
       true,
       [](TGP& g) { return g.GS(1).GetBian("VOLUME") != nullptr && g.GS(2).GetBian("DIF") != nullptr; }},
      {"a catalogue formula",
       {C::LoadFormula, 0, "KDJ"},
       false,
       true,
       [](TGP& g) { return g.GS(1).GetBian("K") != nullptr; }},
      {"the editor needs a window", {C::EditFormula}, false, false, [](TGP& g) { return g.TechWindows() == 3; }},
      {"the multi-period view needs a window", {C::MultiPeriod}, false, false, [](TGP&) { return true; }},
      {"an item without effect", {C::Inert}, false, true, [](TGP& g) { return g.TechWindows() == 3; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp runs again for each case, so every command meets a fresh chart with three tech
    // windows; errors keeps growing across cases.
    SetUp();
    // Pane 1 (the volume pane) is under the mouse; pane 2 is changed to see "restore all".
    ASSERT_TRUE(chart->SetCurrentPane(2));
    // Swapping MACD into GS(1) and VOL into GS(2) makes both restores visible. Restoring one pane
    // brings VOLUME back to GS(1) only, while restoring all also brings DIF back to GS(2).
    loadFormulaByName(*chart, chart->GS(1), "MACD");
    loadFormulaByName(*chart, chart->GS(2), "VOL");
    // In the time-sharing view the pane count and delete-window commands are refused and leave
    // three windows.
    if (c.timeSharing) chart->SetOption(&ChartOptions::showTimeSharing, true);
    // Commands that need a window count as enabled even though they do not run here; any other
    // command is enabled exactly when it runs.
    EXPECT_EQ(chartCommandEnabled(*chart, c.item), c.runs || c.item.command == C::EditFormula ||
                                                       c.item.command == C::MultiPeriod);
    // The command is run on GS(1), the pane under the mouse.
    EXPECT_EQ(runChartCommand(*chart, chart->GS(1), c.item), c.runs);
    EXPECT_TRUE(c.after(*chart));
  }
}

// Every menu item of the command set can be found by its caption alone, the
// switches show their state, and the window's items name their keys.
TEST_F(PaneCommandsTest, CommandMenusAreUnambiguous) {
  std::vector<std::string> captions;
  // Walks submenus recursively; each Command entry must be found again by its caption alone and
  // give back the same command and argument.
  std::function<void(const std::vector<ChartMenuEntry>&)> walk = [&](const std::vector<ChartMenuEntry>& menu) {
    for (const ChartMenuEntry& e : menu) {
      if (e.kind == ChartMenuEntry::Kind::Submenu) walk(e.children);
      if (e.kind != ChartMenuEntry::Kind::Command) continue;
      captions.push_back(e.item.caption);
      // The spaces added around the caption show that the lookup ignores them.
      const ChartCommandItem* found = findChartCommand(chartPaneMenu(), " " + e.item.caption + " ");
      ASSERT_NE(found, nullptr) << e.item.caption;
      EXPECT_EQ(found->command, e.item.command) << e.item.caption;
      EXPECT_EQ(found->arg, e.item.arg) << e.item.caption;
      // Only Switch commands are checkable.
      EXPECT_EQ(chartCommandCheckable(e.item), e.item.command == ChartCommand::Switch) << e.item.caption;
    }
  };
  walk(chartPaneMenu());
  std::vector<std::string> sorted = captions;
  std::sort(sorted.begin(), sorted.end());
  // After sorting, equal captions would sit side by side, so adjacent_find returning end means no
  // caption occurs twice.
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  EXPECT_EQ(findChartCommand(chartPaneMenu(), "没有这一项"), nullptr);
  const ChartCommandItem* tab = findChartCommand(chartPaneMenu(), "显示指标栏");
  ASSERT_NE(tab, nullptr);
  // The tab bar is shown on a fresh chart, so its item is checked.
  EXPECT_TRUE(chartCommandChecked(*chart, *tab));
  const ChartCommandItem* five = findChartCommand(chartPaneMenu(), "五个窗口");
  ASSERT_NE(five, nullptr);
  EXPECT_EQ(five->shortcut, "Alt+5");
  // Window menu captions carry their key text, here two spaces and Alt+0; the argument 10 is the
  // pane count.
  const ChartCommandItem* ten = findChartCommand(chartWindowMenu(), "十个窗口  Alt+0");
  ASSERT_NE(ten, nullptr);
  EXPECT_EQ(ten->arg, 10);
  // The window menu's "保存EXCEL" writes the table as the chart's own item does.
  const ChartCommandItem* excel = findChartCommand(chartWindowMenu(), "保存EXCEL");
  ASSERT_NE(excel, nullptr);
  EXPECT_EQ(excel->command, ChartCommand::ExportExcel);
  // A count past ten has no caption.
  EXPECT_EQ(paneCountCaption(11), "");
  chart->SetOption(&ChartOptions::showTimeSharing, true);
  // With time-sharing on, the command pane is FS_Main unless Lines().Current names FS_VOL.
  EXPECT_EQ(&currentCommandPane(*chart), &chart->FS_Main());
  chart->Lines().Current = &chart->FS_VOL();
  EXPECT_EQ(&currentCommandPane(*chart), &chart->FS_VOL());
  chart->SetOption(&ChartOptions::showTimeSharing, false);
  ASSERT_TRUE(chart->SetCurrentPane(3));
  // Without time-sharing, current pane 3 maps to GS(2).
  EXPECT_EQ(&currentCommandPane(*chart), &chart->GS(2));
}

}  // namespace
}  // namespace corvane
