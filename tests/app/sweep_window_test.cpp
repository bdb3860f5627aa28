// "工具 → 策略扫描" as the trader uses it: a formula of the store, a grid, a
// small sweep whose table fills and sorts by numbers, a bigger one cancelled,
// and a double click that makes the set's best and worst start into archives
// shown in the trade log page.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <cmath>
#include <limits>

#include "app/review_windows.h"
#include "app/sweep_window.h"
#include "app/trade_log_page.h"
#include "common/format.h"
#include "formula/formula_store.h"
#include "session/sweep_report.h"
#include "main_window_fixture.h"
#include "window_test_support.h"
#include "support/sweep_formulas.h"

namespace corvane {
namespace {

using apptest::MainWindowFlow;
using apptest::ProgramRun;

// A two-parameter moving-average crossover: FAST and SLOW are the INPUT parameters that the sweep
// grid varies. The default grid the test expects, FAST=2:6:1,SLOW=4:16:3, is what the window shows
// for these INPUT lines. CW is the formula's own lot share, and the archive check below expects
// the window's lot count of 2 to win over it.
constexpr const char* kMaCross =
    "FAST:=INPUT(2,50,3,3);\n"
    "SLOW:=INPUT(2,100,8,8);\n"
    "MF:=MA(CLOSE,FAST);\n"
    "MS:=MA(CLOSE,SLOW);\n"
    "B:=CROSS(MF,MS);\n"
    "S:=CROSS(MS,MF);\n"
    "CW:=0.5;\n";  // automatic play would open half the lots the funds allow

using testing::kExistN;
using testing::kZigTurns;

// Returns the first visible top-level SweepWindow, or null if there is none. The menu test relies
// on this to prove that reopening from the menu brings back the same instance rather than a new
// one.
SweepWindow* shownSweepWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* s = qobject_cast<SweepWindow*>(w); s && s->isVisible()) return s;
  return nullptr;
}

// Looks only one level deep: first the menu-bar entry captioned "工具", then an item whose text
// matches exactly. It returns null when either is absent, so a renamed entry fails the caller's
// ASSERT_NE instead of crashing.
QAction* toolsItem(MainWindow& w, const QString& text) {
  for (QAction* menu : w.menuBar()->actions())
    if (menu->text() == QStringLiteral("工具"))
      for (QAction* item : menu->menu()->actions())
        if (item->text() == text) return item;
  return nullptr;
}

// The column's figures from top to bottom, as shown and as sorted.
std::vector<std::pair<QString, double>> column(const SweepWindow& sw, int c) {
  std::vector<std::pair<QString, double>> out;
  // Reading through the sorting proxy rather than the source model gives the rows in the order the
  // view shows them.
  const QAbstractItemModel* m = sw.sortedModel();
  for (int r = 0; r < m->rowCount(); ++r)
    out.emplace_back(m->index(r, c).data().toString(), m->index(r, c).data(SweepSetModel::kSortRole).toDouble());
  return out;
}

// Passes only if the view was sorted by number. Each shown text must agree with its sort value,
// and sort values must never rise going down the column.
void expectDescendingNumbers(const SweepWindow& sw, int c) {
  const auto figures = column(sw, c);
  for (std::size_t i = 0; i < figures.size(); ++i) {
    // A tolerance of 0.005 is half of the last digit of a two-decimal text. For example, "3.50"
    // shown for a sort value of 3.4987 still passes.
    EXPECT_NEAR(figures[i].first.toDouble(), figures[i].second, 0.005) << i;
    if (i > 0) {
      // Equal neighbours pass. Only a larger value below a smaller one fails.
      EXPECT_GE(figures[i - 1].second, figures[i].second) << i;
    }
  }
}

