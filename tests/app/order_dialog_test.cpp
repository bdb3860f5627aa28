// Placing an order at a price from the chart's menu: the order items offered
// for the price under the menu, and the order window (prefilled fields, bad
// input told in the window, a refused order keeping everything typed).
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <memory>
#include <vector>

#include "app/chart_commands.h"
#include "app/order_dialog.h"
#include "chart/tgp.h"
#include "chartview/chart_widget.h"
#include "common/paths.h"
#include "session/order_menu.h"
#include "support/testsupport.h"
#include "window_test_support.h"

namespace corvane {
namespace {

// Two tests drive the chart's price menu and the order window. The first builds 150 rising bars,
// fills a menu from the chart's order items and records each placeOrder call instead of placing
// it. Opening the menu at different points checks which items are shown or enabled for that price.
// The second fills in an OrderDialog and swaps its place callback for a recorder with a switchable
// answer. That covers in-window errors for bad input, a refused order that keeps the window open,
// and an accepted one that closes it.
TEST(OrderMenu, OffersTheOrdersThatFitThePriceUnderTheMenu) {
  apptest::app();
  testing::TempDir dir;
  setProgramDir(dir.path());
  TGP chart;
  ChartWidget widget(chart);
  chart.SetSize(900, 600);
  // Closes run from 4000 to 4149, so the last close is 4149 and every bar spans close ±2.
  const int n = 150;
  std::vector<double> date(n), open(n), high(n), low(n), close(n), vol(n, 10);
  for (int i = 0; i < n; ++i) {
    date[i] = 20200101 + i;
    close[i] = 4000 + i;
    open[i] = close[i] - 1;
    high[i] = close[i] + 2;
    low[i] = close[i] - 2;
  }
  for (auto [name, v] : {std::pair{"date", &date}, {"open", &open}, {"high", &high}, {"low", &low}, {"close", &close}})
    chart.Data().SetSeries(name, v->data(), n, false);
  chart.Data().SetSeries("vol", vol.data(), n, true);
  ChartCommands commands(chart, &widget, nullptr);
  std::vector<std::pair<OrderKind, double>> asked;
  // Triggering an item calls this with its kind and the price under the menu point.
  commands.placeOrder = [&](OrderKind kind, double price) { asked.push_back({kind, price}); };
  QMenu menu;
  commands.fillMenu(&menu, chartOrderMenu(OrderMenuItems()));
  const QList<QAction*> items = menu.actions();
  // The checks below rely on this order: item 0 is the buy limit and item 2 the sell limit.
  ASSERT_EQ(items.size(), 4);

  ASSERT_NE(chart.Scene().Of(chart.K_Main()), nullptr);
  const PaneGeometry& g = chart.Scene().Of(chart.K_Main())->geo;
  const int below = g.ValueToY(4100);  // the last close is 4149
  auto openAt = [&](int x, int y) {
    chart.Pointer().PlaceMenu(x, y);
    // Emitting aboutToShow makes the commands recompute each item's visibility and enabled state
    // for the point just placed, as a real popup would.
    emit menu.aboutToShow();
  };
  auto shown = [&] {
    std::vector<bool> v;
    for (QAction* a : items) v.push_back(a->isVisible());
    return v;
  };
  openAt(400, below);
  EXPECT_EQ(shown(), (std::vector<bool>{true, false, false, true}));  // buy limit, sell stop
  items[0]->trigger();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].first, OrderKind::BuyLimit);
  // The price passed is the same one TradePriceAt gives for that point; it lies within 1 of 4100
  // because it is read back from a pixel row.
  EXPECT_EQ(asked[0].second, *TradePriceAt(chart.Scene(), 400, below));
  EXPECT_NEAR(asked[0].second, 4100, 1);
  openAt(400, g.t + 1);  // near the top of the pane: above the last close
  EXPECT_EQ(shown(), (std::vector<bool>{false, true, true, false}));
  items[2]->trigger();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].first, OrderKind::SellLimit);
  // Over the volume pane: all four shown, none can be chosen.
  openAt(400, chart.Scene().panes[1].top + 20);
  EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, true}));
  for (QAction* a : items) EXPECT_FALSE(a->isEnabled());
  // Triggering a disabled QAction does nothing, so the count stays at two.
  items[0]->trigger();
  EXPECT_EQ(asked.size(), 2u);
}

TEST(OrderWindow, PrefillsPlacesAndKeepsWhatWasTypedWhenRefused) {
  apptest::app();
  // The kind, price text and lots text given here must appear unchanged in the fields.
  OrderDialog d(OrderKind::SellStop, QStringLiteral("3480"), QStringLiteral("2"));
  EXPECT_EQ(d.kindBox()->currentText(), QStringLiteral("跌破卖出"));
  EXPECT_EQ(d.priceEdit()->text(), QStringLiteral("3480"));
  EXPECT_EQ(d.lotsEdit()->text(), QStringLiteral("2"));
  EXPECT_EQ(d.barsBox()->text(), QStringLiteral("撤单前有效"));
  std::vector<PendingOrder> placed;
  bool accept = false;
  // The return value is the answer: false means refused, so the window must stay open.
  d.place = [&](const PendingOrder& o) {
    placed.push_back(o);
    return accept;
  };
  d.show();
  QPushButton* ok = d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
  ASSERT_NE(ok, nullptr);

  // Bad input: told in the window, nothing placed, the window stays.
  struct Case {
    QLineEdit* field;
    QString text;
    const char* reason;
  } cases[] = {{d.priceEdit(), QStringLiteral("三千"), "价格"},  {d.priceEdit(), QStringLiteral("0"), "价格"},
               {d.lotsEdit(), QStringLiteral(""), "数量"},       {d.lotsEdit(), QStringLiteral("-1"), "数量"},
               {d.stopEdit(), QStringLiteral("abc"), "止损价"},  {d.targetEdit(), QStringLiteral("1e999"), "止盈价"}};
  // Each case breaks one field and clicks OK. It expects the error to name that field, then
  // restores the field so the next case fails only on its own field.
  for (const Case& c : cases) {
    const QString before = c.field->text();
    c.field->setText(c.text);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(placed.empty()) << c.reason;
    EXPECT_TRUE(d.isVisible()) << c.reason;
    EXPECT_TRUE(d.error().contains(QString::fromUtf8(c.reason))) << d.error().toStdString();
    c.field->setText(before);
  }

  // A refused order: the window stays with what was typed.
  d.kindBox()->setCurrentIndex(d.kindBox()->findText(QStringLiteral("买入限价")));
  d.priceEdit()->setText(QStringLiteral("3470.5"));
  d.stopEdit()->setText(QStringLiteral("3440"));
  // A blank target, even a space, means no take-profit and is stored as 0.
  d.targetEdit()->setText(QStringLiteral(" "));
  d.barsBox()->setValue(5);
  QTest::mouseClick(ok, Qt::LeftButton);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_TRUE(d.isVisible());
  EXPECT_TRUE(d.error().isEmpty());
  EXPECT_EQ(d.priceEdit()->text(), QStringLiteral("3470.5"));
  const PendingOrder& o = placed[0];
  EXPECT_EQ(o.kind, OrderKind::BuyLimit);
  EXPECT_EQ(o.price, 3470.5);
  // Lots stay 2 from the constructor, since that field was never retyped.
  EXPECT_EQ(o.lots, 2);
  EXPECT_EQ(o.stopLoss, 3440);
  EXPECT_EQ(o.takeProfit, 0);  // blank: none
  EXPECT_EQ(o.barsLeft, 5);
  // Placed: the window closes.
  accept = true;
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_EQ(placed.size(), 2u);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace corvane
