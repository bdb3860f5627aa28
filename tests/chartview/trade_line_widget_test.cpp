// Trade lines on the chart widget with the mouse and the keyboard (offscreen
// QTest): an order dragged to a new price as the session would move it, its
// close box and Delete cancelling it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <memory>
#include <vector>

#include "chart/tgp.h"
#include "chart/trade_line_scene.h"
#include "chartview/chart_widget.h"
#include "chartview/trade_line_renderer.h"
#include "common/paths.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

// Returns the process's QApplication, creating one only when qApp is still null, so every test in
// the process shares the same application; argc and argv are static because QApplication needs
// them to stay valid for its whole lifetime.
QApplication* tradeApp() {
  static int argc = 1;
  static char name[] = "trade_line_widget_test";
  static char* argv[] = {name, nullptr};
  static QApplication* a = qApp ? qApp : new QApplication(argc, argv);
  return static_cast<QApplication*>(a);
}

// The raw colour of the order; pixel checks compare against TradeLineInk of it on the current
// background, never against this value itself.
constexpr std::uint32_t kBuy = 0x3030FF;

class TradeLineWidgetTest : public ::testing::Test {
 protected:
  // The application must exist before any widget is built, and the window must be active before
  // events are sent; if the wait for activation fails, the assertion stops SetUp.
  void SetUp() override {
    tradeApp();
    setProgramDir(dir.path());
    chart = std::make_unique<TGP>();
    widget = std::make_unique<ChartWidget>(*chart);
    widget->resize(1000, 618);
    widget->show();
    widget->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(widget.get()));
    widget->setFocus();
    // 200 bars whose closes cycle through 3500 to 3549 (i % 50), each with its open 3 below, its
    // high 5 above and its low 6 below the close.
    const int n = 200;
    std::vector<double> date(n), time(n, 0), open(n), high(n), low(n), close(n), amount(n, 1000), vol(n, 5000);
    for (int i = 0; i < n; ++i) {
      date[i] = 20200101 + i;
      close[i] = 3500 + i % 50;
      open[i] = close[i] - 3;
      high[i] = close[i] + 5;
      low[i] = close[i] - 6;
    }
    for (auto [nm, v] : {std::pair{"date", &date}, {"time", &time}, {"open", &open}, {"high", &high},
                         {"low", &low}, {"close", &close}, {"amount", &amount}})
      chart->Data().SetSeries(nm, v->data(), n, false);
    chart->Data().SetSeries("vol", vol.data(), n, true);
    // What the session does: moves or cancels the order and hands the lines over again.
    chart->Trades().OnMoved = [this](const TradeLine& l, double price) {
      moves.push_back(price);
      std::vector<TradeLine> lines = chart->Trades().Lines();
      for (TradeLine& x : lines)
        if (x.orderId == l.orderId) x.price = price;
      chart->Trades().Set(lines);
      chart->ReDraw();
    };
    // Records the id and clears every line, so after a cancel the scene holds no trade lines at
    // all.
    chart->Trades().OnCancelled = [this](const TradeLine& l) {
      cancels.push_back(l.orderId);
      chart->Trades().Clear();
      chart->ReDraw();
    };
    const PaneGeometry& g = chart->Scene().Of(chart->K_Main())->geo;
    // The order sits 30% up the visible range, truncated to an integer; for a range of 3490 to
    // 3560 that is 3490 + 21 = 3511.
    price = static_cast<int>(g.MinValue + 0.3 * (g.MaxValue - g.MinValue));
    chart->Trades().Set({{TradeLineKind::PendingOrder, 12, price, "买入限价 1手", kBuy, true, true}});
    chart->ReDraw();
    // Composing lays out the scene and paints a frame, which line() and pixel() both read.
    widget->Compose();
  }
  void TearDown() override {
    widget.reset();
    chart.reset();
  }
  // Sends the move straight to the widget without moving a real cursor; during a drag the held
  // buttons must include LeftButton.
  void move(QPoint pos, Qt::MouseButtons buttons = Qt::NoButton) {
    QMouseEvent e(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget.get(), &e);
  }
  // at(0) throws if no line was laid out, rather than reading past an empty list.
  const TradeLineShape& line() const { return chart->Scene().trades.lines.at(0); }
  // Reads the last composed frame, so Compose must run after a change before pixels are checked.
  std::uint32_t pixel(int x, int y) const { return FromQColor(widget->Frame().pixelColor(x, y)); }

  testing::TempDir dir;
  std::unique_ptr<TGP> chart;
  std::unique_ptr<ChartWidget> widget;
  double price = 0;
  std::vector<double> moves;
  std::vector<int> cancels;
};

TEST_F(TradeLineWidgetTest, DraggingAnOrderMovesItToThePriceUnderTheMouse) {
  const int y = line().y, x = 400;
  const std::uint32_t ink = TradeLineInk(kBuy, chart->Look().background);
  EXPECT_EQ(pixel(line().left + 1, y), ink);
  move({x, y});
  EXPECT_EQ(widget->cursor().shape(), Qt::SplitVCursor);
  QTest::mousePress(widget.get(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
  move({x, y - 30}, Qt::LeftButton);
  move({x, y - 60}, Qt::LeftButton);
  // The expected price comes from the scene's own row-to-price mapping, so the check does not hang
  // on how rows round to prices.
  const double to = *TradePriceAtRow(chart->Scene(), y - 60);
  ASSERT_GT(to, price);
  widget->Compose();
  // The line follows the mouse; the old row is free again.
  EXPECT_EQ(line().y, chart->Scene().Of(chart->K_Main())->geo.ValueToY(to));
  EXPECT_EQ(pixel(line().left + 1, line().y), ink);
  EXPECT_NE(pixel(line().left + 1, y), ink);
  // While dragged, the label carries an arrow; after release and the callback it reads the plain
  // label again.
  EXPECT_NE(line().text.find("→"), std::string::npos);
  EXPECT_TRUE(moves.empty());
  QTest::mouseRelease(widget.get(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y - 60));
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0], to);
  widget->Compose();
  EXPECT_EQ(line().price, to);
  EXPECT_EQ(line().text, "买入限价 1手");
  EXPECT_EQ(pixel(line().left + 1, line().y), ink);
}

// The close box cancels order 12; a fresh order 13 is then set, a plain click on its row at x =
// 300 must report no move, and Delete cancels 13.
TEST_F(TradeLineWidgetTest, CloseBoxAndDeleteCancelTheOrder) {
  const TRect box = line().close;
  const QPoint inBox((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2);
  move(inBox);
  EXPECT_EQ(widget->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseClick(widget.get(), Qt::LeftButton, Qt::NoModifier, inBox);
  EXPECT_EQ(cancels, std::vector<int>{12});
  EXPECT_TRUE(chart->Scene().trades.lines.empty());

  chart->Trades().Set({{TradeLineKind::PendingOrder, 13, price, "买入限价 1手", kBuy, true, true}});
  chart->ReDraw();
  QTest::mouseClick(widget.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, line().y));
  EXPECT_TRUE(moves.empty());
  QTest::keyClick(widget.get(), Qt::Key_Delete);
  EXPECT_EQ(cancels, (std::vector<int>{12, 13}));
}

}  // namespace
}  // namespace corvane