TEST_F(MainWindowFlow, StrategySweepFillsSortsCancelsAndMakesArchives) {
  // The formula is written into the store file under the test home before the program starts, so
  // the sweep window's formula list can include it.
  FormulaStore store(home.path() / "Stock.Bin");
  const auto categories = store.Categories();
  ASSERT_TRUE(categories && !categories->empty());
  ASSERT_TRUE(store.Save(categories->front().name, "SWEEPMA", "均线交叉", kMaCross));
  ProgramRun run(home.path(), port);
  ASSERT_TRUE(run.login(true));
  // Installed before the window is shown, so review->tradeLog() exists when the worst archive is
  // opened at the end.
  ReviewWindows* review = ReviewWindows::install(*run.window);
  ASSERT_TRUE(run.show());
  MainWindow& w = *run.window;
  TrainingSession& s = *run.session;
  // The trader's current archive and archive count are captured before the sweep. This lets the
  // test prove later that the sweep adds exactly two archives and leaves the open one in place.
  const std::string own = s.context().currentArchive;
  const std::size_t archivesBefore = s.archive().ListArchives(s.context().userName)->size();

  QAction* item = toolsItem(w, QStringLiteral("策略扫描"));
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->isEnabled());
  item->trigger();
  SweepWindow* sw = shownSweepWindow();
  ASSERT_NE(sw, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sw));

  // Only formulas with signals are offered; the grid comes from the INPUT statements.
  EXPECT_EQ(sw->formulaBox()->findData(QStringLiteral("MA")), -1);
  // Formulas are looked up by their stored name in the item data, not by the caption the combo box
  // shows.
  const int formula = sw->formulaBox()->findData(QStringLiteral("SWEEPMA"));
  ASSERT_GE(formula, 0);
  sw->formulaBox()->setCurrentIndex(formula);
  EXPECT_EQ(sw->gridEdit()->text(), QStringLiteral("FAST=2:6:1,SLOW=4:16:3"));
  // A malformed grid says why, in red, and does not start.
  sw->gridEdit()->setText(QStringLiteral("FAST=5:1"));
  // The grid is validated on each edit, before any start, and the label names the offending
  // parameter.
  EXPECT_TRUE(sw->gridLabel()->text().contains(QStringLiteral("参数FAST的起始值5大于终止值1")));
  // The click is refused: nothing runs, and the message label repeats the reason.
  QTest::mouseClick(sw->startButton(), Qt::LeftButton);
  EXPECT_FALSE(sw->running());
  EXPECT_TRUE(sw->messageLabel()->text().contains(QStringLiteral("起始值5大于终止值1")));

  // A tiny sweep: 2 × 2 sets, 3 starts of 120 bars.
  sw->gridEdit()->setText(QStringLiteral("FAST=2:3,SLOW=6:7"));
  // These settings must be in place before the count label is read, because the label recomputes
  // as the fields change.
  sw->startsBox()->setValue(3);
  sw->barsBox()->setValue(120);
  sw->seedBox()->setValue(5);
  sw->jobsBox()->setValue(2);
  sw->lotsBox()->setValue(2);  // "每次手数"
  // Two FAST values (2, 3) times two SLOW values (6, 7) give 4 sets. Each set runs from 3 starts,
  // so 4 × 3 = 12 runs.
  EXPECT_EQ(sw->gridLabel()->text(), QStringLiteral("共 4 组参数 × 3 个起点 = 12 次运行"));
  QTest::mouseClick(sw->startButton(), Qt::LeftButton);
  // The state is checked right after the click. The sweep runs without blocking the event loop,
  // and start and cancel swap their enabled state while it does.
  EXPECT_TRUE(sw->running());
  EXPECT_FALSE(sw->startButton()->isEnabled());
  EXPECT_TRUE(sw->cancelButton()->isEnabled());
  // qWaitFor keeps processing events until the sweep reports it is no longer running, or gives up
  // after 60 s.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sw->running(); }, 60000));
  EXPECT_TRUE(sw->messageLabel()->text().startsWith(QStringLiteral("完成：4 组参数 × 3 个起点")))
      << sw->messageLabel()->text().toStdString();
  // When finished, the bar stands at 1000, and that value reads as 100% in the progress label.
  EXPECT_EQ(sw->progressBar()->value(), 1000);
  EXPECT_TRUE(sw->progressLabel()->text().startsWith(QStringLiteral("100%")));
  EXPECT_TRUE(sw->startButton()->isEnabled());
  EXPECT_FALSE(sw->cancelButton()->isEnabled());
  // There is one row per parameter set, not per run: 4 rows, not 12.
  ASSERT_EQ(sw->model()->rowCount(), 4);
  // Two parameter columns come first, followed by the seven figure columns.
  const QStringList headers = {"FAST",   "SLOW",  "平均收益%", "中位收益%",    "最大回撤%",
                               "盈亏比", "胜率%", "交易次数",  "盈利起点占比%"};
  ASSERT_EQ(sw->model()->columnCount(), headers.size());
  for (int c = 0; c < headers.size(); ++c) {
    EXPECT_EQ(sw->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), headers[c]);
    // No column narrower than its caption.
    EXPECT_GE(sw->table()->columnWidth(c),
              sw->table()->horizontalHeader()->fontMetrics().horizontalAdvance(headers[c]));
  }
  const QModelIndex first = sw->sortedModel()->index(0, 2);
  // Figure cells are right-aligned, and the model reports this through TextAlignmentRole.
  EXPECT_EQ(first.data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight, Qt::AlignRight);
  // The sort is requested through the view, the way a header click would request it, and it
  // reorders the proxy that column() reads.
  sw->table()->sortByColumn(2, Qt::DescendingOrder);
  expectDescendingNumbers(*sw, 2);
  apptest::picture(sw, "sweep_window.png");

  // A double click on the busiest set: its best and its worst start as archives.
  int busiest = 0;
  // Finds the sorted row with the most trades (column 7) by its sort value. On a tie, the earlier
  // row is kept.
  for (int r = 1; r < sw->sortedModel()->rowCount(); ++r)
    if (sw->sortedModel()->index(r, 7).data(SweepSetModel::kSortRole).toDouble() >
        sw->sortedModel()->index(busiest, 7).data(SweepSetModel::kSortRole).toDouble())
      busiest = r;
  // The chosen set must have traded, otherwise its archives would have no trade lines to check.
  ASSERT_GT(sw->sortedModel()->index(busiest, 7).data(SweepSetModel::kSortRole).toDouble(), 0);
  // The spy has to exist before the double click, or the single emission would be missed.
  QSignalSpy made(sw, &SweepWindow::archivesMade);
  // scrollTo only takes effect after a layout pass. Without the short wait, visualRect could still
  // describe the old position.
  sw->table()->scrollTo(sw->sortedModel()->index(busiest, 0));
  QTest::qWait(50);  // the view lays its rows out on the next turn of the event loop
  const QRect cell = sw->table()->visualRect(sw->sortedModel()->index(busiest, 0));
  ASSERT_TRUE(cell.isValid());
  // A single click first, then a double click, as a user's mouse would produce them.
  QTest::mouseClick(sw->table()->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(sw->table()->viewport(), Qt::LeftButton, {}, cell.center());
  // Archive making starts synchronously on the double click and then runs on. The wait allows up
  // to two minutes for it.
  EXPECT_TRUE(sw->makingArchives());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sw->makingArchives(); }, 120000));
  // Exactly one emission is expected. Its first argument names the best start's archive and its
  // second the worst.
  ASSERT_EQ(made.count(), 1) << sw->messageLabel()->text().toStdString();
  const QString best = made.front().at(0).toString(), worst = made.front().at(1).toString();
  EXPECT_NE(best, worst);
  EXPECT_TRUE(sw->messageLabel()->text().startsWith(QStringLiteral("已生成存档：最好 ") + best));
  EXPECT_TRUE(sw->messageLabel()->text().contains(QStringLiteral(" / 最差 ") + worst));
  apptest::picture(sw, "sweep_window_archives.png");
  // Exactly two archives are new: the best and the worst start of the chosen set.
  EXPECT_EQ(s.archive().ListArchives(s.context().userName)->size(), archivesBefore + 2);
  for (const QString& archive : {best, worst}) {
    std::vector<TradeListLine> lines;
    s.archive().LoadArchiveTrades(archive.toStdString(), lines);
    EXPECT_FALSE(lines.empty());
    for (const auto& l : lines) {
      // Each trade must carry the window's 2 lots per trade, not a quantity derived from the
      // formula's CW of 0.5.
      EXPECT_EQ(strToFloatDef(l.value("sQuantity"), -1), 2) << "每次手数 of the window, not the formula's CW";
      // Each trade line records a picture path under the home folder. A width over 100 proves an
      // image was actually loaded, since a QImage that failed to load has width 0.
      QImage shot(QString::fromStdString(homePath(l.value("sPicPath")).string()));
      EXPECT_GT(shot.width(), 100) << l.value("sPicPath");  // the chart as the run showed it
      // Only the last trade's picture is saved, and only when CORVANE_APP_PICS names a folder.
      if (const char* dir = std::getenv("CORVANE_APP_PICS"); dir && &l == &lines.back())
        shot.save(QString::fromStdString((std::filesystem::path(dir) / "sweep_trade.png").string()));
    }
    EXPECT_EQ(s.archive().LoadArchiveRow(archive.toStdString())->bStop, "Y");
  }
  // The trader's own run is untouched.
  EXPECT_EQ(s.context().currentArchive, own);
  EXPECT_EQ(s.archive().GetOpenArchive(s.context().userName)->sSaveID, own);
  EXPECT_TRUE(s.active());

  // "查看最差存档": the trade log page shows it with its trades.
  ASSERT_TRUE(sw->openWorstButton()->isEnabled());
  // Opening the worst archive switches the main window's left pages to the trade log, which loads
  // that archive with its trades.
  QTest::mouseClick(sw->openWorstButton(), Qt::LeftButton);
  EXPECT_EQ(w.leftPages()->currentIndex(), w.tradeLogPageIndex());
  EXPECT_EQ(review->tradeLog()->shownArchive(), worst);
  EXPECT_GT(review->tradeLog()->tradeModel()->rowCount(), 0);

  // A bigger sweep cancelled: the table keeps the sets that finished.
  sw->gridEdit()->setText(QStringLiteral("FAST=2:30,SLOW=31:60"));
  // FAST 2..30 is 29 values and SLOW 31..60 is 30 values, giving 870 sets. Each set runs 8 starts
  // of 400 bars, enough that the sweep is still running when cancel is clicked.
  sw->startsBox()->setValue(8);
  sw->barsBox()->setValue(400);
  QTest::mouseClick(sw->startButton(), Qt::LeftButton);
  ASSERT_TRUE(sw->running());
  // Starting clears the previous sweep's rows.
  EXPECT_EQ(sw->model()->rowCount(), 0);
  // Waiting for at least 3 finished sets guarantees the cancelled table still has rows to sort.
  ASSERT_TRUE(QTest::qWaitFor([&] { return sw->model()->rowCount() >= 3; }, 60000));
  QTest::mouseClick(sw->cancelButton(), Qt::LeftButton);
  // Cancel disables itself at once, while running stays true until the work in progress winds
  // down. The following wait allows 10 s for that.
  EXPECT_FALSE(sw->cancelButton()->isEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sw->running(); }, 10000));
  const int kept = sw->model()->rowCount();
  EXPECT_GE(kept, 3);
  // Fewer than all 870 sets must be kept, which proves the cancel cut the sweep short.
  EXPECT_LT(kept, 29 * 30);
  // The message reports the kept count out of 870 and that the finished sets stay in the table.
  EXPECT_EQ(sw->messageLabel()->text(), QStringLiteral("已取消：完成 %1 / 870 组参数，表中保留已完成的组。").arg(kept));
  EXPECT_TRUE(sw->startButton()->isEnabled());
  EXPECT_FALSE(sw->cancelButton()->isEnabled());
  EXPECT_TRUE(sw->gridEdit()->isEnabled());
  sw->table()->sortByColumn(4, Qt::DescendingOrder);
  // Sorting by number must also hold on a partial table left by a cancel.
  expectDescendingNumbers(*sw, 4);
  // Closed and opened again from the menu: the same window, the ranges as typed.
  sw->close();
  // Closing only hides the window, so the menu brings back the same instance with its grid text
  // and rows intact.
  item->trigger();
  EXPECT_EQ(shownSweepWindow(), sw);
  EXPECT_EQ(sw->gridEdit()->text(), QStringLiteral("FAST=2:30,SLOW=31:60"));
  EXPECT_EQ(sw->model()->rowCount(), kept);
  sw->close();
  // An answer is queued before the main window is closed.
  run.sink.queueAnswer(true);
  w.close();
}

