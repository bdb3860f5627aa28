// The formula windows and the chart's own menu through their widgets: the
// editor's test with the failing line, saving into the store and loading into
// a pane, the parameter window, an export read back and the password refusal.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "window_test_support.h"
#include "app/chart_commands.h"
#include "app/formula_editor.h"
#include "app/formula_tree.h"
#include "app/formula_windows.h"
#include "chartview/chart_widget.h"
#include "common/paths.h"
#include "common/text.h"
#include "formula/formula_store.h"
#include "formula/funcstr.h"
#include "formula/md5.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

using apptest::app;
using apptest::picture;

// Builds a chart with two named default formulas and 120 bars of made-up prices, plus a widget and
// the chart commands. The commands' dialogs and questions are replaced by recording functions.
class FormulaWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    setProgramDir(dir.path());
    chart = std::make_unique<TGP>(&builtinCatalogue(), std::vector<std::string>{"MACD", "KDJ"});
    chart->OnError = [this](const std::string& e) { chartErrors.push_back(e); };
    chart->SetOption(&ChartOptions::instrumentCode, "IFL8");
    chart->SetOption(&ChartOptions::instrumentName, "沪深");
    chart->SetOption(&ChartOptions::period, wsDay);
    chart->SetSize(900, 600);
    chart->Formulas().ReStoreWfc();
    const int n = 120;
    std::vector<double> date(n), time(n, 0), open(n), high(n), low(n), close(n), amount(n, 1000), vol(n);
    for (int i = 0; i < n; ++i) {
      // Each month gets 28 bars, days 1 to 28: bar 30 gets 20200203, and the last bar (119) gets
      // 20200508.
      date[i] = 20200101 + (i / 28) * 100 + i % 28;
      // A sine wave over roughly 44 bars plus a drift of 0.1 per bar, so moving averages and MACD
      // lines change along the series.
      close[i] = 100 + 10 * std::sin(i / 7.0) + i * 0.1;
      open[i] = close[i] - 0.5;
      high[i] = close[i] + 1.5;
      low[i] = close[i] - 1.5;
      vol[i] = 500 + (i * 37) % 300;
    }
    for (auto [name, v] : {std::pair{"date", &date}, {"time", &time}, {"open", &open}, {"high", &high},
                           {"low", &low}, {"close", &close}, {"amount", &amount}, {"vol", &vol}})
      chart->Data().SetSeries(name, v->data(), n, v == &vol);  // the last one runs the panes
    widget = std::make_unique<ChartWidget>(*chart);
    widget->resize(900, 600);
    commands = std::make_unique<ChartCommands>(*chart, widget.get(), nullptr);
    // The three hooks record what the commands say; every yes-or-no question is answered No unless
    // a test sets its own.
    commands->showInfo = [this](const QString& m) { infos << m; };
    commands->showError = [this](const QString& m) { errors << m; };
    commands->askYesNo = [this](const QString& m) {
      questions << m;
      return false;
    };
  }
  // Returns kInvalid when the pane has no variable of that name, so a missing output fails a
  // comparison instead of dereferencing null.
  double lastOf(TChartPane& pane, std::string_view name) {
    Tbian* b = pane.GetBian(name);
    return b ? b->last() : kInvalid;
  }
  // dir is declared first, so it is destroyed after the chart, widget and commands.
  testing::TempDir dir;
  std::unique_ptr<TGP> chart;
  std::unique_ptr<ChartWidget> widget;
  std::unique_ptr<ChartCommands> commands;
  std::vector<std::string> chartErrors;
  QStringList infos, errors, questions;
};

