// The trade lines on the price pane without a window system: where they are
// laid out, the edge tags of orders beyond the visible prices, the hit test,
// dragging, the close box, Delete, and the order items of the pop-up menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "chart/chart_input.h"
#include "chart/hittest.h"
#include "chart/pane_commands.h"
#include "chart/tgp.h"
#include "chart_test_fixture.h"

namespace corvane {
namespace {

TradeLine order(int id, double price, const std::string& caption = "买入限价") {
  TradeLine l;
  l.kind = TradeLineKind::PendingOrder;
  l.orderId = id;
  l.price = price;
  l.label = caption + " 1手";
  l.colour = 0x3030FF;
  l.draggable = l.closable = true;
  return l;
}
TradeLine exitLine(TradeLineKind kind, double price) { return {kind, 0, price, "止损", 0xFF9020, true, false}; }
TradeLine position(double price) { return {TradeLineKind::Position, 0, price, "多 1手", 0x00D7FF, false, false}; }

// 300 bars closing at 100 + i: the visible ones (the last 180 or so) span about
// 220 to 400 on the main pane, rows 0..299 of the control.
class TradeLinesTest : public charttest::ChartTest {
 protected:
  void SetUp() override {
    ChartTest::SetUp();
    charttest::feedBars(*chart, 300, 100);
    input = std::make_unique<ChartInput>(*chart);
    chart->Trades().OnMoved = [this](const TradeLine& l, double price) { moved.push_back({l, price}); };
    chart->Trades().OnCancelled = [this](const TradeLine& l) { cancelled.push_back(l); };
  }
  void set(std::vector<TradeLine> lines) {
    chart->Trades().Set(std::move(lines));
    chart->ReDraw();
  }
  const TradeLinesScene& trades() const { return chart->Scene().trades; }
  const PaneScene& main() const { return *chart->Scene().Of(chart->K_Main()); }
  // A price on the visible range, `share` of the way from its low to its high, on whole units.
  double priceAt(double share) const {
    return std::round(main().geo.MinValue + share * (main().geo.MaxValue - main().geo.MinValue));
  }
  const TradeLineShape* shapeOf(int index) const {
    for (const TradeLineShape& s : trades().lines)
      if (s.index == index) return &s;
    return nullptr;
  }

