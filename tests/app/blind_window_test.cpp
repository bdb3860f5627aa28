// A blind run in the main window: started from the new-archive window's "盲训"
// box, no visible text names the instrument or a real date until "结束训练",
// which shows the score card.
#include <QAbstractButton>
#include <QPushButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStatusBar>
#include <QMouseEvent>
#include <QTextEdit>
#include <cmath>

#include <QApplication>

#include <QChart>
#include <QSet>
#include <QValueAxis>

#include "app/equity_chart.h"
#include "chart/trade_line_scene.h"
#include "chartview/chart_widget.h"
#include "main_window_fixture.h"

namespace corvane::apptest {
namespace {

QAction* actionNamed(QWidget* w, const QString& text) {
  for (QAction* a : w->findChildren<QAction*>())
    if (a->text() == text) return a;
  return nullptr;
}

// Every text a trader can see in `root`: captions, labels, boxes, buttons, the
// current entries of combo boxes (their lists name every instrument alike), the
// status bars.
QStringList visibleTexts(QWidget* root) {
  QStringList out{root->windowTitle()};
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisible()) continue;
    if (auto* l = qobject_cast<QLabel*>(w)) out << l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) out << e->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) out << b->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) out << c->currentText();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) out << p->toPlainText();
    if (auto* t = qobject_cast<QTextEdit*>(w)) out << t->toPlainText();
    if (auto* s = qobject_cast<QStatusBar*>(w)) out << s->currentMessage();
    out << w->toolTip();
  }
  return out;
}

TEST_F(MainWindowFlow, BlindRunHidesEverythingUntilItEnds) {
  ProgramRun run(home.path(), port);
  ASSERT_TRUE(run.login(true));
  ASSERT_TRUE(run.show());
  TrainingSession& s = *run.session;
  MainWindow& w = *run.window;

  actionNamed(&w, QStringLiteral("结束训练"))->trigger();
  QAction* newArchive = actionNamed(&w, QStringLiteral("新建存档"));
  ASSERT_NE(newArchive, nullptr);
  ASSERT_TRUE(newArchive->isEnabled());
  newArchive->trigger();
  QDialog* dialog = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(top); d && d->isVisible() && d->windowTitle() == QStringLiteral("新建存档"))
      dialog = d;
  ASSERT_NE(dialog, nullptr);
  QCheckBox* blind = nullptr;
  for (QCheckBox* c : dialog->findChildren<QCheckBox*>())
    if (c->text() == QStringLiteral("盲训")) blind = c;
  ASSERT_NE(blind, nullptr);
  blind->setChecked(true);
  for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
    if (b->text() == QStringLiteral("开启新训练")) b->click();
  ASSERT_TRUE(s.blind());

  // Trade and step a little, so the panels and the trade log have something.
  w.quantityBox()->setText(QStringLiteral("1"));
  s.settings().quantity = "1";
  w.chart()->setFocus();
  QTest::keyClick(w.chart(), Qt::Key_B, Qt::ControlModifier);
  for (int i = 0; i < 3; ++i) QTest::keyClick(w.chart(), Qt::Key_PageDown);
  QApplication::processEvents();

  const QRegularExpression realDate(QStringLiteral("(19[5-9]\\d|20\\d\\d)[-/年.]?[01]\\d"));
  for (const QString& text : visibleTexts(&w)) {
    EXPECT_FALSE(text.contains(QStringLiteral("RBL8")) || text.contains(QStringLiteral("CUL8"))) << text.toStdString();
    EXPECT_FALSE(realDate.match(text).hasMatch()) << text.toStdString();
  }
  picture(&w, "blind-run.png");

  // The card comes once the trading panel shows the real instrument: what the
  // panel holds when the card is given is what the session says now.
  QString panelAtCard, sessionAtCard;
  run.sink.onMessage = [&](MessageKind, const QString& text) {
    if (!text.contains(QStringLiteral("盲训成绩"))) return;
    panelAtCard = w.positionMemo()->toPlainText();
    sessionAtCard = QString::fromStdString(s.positionText()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  };
  actionNamed(&w, QStringLiteral("结束训练"))->trigger();
  run.sink.onMessage = nullptr;
  EXPECT_FALSE(s.blind());
  ASSERT_FALSE(panelAtCard.isEmpty());
  EXPECT_EQ(panelAtCard.toStdString(), sessionAtCard.toStdString());
  EXPECT_FALSE(panelAtCard.contains(QStringLiteral("？？？"))) << panelAtCard.toStdString();
  ASSERT_FALSE(run.sink.messages.isEmpty());
  EXPECT_TRUE(run.sink.messages.last().contains(QStringLiteral("盲训成绩"))) << run.sink.messages.last().toStdString();
  EXPECT_TRUE(run.sink.messages.last().contains(QString::fromStdString(s.account().scode)));
  EXPECT_TRUE(run.sink.messages.last().contains(QStringLiteral("自动测试信号：收益率"))) << run.sink.messages.last().toStdString();
  QApplication::processEvents();
  picture(&w, "blind-revealed.png");
}