// Write a formula with an error: the compiler's message and its line marked;
// fix it, OK: the store holds it, the tree shows it, loading puts it in the pane.
TEST_F(FormulaWindows, WriteTestStoreAndLoad) {
  FormulaStore store(dir / "Stock.Bin");
  ASSERT_TRUE(store.Create());
  // The store's one category becomes the tree's only top-level node, which is made current so
  // EditGS files the new formula under it.
  ASSERT_TRUE(store.AddCategory("常用指标", 1, 1));
  QTreeWidget treeView;
  FormulaTree tree(&treeView, store.file(), *commands);
  tree.Fill();
  ASSERT_EQ(treeView.topLevelItemCount(), 1);
  treeView.setCurrentItem(treeView.topLevelItem(0));

  int runs = 0;
  // Stands in for running the editor: it works the dialog by hand and returns Accepted, so EditGS
  // goes on to save.
  tree.runEditor = [&](TEditFunc1& editor) {
    ++runs;
    QStringList shown;
    editor.showError = [&](const QString& m) { shown << m; };
    editor.show();
    editor.sourceEdit()->setFocus();
    // Typed, so the fields follow the text as the user writes it.
    QTest::keyClicks(editor.sourceEdit(), "TECHNAME:=mine;\r");
    editor.setText(editor.text() + "TECHTITLE:=my line;\r\nDRAWK:=TRUE;\r\nN:=INPUT(1,50,5,5);\r\n"
                                   "A:MA(CLOSE,N);\r\nB:NOSUCH(CLOSE);\r\n");
    EXPECT_EQ(editor.nameEdit()->text(), "mine");
    EXPECT_EQ(editor.titleEdit()->text(), "my line");
    EXPECT_TRUE(editor.showBarsBox()->isChecked());
    EXPECT_FALSE(editor.testFormula());
    EXPECT_EQ(shown.size(), 1);
    EXPECT_FALSE(shown.value(0).isEmpty());
    EXPECT_EQ(editor.errorLine(), 5);  // "B:NOSUCH(CLOSE);"
    EXPECT_NE(editor.outputEdit()->text().indexOf(QStringLiteral("测试错误")), -1);
    picture(&editor, "editor_error.png");
    // The fix: the mark goes with the edit, the test passes.
    editor.sourceEdit()->setSelection(5, 2, 5, 15);
    editor.sourceEdit()->replaceSelectedText("STD(CLOSE,N)");
    EXPECT_EQ(editor.errorLine(), -1);
    EXPECT_TRUE(editor.testFormula()) << editor.outputEdit()->text().toStdString();
    EXPECT_TRUE(editor.outputEdit()->text().startsWith(QStringLiteral("测试通过!")));
    // Editing the name field rewrites the TECHNAME line.
    editor.nameEdit()->setFocus();
    editor.nameEdit()->selectAll();
    QTest::keyClicks(editor.nameEdit(), "mine2");
    EXPECT_TRUE(editor.text().startsWith("TECHNAME:=MINE2;"));
    return static_cast<int>(QDialog::Accepted);
  };
  ASSERT_TRUE(tree.EditGS());
  EXPECT_EQ(runs, 1);
  // The formula is saved under the name from the text, in the current node's category, with the
  // title as its description; its node reads "MINE2 my line".
  auto saved = store.Find("MINE2");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->category, "常用指标");
  EXPECT_EQ(saved->description, "my line");
  ASSERT_EQ(treeView.topLevelItem(0)->childCount(), 1);
  EXPECT_EQ(treeView.topLevelItem(0)->child(0)->text(0), "MINE2 my line");
  picture(&treeView, "tree.png");

  // With pane 2 current, LoadGS puts the stored formula into GS(1), whose B output and technical
  // name show it.
  ASSERT_TRUE(chart->SetCurrentPane(2));
  ASSERT_TRUE(tree.LoadGS());
  EXPECT_NE(chart->GS(1).GetBian("B"), nullptr);
  EXPECT_EQ(toUpperAscii(chart->GS(1).Ftechname), "MINE2");

  // Deleting asks; No keeps it, Yes removes record and node.
  QStringList asked;
  bool answer = false;
  tree.askDelete = [&](const QString& m) {
    asked << m;
    return answer;
  };
  EXPECT_FALSE(tree.DelGS());
  EXPECT_TRUE(store.Find("MINE2"));
  answer = true;
  EXPECT_TRUE(tree.DelGS());
  EXPECT_EQ(asked.value(0), QStringLiteral("是否删除公式:MINE2？"));
  EXPECT_FALSE(store.Find("MINE2"));
  EXPECT_EQ(treeView.topLevelItem(0)->childCount(), 0);
}

