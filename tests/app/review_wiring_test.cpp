// The review and tool windows reached from the main window: pages in place, menu
// items on, the archive copied to the in-process service and back.
#include <gtest/gtest.h>

#include <QAction>
#include <QGroupBox>
#include <QMenu>
#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "app/data_import_window.h"
#include "app/equity_chart.h"
#include "app/chart_commands.h"
#include "app/equity_curve_page.h"
#include "app/fee_settings_window.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "app/message_sink.h"
#include "app/review_windows.h"
#include "app/trade_log_page.h"
#include "common/paths.h"
#include "market/demo.h"
#include "net/loginservice.h"
#include "session/session.h"
#include "app/review_fixture.h"

namespace corvane {
namespace {

void picture(QWidget& w, const char* name) {
  QTest::qWait(100);  // the chart lays out its axes on the next turn of the event loop
  if (const char* dir = std::getenv("CORVANE_PICTURES_DIR"))
    w.grab().save(QString::fromStdString((std::filesystem::path(dir) / name).string()));
}

TEST(ReviewWiring, PagesAndToolWindowsWorkFromTheMainWindow) {
  testing::qtApp();
  testing::TempDir home;
  DemoOptions demo;
  demo.years = 1;
  demo.instruments = 2;  // RBL8, CUL8
  std::string error;
  ASSERT_TRUE(WriteDemoHome(home.path(), demo, nullptr, &error)) << error;
  const char* bin = std::getenv("CORVANE_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  std::filesystem::copy_file(std::filesystem::path(bin) / "Stock.Bin", home / "Stock.Bin");
  setProgramDir(home.path());

  BoxSink& sink = BoxSink::instance();
  sink.setInteractive(false);
  sink.clear();
  TrainingSession session(sink);
  net::LoginServiceOptions lo;
  lo.programDir = home.path();
  lo.host = "127.0.0.1";
  lo.port = 41000 + static_cast<int>(QCoreApplication::applicationPid() % 20000);
  lo.probeTimeout = std::chrono::milliseconds(300);
  net::LoginService service(session.archive(), sink, lo);
  MainWindow w(session, service, sink);
  QTimer::singleShot(0, [&] {
    TFrmLogin* login = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
      if (auto* l = qobject_cast<TFrmLogin*>(t); l && l->isVisible()) login = l;
    ASSERT_NE(login, nullptr);
    TFrmAdd add(service, QString());
    add.nameEdit->setText("bob");
    add.passwordEdit->setText("pw1");
    add.passwordAgainEdit->setText("pw1");
    add.qqEdit->setText("10001");
    add.phoneEdit->setText("13800000000");
    add.emailEdit->setText("b@example.org");
    add.addButton->click();
    login->nameEdit()->setText("bob");
    login->passEdit()->setText("pw1");
    login->loginButton()->click();
  });
  ASSERT_TRUE(w.create());
  ReviewWindows* review = ReviewWindows::install(w);
  w.resize(1280, 800);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

  QTabWidget* pages = w.leftPages();
  EXPECT_EQ(pages->widget(w.tradeLogPageIndex()), review->tradeLog());
  EXPECT_EQ(pages->widget(w.equityPageIndex()), review->equity());
  EXPECT_TRUE(pages->isTabEnabled(w.tradeLogPageIndex()));
  for (QAction* a : {w.feeAction(), w.importAction(), w.downloadAction()}) EXPECT_TRUE(a->isEnabled());

  // A round trip in the first archive: its curve has two points. With a blind
  // run's return the chart of blind returns stands beside the summary as well.
  session.settings().quantity = "1";
  session.orderDesk().PressLongOpen();
  session.orderDesk().PressLongClose();
  ASSERT_TRUE(session.archive().SaveArchiveValue(kBlindReturnValue, "2.5000"));
  pages->setCurrentIndex(w.tradeLogPageIndex());
  TradeLogPage* log = review->tradeLog();
  ASSERT_EQ(log->archiveModel()->rowCount(), 1);
  EXPECT_EQ(log->shownArchive().toStdString(), session.archive().context().currentArchive);
  picture(w, "main-window-trade-log.png");
  {
    SCOPED_TRACE("the bottom row at 1280 x 800");
    QTest::qWait(50);
    EXPECT_EQ(log->smallChart()->pointCount(), 2);  // drawn without a click in the list
    QWidget* summary = nullptr;
    for (QGroupBox* box : log->findChildren<QGroupBox*>())
      if (box->title() == QStringLiteral("绩效摘要")) summary = box;
    ASSERT_NE(summary, nullptr);
    const auto inPage = [log](QWidget* child) { return QRect(child->mapTo(log, QPoint(0, 0)), child->size()); };
    QList<QWidget*> row = {summary, log->smallChart()};
    for (EquityChart* c : log->findChildren<EquityChart*>())
      if (c != log->smallChart() && c->isVisible()) row << c;
    ASSERT_EQ(row.size(), 3);
    EXPECT_GE(summary->width(), summary->minimumSizeHint().width());
    for (QWidget* a : row) {
      EXPECT_TRUE(log->rect().contains(inPage(a))) << a->metaObject()->className();
      EXPECT_GE(a->width(), 150) << a->metaObject()->className();
      for (QWidget* b : row)
        if (a != b) EXPECT_FALSE(inPage(a).intersects(inPage(b)));
    }
    // Every value of the summary is seen whole.
    for (QLabel* label : summary->findChildren<QLabel*>())
      EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << label->text().toStdString();
  }
  pages->setCurrentIndex(w.equityPageIndex());
  EXPECT_EQ(review->equity()->chart()->pointCount(), 2);  // the initial funds and the round trip
  picture(w, "main-window-equity.png");

  // "上传日志" and "下载日志" through the login's file channel.
  sink.clear();
  review->tradeLog()->uploadLog();  // "上传文件成功!" is a tip: off by default
  EXPECT_TRUE(sink.messages.isEmpty()) << sink.messages.join("|").toStdString();
  EXPECT_TRUE(std::filesystem::exists(home / "kvtlog/kvtbob/Log.mt3"));  // the in-process service's copy
  sink.queueAnswer(false);
  review->tradeLog()->downloadLog();
  EXPECT_EQ(sink.questions.value(0), QStringLiteral("下载将覆盖本地训练日志，是否继续？"));

  // "重新训练" of the archive list: a new archive on the same bars, back on the chart.
  const std::string first = session.archive().context().currentArchive;
  const int startRow = session.stock().startrow, shownRow = session.stock().lastrow();
  QAction* trainAgain = nullptr;
  for (QAction* a : review->tradeLog()->findChildren<QAction*>())
    if (a->text() == QStringLiteral("重新训练")) trainAgain = a;
  ASSERT_NE(trainAgain, nullptr);
  pages->setCurrentIndex(w.tradeLogPageIndex());
  review->tradeLog()->archiveView()->selectRow(0);
  review->tradeLog()->selectArchive(0);
  EXPECT_EQ(log->smallChart()->pointCount(), 2);
  trainAgain->trigger();
  EXPECT_NE(session.archive().context().currentArchive, first);
  EXPECT_EQ(session.stock().startrow, startRow);
  EXPECT_EQ(session.stock().lastrow(), shownRow);
  EXPECT_EQ(pages->currentIndex(), 0);
  // The note, given while the chart page was hidden, shows once it is back, the
  // status panel hidden under it rather than painted over.
  EXPECT_TRUE(w.chartStatus()->currentMessage().startsWith(QStringLiteral("重新训练：新存档 ")))
      << w.chartStatus()->currentMessage().toStdString();
  for (QLabel* panel : w.chartStatus()->findChildren<QLabel*>())
    if (panel->text().startsWith(QStringLiteral("T:"))) EXPECT_FALSE(panel->isVisible());
  pages->setCurrentIndex(w.tradeLogPageIndex());
  review->tradeLog()->refresh();
  EXPECT_EQ(review->tradeLog()->archiveModel()->rowCount(), 2);
  // The small chart shows the new archive (its first point), not the one clicked before.
  EXPECT_EQ(log->shownArchive().toStdString(), session.archive().context().currentArchive);
  EXPECT_EQ(log->smallChart()->pointCount(), 1);
  const auto marked = log->archiveView()->selectionModel()->selectedRows();
  ASSERT_EQ(marked.size(), 1);
  EXPECT_EQ(log->archiveModel()->rows()[static_cast<std::size_t>(marked[0].row())].sSaveID,
            session.archive().context().currentArchive);

  // "保存EXCEL" of the chart's menu writes the table of the pane and says where.
  QAction* excel = nullptr;
  for (QAction* a : w.minutePopup()->actions())
    if (a->text() == QStringLiteral("保存EXCEL")) excel = a;
  ASSERT_NE(excel, nullptr);
  QString asked;
  w.chartCommands()->askYesNo = [&](const QString& question) {
    asked = question;
    return false;
  };
  excel->trigger();
  ASSERT_TRUE(asked.startsWith(QStringLiteral("导出成功,是否打开此文件?"))) << asked.toStdString();
  const std::filesystem::path written(asked.section(QLatin1Char('\n'), 1).toStdString());
  EXPECT_EQ(written.extension(), ".csv");
  EXPECT_TRUE(std::filesystem::exists(written)) << written;

  w.feeAction()->trigger();
  FeeSettingsWindow* fee = nullptr;
  for (QWidget* t : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<FeeSettingsWindow*>(t); f && f->isVisible()) fee = f;
  ASSERT_NE(fee, nullptr);
  EXPECT_EQ(fee->model()->codes(), (std::vector<std::string>{"CUL8", "RBL8"}));
  fee->close();

  w.importAction()->trigger();
  EXPECT_TRUE(review->dataImport()->isVisible());
  review->dataImport()->hide();

  sink.clear();
  w.downloadAction()->trigger();
  if (std::filesystem::exists(home / "data/sxf.db")) {
    EXPECT_TRUE(sink.messages.isEmpty()) << sink.messages.join("|").toStdString();
  } else {
    EXPECT_EQ(sink.messages.value(0), QStringLiteral("远程文件[data/sxf.db]不存在!"));
  }
  sink.queueAnswer(true);
  w.close();
}

}  // namespace
}  // namespace corvane