  std::unique_ptr<ChartInput> input;
  struct Move {
    TradeLine line;
    double price;
  };
  std::vector<Move> moved;
  std::vector<TradeLine> cancelled;
};

TEST_F(TradeLinesTest, VisibleLinesLieOnTheRowsOfTheirPrices) {
  const double a = priceAt(0.25), b = priceAt(0.5), c = priceAt(0.8);
  set({order(7, a), exitLine(TradeLineKind::Stop, b), position(c)});
  const PaneScene& s = main();
  ASSERT_EQ(trades().pane, 0);
  ASSERT_EQ(trades().lines.size(), 3u);
  EXPECT_EQ(trades().plotTop, s.t);
  EXPECT_EQ(trades().plotBottom, s.H - s.b);
  EXPECT_EQ(trades().decimals, 0);  // the closes are whole numbers
  EXPECT_EQ(trades().lastClose, 399);
  for (int i = 0; i < 3; ++i) {
    const TradeLineShape* l = shapeOf(i);
    ASSERT_NE(l, nullptr);
    SCOPED_TRACE(l->line.label);
    // The row the candles of that price are drawn on (the main pane starts at row 0).
    EXPECT_EQ(l->y, s.geo.ValueToY(l->line.price));
    EXPECT_EQ(l->left, s.m + 1);
    EXPECT_EQ(l->right, s.e - 1);
    // Label (and close box) left of the newest bars, centred on the row.
    const TRect& last = l->line.closable ? l->close : l->label;
    EXPECT_LT(last.Right, s.X(s.nRight - 20));
    EXPECT_GE(l->label.Left, trades().plotLeft);
    EXPECT_EQ(l->edge, TradeLineEdge::None);
    EXPECT_LE(l->label.Top, l->y);
    EXPECT_GT(l->label.Bottom, l->y);
    EXPECT_EQ(l->text, l->line.label);
    EXPECT_EQ(l->dashed, l->line.kind == TradeLineKind::PendingOrder);
    // The price tag on the right axis.
    EXPECT_EQ(l->tag.Left, s.e);
    EXPECT_EQ(l->tag.Right, s.W);
    char price[32];
    std::snprintf(price, sizeof price, "%.0f", l->line.price);
    EXPECT_EQ(l->tagText, price);
  }
  EXPECT_EQ(shapeOf(0)->close.Right - shapeOf(0)->close.Left, s.g);
  EXPECT_EQ(shapeOf(0)->label.Right, shapeOf(0)->close.Left);
  EXPECT_EQ(shapeOf(1)->close.Right, shapeOf(1)->close.Left);  // the stop has no close box

  // Without the right axis the tags go on the left one.
  chart->SetOption(&ChartOptions::showRightAxis, false);
  ASSERT_FALSE(trades().lines.empty());
  EXPECT_EQ(trades().lines[0].tag.Left, 0);
  EXPECT_EQ(trades().lines[0].tag.Right, main().m);
}

// Label, close box and all: what a line puts over the chart beside its row.
TRect boxOf(const TradeLineShape& l) {
  TRect r = l.label;
  if (l.close.Right > l.close.Left) r.Right = std::max(r.Right, l.close.Right);
  return r;
}
bool intersect(const TRect& a, const TRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

TEST_F(TradeLinesTest, EveryLineBeyondTheVisiblePricesIsAMarkerAtItsEdge) {
  const double high = main().geo.MaxValue, low = main().geo.MinValue;
  set({order(1, high + 50), order(2, 99999, "卖出限价"), order(3, low - 30, "买入限价"), position(high + 10),
       exitLine(TradeLineKind::Stop, low - 10), exitLine(TradeLineKind::Target, high + 20)});
  ASSERT_EQ(trades().lines.size(), 6u);
  const int g = main().g;
  std::vector<const TradeLineShape*> top, bottom;
  for (int i = 0; i < 6; ++i) {
    const TradeLineShape* l = shapeOf(i);
    ASSERT_NE(l, nullptr) << i;
    SCOPED_TRACE(l->line.label);
    const bool above = l->line.price > high;
    EXPECT_EQ(l->edge, above ? TradeLineEdge::Top : TradeLineEdge::Bottom);
    EXPECT_EQ(l->y, above ? trades().plotTop : trades().plotBottom);
    EXPECT_GE(l->left, l->right);             // no line across the chart
    EXPECT_GE(l->tag.Left, l->tag.Right);     // and no price tag at a row that is not its price
    EXPECT_EQ(l->text, l->line.label);
    EXPECT_EQ(l->label.Bottom - l->label.Top, g);
    // Orders keep their close box; the stop, the target and the position have none.
    EXPECT_EQ(l->close.Right - l->close.Left, l->line.closable ? g : 0);
    (above ? top : bottom).push_back(l);
  }
  // Stacked from the edge inwards, the price farthest out nearest the edge.
  auto byTop = [](const TradeLineShape* a, const TradeLineShape* b) { return a->label.Top < b->label.Top; };
  std::sort(top.begin(), top.end(), byTop);
  std::sort(bottom.begin(), bottom.end(), byTop);
  EXPECT_EQ(top.front()->line.price, 99999);
  EXPECT_EQ(top.front()->label.Top, trades().plotTop + 1);
  for (std::size_t i = 1; i < top.size(); ++i) EXPECT_GT(top[i - 1]->line.price, top[i]->line.price);
  EXPECT_EQ(bottom.back()->line.price, low - 30);
  EXPECT_EQ(bottom.back()->label.Bottom, trades().plotBottom);
  for (std::size_t i = 1; i < bottom.size(); ++i) EXPECT_GT(bottom[i - 1]->line.price, bottom[i]->line.price);

  // Scrolled back so that the price comes into view, the order is a line again.
  chart->DragBy(-10000);
  chart->ReDraw();
  const double early = priceAt(0.5);
  set({order(1, early)});
  ASSERT_EQ(trades().lines.size(), 1u);
  EXPECT_EQ(trades().lines[0].edge, TradeLineEdge::None);
  EXPECT_EQ(trades().lines[0].y, main().geo.ValueToY(early));
}

TEST_F(TradeLinesTest, AFarOrdersMarkerIsSelectedCancelledAndNeverDragged) {
  set({order(6, 99999, "卖出限价"), exitLine(TradeLineKind::Stop, 1)});
  ASSERT_NE(shapeOf(0), nullptr);
  ASSERT_NE(shapeOf(1), nullptr);
  const TradeLineShape& far = *shapeOf(0);
  ASSERT_EQ(far.edge, TradeLineEdge::Top);
  const TRect label = far.label, box = far.close;
  const int lx = label.Left + 3, ly = (label.Top + label.Bottom) / 2;
  const int cx = (box.Left + box.Right) / 2, cy = (box.Top + box.Bottom) / 2;
  EXPECT_EQ(TradeLineAt(chart->Scene(), lx, ly).line, 0);
  EXPECT_FALSE(TradeLineAt(chart->Scene(), lx, ly).closeBox);
  EXPECT_EQ(TradeLineAt(chart->Scene(), cx, cy).line, 0);
  EXPECT_TRUE(TradeLineAt(chart->Scene(), cx, cy).closeBox);
  // The stop's marker can be selected too (it has no close box).
  const TradeLineShape& stop = *shapeOf(1);
  ASSERT_EQ(stop.edge, TradeLineEdge::Bottom);
  EXPECT_EQ(chart->Scene().trades.lines[TradeLineAt(chart->Scene(), stop.label.Left + 3, stop.label.Top + 2).line].index,
            1);

  // Pressed, moved and let go: selected, and the order stays where it is.
  input->MouseDown(lx, ly);
  EXPECT_TRUE(chart->Pointer().tradeSelected.on);
  EXPECT_FALSE(chart->Pointer().tradeDragged.on);
  input->MouseMove(lx, ly + 80, true);
  input->MouseUp(lx, ly + 80);
  EXPECT_TRUE(moved.empty());
  EXPECT_TRUE(shapeOf(0)->selected);
  // Delete cancels it.
  EXPECT_TRUE(input->KeyDown(ChartKey::Delete));
  ASSERT_EQ(cancelled.size(), 1u);
  EXPECT_EQ(cancelled[0].orderId, 6);
  // So does a click in its close box.
  input->MouseDown(cx, cy);
  input->MouseUp(cx, cy);
  ASSERT_EQ(cancelled.size(), 2u);
  EXPECT_EQ(cancelled[1].orderId, 6);
}

// Bars falling from 400 by one a bar: the newest bar is the lowest.
void feedFalling(TGP& chart, int n) {
  std::vector<double> date(n), time(n, 930), open(n), high(n), low(n), close(n), amount(n, 5), vol(n, 7);
  for (int i = 0; i < n; ++i) {
    date[i] = 20200101 + i;
    close[i] = 400 - i;
    open[i] = close[i] + 0.5;
    high[i] = close[i] + 1;
    low[i] = close[i] - 1;
  }
  for (auto [name, v] : {std::pair{"date", &date}, {"time", &time}, {"open", &open}, {"high", &high},
                         {"low", &low}, {"close", &close}, {"amount", &amount}, {"vol", &vol}})
    chart.Data().SetSeries(name, v->data(), n, std::string(name) == "vol");
}

// Order items as a window gives them (the chart knows no order kinds): a buy
// limit, a buy stop, a sell limit and a sell stop.
std::vector<ChartMenuEntry> orderMenu() {
  using S = PriceSide;
  return chartOrderMenu({{"在此价格买入限价…", 0, S::BelowLastClose},
                         {"在此价格突破买入（止损单）…", 1, S::AtOrAboveLastClose},
                         {"在此价格卖出限价…", 2, S::AtOrAboveLastClose},
                         {"在此价格跌破卖出（止损单）…", 3, S::BelowLastClose}});
}

TEST_F(TradeLinesTest, RoomAboveAndBelowTheBarsForOrdersAtPricesNotYetTraded) {
  const std::vector<ChartMenuEntry> menu = orderMenu();
  struct Case {
    const char* what;
    bool falling;
  } cases[] = {{"falling: below the newest bar", true}, {"rising: above the newest bar", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.falling) feedFalling(*chart, 300);
    else charttest::feedBars(*chart, 300, 100);
    chart->ReDraw();
    const PaneScene& s = main();
    const int newest = s.nRight - 1;
    const double extreme = c.falling ? s.low.at(newest) : s.high.at(newest);
    const int row = s.geo.ValueToY(extreme);
    // At least a line of text between the newest bar and the edge of the plotting area.
    const int room = c.falling ? trades().plotBottom - row : row - trades().plotTop;
    EXPECT_GE(room, s.g);
    const int x = s.Xc(newest);
    const int from = c.falling ? row + 2 : trades().plotTop, to = c.falling ? trades().plotBottom : row - 2;
    for (int y = from; y <= to; ++y) {
      chart->Pointer().PlaceMenu(x, y);
      for (const ChartMenuEntry& e : menu) {
        ASSERT_TRUE(chartCommandEnabled(*chart, e.item)) << e.item.caption << " row " << y;
        const double price = orderAtMenu(*chart, e.item)->price;
        if (c.falling) EXPECT_LT(price, extreme) << y;
        else EXPECT_GT(price, extreme) << y;
      }
    }
  }
}

TEST_F(TradeLinesTest, LabelsKeepOffTheNewestBarsAndOffEachOther) {
  constexpr int kNewest = 20;  // the bars no label may cover
  struct Case {
    const char* what;
    int bars;
  } cases[] = {{"a full chart", 300}, {"a few bars at the left", 12}, {"one bar", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    charttest::feedBars(*chart, c.bars, 100);
    chart->ReDraw();
    const double hi = main().geo.MaxValue, lo = main().geo.MinValue;
    const double mid = std::round((hi + lo) / 2);
    // Lines a row or two apart, markers beyond both edges.
    set({order(1, mid, "买入限价"), exitLine(TradeLineKind::Stop, mid - 0.1), position(mid + 0.1),
         exitLine(TradeLineKind::Target, mid + 0.2), order(2, 99999, "卖出限价"), order(3, hi + 5, "买入止损"),
         order(4, lo - 5, "卖出止损"), order(5, lo - 9, "买入限价")});
    const PaneScene& s = main();
    ASSERT_EQ(trades().lines.size(), 8u);
    const int first = std::max(s.nRight - kNewest, s.nLeft);
    const int newestLeft = s.X(first), newestRight = s.X(s.nRight - 1) + static_cast<int>(std::ceil(s.Q)) + 1;
    std::vector<TRect> boxes;
    for (const TradeLineShape& l : trades().lines) {
      SCOPED_TRACE(l.line.label);
      const TRect b = boxOf(l);
      EXPECT_GE(b.Left, trades().plotLeft);
      EXPECT_LE(b.Right, trades().plotRight + 1);
      EXPECT_GE(b.Top, trades().plotTop);
      EXPECT_LE(b.Bottom, trades().plotBottom + 1);
      EXPECT_TRUE(b.Right <= newestLeft || b.Left >= newestRight)
          << b.Left << ".." << b.Right << " over the newest bars " << newestLeft << ".." << newestRight;
      boxes.push_back(b);
    }
    for (std::size_t i = 0; i < boxes.size(); ++i)
      for (std::size_t j = i + 1; j < boxes.size(); ++j)
        EXPECT_FALSE(intersect(boxes[i], boxes[j]))
            << trades().lines[i].line.label << " / " << trades().lines[j].line.label;
    // Higher prices higher up, and the price tags on the axis apart too.
    for (const TradeLineShape& a : trades().lines)
      for (const TradeLineShape& b : trades().lines) {
        if (a.line.price > b.line.price) EXPECT_LT(a.label.Top, b.label.Top) << a.line.label << " / " << b.line.label;
        if (&a != &b && a.tag.Right > a.tag.Left && b.tag.Right > b.tag.Left)
          EXPECT_FALSE(intersect(a.tag, b.tag)) << a.line.label << " / " << b.line.label;
      }
  }
}

TEST_F(TradeLinesTest, RowsGivePricesOnTheGridOfTheCloses) {
  const int top = trades().plotTop, bottom = trades().plotBottom;
  ASSERT_GT(main().geo.PixelsPerValue(), 1);  // rows finer than a unit of price
  // Whole-number closes: every row gives a whole price drawn on that row or the next.
  for (int y = top; y <= bottom; ++y) {
    const std::optional<double> p = TradePriceAtRow(chart->Scene(), y);
    ASSERT_TRUE(p) << y;
    EXPECT_EQ(*p, std::round(*p)) << y;
    EXPECT_LE(std::abs(main().geo.ValueToY(*p) - y), 1) << y;
  }
  // The row of every visible price gives that price back.
  for (double price = std::ceil(main().geo.MinValue); price <= main().geo.MaxValue; ++price)
    EXPECT_EQ(TradePriceAtRow(chart->Scene(), main().geo.ValueToY(price)), price) << price;
  EXPECT_FALSE(TradePriceAtRow(chart->Scene(), top - 1));
  EXPECT_FALSE(TradePriceAtRow(chart->Scene(), bottom + 1));
  EXPECT_FALSE(TradePriceAt(chart->Scene(), main().e + 5, 100));  // over the axis
  EXPECT_FALSE(TradePriceAt(chart->Scene(), 400, 350));           // in the volume pane
  EXPECT_TRUE(TradePriceAt(chart->Scene(), 400, 100));

  // Closes in tenths (stored as floats): prices in tenths.
  charttest::feedBars(*chart, 300, 100.3);
  chart->ReDraw();
  EXPECT_EQ(trades().decimals, 1);
  const double p = *TradePriceAtRow(chart->Scene(), 100);
  EXPECT_NEAR(p * 10, std::round(p * 10), 1e-9);
  EXPECT_EQ(FormatTradePrice(trades(), 250.25), "250.2");

  // No bars: nothing is laid out and no row has a price.
  chart->Data().Clear();
  chart->Trades().Set({order(1, 250)});
  chart->ReDraw();
  EXPECT_EQ(trades().pane, -1);
  EXPECT_TRUE(trades().lines.empty());
  EXPECT_FALSE(TradePriceAtRow(chart->Scene(), 100));
}

TEST_F(TradeLinesTest, HitTestFindsCloseBoxesLabelsAndLinesWithinFourRows) {
  const double a = priceAt(0.3), c = priceAt(0.7);
  set({order(5, a), position(c)});
  const TradeLineShape& o = *shapeOf(0);
  const TradeLineShape& p = *shapeOf(1);
  struct Case {
    int x, y, line;
    bool closeBox;
    const char* what;
  } cases[] = {
      {300, o.y, 0, false, "on the order's line"},
      {300, o.y - 4, 0, false, "four rows above"},
      {300, o.y + 4, 0, false, "four rows below"},
      {300, o.y + 5, -1, false, "five rows below"},
      {o.left - 1, o.y, -1, false, "left of the plotting area"},
      {(o.close.Left + o.close.Right) / 2, o.label.Top + 1, 0, true, "in the close box"},
      {o.label.Left + 2, o.label.Bottom - 1, 0, false, "in the label, off the line"},
      {300, p.y, -1, false, "the position's line acts on nothing"},
      {(o.tag.Left + o.tag.Right) / 2, o.y, -1, false, "the price tag"},
  };
  for (const Case& c : cases) {
    const TradeLineHit hit = TradeLineAt(chart->Scene(), c.x, c.y);
    EXPECT_EQ(hit.line, c.line) << c.what;
    EXPECT_EQ(hit.closeBox, c.closeBox) << c.what;
  }
  // Two lines within reach: the nearer one.
  set({order(1, a), order(2, a + 1)});
  const int y1 = shapeOf(0)->y, y2 = shapeOf(1)->y;
  ASSERT_LT(y2, y1);
  ASSERT_LE(y1 - y2, 8);
  EXPECT_EQ(chart->Scene().trades.lines[TradeLineAt(chart->Scene(), 300, y1).line].index, 0);
  EXPECT_EQ(chart->Scene().trades.lines[TradeLineAt(chart->Scene(), 300, y2).line].index, 1);
}

TEST_F(TradeLinesTest, DraggingALineReportsThePriceOfTheRowItWasLetGoOn) {
  const double a = priceAt(0.4);
  // A horizontal user line under the order: the trade line takes the press.
  XXLine user;
  user.FType = 29;
  user.Fweek = wsDay;
  user.FPointCount = 1;
  user.FXX = {250, 0, 0};
  user.FYY = {static_cast<float>(a), 0, 0};
  chart->K_Main().FLine.push_back(user);
  set({order(9, a)});
  const int y = shapeOf(0)->y;
  const int leftBar = chart->View().LeftBar();

  // Grabbed three rows below the line, the line keeps that distance to the mouse.
  EXPECT_TRUE(input->MouseDown(400, y + 3));
  EXPECT_EQ(input->Shape(), MouseShape::SplitV);
  EXPECT_TRUE(chart->Pointer().tradeDragged.on);
  input->MouseMove(420, y + 23, true);
  input->MouseMove(440, y + 43, true);
  const double expected = *TradePriceAtRow(chart->Scene(), y + 40);
  EXPECT_LE(std::abs(main().geo.ValueToY(expected) - (y + 40)), 1);
  ASSERT_EQ(trades().lines.size(), 1u);
  const TradeLineShape& dragged = trades().lines[0];
  EXPECT_TRUE(dragged.dragged);
  EXPECT_EQ(dragged.price, expected);
  EXPECT_EQ(dragged.y, main().geo.ValueToY(expected));
  char text[64];
  std::snprintf(text, sizeof text, "买入限价 1手 → %.0f", expected);
  EXPECT_EQ(dragged.text, text);  // the label shows the new price while dragged
  EXPECT_TRUE(moved.empty());
  input->MouseUp(440, y + 43);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].line.orderId, 9);
  EXPECT_EQ(moved[0].price, expected);
  // Neither the view scrolled nor the user line moved or was selected.
  EXPECT_EQ(chart->View().LeftBar(), leftBar);
  EXPECT_EQ(chart->K_Main().FLine[0].FYY[0], static_cast<float>(a));
  EXPECT_FALSE(chart->K_Main().FLine[0].Bedit);
  // Until the session hands over the moved line, it stays at its price, selected.
  EXPECT_FALSE(trades().lines[0].dragged);
  EXPECT_EQ(trades().lines[0].price, a);
  EXPECT_TRUE(trades().lines[0].selected);
  // A double click on it neither shows the cursor nor maximises anything.
  input->DoubleClick(400, y);
  EXPECT_FALSE(chart->Options().showCursor);
}

TEST_F(TradeLinesTest, DragsThatMoveNothingReportNothing) {
  const double a = priceAt(0.4);
  set({order(3, a), exitLine(TradeLineKind::Stop, priceAt(0.7))});
  const int y = shapeOf(0)->y;
  // Let go where it was.
  input->MouseDown(400, y);
  input->MouseMove(400, y + 1, true);
  input->MouseMove(400, y, true);
  input->MouseUp(400, y);
  EXPECT_TRUE(moved.empty());
  // The release went elsewhere: the next move without the button drops the drag.
  input->MouseDown(400, y);
  input->MouseMove(400, y + 30, true);
  input->MouseMove(400, y + 30, false);
  EXPECT_FALSE(chart->Pointer().tradeDragged.on);
  EXPECT_EQ(trades().lines[0].price, a);
  input->MouseUp(400, y + 30);
  EXPECT_TRUE(moved.empty());
  // The order filled during the drag: its line is gone, nothing is moved.
  input->MouseDown(400, y);
  input->MouseMove(400, y + 30, true);
  chart->Trades().Set({exitLine(TradeLineKind::Stop, priceAt(0.7))});
  chart->ReDraw();
  input->MouseUp(400, y + 30);
  EXPECT_TRUE(moved.empty());

  // Dragged far above the pane, the line stops at the top of the plotting area.
  const int stopY = shapeOf(0)->y;
  input->MouseDown(400, stopY);
  input->MouseMove(400, -200, true);
  input->MouseUp(400, -200);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].line.kind, TradeLineKind::Stop);
  EXPECT_EQ(moved[0].price, *TradePriceAtRow(chart->Scene(), trades().plotTop));
}