// 测试公式 with an error on the eighth line: the box and the output pane name
// that line and column and the statement as typed; the status bar's panels
// show the caret of the text, then of the output pane.
TEST_F(FormulaWindows, TestErrorSpeaksOfTheTextAsTyped) {
  TEditFunc1 editor;
  QStringList shown;
  editor.showError = [&](const QString& m) { shown << m; };
  editor.resize(900, 600);
  editor.show();
  // The braces comment and the // comment each hold a semicolon, yet the error is still placed on
  // the eighth line as typed.
  editor.setText(QStringLiteral("TECHNAME:=T;\r\nTECHTITLE:=测试;\r\nDRAWK:=FALSE;\r\nN:=INPUT(1,9,2,2);\r\n"
                                "{说明;含分号}\r\n\r\n// 注释;\r\nX:MA(C,N)+FOO;\r\n"));
  ASSERT_FALSE(editor.testFormula());
  // Column 11, counted from 1, is where FOO starts in "X:MA(C,N)+FOO;". The message then gives the
  // statement and the compiler's text.
  const QString expected = QStringLiteral("第8行第11列: X:MA(C,N)+FOO;\r\n表达式计算参数2:foo错误!");
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0], expected);
  const QString output = editor.outputEdit()->text();
  EXPECT_NE(output.indexOf(QStringLiteral("===============\r\n") + expected), -1) << output.toStdString();
  EXPECT_EQ(output.indexOf(QStringLiteral("发现错误")), -1) << output.toStdString();
  // errorLine counts from 0, so the eighth line is 7.
  EXPECT_EQ(editor.errorLine(), 7);
  picture(&editor, "editor_error_line8.png");

  editor.sourceEdit()->setFocus();
  // Caret (7, 10), counted from 0, reads "8行,11列", counted from 1, in the first panel.
  editor.sourceEdit()->setCursorPosition(7, 10);
  QApplication::processEvents();  // the editors tell their caret as they update
  EXPECT_EQ(editor.statusPanel(0)->text(), QStringLiteral("8行,11列"));
  EXPECT_TRUE(editor.statusPanel(0)->isVisible());
  editor.outputEdit()->setFocus();
  // In the output pane, line and column go to two panels, each counted from 1: caret (2, 4) shows
  // 3 and 5.
  editor.outputEdit()->setCursorPosition(2, 4);
  QApplication::processEvents();
  EXPECT_EQ(editor.statusPanel(0)->text(), QStringLiteral("3"));
  EXPECT_EQ(editor.statusPanel(1)->text(), QStringLiteral("5"));
  EXPECT_TRUE(editor.statusPanel(1)->isVisible());
}

TEST_F(FormulaWindows, ParameterWindowRedrawsThePane) {
  TChartPane& pane = chart->GS(1);
  // INPUT(min, max, default, current): N runs from 2 to 60 starting at 5, and M from 1 to 9 at 2.
  ASSERT_TRUE(loadFormulaText(*chart, pane, "N:=INPUT(2,60,5,5);\r\nM:=INPUT(1,9,2,2);\r\nA:MA(CLOSE,N)*M;"));
  commands->setTarget(&pane);
  int rowsSeen = 0;
  // Replaces the dialog's run. The window has one spin box per INPUT line, so two here.
  commands->runDialog = [&](QDialog& d) {
    auto* tiao = qobject_cast<TTTiao*>(&d);
    EXPECT_NE(tiao, nullptr);
    if (!tiao) return 0;
    rowsSeen = static_cast<int>(tiao->spins().size());
    const double before = lastOf(pane, "A");
    const int redraws = chart->RedrawCount();
    // Setting a spin box recomputes and redraws the pane at once, and writes the value as the
    // fourth argument of its INPUT line.
    tiao->spins()[0]->setValue(20);
    EXPECT_NE(lastOf(pane, "A"), before);
    EXPECT_GT(chart->RedrawCount(), redraws);
    EXPECT_NE(pane.pgs.find("N:=INPUT(2,60,5,20);"), std::string::npos);
    tiao->show();
    picture(tiao, "parameters.png");
    // restoreDefaults brings N back to 5, and A back to its first value.
    tiao->restoreDefaults();
    EXPECT_DOUBLE_EQ(lastOf(pane, "A"), before);
    return 1;
  };
  // The caption is given with a blank at each end and still finds the item.
  ASSERT_TRUE(commands->CallMenu(QStringLiteral(" 调整指标参数 ")));
  EXPECT_EQ(rowsSeen, 2);
}

