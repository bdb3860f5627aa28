// The order controls of "期货交易" in the shown main window: the list of waiting
// orders follows the session through every refresh (orders, steps), "撤单" and
// Delete cancel the selected one, "挂单…" opens the order window at the current
// price; the trailing stop, break-even and risk boxes reach the order desk, and
// the trailing stop and "快捷键下单标记" come back after a restart.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "app/main_window.h"
#include "app/order_dialog.h"
#include "app/pending_orders_panel.h"
#include "app/settings_page.h"
#include "chart/trade_line_scene.h"
#include "main_window_fixture.h"
#include "session/session.h"
#include "window_test_support.h"

namespace corvane {
namespace {

using apptest::picture;
using apptest::ProgramRun;

class PendingOrdersFlow : public apptest::MainWindowFlow {
 protected:
  // The window shown on RBL8 a few bars into the run, with its panel.
  PendingOrdersPanel& start(ProgramRun& run, bool registerFirst = true) {
    EXPECT_TRUE(run.login(registerFirst));
    EXPECT_TRUE(run.show());
    run.session->instrumentLoader().EnterCode("RBL8");
    for (int i = 0; i < 3; ++i) run.window->nextButton()->click();
    auto* panel = run.window->findChild<PendingOrdersPanel*>();
    EXPECT_NE(panel, nullptr);
    return *panel;
  }
  static QStringList shown(const PendingOrdersPanel& panel) {
    QStringList rows;
    for (int i = 0; i < panel.orderList()->count(); ++i) rows << panel.orderList()->item(i)->text();
    return rows;
  }
  static QStringList inBook(TrainingSession& s) {
    QStringList rows;
    for (const PendingOrder& o : s.orderDesk().pendingOrders().Orders()) rows << QString::fromStdString(PendingOrderText(o));
    return rows;
  }
  static QCheckBox* autoStopsBox(MainWindow& w) {
    for (QCheckBox* c : w.findChildren<QCheckBox*>())
      if (c->text() == QStringLiteral("自动盈损")) return c;
    return nullptr;
  }
};

TEST_F(PendingOrdersFlow, ListFollowsTheOrdersAndCancelsTheSelectedOne) {
  ProgramRun run(home.path(), port + 11);
  PendingOrdersPanel& panel = start(run);
  MainWindow& w = *run.window;
  TrainingSession& s = *run.session;
  const double market = s.account().jsj();
  ASSERT_GT(market, 100);
  EXPECT_EQ(panel.orderList()->count(), 0);
  EXPECT_FALSE(panel.cancelButton()->isEnabled());
  // At 1280 × 800 the whole trading page is seen: the trading group not squeezed,
  // the panel below it and inside the page, its right-hand controls within the width.
  QWidget* page = w.rightPages()->widget(0);
  QWidget* group = w.positionMemo()->parentWidget();
  EXPECT_GE(group->height(), group->minimumSizeHint().height());
  EXPECT_GT(panel.mapTo(page, QPoint(0, 0)).y(), group->geometry().bottom());
  EXPECT_LE(panel.mapTo(page, QPoint(0, panel.height())).y(), page->height());
  for (QWidget* c : std::initializer_list<QWidget*>{panel.cancelButton(), panel.breakEvenBox(), panel.riskButton()})
    EXPECT_LE(c->mapTo(page, QPoint(c->width(), 0)).x(), page->width());
  EXPECT_GE(panel.riskButton()->width(), panel.riskButton()->sizeHint().width());

  // Orders placed through the engine show after the window's refresh, in the engine's words.
  auto place = [&](OrderKind kind, double price, int bars) {
    PendingOrder o;
    o.kind = kind;
    o.price = price;
    o.lots = 1;
    o.barsLeft = bars;
    return s.orderDesk().PlaceOrder(o);
  };
  ASSERT_TRUE(place(OrderKind::BuyLimit, std::floor(market * 0.8), 0));
  ASSERT_TRUE(place(OrderKind::SellLimit, std::ceil(market * 1.2), 0));
  const auto soon = place(OrderKind::SellStop, std::floor(market * 0.7), 1);  // waits one step
  ASSERT_TRUE(soon);
  w.refresh();
  EXPECT_EQ(shown(panel), inBook(s));
  ASSERT_EQ(panel.orderList()->count(), 3);
  EXPECT_TRUE(panel.orderList()->item(0)->text().contains(QStringLiteral("买入限价")));
  EXPECT_GE(panel.orderList()->viewport()->height(), 3 * panel.orderList()->sizeHintForRow(0));  // three whole rows
  picture(&w, "pending-orders.png");

  // A step refreshes the list too: the one-step order expires.
  panel.orderList()->item(1)->setSelected(true);
  w.nextButton()->click();
  EXPECT_EQ(s.orderDesk().pendingOrders().Find(*soon), nullptr);
  EXPECT_EQ(shown(panel), inBook(s));
  ASSERT_EQ(panel.orderList()->count(), 2);
  EXPECT_TRUE(panel.orderList()->item(1)->isSelected());  // the selection survives the refresh

  // "撤单" cancels the selected order only.
  ASSERT_TRUE(panel.cancelButton()->isEnabled());
  const int sellId = panel.selectedOrder();
  panel.cancelButton()->click();
  EXPECT_EQ(s.orderDesk().pendingOrders().Find(sellId), nullptr);
  EXPECT_EQ(shown(panel), inBook(s));
  ASSERT_EQ(panel.orderList()->count(), 1);
  EXPECT_FALSE(panel.cancelButton()->isEnabled());

  // Delete in the list does the same; without a selection it does nothing.
  panel.orderList()->setFocus();
  panel.orderList()->clearSelection();
  QTest::keyClick(panel.orderList(), Qt::Key_Delete);
  EXPECT_EQ(s.orderDesk().pendingOrders().Orders().size(), 1u);
  panel.orderList()->item(0)->setSelected(true);
  QTest::keyClick(panel.orderList(), Qt::Key_Delete);
  EXPECT_TRUE(s.orderDesk().pendingOrders().empty());
  EXPECT_EQ(panel.orderList()->count(), 0);
}

// "挂单…" opens with an order the desk accepts: a buy limit a few steps below the
// market. A refusal is said once, in the window (no box besides), and keeps
// what was typed; another kind moves the untouched price to its side.
TEST_F(PendingOrdersFlow, OrderWindowOpensWithAnOrderTheDeskAccepts) {
  ProgramRun run(home.path(), port + 12);
  PendingOrdersPanel& panel = start(run);
  TrainingSession& s = *run.session;
  const double market = s.account().jsj();
  ASSERT_GT(market, 0);
  run.window->quantityBox()->setFocus();
  run.window->quantityBox()->selectAll();
  QTest::keyClicks(run.window->quantityBox(), QStringLiteral("2"));
  int opened = 0;
  QString lotsShown, refusal, sellStopPrice;
  int kindShown = -1;
  double priceShown = 0;
  bool stayedOpen = false;
  qsizetype boxesForTheRefusal = -1;
  panel.runDialog = [&](QDialog& d) {
    auto& dialog = static_cast<OrderDialog&>(d);
    ++opened;
    kindShown = dialog.kindBox()->currentData().toInt();
    priceShown = dialog.priceEdit()->text().toDouble();
    lotsShown = dialog.lotsEdit()->text();
    dialog.show();
    QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    // Switched to a sell stop and back, the price follows the kind's side.
    dialog.kindBox()->setCurrentIndex(dialog.kindBox()->findData(static_cast<int>(OrderKind::SellStop)));
    sellStopPrice = dialog.priceEdit()->text();
    dialog.kindBox()->setCurrentIndex(dialog.kindBox()->findData(static_cast<int>(OrderKind::BuyLimit)));
    // Typed above the market the buy limit would fill at once: refused in the window.
    const auto messages = run.sink.messages.size();
    dialog.priceEdit()->setText(QString::number(std::ceil(market * 1.1)));
    dialog.priceEdit()->setModified(true);
    ok->click();
    stayedOpen = dialog.isVisible();
    refusal = dialog.error();
    boxesForTheRefusal = run.sink.messages.size() - messages;
    dialog.priceEdit()->setText(QString::number(priceShown, 'f', 2));
    ok->click();
    return dialog.result();
  };
  panel.placeButton()->click();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(kindShown, static_cast<int>(OrderKind::BuyLimit));
  EXPECT_LT(priceShown, market);
  EXPECT_GT(priceShown, market * 0.99);
  EXPECT_LT(sellStopPrice.toDouble(), market);
  EXPECT_EQ(lotsShown, QStringLiteral("2"));
  EXPECT_TRUE(stayedOpen);
  EXPECT_TRUE(refusal.contains(QStringLiteral("当前价"))) << refusal.toStdString();
  EXPECT_EQ(boxesForTheRefusal, 0);
  ASSERT_EQ(s.orderDesk().pendingOrders().Orders().size(), 1u);
  EXPECT_DOUBLE_EQ(s.orderDesk().pendingOrders().Orders()[0].price, priceShown);
  EXPECT_EQ(s.orderDesk().pendingOrders().Orders()[0].lots, 2);
  EXPECT_EQ(shown(panel), inBook(s));
}

TEST_F(PendingOrdersFlow, TrailingBreakEvenAndRiskBoxes) {
  ProgramRun run(home.path(), port + 13);
  PendingOrdersPanel& panel = start(run);
  MainWindow& w = *run.window;
  TrainingSession& s = *run.session;
  QCheckBox* autoStops = autoStopsBox(w);
  ASSERT_NE(autoStops, nullptr);
  autoStops->setChecked(false);
  auto type = [](QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
  };

  // A trailing distance switches "自动盈损" on; the unit follows the choice; 0 switches it off.
  type(panel.trailingBox(), QStringLiteral("15"));
  EXPECT_EQ(s.settings().trailingDistance, 15);
  EXPECT_FALSE(s.settings().trailingPercent);
  EXPECT_TRUE(s.settings().autoStops);
  EXPECT_TRUE(autoStops->isChecked());
  panel.trailingUnit()->setCurrentIndex(1);
  emit panel.trailingUnit()->activated(1);
  EXPECT_TRUE(s.settings().trailingPercent);
  EXPECT_EQ(s.settings().trailingDistance, 15);
  type(panel.trailingBox(), QStringLiteral("0"));
  EXPECT_EQ(s.settings().trailingDistance, 0);

  type(panel.breakEvenBox(), QStringLiteral("20"));
  EXPECT_EQ(s.settings().breakEvenPoints, 20);

  // Bad input is refused in words and changes nothing; the box shows the setting again.
  struct Case {
    QLineEdit* box;
    const char* text;
    const char* named;
  } cases[] = {{panel.trailingBox(), "abc", "移动止损"}, {panel.trailingBox(), "-5", "移动止损"},
               {panel.breakEvenBox(), "1e999", "保本"}};
  for (const Case& c : cases) {
    const double trailing = s.settings().trailingDistance, breakEven = s.settings().breakEvenPoints;
    const QString before = c.box->text();
    type(c.box, QString::fromUtf8(c.text));
    EXPECT_TRUE(run.sink.messages.last().contains(QString::fromUtf8(c.named))) << c.text;
    EXPECT_EQ(s.settings().trailingDistance, trailing) << c.text;
    EXPECT_EQ(s.settings().breakEvenPoints, breakEven) << c.text;
    EXPECT_EQ(c.box->text(), before) << c.text;
  }

  // "按风险算手数" puts the engine's lots into the quantity box.
  w.quantityBox()->setText(QStringLiteral("0"));
  s.settings().quantity = "0";
  type(panel.riskBox(), QStringLiteral("1"));  // Enter computes as the button does
  const QString lots = w.quantityBox()->text();
  EXPECT_GT(lots.toDouble(), 0);
  EXPECT_EQ(lots.toStdString(), s.settings().quantity);
  panel.riskBox()->setFocus();
  panel.riskBox()->selectAll();
  QTest::keyClicks(panel.riskBox(), QStringLiteral("2"));
  panel.riskButton()->click();
  EXPECT_EQ(w.quantityBox()->text().toStdString(), s.settings().quantity);
  EXPECT_GT(w.quantityBox()->text().toDouble(), lots.toDouble());
  EXPECT_EQ(s.settings().riskPercent, "2");
  // Refused (no number; more than the margin allows): the quantity stays, the reason is shown.
  for (const char* bad : {"1%", "90"}) {
    const auto messages = run.sink.messages.size();
    const QString quantity = w.quantityBox()->text();
    type(panel.riskBox(), QString::fromUtf8(bad));
    EXPECT_EQ(run.sink.messages.size(), messages + 1) << bad;
    EXPECT_EQ(w.quantityBox()->text(), quantity) << bad;
    EXPECT_EQ(panel.riskBox()->text(), QString::fromUtf8(bad)) << bad;  // what was typed stays to correct
  }
  picture(&w, "risk-boxes.png");
}

TEST_F(PendingOrdersFlow, TrailingStopAndKeyMarksComeBackAfterARestart) {
  {
    ProgramRun run(home.path(), port + 14);
    PendingOrdersPanel& panel = start(run);
    MainWindow& w = *run.window;
    TrainingSession& s = *run.session;
    panel.trailingBox()->setText(QStringLiteral("0.5"));
    panel.trailingUnit()->setCurrentIndex(1);
    emit panel.trailingUnit()->activated(1);
    ASSERT_EQ(s.settings().trailingDistance, 0.5);

    SettingsPage& page = *w.settingsPage();
    EXPECT_FALSE(page.keyMarksBox->isChecked());  // off by default
    page.keyMarksBox->click();
    EXPECT_TRUE(s.settings().keyOrderMarks);
    page.keyMarksBox->click();
    EXPECT_FALSE(s.settings().keyOrderMarks);
    page.keyMarksBox->click();
    w.leftPages()->setCurrentWidget(&page);
    picture(&w, "settings-key-marks.png");
    page.saveButton->click();
    run.sink.queueAnswer(true);
    w.close();
  }
  ProgramRun again(home.path(), port + 15);
  PendingOrdersPanel& panel = start(again, false);
  EXPECT_TRUE(again.session->settings().keyOrderMarks);
  EXPECT_TRUE(again.window->settingsPage()->keyMarksBox->isChecked());
  EXPECT_EQ(panel.trailingBox()->text(), QStringLiteral("0.5"));
  EXPECT_EQ(panel.trailingUnit()->currentText(), QStringLiteral("%"));
}

}  // namespace
}  // namespace corvane