TEST_F(TradeLinesTest, CloseBoxAndDeleteCancelOrders) {
  set({order(4, priceAt(0.3)), exitLine(TradeLineKind::Stop, priceAt(0.6))});
  const TRect box = shapeOf(0)->close;
  const int cx = (box.Left + box.Right) / 2, cy = (box.Top + box.Bottom) / 2;
  // Pressed in the close box and let go outside it: nothing.
  input->MouseDown(cx, cy);
  EXPECT_EQ(input->Shape(), MouseShape::Hand);
  input->MouseMove(cx - 100, cy, true);
  input->MouseUp(cx - 100, cy);
  EXPECT_TRUE(cancelled.empty());
  EXPECT_TRUE(moved.empty());  // the close box does not drag
  // A click in it cancels the order.
  input->MouseDown(cx, cy);
  input->MouseUp(cx, cy);
  ASSERT_EQ(cancelled.size(), 1u);
  EXPECT_EQ(cancelled[0].orderId, 4);

  // Delete cancels the selected order; a selected stop (no close box) is not cancelled.
  cancelled.clear();
  const int orderY = shapeOf(0)->y, stopY = shapeOf(1)->y, freeY = main().geo.ValueToY(priceAt(0.9));
  input->MouseDown(300, orderY);
  input->MouseUp(300, orderY);
  EXPECT_TRUE(shapeOf(0)->selected);
  EXPECT_TRUE(input->KeyDown(ChartKey::Delete));
  ASSERT_EQ(cancelled.size(), 1u);
  EXPECT_EQ(cancelled[0].orderId, 4);
  EXPECT_FALSE(chart->Pointer().tradeSelected.on);
  input->MouseDown(300, stopY);
  input->MouseUp(300, stopY);
  input->KeyDown(ChartKey::Delete);
  EXPECT_EQ(cancelled.size(), 1u);
  // A press beside every line drops the selection: Delete deletes user lines again.
  input->MouseDown(300, orderY);
  input->MouseUp(300, orderY);
  input->MouseDown(300, freeY);
  EXPECT_FALSE(chart->Pointer().tradeSelected.on);
  input->KeyDown(ChartKey::Delete);
  EXPECT_EQ(cancelled.size(), 1u);
}