// Each export through the menu: the question after success, the file read back.
TEST_F(FormulaWindows, ExportsThroughTheMenu) {
  commands->setTarget(&chart->GS(2));
  ASSERT_TRUE(chart->SetCurrentPane(3));
  // Each exported file must hold the DIF and DEA columns; it is decoded and upper-cased first, so
  // neither its encoding nor case matters.
  for (const char* caption : {"保存指标数据", "保存EXCEL", "保存全部EXCEL"}) {
    questions.clear();
    QString opened;
    // Answering Yes lets the commands hand the file's path to openWithDesktop, which the test only
    // records.
    commands->askYesNo = [&](const QString& m) {
      questions << m;
      return true;
    };
    commands->openWithDesktop = [&](const QString& f) { opened = f; };
    ASSERT_TRUE(commands->CallMenu(QString::fromUtf8(caption)));
    ASSERT_EQ(questions.size(), 1) << caption;  // the question, then the file it names
    EXPECT_TRUE(questions[0].startsWith(QStringLiteral("导出成功,是否打开此文件?"))) << caption;
    ASSERT_FALSE(opened.isEmpty()) << caption;
    std::string bytes;
    ASSERT_TRUE(readFileBytes(opened.toStdString(), bytes));
    const std::string text = toUpperAscii(decodeText(bytes));
    EXPECT_NE(text.find("DIF"), std::string::npos) << caption;
    EXPECT_NE(text.find("DEA"), std::string::npos) << caption;
  }
  // A caption that no item has returns false.
  EXPECT_FALSE(commands->CallMenu(QStringLiteral("没有这一项")));
}

// With a password digest set, a wrong text is refused and nothing opens;
// the right one opens the editor, whose OK writes and runs the pane's formula.
TEST_F(FormulaWindows, PasswordGuardsFormulaEditing) {
  // Only the digest of the password is set; EditFunc asks for the text through askPassword.
  chart->Formulas().passwordDigest = formulaPasswordDigest("密码1");
  commands->setTarget(&chart->GS(1));
  int opened = 0;
  commands->runDialog = [&](QDialog& d) {
    ++opened;
    auto* editor = qobject_cast<TEditFunc1*>(&d);
    EXPECT_NE(editor, nullptr);
    if (!editor) return 0;
    EXPECT_TRUE(editor->windowTitle().endsWith("VOL.Wfc"));
    editor->setText("V2:VOL*2;");
    return static_cast<int>(QDialog::Accepted);
  };
  QString typed = QStringLiteral("wrong");
  bool cancelled = false;
  // Fills in the text and reports a cancel by returning false.
  commands->askPassword = [&](QString& t) {
    t = typed;
    return !cancelled;
  };
  EXPECT_FALSE(commands->EditFunc());
  EXPECT_EQ(errors, QStringList{QStringLiteral("密码不正确！")});
  EXPECT_EQ(opened, 0);
  // A cancel refuses even the right password, opens nothing and adds no error: errors stays at the
  // one from the wrong try.
  cancelled = true;
  typed = QStringLiteral("密码1");
  EXPECT_FALSE(commands->EditFunc());
  EXPECT_EQ(opened, 0);
  cancelled = false;
  ASSERT_TRUE(commands->EditFunc());
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(errors.size(), 1);
  EXPECT_NE(chart->GS(1).GetBian("V2"), nullptr);
  // OK on the editor writes the pane's file and runs the new text, so V2 exists.
  EXPECT_TRUE(std::filesystem::exists(chart->GS(1).FFileName));
}

TEST_F(FormulaWindows, NotesWindowAndMenuPictures) {
  TChartPane& pane = chart->GS(chart->CURGS());
  // Lines starting with * are the usage notes; the window shows them without the star, one per
  // line.
  ASSERT_TRUE(loadFormulaText(*chart, pane, "A:MA(CLOSE,5);\r\n*用法: 金叉买入\r\n*死叉卖出\r\n"));
  // The window's title is built from this file name: "MINE.Wfc指标用法".
  pane.FFileName = (dir / "set" / "MINE.Wfc").string();
  commands->runDialog = [&](QDialog& d) {
    auto* notes = qobject_cast<TNotes*>(&d);
    EXPECT_NE(notes, nullptr);
    if (!notes) return 0;
    EXPECT_EQ(notes->windowTitle(), QStringLiteral("MINE.Wfc指标用法"));
    EXPECT_EQ(notes->memo()->toPlainText(), QStringLiteral("用法: 金叉买入\n死叉卖出\n"));
    notes->show();
    picture(notes, "notes.png");
    notes->memo()->setPlainText(QStringLiteral("只有一条"));
    EXPECT_TRUE(notes->save());
    return 1;
  };
  commands->ShowNote();
  // Saving rewrites only the notes: the new line is read back, and A is still computed.
  EXPECT_EQ(notesText(pane), "只有一条\n");
  EXPECT_NE(pane.GetBian("A"), nullptr);

  QMenu* menu = commands->menu();
  QStringList captions;
  // Separators read "-", so the whole list can be compared in one go.
  for (QAction* a : menu->actions()) captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(captions.mid(0, 6), (QStringList{"指标用法注释", "调整指标参数", "修改指标公式", "恢复默认指标",
                                             "加载指标公式", "-"}));
  EXPECT_EQ(captions.last(), QStringLiteral("删除窗口"));
  // A display switch and the pane count, both by caption.
  const bool tab = chart->Options().showTabBar;
  // Menu items run by caption: a display switch flips showTabBar, and "五个窗口" sets five technical
  // panes.
  ASSERT_TRUE(commands->CallMenu(QStringLiteral("显示指标栏")));
  EXPECT_NE(chart->Options().showTabBar, tab);
  ASSERT_TRUE(commands->CallMenu(QStringLiteral("五个窗口")));
  EXPECT_EQ(chart->TechWindows(), 5);
  ASSERT_TRUE(commands->CallMenu(QStringLiteral("KDJ")));
  // Pictures of the menu and the chart are taken only when CORVANE_APP_PICS is set.
  if (std::getenv("CORVANE_APP_PICS")) {
    widget->show();
    menu->popup(widget->mapToGlobal(QPoint(100, 100)));
    picture(menu, "chart_menu.png");
    picture(widget.get(), "chart.png");
    menu->hide();
  }
}

