// The trader's flows through the windows, over a temporary demo home and the
// in-process account service: register, log in, load an instrument by typing,
// step, trade with the keys, play, switch periods, quit and come back.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLayout>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWidgetAction>
#include <QToolBar>
#include <cmath>
#include <filesystem>
#include <memory>

#include "main_window_fixture.h"
#include "window_test_support.h"
#include "app/icons.h"
#include "app/login_window.h"
#include "app/lookup_panel.h"
#include "app/main_window.h"
#include "app/message_sink.h"
#include "app/settings_page.h"
#include "chart/pane_commands.h"
#include "chart/pane_scene.h"
#include "chart/theme.h"
#include "chartview/chart_widget.h"
#include "chartview/multi_period_window.h"
#include "chartview/pictures.h"
#include "common/paths.h"
#include "common/text.h"
#include "formula/funcstr.h"
#include "market/demo.h"
#include "net/loginservice.h"
#include "session/session.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

using apptest::app;
using apptest::MainWindowFlow;
using apptest::picture;
using apptest::ProgramRun;

// The caption a trader reads beside a control: the label left of it in its grid
// row or before it in its row of boxes; a button or check box carries its own.
QString captionBeside(QWidget* window, QObject* control) {
  if (auto* b = qobject_cast<QAbstractButton*>(control)) return b->text();
  if (auto* group = qobject_cast<QButtonGroup*>(control)) {
    auto* box = qobject_cast<QGroupBox*>(group->parent());
    return box ? box->title() : QString();
  }
  auto* widget = qobject_cast<QWidget*>(control);
  for (QLayout* layout : window->findChildren<QLayout*>()) {
    const int index = layout->indexOf(widget);
    if (index < 0) continue;
    QLayoutItem* before = nullptr;
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
      int row = 0, column = 0, rows = 0, columns = 0;
      grid->getItemPosition(index, &row, &column, &rows, &columns);
      if (column > 0) before = grid->itemAtPosition(row, column - 1);
    } else if (index > 0) {
      before = layout->itemAt(index - 1);
    }
    auto* label = before ? qobject_cast<QLabel*>(before->widget()) : nullptr;
    return label ? label->text() : QString();
  }
  return {};
}

// The controls keep the names of the form (what the settings and the help call
// them) as their object names, each the control its caption says: a rename that
// swapped the stop and the target box, say, shows here.
TEST_F(MainWindowFlow, FormControlsKeepTheirFormNamesBesideTheirCaptions) {
  ProgramRun run(home.path(), port + 5);
  MainWindow& w = *run.window;
  SettingsPage& page = *w.settingsPage();
  struct Case {
    const char* formName;
    QObject* control;  // the one the window hands out, or null for "any"
    const char* caption;
  };
  const Case cases[] = {
      {"edtzyj", w.targetBox(), "止盈价"},
      {"edtzsj", w.stopBox(), "止损价"},
      {"edtqhmmsl", w.quantityBox(), "买卖数量"},
      {"chkZdzs", nullptr, "自动盈损"},
      {"btnNext", w.nextButton(), "下一K线&N"},
      {"btnPlay", w.playButton(), "播放"},
      {"btnPri", nullptr, "上一K线"},
      {"mmo1", w.positionMemo(), ""},
      {"edtgpdm", w.codeBox(), ""},
      {"stat1", w.chartStatus(), ""},
      {"edtksh", nullptr, "定位至前"},
      {"edtrqgs", nullptr, "日期格式"},
      {"dtp1", nullptr, "日期"},
      {"cbbCszj", page.fundsBox, "账户初始化后的资金："},
      {"cbbCsk", page.initialBarsBox, "K线数量"},
      {"edtbfjg", page.playIntervalBox, "播放间隔（x0.1 秒）"},
      {"edthdvalue", page.slippageBox, "数值（点数）"},
      {"edtSzsd", page.stopDistanceBox, "止损点"},
      {"edtSzyd", page.targetDistanceBox, "止盈点"},
      {"rgjffs", page.feeModelChoice, "计费方式"},
      {"rgDate", page.dateCodeChoice, "日期代码"},
      {"rghigh", page.highLowChoice, "高低点"},
      {"rgStep", page.stepChoice, "步长"},
      {"rgperiod", page.basePeriodChoice, "基础周期"},
      {"rgMode", page.trainingModeChoice, "训练模式"},
      {"rgtips", page.tipsChoice, "确认提示"},
      {"rgYsSet", page.stopModeChoice, "盈损模式设置"},
      {"btnInit", page.initialiseButton, "账户初始化"},
      {"btnSave", page.saveButton, "保存设置"},
      {"chkKeyMarks", page.keyMarksBox, "快捷键下单标记"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formName);
    const QList<QObject*> named = w.findChildren<QObject*>(QString::fromLatin1(c.formName));
    ASSERT_EQ(named.size(), 1);
    if (c.control) EXPECT_EQ(named.front(), c.control);
    if (*c.caption) EXPECT_EQ(captionBeside(&w, named.front()), QString::fromUtf8(c.caption));
  }
}