TEST_F(TradeLinesTest, OrderItemsOfTheMenuKnowThePriceUnderIt) {
  const std::vector<ChartMenuEntry> menu = orderMenu();
  ASSERT_EQ(menu.size(), 4u);
  const char* captions[] = {"在此价格买入限价…", "在此价格突破买入（止损单）…", "在此价格卖出限价…", "在此价格跌破卖出（止损单）…"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(menu[i].item.caption, captions[i]);
    EXPECT_EQ(menu[i].item.command, ChartCommand::PlaceOrder);
    EXPECT_EQ(findChartCommand(menu, captions[i]), &menu[i].item);
  }
  const double last = 399;
  struct Case {
    int x, y;
    bool priced;                // a price under the menu
    std::vector<bool> shown;    // buy limit, buy stop, sell limit, sell stop
    const char* what;
  } cases[] = {
      {400, main().geo.ValueToY(last - 60), true, {true, false, false, true}, "below the last close"},
      {400, main().geo.ValueToY(last), true, {false, true, true, false}, "at the last close"},
      {400, main().t + 2, true, {false, true, true, false}, "above it"},
      {400, 350, false, {true, true, true, true}, "in the volume pane"},
      {970, 100, false, {true, true, true, true}, "over the price axis"},
      {-1, -1, false, {true, true, true, true}, "no menu opened"},
  };
  for (const Case& c : cases) {
    chart->Pointer().PlaceMenu(c.x, c.y);
    for (int i = 0; i < 4; ++i) {
      const ChartCommandItem& item = menu[i].item;
      SCOPED_TRACE(std::string(c.what) + " " + item.caption);
      EXPECT_EQ(chartCommandEnabled(*chart, item), c.priced);
      EXPECT_EQ(chartCommandShown(*chart, item), c.shown[i]);
      const std::optional<OrderAtPrice> o = orderAtMenu(*chart, item);
      ASSERT_EQ(o.has_value(), c.priced);
      if (!o) continue;
      EXPECT_EQ(o->id, i);
      EXPECT_EQ(o->price, TradePriceAt(chart->Scene(), c.x, c.y));
      EXPECT_FALSE(runChartCommand(*chart, chart->K_Main(), item));  // the window asks the order
    }
  }
  // Other items are always shown.
  EXPECT_TRUE(chartCommandShown(*chart, *findChartCommand(chartPaneMenu(), "保存原始数据")));
}

}  // namespace
}  // namespace corvane