// A long formula with an error in its middle, for the picture of the editor.
TEST_F(FormulaWindows, LongFormulaPicture) {
  TEditFunc1 editor;
  editor.showError = [](const QString&) {};
  QString text = QStringLiteral("TECHNAME:=LONG;\r\nTECHTITLE:=长公式;\r\nDRAWK:=FALSE;\r\n{ 多条均线 }\r\n");
  for (int i = 1; i <= 40; ++i)
    text += QStringLiteral("M%1:MA(CLOSE,%2),COLORRED; // 第%1条\r\n").arg(i).arg(i * 2);
  text += QStringLiteral("X:=REF(CLOSE,1;\r\nY:IF(CLOSE>X,1,0),'up';\r\n");
  editor.setText(text);
  editor.show();
  EXPECT_FALSE(editor.testFormula());
  EXPECT_EQ(editor.errorLine(), 44);
  // Choosing a function in the list puts its help in the output pane, starting with the function's
  // text and a blank.
  editor.funcList()->setCurrentRow(5);
  EXPECT_TRUE(editor.outputEdit()->text().startsWith(editor.funcList()->currentItem()->text() + " "));
  picture(&editor, "editor_help.png");
  editor.testFormula();
  picture(&editor, "editor_long.png");
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// 插入参数: the input window refuses what cannot be a parameter; its answer
// becomes the first line of the text, or replaces the statement of that name.
TEST_F(FormulaWindows, InsertParameterThroughTheInputWindow) {
  TFInput input;
  QStringList refused;
  input.showError = [&](const QString& m) { refused << m; };
  input.show();
  // With no name, the window refuses, shows its message and stays open.
  input.accept();
  EXPECT_EQ(refused, QStringList{QStringLiteral("请输入参数名！")});
  EXPECT_TRUE(input.isVisible());
  input.nameEdit()->setText("n");
  input.minBox->setValue(2);
  input.maxBox->setValue(100);
  input.defaultBox->setValue(5);
  // Setting the default moves the current value with it.
  EXPECT_EQ(input.currentBox->value(), 5);
  input.accept();
  EXPECT_EQ(input.result(), QDialog::Accepted);

  TEditFunc1 editor;
  InputParam answer = input.param();
  editor.askParameter = [&](InputParam& p) {
    p = answer;
    return true;
  };
  editor.setText("A:MA(CLOSE,N);");
  // There is no statement named N yet, so the parameter is added as the first line, with its name
  // in upper case.
  editor.insertParameter();
  EXPECT_EQ(editor.text(), "N:=INPUT(2,100,5,5);\r\nA:MA(CLOSE,N);");
  answer.def = 7;
  // Now N exists, so its line is replaced rather than added again.
  editor.insertParameter();
  EXPECT_EQ(editor.text(), "N:=INPUT(2,100,7,7);\r\nA:MA(CLOSE,N);");
  editor.askColour = [](QColor& c) {
    c = QColor(0x12, 0x34, 0x56);
    return true;
  };
  editor.sourceEdit()->setCursorPosition(1, 13);
  editor.insertColour();
  EXPECT_TRUE(editor.text().endsWith("A:MA(CLOSE,N),COLOR563412;"));
}

}  // namespace
}  // namespace corvane