TEST_F(MainWindowFlow, RegisterLoginTradeQuitAndResume) {
  int lastRow = 0, bars = 0;
  std::string code;
  {
    ProgramRun run(home.path(), port);
    ASSERT_TRUE(run.login(true));
    EXPECT_TRUE(run.sink.messages.contains(QStringLiteral("添加账户成功！")));
    MainWindow& w = *run.window;
    TrainingSession& s = *run.session;
    ASSERT_TRUE(run.show());
    EXPECT_TRUE(w.windowTitle().contains(QStringLiteral("alice")));
    EXPECT_GT(s.chart().Data().BarCount(), 100);  // a fresh archive starts at a random start
    EXPECT_TRUE(s.active());
    // A new user's first start shows no box (no indicator error, no missing parameters).
    EXPECT_EQ(run.sink.messages, QStringList{QStringLiteral("添加账户成功！")});

    // Typing a code anywhere opens the lookup panel; Enter loads the first entry.
    w.chart()->setFocus();
    QTest::keyClick(w.chart(), Qt::Key_C);
    ASSERT_TRUE(w.lookupPanel()->isVisible());
    EXPECT_FALSE(w.keyPreview());
    QTest::keyClick(w.lookupPanel()->edit(), Qt::Key_U);
    EXPECT_EQ(w.lookupPanel()->shownEntries().value(0).left(5), QStringLiteral("CUL8="));
    picture(&w, "lookup.png");
    QTest::keyClick(w.lookupPanel()->edit(), Qt::Key_Return);
    EXPECT_FALSE(w.lookupPanel()->isVisible());
    EXPECT_EQ(s.instrumentLoader().CurCode(), "CUL8");
    EXPECT_EQ(w.codeBox()->currentText(), QStringLiteral("CUL8"));

    // A keyboard order shows no box; its refusal goes to the status bar.
    const auto shown = run.sink.messages.size();
    QTest::keyClick(w.chart(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(s.account().zcc(), 0);
    EXPECT_EQ(run.sink.messages.size(), shown);
    EXPECT_FALSE(w.chartStatus()->currentMessage().isEmpty());

    // Key preview is off in the quantity box: digits go into it, no lookup panel;
    // a letter is refused with its message.
    w.quantityBox()->setFocus();
    w.quantityBox()->selectAll();
    QTest::keyClicks(w.quantityBox(), "2");
    QTest::keyClick(w.quantityBox(), Qt::Key_X);
    EXPECT_FALSE(w.lookupPanel()->isVisible());
    EXPECT_EQ(w.quantityBox()->text(), QStringLiteral("2"));
    EXPECT_EQ(run.sink.messages.last(), QStringLiteral("只能输入数字!"));

    // A refused button order shows the account's reason.
    for (QPushButton* b : w.findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("多平")) b->click();
    EXPECT_EQ(run.sink.messages.last(), QStringLiteral("买卖数量不对！"));

    w.chart()->setFocus();
    const int before = s.stock().lastrow();
    for (int i = 0; i < 5; ++i) QTest::keyClick(w.chart(), Qt::Key_PageDown);
    EXPECT_EQ(s.stock().lastrow(), before + 5);
    QTest::keyClick(w.chart(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(s.account().ddcc, 2);
    EXPECT_NE(w.stopBox()->text(), QStringLiteral("0.0000"));
    picture(&w, "trade.png");
    QTest::keyClick(w.chart(), Qt::Key_PageDown);
    QTest::keyClick(w.chart(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(s.account().zcc(), 0);
    EXPECT_EQ(w.positionMemo()->toPlainText(), QString::fromStdString(s.positionText()).replace("\r\n", "\n"));
    EXPECT_EQ(w.stopBox()->text(), QStringLiteral("0.0000"));

    // The archive holds both orders, each with its picture.
    std::vector<TradeListLine> trades;
    ASSERT_TRUE(s.archive().LoadArchiveTrades(s.context().currentArchive, trades));
    ASSERT_EQ(trades.size(), 2u);
    EXPECT_EQ(trades[0].value("sTradeDirect"), "多开");
    EXPECT_EQ(trades[1].value("sTradeDirect"), "多平");
    for (const auto& t : trades) {
      const auto pic = homePath(t.value("sPicPath"));
      EXPECT_TRUE(std::filesystem::exists(pic)) << pic;
      EXPECT_GT(std::filesystem::file_size(pic), 1000u);
    }

    // Play and pause with the timer at 100 ms.
    w.settingsPage()->playIntervalBox->setText("1");
    w.playButton()->click();
    EXPECT_TRUE(w.autoPlayTimer().isActive());
    EXPECT_EQ(w.autoPlayTimer().interval(), 100);
    EXPECT_EQ(w.playButton()->text(), QStringLiteral("暂停"));
    const int played = s.stock().lastrow();
    QTest::qWait(450);
    EXPECT_GE(s.stock().lastrow(), played + 2);
    w.playButton()->click();
    EXPECT_FALSE(w.autoPlayTimer().isActive());
    EXPECT_EQ(w.playButton()->text(), QStringLiteral("播放"));

    // F5 in the chart: the time-sharing view shows the day up to the present and
    // replays it on from there, minute by minute; F5 leaves it at the minute reached.
    w.chart()->setFocus();
    const int present = s.stock().lastrow();
    const auto next = s.stock().PNext();
    const bool dayGoesOn = next && next->Srq == s.stock().CurValue().Srq;
    QTest::keyClick(w.chart(), Qt::Key_F5);
    EXPECT_TRUE(s.replay().timeSharingShown());
    EXPECT_EQ(s.stock().lastrow(), present);
    EXPECT_GT(s.replay().Tickindex(), 0);
    EXPECT_EQ(w.tickTimer().isActive(), dayGoesOn || !s.replay().wholeBar());
    QTest::qWait(250);
    if (dayGoesOn) EXPECT_GT(s.stock().lastrow(), present);
    picture(&w, "timesharing.png");
    QTest::keyClick(w.chart(), Qt::Key_F5);
    EXPECT_FALSE(s.replay().timeSharingShown());
    EXPECT_FALSE(w.tickTimer().isActive());
    EXPECT_DOUBLE_EQ(s.chart().Data().LastValue("time"), s.stock().CurValue().Ssj);

    // A period from the chart's menu.
    for (QAction* a : w.minutePopup()->actions().first()->menu()->actions())
      if (a->text() == QStringLiteral("5分钟")) a->trigger();
    EXPECT_EQ(s.chart().Options().period, wsMin5);
    EXPECT_EQ(s.replay().shownRatio(), 5);
    picture(&w, "main.png");
    // The toolbar's 1 minute: a start shows the base period again.
    for (QAction* a : w.findChildren<QAction*>())
      if (a->text() == QStringLiteral("1分钟") && !a->parent()->inherits("QMenu")) a->trigger();
    EXPECT_EQ(s.replay().shownRatio(), 1);
    QTest::keyClick(w.chart(), Qt::Key_4, Qt::AltModifier);
    EXPECT_EQ(s.chart().TechWindows(), 4);
    EXPECT_FALSE(w.lookupPanel()->isVisible());

    // 当前指标 → 恢复默认指标 puts every pane back, not only the one under the mouse.
    for (int win : {2, 3, 9}) s.chart().Formulas().SetWFCString(win, "X:C*2;");
    QMenu* current = nullptr;
    for (QAction* a : w.minutePopup()->actions())
      if (a->text() == QStringLiteral("当前指标")) current = a->menu();
    ASSERT_NE(current, nullptr);
    for (QAction* a : current->actions())
      if (a->text() == QStringLiteral("恢复默认指标")) a->trigger();
    for (int i : {1, 2, 8})
      EXPECT_EQ(s.chart().GS(i).GetProgText(), builtinCatalogue().GetStr(defaultFormulaOf(s.chart(), s.chart().GS(i))))
          << i;

    // The toolbar's drawing button hides and shows the drawing strip like "工具 → 划线".
    QAction* drawButton = nullptr;
    QAction* drawItem = nullptr;
    for (QAction* a : w.findChildren<QAction*>()) {
      if (a->text() == QStringLiteral("画线工具")) drawButton = a;
      if (a->text() == QStringLiteral("划线")) drawItem = a;
    }
    ASSERT_NE(drawButton, nullptr);
    ASSERT_NE(drawItem, nullptr);
    ASSERT_TRUE(drawButton->isEnabled());
    const bool stripShown = drawItem->isChecked();
    drawButton->trigger();
    EXPECT_NE(drawItem->isChecked(), stripShown);
    drawButton->trigger();
    EXPECT_EQ(drawItem->isChecked(), stripShown);

    // "多周期同列" covers the chart, follows the window's size, every step and
    // every trade, and Esc returns to the chart.
    QAction* multi = nullptr;
    for (QAction* a : w.minutePopup()->actions())
      if (a->text() == QStringLiteral("多周期同列")) multi = a;
    ASSERT_NE(multi, nullptr);
    multi->trigger();
    MultiPeriodWindow* dzq = w.multiPeriodWindow();
    ASSERT_TRUE(dzq->isVisible());
    EXPECT_EQ(dzq->geometry(), w.chart()->geometry());
    w.resize(1100, 700);
    QApplication::processEvents();
    EXPECT_EQ(dzq->geometry(), w.chart()->geometry());
    const int fed = dzq->view().Chart(0).Data().BarCount();
    w.nextButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(dzq->view().Chart(0).Data().BarCount(), fed + 1);  // one-minute chart
    const int redraws = dzq->view().Chart(0).RedrawCount();
    for (QPushButton* b : w.findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("多开")) b->click();
    QApplication::processEvents();
    EXPECT_GT(s.account().ddcc, 0);
    EXPECT_GT(dzq->view().Chart(0).RedrawCount(), redraws);
    picture(dzq, "multi-period.png");
    QTest::keyClick(dzq->chartWidget(0), Qt::Key_Escape);
    EXPECT_FALSE(dzq->isVisible());
    w.resize(1280, 800);

    // 结束训练 with the long position open asks first: No keeps the run and the
    // position, Yes closes it at the current price and ends the run.
    const double held = s.account().ddcc;
    run.sink.queueAnswer(false);
    for (QAction* a : w.findChildren<QAction*>())
      if (a->text() == QStringLiteral("结束训练")) a->trigger();
    EXPECT_EQ(run.sink.questions.last(), QStringLiteral("当前还有持仓，结束训练前将按现价平仓，是否继续？"));
    EXPECT_TRUE(s.active());
    EXPECT_EQ(s.account().ddcc, held);
    // 结束训练: the next bar is refused; 新建存档 starts a new run.
    run.sink.queueAnswer(true);
    for (QAction* a : w.findChildren<QAction*>())
      if (a->text() == QStringLiteral("结束训练")) a->trigger();
    EXPECT_FALSE(s.active());
    EXPECT_EQ(s.account().zcc(), 0);
    w.nextButton()->click();
    EXPECT_EQ(run.sink.messages.last(), QStringLiteral("请开始训练！"));
    const std::string stopped = s.context().currentArchive;
    for (QAction* a : w.findChildren<QAction*>())
      if (a->text() == QStringLiteral("新建存档")) a->trigger();
    QPushButton* start = nullptr;
    for (QPushButton* b : w.findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("开启新训练") && b->isVisible()) start = b;
    ASSERT_NE(start, nullptr);
    start->click();
    EXPECT_TRUE(s.active());
    EXPECT_NE(s.context().currentArchive, stopped);

    if (std::getenv("CORVANE_APP_PICS")) {  // each page, and the three styles
      for (int i : {1, 2, 0}) {
        ApplyVisualStyle(static_cast<VisualStyle>(i));
        QApplication::processEvents();
        picture(&w, i == 1 ? "style-auric.png" : i == 2 ? "style-amakrits.png" : "style-windows.png");
      }
      const char* names[] = {"page-chart.png", "", "", "page-info.png", "page-settings.png", "page-about.png"};
      for (int i : {3, 4, 5}) {
        w.leftPages()->setCurrentIndex(i);
        picture(&w, names[i]);
      }
      w.leftPages()->setCurrentIndex(0);
      w.rightPages()->setCurrentIndex(2);
      picture(&w, "page-position.png");
      w.rightPages()->setCurrentIndex(0);
      TFrmAdd add(*run.service, QStringLiteral("alice"));
      add.show();
      picture(&add, "account.png");
    }

    // Quitting with an open position asks first; No keeps the window.
    QTest::keyClick(w.chart(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_GT(s.account().kdcc, 0);
    run.sink.queueAnswer(false);
    w.close();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(run.sink.questions.last(), QStringLiteral("您还未清仓,确定要退出吗？ "));
    run.sink.queueAnswer(true);
    w.close();
    EXPECT_FALSE(w.isVisible());
    lastRow = s.stock().lastrow();
    bars = s.chart().Data().BarCount();
    code = s.instrumentLoader().CurCode();
  }
  // The next start resumes the archive at the same bar, with the same chart.
  ProgramRun again(home.path(), port + 1);
  ASSERT_TRUE(again.login(false));  // remembered credentials
  again.window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(again.window.get()));
  EXPECT_EQ(again.session->instrumentLoader().CurCode(), code);
  EXPECT_EQ(again.session->stock().lastrow(), lastRow);
  EXPECT_GT(again.session->account().kdcc, 0);
  EXPECT_EQ(again.session->chart().TechWindows(), 4);
  EXPECT_EQ(again.session->chart().Data().BarCount(), bars);
  again.sink.queueAnswer(true);
  again.window->close();
}

TEST_F(MainWindowFlow, MissingFormulaStoreEndsTheProgramAfterTheLogin) {
  std::filesystem::remove(home / "Stock.Bin");
  ProgramRun run(home.path(), port + 2);
  EXPECT_FALSE(run.login(true));
  EXPECT_EQ(run.sink.messages.last(), QStringLiteral("数据库丢失!"));
}


// The multi-period view over the chart: letters, digits and the step keys do
// not act behind it, Esc leaves it from wherever the focus is, "播放" leaves the
// nine charts in view but no longer live; the chart, its toolbar and the wheel.
TEST_F(MainWindowFlow, MultiPeriodViewKeysPlayAndChartHints) {
  ProgramRun run(home.path(), port);
  ASSERT_TRUE(run.login(true));
  MainWindow& w = *run.window;
  TrainingSession& s = *run.session;
  ASSERT_TRUE(run.show());
  EXPECT_EQ(w.chart()->toolTip(), QStringLiteral("按住鼠标左键可以拖动,键盘上下箭头放大缩小！"));
  for (QToolBar* bar : w.findChildren<QToolBar*>())
    for (QAction* a : bar->actions())
      if (!a->isSeparator() && !qobject_cast<QWidgetAction*>(a)) EXPECT_FALSE(a->toolTip().isEmpty());
  bool f5Named = false;
  for (QAction* a : w.findChildren<QAction*>()) f5Named |= a->toolTip().contains(QStringLiteral("F5"));
  EXPECT_TRUE(f5Named);

  MultiPeriodWindow* dzq = w.multiPeriodWindow();
  auto show = [&] {
    w.showMultiPeriod();
    QApplication::processEvents();
    ASSERT_TRUE(dzq->isVisible());
  };
  show();
  const int row = s.stock().lastrow();
  for (QWidget* target : {static_cast<QWidget*>(dzq->chartWidget(0)), static_cast<QWidget*>(dzq)}) {
    target->setFocus();
    for (Qt::Key k : {Qt::Key_C, Qt::Key_7, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Backspace})
      QTest::keyClick(target, k);
    EXPECT_FALSE(w.lookupPanel()->isVisible());
    EXPECT_EQ(s.stock().lastrow(), row);
  }
  // Esc from one of the nine charts, from the quantity box, from the chart behind.
  for (QWidget* focus : {static_cast<QWidget*>(dzq->chartWidget(4)), static_cast<QWidget*>(w.quantityBox()),
                         static_cast<QWidget*>(w.codeBox()), static_cast<QWidget*>(w.nextButton())}) {
    show();
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_FALSE(dzq->isVisible()) << focus->metaObject()->className();
  }
  // Hidden again, the keys are the window's once more.
  w.nextButton()->setFocus();
  QTest::keyClick(w.nextButton(), Qt::Key_PageDown);
  EXPECT_EQ(s.stock().lastrow(), row + 1);

  // "播放": the view stays and follows the play; its charts take no mouse until a click.
  show();
  EXPECT_TRUE(dzq->ChartsLive());
  w.playButton()->click();
  EXPECT_TRUE(s.replay().autoPlayOn());
  EXPECT_TRUE(dzq->isVisible());
  EXPECT_FALSE(dzq->ChartsLive());
  EXPECT_TRUE(dzq->chartWidget(0)->testAttribute(Qt::WA_TransparentForMouseEvents));
  QTest::mouseClick(dzq, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_TRUE(dzq->ChartsLive());
  w.playButton()->click();
  EXPECT_FALSE(s.replay().autoPlayOn());
  QTest::keyClick(dzq, Qt::Key_Escape);
  EXPECT_FALSE(dzq->isVisible());

  // Space in the bar view plays and pauses, as the button does.
  w.chart()->setFocus();
  QTest::keyClick(w.chart(), Qt::Key_Space);
  EXPECT_TRUE(s.replay().autoPlayOn());
  EXPECT_EQ(w.playButton()->text(), QStringLiteral("暂停"));
  QTest::keyClick(w.chart(), Qt::Key_Space);
  EXPECT_FALSE(s.replay().autoPlayOn());
  EXPECT_EQ(w.playButton()->text(), QStringLiteral("播放"));

  // "外观": under each theme the main pane's title row holds text that reads.
  for (const char* caption : {"白色主题", "黑色主题"}) {
    for (QAction* a : w.findChildren<QAction*>())
      if (a->text() == QString::fromUtf8(caption)) a->trigger();
    w.chart()->Compose();
    const QImage frame = w.chart()->Frame();
    picture(w.chart(), caption == std::string("白色主题") ? "theme-white.png" : "theme-black.png");
    const std::uint32_t bg = s.chart().Look().background;
    EXPECT_EQ(bg, caption == std::string("白色主题") ? 0xFFFFFFu : 0u);
    const PaneScene& scene = *s.chart().Scene().Of(s.chart().K_Main());
    int inked = 0;
    for (int y = 2; y < scene.g; ++y)
      for (int x = scene.m + 2; x < scene.e; ++x) {
        const QRgb c = frame.pixel(x, y);
        inked += ContrastRatio(qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16), bg) >= kMinChartContrast;
      }
    EXPECT_GT(inked, 100) << caption;
  }
}

// The skin chosen in the menu is the skin of the next start, and so is the
// slippage typed on the settings page; the page names the running archive's funds
// apart from the box for the next initialisation; "账户初始化" puts the bar-number
// box of "进度选择" back to 1.
TEST_F(MainWindowFlow, SkinSlippageFundsAndBarNumberAcrossARestart) {
  {
    ProgramRun run(home.path(), port + 3);
    ASSERT_TRUE(run.login(true));
    MainWindow& w = *run.window;
    TrainingSession& s = *run.session;
    ASSERT_TRUE(run.show());
    QAction* skin = w.findChild<QAction*>(QStringLiteral("skin1"));
    ASSERT_NE(skin, nullptr);
    skin->trigger();
    EXPECT_TRUE(skin->isChecked());

    SettingsPage& page = *w.settingsPage();
    w.leftPages()->setCurrentWidget(&page);
    QApplication::processEvents();
    EXPECT_EQ(page.archiveFunds->text(), QStringLiteral("1000000 元"));  // the login's first archive
    EXPECT_EQ(page.fundsBox->currentText(), QStringLiteral("10000"));
    page.fundsBox->setEditText(QStringLiteral("50000"));
    picture(&w, "settings-funds.png");

    // "自动盈损" says in the status bar what it closed and marks it on the chart.
    w.leftPages()->setCurrentIndex(0);
    w.chart()->setFocus();
    QTest::keyClick(w.chart(), Qt::Key_PageDown);
    w.quantityBox()->setText(QStringLiteral("1"));
    s.settings().quantity = "1";
    QTest::keyClick(w.chart(), Qt::Key_B, Qt::ControlModifier);
    ASSERT_EQ(s.account().ddcc, 1);
    const double stop = std::round(s.chart().Data().LastValue("high") * 2);  // far above: the next bar's low is below
    for (QLineEdit* box : {w.stopBox(), w.targetBox()}) {
      box->setFocus();
      box->selectAll();
      QTest::keyClicks(box, box == w.stopBox() ? QString::number(stop) : QStringLiteral("0"));
    }
    QCheckBox* autoStops = nullptr;
    for (QCheckBox* c : w.findChildren<QCheckBox*>())
      if (c->text() == QStringLiteral("自动盈损")) autoStops = c;
    ASSERT_NE(autoStops, nullptr);
    autoStops->setChecked(true);
    const auto marks = s.chart().K_Main().BSMark.size();
    w.nextButton()->click();
    EXPECT_EQ(s.account().zcc(), 0);
    // A stop the market is already past fills at the next bar's open, the price there was.
    const double open = s.stock().CurValue().Spk;
    EXPECT_TRUE(w.chartStatus()->currentMessage().startsWith(
        QStringLiteral("止损平仓 多单 1 手，价格 %1，盈亏 ").arg(open)))
        << w.chartStatus()->currentMessage().toStdString();
    EXPECT_EQ(s.chart().K_Main().BSMark.size(), marks + 1);
    picture(&w, "auto-stop.png");
    autoStops->setChecked(false);
    w.leftPages()->setCurrentWidget(&page);

    QLineEdit* barBox = w.rightPages()->widget(2)->findChild<QLineEdit*>();
    ASSERT_NE(barBox, nullptr);
    w.rightPages()->setCurrentIndex(2);
    barBox->setFocus();
    barBox->selectAll();
    QTest::keyClicks(barBox, "25");
    EXPECT_EQ(s.settings().barNumber, "25");
    w.refresh();
    EXPECT_EQ(barBox->text(), QStringLiteral("25"));  // a refresh keeps what was typed

    run.sink.queueAnswer(true);
    for (QAction* a : w.menuBar()->actions().first()->menu()->actions())
      if (a->text() == QStringLiteral("账户初始化")) a->trigger();
    EXPECT_EQ(run.sink.questions.last(), QStringLiteral("账户初始化将删除所有资金记录！"));
    EXPECT_EQ(barBox->text(), QStringLiteral("1"));
    EXPECT_EQ(page.archiveFunds->text(), QStringLiteral("50000 元"));
    EXPECT_DOUBLE_EQ(s.account().kyzj, 50000);
    barBox->setFocus();
    barBox->selectAll();
    QTest::keyClicks(barBox, "30");
    w.resetArchives();  // "重置" reads the settings again: "当前行" is not stored
    EXPECT_EQ(barBox->text(), QStringLiteral("1"));
    page.slippageBox->setText(QStringLiteral("1"));  // kept by the exit below
    EXPECT_EQ(s.account().huaPoint, 1);

    run.sink.queueAnswer(true);
    w.close();
  }
  ApplyVisualStyle(VisualStyle::Windows);
  ProgramRun again(home.path(), port + 4);
  ASSERT_TRUE(again.login(false));
  again.window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(again.window.get()));
  QAction* skin = again.window->findChild<QAction*>(QStringLiteral("skin1"));
  ASSERT_NE(skin, nullptr);
  EXPECT_TRUE(skin->isChecked());
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(58, 44, 30));  // "尊贵"
  EXPECT_EQ(again.window->settingsPage()->slippageBox->text(), QStringLiteral("1"));
  EXPECT_EQ(again.session->account().huaPoint, 1);
  again.sink.queueAnswer(true);
  again.window->close();
  ApplyVisualStyle(VisualStyle::Windows);
}

// An order's picture is the same file whichever route placed the order: the
// window's hook and corvane-sim's writer give the same JPEG of the same chart.
// The chart's menus over the command set: in the time-sharing view the pane
// count stays, from the window's menu as from Alt+digit; a multi-period chart
// offers the chart's commands after its periods and layouts.
TEST_F(MainWindowFlow, OneOrderPictureAndOneCommandSet) {
  ProgramRun run(home.path(), port + 5);
  ASSERT_TRUE(run.login(true));
  MainWindow& w = *run.window;
  TrainingSession& s = *run.session;
  ASSERT_TRUE(run.show());
  ASSERT_TRUE(s.snapshot);
  const auto byWindow = home / "log" / "window.jpg";
  const auto bySim = home / "log" / "sim.jpg";
  ASSERT_TRUE(s.snapshot(byWindow));
  auto renderer = std::make_shared<ChartRenderer>();
  renderer->Install(s.chart());
  ASSERT_TRUE(MakeSnapshotWriter(s.chart(), renderer)(bySim));
  std::string a, b;
  ASSERT_TRUE(readFileBytes(byWindow, a));
  ASSERT_TRUE(readFileBytes(bySim, b));
  EXPECT_EQ(a.substr(0, 3), "\xFF\xD8\xFF");
  EXPECT_EQ(QImage(QString::fromStdString(byWindow.string())).size(), QSize(s.chart().Width(), s.chart().Height()));
  EXPECT_TRUE(a == b) << "the two routes wrote different pictures";

  // Pane count: one rule for every route.
  QTest::keyClick(w.chart(), Qt::Key_4, Qt::AltModifier);
  ASSERT_EQ(s.chart().TechWindows(), 4);
  QTest::keyClick(w.chart(), Qt::Key_F5);
  ASSERT_TRUE(s.chart().Options().showTimeSharing);
  QMenu* panes = nullptr;
  for (QAction* a : w.minutePopup()->actions())
    if (a->text() == QStringLiteral("窗口个数")) panes = a->menu();
  ASSERT_NE(panes, nullptr);
  emit panes->aboutToShow();
  for (QAction* a : panes->actions())
    if (a->text().startsWith(QStringLiteral("二个窗口"))) {
      EXPECT_FALSE(a->isEnabled());
      a->trigger();
    }
  QTest::keyClick(w.chart(), Qt::Key_2, Qt::AltModifier);
  EXPECT_EQ(s.chart().TechWindows(), 4);
  QTest::keyClick(w.chart(), Qt::Key_F5);
  ASSERT_FALSE(s.chart().Options().showTimeSharing);
  emit panes->aboutToShow();
  for (QAction* a : panes->actions())
    if (a->text().startsWith(QStringLiteral("二个窗口"))) a->trigger();
  EXPECT_EQ(s.chart().TechWindows(), 2);

  w.showMultiPeriod();
  // The menu is made again at each opening: opening it twice reaches no item of the first.
  emit w.multiPeriodWindow()->MenuFor(0)->aboutToShow();
  QMenu* again = w.multiPeriodWindow()->MenuFor(0);
  emit again->aboutToShow();
  QStringList captions;
  for (QAction* a : again->actions()) captions << a->text();
  for (const char* c : {"周线", "九图", "恢复默认指标", "删除窗口", "指标命令"})
    EXPECT_TRUE(captions.contains(QString::fromUtf8(c))) << c << " " << captions.join(' ').toStdString();
}

}  // namespace
}  // namespace corvane