// A sweep as the trader starts it: the formula chosen by name, the grid typed.
void startSweep(SweepWindow& sw, const QString& formula, const QString& grid, int starts, int bars) {
  // A fatal ASSERT in this void helper returns only from the helper. Callers then run on, so their
  // later checks fail visibly.
  const int at = sw.formulaBox()->findData(formula);
  ASSERT_GE(at, 0) << formula.toStdString();
  sw.formulaBox()->setCurrentIndex(at);
  sw.gridEdit()->setText(grid);
  sw.startsBox()->setValue(starts);
  sw.barsBox()->setValue(bars);
  // The base period is chosen by its enum value stored as item data.
  sw.baseBox()->setCurrentIndex(sw.baseBox()->findData(static_cast<int>(BasePeriod::Day)));
  sw.jobsBox()->setValue(2);
  QTest::mouseClick(sw.startButton(), Qt::LeftButton);
  // The window must be running immediately after the click. If it is not, the message label's
  // reason is printed.
  ASSERT_TRUE(sw.running()) << sw.messageLabel()->text().toStdString();
}

// A set whose formula fails shows the failure in the table and no figures; a
// formula failing for every set (the catalogue's "SAR" on a run that starts
// with one bar) stops the sweep with its message.
TEST_F(MainWindowFlow, SweepShowsFailingSetsAndStopsOnAFormulaThatCannotRun) {
  FormulaStore store(home.path() / "Stock.Bin");
  const auto categories = store.Categories();
  ASSERT_TRUE(categories && !categories->empty());
  ASSERT_TRUE(store.Save(categories->front().name, "SWEEPEXIST", "有出错的参数", kExistN));
  ArchiveContext context;
  // The window is built directly on an empty ArchiveContext, with no main window or login behind
  // it.
  SweepWindow sw(context);
  sw.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&sw));

  // N=0:2 gives the three sets N=0, 1 and 2. Only N=0 trips the formula's error, since N below 1
  // is rejected.
  startSweep(sw, QStringLiteral("SWEEPEXIST"), QStringLiteral("N=0:2"), 3, 60);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sw.running(); }, 60000));
  // The failed set still gets a row, so there are 3 rows and not 2.
  ASSERT_EQ(sw.model()->rowCount(), 3) << sw.messageLabel()->text().toStdString();
  const QAbstractItemModel* m = sw.sortedModel();
  // With one parameter column, the figures start at column 1. The error column comes directly
  // after the last figure column and only appears when some set fails.
  const int figures = 1, errorColumn = 1 + static_cast<int>(kSweepSetColumns.size());
  ASSERT_EQ(m->columnCount(), errorColumn + 1);
  EXPECT_EQ(m->headerData(errorColumn, Qt::Horizontal).toString(), QStringLiteral("公式出错"));
  for (int r = 0; r < m->rowCount(); ++r) {
    // The failed row is identified by its parameter value N=0.
    const bool failed = m->index(r, 0).data().toInt() == 0;
    const QString error = m->index(r, errorColumn).data().toString();
    EXPECT_EQ(error.contains(QStringLiteral("EXIST(X,N)参数N不能小于1!")), failed) << r;
    // Every figure cell is blank for the failed set and filled for the others.
    for (int c = figures; c < errorColumn; ++c) EXPECT_EQ(m->index(r, c).data().toString().isEmpty(), failed) << r;
  }
  // Sorted by a figure either way, the failed set stays below the others.
  for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
    // A failed set has no figures to compare, so it must sink to the bottom, row 2, in both
    // orders.
    sw.table()->sortByColumn(figures, order);
    EXPECT_EQ(m->index(2, 0).data().toInt(), 0);
  }
  // Individual failures don't stop the sweep. The final message counts them instead.
  EXPECT_TRUE(sw.messageLabel()->text().contains(QStringLiteral("1 组参数的公式运行出错")))
      << sw.messageLabel()->text().toStdString();
  apptest::picture(&sw, "sweep_window_failed_set.png");

  // N=2:8:3 gives N = 2, 5 and 8, over 2 starts of 40 bars. Per the test's own comment, every one
  // of these sets fails.
  startSweep(sw, QStringLiteral("SAR"), QStringLiteral("N=2:8:3"), 2, 40);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sw.running(); }, 60000));
  EXPECT_TRUE(sw.messageLabel()->text().contains(QStringLiteral("每组参数都出错")))
      << sw.messageLabel()->text().toStdString();
  EXPECT_TRUE(sw.messageLabel()->text().contains(QStringLiteral("SAR 参数N小于1 或 数据长度小于N!")));
  // The stop message is shown in red.
  EXPECT_TRUE(sw.messageLabel()->styleSheet().contains(QStringLiteral("#c00000")));
  // A sweep stopped because every set failed leaves no row with a figure.
  for (int r = 0; r < m->rowCount(); ++r)
    EXPECT_TRUE(m->index(r, 1).data().toString().isEmpty()) << "a failed set shows a figure";
  apptest::picture(&sw, "sweep_window_formula_fails.png");
}