// The labels a value axis draws: its ticks as Qt places them, in its format.
QStringList drawnLabels(const QValueAxis* axis) {
  QStringList out;
  std::vector<double> values;
  if (axis->tickType() == QValueAxis::TicksDynamic) {
    const double step = axis->tickInterval();
    for (double k = std::ceil((axis->min() - axis->tickAnchor()) / step - 1e-9); axis->tickAnchor() + k * step <= axis->max() + 1e-9 * step; ++k)
      values.push_back(axis->tickAnchor() + k * step);
  } else {
    for (int i = 0; i < axis->tickCount(); ++i)
      values.push_back(axis->min() + i * (axis->max() - axis->min()) / (axis->tickCount() - 1));
  }
  for (double v : values) out << QString::asprintf(axis->labelFormat().toLatin1().constData(), v);
  return out;
}

// The chart of blind returns beside the score card: round ticks, each label
// once, and zero never reads "-0", whatever returns it shows.
TEST(BlindReturnsChart, TicksAreRoundAndZeroNeverReadsMinusZero) {
  app();
  const std::vector<std::vector<double>> cases = {{0.0032}, {1.2, -0.8, 0.3}, {-1.5, 1.5}, {-0.04, 0.02, 0.01}, {-3.2, -0.5}};
  const QRegularExpression minusZero(QStringLiteral("^-0(\\.0*)?$"));
  for (const auto& values : cases) {
    EquityChart chart(QStringLiteral("盲训收益率(%)"), false);
    chart.resize(320, 220);
    chart.setValues(values);
    const auto axes = chart.chart()->axes(Qt::Vertical);
    ASSERT_EQ(axes.size(), 1);
    const auto* y = qobject_cast<QValueAxis*>(axes.first());
    ASSERT_NE(y, nullptr);
    const QStringList labels = drawnLabels(y);
    const QString shown = labels.join(QStringLiteral(", "));
    EXPECT_GE(labels.size(), 3) << shown.toStdString();
    EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), labels.size()) << shown.toStdString();
    for (const QString& l : labels) EXPECT_FALSE(minusZero.match(l).hasMatch()) << shown.toStdString();
    for (double v : values) {
      EXPECT_LE(y->min(), v);
      EXPECT_GE(y->max(), v);
    }
  }
}

}  // namespace
}  // namespace corvane::apptest

namespace corvane::apptest {
namespace {

// The whole way of a dragged order: the mouse on the main window's chart, the
// chart's report, the order desk, the order table and the lines handed back.
TEST_F(MainWindowFlow, DraggingAnOrderLineMovesTheOrderAndDeleteCancelsIt) {
  ProgramRun run(home.path(), port);
  ASSERT_TRUE(run.login(true));
  ASSERT_TRUE(run.show());
  TrainingSession& s = *run.session;
  ChartWidget* chart = run.window->chart();
  // A buy limit a little below the price, inside the visible prices.
  const PaneScene* main = s.chart().Scene().Of(s.chart().K_Main());
  ASSERT_NE(main, nullptr);
  const double price = s.account().jsj();
  // A sell limit near the top of the visible prices, above the market.
  const auto& area = s.chart().Scene().trades;
  const auto high = TradePriceAtRow(s.chart().Scene(), area.plotTop + 60);
  ASSERT_TRUE(high);
  ASSERT_GT(*high, price);
  const double placed = *high;
  const auto id = s.orderDesk().PlaceOrder({.kind = OrderKind::SellLimit, .price = placed, .lots = 1});
  ASSERT_TRUE(id);
  run.window->repaint();
  QApplication::processEvents();
  const auto& shapes = s.chart().Scene().trades.lines;
  ASSERT_EQ(shapes.size(), 1u);
  const int y = shapes[0].y, x = (shapes[0].left + shapes[0].right) / 3;
  QTest::mousePress(chart, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
  QMouseEvent move(QEvent::MouseMove, QPointF(x, y - 20), chart->mapToGlobal(QPointF(x, y - 20)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(chart, &move);
  QTest::mouseRelease(chart, Qt::LeftButton, Qt::NoModifier, QPoint(x, y - 20));
  QApplication::processEvents();
  const PendingOrder* moved = s.orderDesk().pendingOrders().Find(*id);
  ASSERT_NE(moved, nullptr);
  EXPECT_GT(moved->price, placed);  // higher on the screen: a higher price
  EXPECT_DOUBLE_EQ(s.chart().Trades().Lines()[0].price, moved->price);

  // Selected by the drag: Delete cancels it.
  chart->setFocus();
  QTest::keyClick(chart, Qt::Key_Delete);
  EXPECT_TRUE(s.orderDesk().pendingOrders().empty());
  const auto events = s.archive().LoadOrderEvents(s.context().currentArchive);
  ASSERT_TRUE(events);
  ASSERT_EQ(events->size(), 3u);
  EXPECT_EQ(events->at(1).event, OrderEvent::Moved);
  EXPECT_EQ(events->at(2).event, OrderEvent::Cancelled);
}

}  // namespace
}  // namespace corvane::apptest
