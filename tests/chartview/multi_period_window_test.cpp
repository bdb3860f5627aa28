// The multi-period window (offscreen): layouts shown, a period from the menu,
// following the replay, Esc.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "chartview/chart_widget.h"
#include "chartview/multi_period_window.h"
#include "common/paths.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

// Creates a QApplication only when none exists yet. argc and argv are static because QApplication
// keeps references to them for its whole life.
void mpApp() {
  static int argc = 1;
  static char name[] = "multi_period_window_test";
  static char* argv[] = {name, nullptr};
  if (!qApp) new QApplication(argc, argv);
}

// isVisible adds 0 or 1 for each of the kDzqCharts slots, so the sum is how many charts the
// current layout shows.
int shownCharts(MultiPeriodWindow& w) {
  int n = 0;
  for (int i = 0; i < kDzqCharts; ++i) n += w.chartWidget(i)->isVisible();
  return n;
}

TEST(MultiPeriodWindowTest, LayoutsMenuReplayAndEsc) {
  mpApp();
  testing::TempDir dir;
  setProgramDir(dir.path());
  QWidget host;
  host.resize(1200, 800);
  host.show();
  NullSink sink;
  Tstock stock{&sink};
  // Appends one daily Price for day i with open, high, low and close all 100 + i, dated 20200101 +
  // i.
  auto addDay = [&](int i) {
    Price p;
    p.Srq = 20200101 + i;
    p.Spk = p.Spg = p.Spd = p.Sps = 100.0f + i;
    stock.DMP[wsDay].value.push_back(p);
  };
  for (int i = 0; i < 40; ++i) addDay(i);
  MultiPeriodWindow w(nullptr, &host);
  QSignalSpy closed(&w, &MultiPeriodWindow::closed);
  // In a 1000x600 rectangle the four-chart layout puts chart 3 in the bottom-left quarter: 500 by
  // 300 at (0, 300).
  w.ShowOver(QRect(0, 0, 1000, 600), 1, 2, stock, "螺纹", "RBL8");
  ASSERT_TRUE(w.isVisible());
  EXPECT_EQ(shownCharts(w), 4);
  EXPECT_EQ(w.chartWidget(3)->geometry(), QRect(0, 300, 500, 300));  // 日线 bottom left
  EXPECT_EQ(w.view().Chart(3).Data().BarCount(), 40);
  w.SetLayout(kDzq9);
  EXPECT_EQ(shownCharts(w), 9);
  w.SetLayout(kDzqStacked);
  EXPECT_EQ(shownCharts(w), 2);
  w.SetLayout(kDzq6);
  EXPECT_EQ(shownCharts(w), 6);

  // One more bar revealed: every chart follows.
  addDay(40);
  // The bar count going from 40 to 41 shows the charts take the new day from the stock on Redraw.
  w.Redraw();
  EXPECT_EQ(w.view().Chart(3).Data().BarCount(), 41);

  // "周线" from chart 0's menu sets that chart only; the layout items are there.
  QMenu* menu = w.MenuFor(0);
  QAction* weekly = nullptr;
  QStringList captions;
  for (QAction* a : menu->actions()) {
    captions << a->text();
    if (a->text() == QStringLiteral("周线")) weekly = a;
  }
  EXPECT_TRUE(captions.contains(QStringLiteral("九图")));
  EXPECT_TRUE(captions.contains(QStringLiteral("二图左右")));
  ASSERT_NE(weekly, nullptr);
  // Only chart 0 switches to wsWeek; chart 1 keeps wsMin240.
  weekly->trigger();
  EXPECT_EQ(w.view().Chart(0).Options().period, wsWeek);
  EXPECT_EQ(w.view().Chart(1).Options().period, wsMin240);

  // Chart 4 is visible in the six-chart layout. Esc there hides the window and emits closed
  // exactly once.
  QTest::keyClick(w.chartWidget(4), Qt::Key_Escape);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(closed.count(), 1);
}

}  // namespace
}  // namespace corvane