// The progress bar counts runs: one parameter set over many starts moves along.
TEST_F(MainWindowFlow, SweepProgressMovesWithinASingleSet) {
  FormulaStore store(home.path() / "Stock.Bin");
  const auto categories = store.Categories();
  ASSERT_TRUE(categories && !categories->empty());
  ASSERT_TRUE(store.Save(categories->front().name, "SWEEPZIG", "之字转向", kZigTurns));
  ArchiveContext context;
  SweepWindow sw(context);
  sw.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&sw));
  // One parameter set over 2000 starts of 150 bars, so any movement of the bar before the end must
  // come from counting runs within that set.
  startSweep(sw, QStringLiteral("SWEEPZIG"), QStringLiteral("N=3"), 2000, 150);
  EXPECT_EQ(sw.gridLabel()->text(), QStringLiteral("共 1 组参数 × 2000 个起点 = 2000 次运行"));
  int between = 0;
  QString label;
  // Polls every 20 ms until the sweep ends. It counts the times the bar sat strictly between empty
  // (0) and full (1000), and keeps the label seen at the last such poll.
  while (sw.running()) {
    QTest::qWait(20);
    const int v = sw.progressBar()->value();
    if (v > 0 && v < 1000) {
      ++between;
      label = sw.progressLabel()->text();
    }
  }
  EXPECT_GT(between, 0) << "the bar only moved when the set was done";
  // An intermediate value must not read as 0%.
  EXPECT_FALSE(label.startsWith(QStringLiteral("0%"))) << label.toStdString();
  EXPECT_EQ(sw.progressBar()->value(), 1000);
}

TEST(SweepSetTable, SortsByTheNumbersNotTheirText) {
  // A plain TEST has no window fixture, so this call makes sure a QApplication exists before a
  // widget is built.
  apptest::app();
  ArchiveContext context;
  SweepWindow sw(context);
  // A single parameter column, so column 1 holds the mean return and column 4 the profit factor.
  sw.model()->reset({"N"});
  std::vector<SweepSetResult> sets;
  const double means[] = {10, -2, 3.5, -11, 100};
  // An infinite profit factor must sort above every finite one.
  const double factors[] = {1.5, std::numeric_limits<double>::infinity(), 0.25, 12, 2};
  for (int i = 0; i < 5; ++i) {
    SweepSetResult r;
    r.values = {i + 1};
    r.meanReturn = means[i];
    r.profitFactor = factors[i];
    sets.push_back(r);
  }
  sw.model()->add(sets);
  sw.table()->sortByColumn(1, Qt::AscendingOrder);
  QStringList shown;
  for (const auto& [text, value] : column(sw, 1)) shown << text;
  // Sorted as text, "-11.00" would follow "-2.00" and "100.00" would come before "3.50". This
  // order is only reached by sorting on the numbers.
  EXPECT_EQ(shown, (QStringList{"-11.00", "-2.00", "3.50", "10.00", "100.00"}));
  sw.table()->sortByColumn(4, Qt::DescendingOrder);
  shown.clear();
  for (const auto& [text, value] : column(sw, 4)) shown << text;
  // Infinity is shown as "∞" but still sorts first in descending order.
  EXPECT_EQ(shown, (QStringList{"∞", "12.00", "2.00", "1.50", "0.25"}));
  // Gains red, losses green.
  EXPECT_EQ(sw.model()->index(0, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(200, 0, 0));
  EXPECT_EQ(sw.model()->index(1, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 130, 50));
}

}  // namespace
}  // namespace corvane
