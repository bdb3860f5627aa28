// Orders waiting at a price through the order desk: fills on revealed base bars,
// brackets, a buy closing a short, expiry, refusals, trailing stop, break-even,
// risk-based quantity, the replay lock, the archive rows and a restart.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "common/format.h"
#include "session_fixture.h"

namespace corvane::sessiontest {
namespace {

// A trade row with the columns these tests look at.
struct Row {
  std::string direction, price, quantity, date, reason;
};
std::vector<Row> rows(Harness& h) {
  std::vector<TradeListLine> lines;
  h.s().archive().LoadArchiveTrades(h.s().context().currentArchive, lines);
  std::vector<Row> out;
  for (const auto& l : lines)
    out.push_back({l.value("sTradeDirect"), l.value("sPrice"), l.value("sQuantity"), l.value("sDate"),
                   l.value("sReason")});
  return out;
}

double num(const std::string& text) { return strToFloatDef(text, -1); }

// One minute file: the first bar is shown, the rest come with "下一K线".
struct TrainingRun {
  Harness h;
  explicit TrainingRun(const std::vector<Bar>& bars, const std::string& funds = "1000000") {
    h.writeBars("TST", bars);
    h.load("TST", 0, 0, funds);
  }
  OrderDesk& desk() { return h.s().orderDesk(); }
  std::optional<int> place(OrderKind kind, double price, double lots, double sl = 0, double tp = 0, int bars = 0) {
    return desk().PlaceOrder({.kind = kind, .price = price, .lots = lots, .stopLoss = sl, .takeProfit = tp,
                              .barsLeft = bars});
  }
  void next(int n = 1) {
    for (int i = 0; i < n; ++i) h.s().replay().NextBar();
  }
};

const Bar kStart{20240102, 901, 3500, 3500, 3500, 3500};

TEST(PendingOrders, EachKindFillsAsTheMarketWould) {
  struct Case {
    const char* name;
    OrderKind kind;
    double price;
    Bar bar;
    const char* direction;  // empty: still waiting
    double fill;
  };
  const Case cases[] = {
      {"buy limit touched", OrderKind::BuyLimit, 3480, {20240102, 902, 3495, 3498, 3480, 3490}, "多开", 3480},
      {"buy limit gapped through: the open", OrderKind::BuyLimit, 3480, {20240102, 902, 3470, 3475, 3460, 3470}, "多开", 3470},
      {"buy limit not reached", OrderKind::BuyLimit, 3480, {20240102, 902, 3495, 3498, 3481, 3490}, "", 0},
      {"buy stop crossed", OrderKind::BuyStop, 3520, {20240102, 902, 3505, 3525, 3500, 3522}, "多开", 3520},
      {"buy stop gapped through: the open", OrderKind::BuyStop, 3520, {20240102, 902, 3530, 3540, 3528, 3535}, "多开", 3530},
      {"sell limit crossed", OrderKind::SellLimit, 3520, {20240102, 902, 3505, 3525, 3500, 3522}, "空开", 3520},
      {"sell stop gapped through: the open", OrderKind::SellStop, 3480, {20240102, 902, 3470, 3475, 3460, 3470}, "空开", 3470},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrainingRun r({kStart, c.bar});
    ASSERT_TRUE(r.place(c.kind, c.price, 2));
    r.next();
    const auto trades = rows(r.h);
    if (!*c.direction) {
      EXPECT_TRUE(trades.empty());
      EXPECT_EQ(r.desk().pendingOrders().Orders().size(), 1u);
      continue;
    }
    ASSERT_EQ(trades.size(), 1u);
    EXPECT_EQ(trades[0].direction, c.direction);
    EXPECT_DOUBLE_EQ(num(trades[0].price), c.fill);
    EXPECT_EQ(trades[0].date, "20240102-902");
    EXPECT_EQ(trades[0].reason, IsLimit(c.kind) ? "限价单" : "突破单");
    EXPECT_TRUE(r.desk().pendingOrders().empty());
    // The account is marked at the bar's close after the fill.
    EXPECT_DOUBLE_EQ(r.h.s().account().jsj(), c.bar.close);
    ASSERT_FALSE(r.h.s().chart().K_Main().BSMark.empty());
    EXPECT_EQ(r.h.s().chart().K_Main().BSMark.back().time, 902);
  }
}

TEST(PendingOrders, RefusalsSayWhy) {
  TrainingRun r({kStart, {20240102, 902, 3500, 3500, 3500, 3500}});
  struct Case {
    PendingOrder order;
    const char* message;
  };
  const Case cases[] = {
      {{.kind = OrderKind::BuyLimit, .price = 3510, .lots = 1}, "买入限价单的价格须低于当前价！"},
      {{.kind = OrderKind::BuyStop, .price = 3490, .lots = 1}, "突破买入单的价格须高于当前价！"},
      {{.kind = OrderKind::SellLimit, .price = 3490, .lots = 1}, "卖出限价单的价格须高于当前价！"},
      {{.kind = OrderKind::SellStop, .price = 3510, .lots = 1}, "跌破卖出单的价格须低于当前价！"},
      {{.kind = OrderKind::BuyLimit, .price = 3490, .lots = 1.5}, kWholeLotsOnly},
      {{.kind = OrderKind::BuyLimit, .price = 3490, .lots = 0}, "买卖数量不对！"},
      {{.kind = OrderKind::BuyLimit, .price = -1, .lots = 1}, "挂单价格不对！"},
      {{.kind = OrderKind::BuyLimit, .price = 3490, .lots = 1, .stopLoss = 3495}, "止损价须在挂单价的亏损一侧！"},
      {{.kind = OrderKind::SellLimit, .price = 3510, .lots = 1, .takeProfit = 3520}, "止盈价须在挂单价的盈利一侧！"},
      {{.kind = OrderKind::BuyLimit, .price = 3490, .lots = 1, .ocoWith = 42}, "没有这个挂单：42"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    r.h.sink.messages.clear();
    EXPECT_FALSE(r.desk().PlaceOrder(c.order));
    EXPECT_TRUE(r.h.saw(c.message)) << (r.h.texts().empty() ? "" : r.h.texts().back());
  }
  EXPECT_TRUE(r.desk().pendingOrders().empty());
  EXPECT_FALSE(r.desk().MoveOrder(5, 3400));
  EXPECT_FALSE(r.desk().CancelOrder(5));
}

TEST(PendingOrders, BracketBecomesThePositionsExitsAndTheTargetCloses) {
  TrainingRun r({kStart,
         {20240102, 902, 3495, 3498, 3478, 3490},   // fills at 3480
         {20240102, 903, 3490, 3530, 3489, 3525}});  // reaches the target 3520
  ASSERT_TRUE(r.place(OrderKind::BuyLimit, 3480, 1, 3450, 3520));
  r.next();
  EXPECT_EQ(r.h.s().account().ddcc, 1);
  EXPECT_TRUE(r.h.s().settings().autoStops);
  EXPECT_DOUBLE_EQ(num(r.h.s().settings().stopPrice), 3450);
  EXPECT_DOUBLE_EQ(num(r.h.s().settings().targetPrice), 3520);
  r.next();
  const auto trades = rows(r.h);
  ASSERT_EQ(trades.size(), 2u);
  EXPECT_EQ(trades[1].direction, "多平");
  EXPECT_DOUBLE_EQ(num(trades[1].price), 3520);
  EXPECT_EQ(trades[1].reason, "止盈单");
  EXPECT_EQ(r.h.s().account().zcc(), 0);
}

TEST(PendingOrders, ASellClosesTheLongFirstAndOpensShortWithTheRest) {
  TrainingRun r({kStart, {20240102, 902, 3505, 3525, 3500, 3510}});
  r.h.s().settings().quantity = "1";
  r.desk().KeyB();
  ASSERT_TRUE(r.place(OrderKind::SellLimit, 3520, 3));
  r.next();
  const auto trades = rows(r.h);
  ASSERT_EQ(trades.size(), 3u);
  EXPECT_EQ(trades[1].direction, "多平");
  EXPECT_EQ(trades[1].quantity, formatNum(1));
  EXPECT_EQ(trades[2].direction, "空开");
  EXPECT_EQ(trades[2].quantity, formatNum(2));
  EXPECT_EQ(r.h.s().account().ddcc, 0);
  EXPECT_EQ(r.h.s().account().kdcc, 2);
}

// On a 5-minute display the 1-minute bars decide the order of events: the target
// comes in the second minute, the stop only in the fourth.
TEST(PendingOrders, BaseBarsDecideTheOrderInsideALongerBar) {
  std::vector<Bar> bars = {{20240102, 900, 3500, 3500, 3500, 3500}};
  const double highs[] = {3505, 3525, 3510, 3505, 3500};
  const double lows[] = {3495, 3500, 3480, 3440, 3440};
  for (int i = 0; i < 5; ++i) bars.push_back({20240102, 901 + i, 3500, highs[i], lows[i], 3500});
  TrainingRun r(bars);
  r.h.s().settings().quantity = "1";
  r.desk().KeyB();
  r.h.s().settings().autoStops = true;
  r.h.s().settings().stopPrice = "3450";
  r.h.s().settings().targetPrice = "3520";
  r.h.s().replay().SwitchPeriod(wsMin5);
  r.h.s().settings().step = StepMode::Current;
  r.next();
  const auto trades = rows(r.h);
  ASSERT_EQ(trades.size(), 2u);
  EXPECT_DOUBLE_EQ(num(trades[1].price), 3520);
  EXPECT_EQ(trades[1].reason, "止盈单");
  EXPECT_EQ(trades[1].date, "20240102-902");
}

TEST(PendingOrders, ExpireAfterTheirStepsAndLeaveTheirLifeInTheArchive) {
  TrainingRun r({kStart, {20240102, 902, 3500, 3501, 3499, 3500}, {20240102, 903, 3500, 3501, 3499, 3500},
         {20240102, 904, 3500, 3501, 3470, 3500}});
  const auto id = r.place(OrderKind::BuyLimit, 3480, 1, 0, 0, 2);
  ASSERT_TRUE(id);
  ASSERT_TRUE(r.desk().MoveOrder(*id, 3485));
  const auto other = r.place(OrderKind::SellStop, 3400, 1);
  ASSERT_TRUE(r.desk().CancelOrder(*other));
  r.next();
  EXPECT_EQ(r.desk().pendingOrders().Orders().size(), 1u);
  r.next();
  EXPECT_TRUE(r.desk().pendingOrders().empty());
  r.next();  // would have filled at 3485
  EXPECT_TRUE(rows(r.h).empty());

  const auto events = r.h.s().archive().LoadOrderEvents(r.h.s().context().currentArchive);
  ASSERT_TRUE(events);
  std::vector<std::string> life;
  for (const auto& e : *events) life.push_back(std::to_string(e.order.id) + std::string(OrderEventCaption(e.event)));
  EXPECT_EQ(life, (std::vector<std::string>{"1下单", "1改价", "2下单", "2撤单", "1过期"}));
}

TEST(PendingOrders, TheReplayWaitsWhileOrdersPendAndARestartBringsThemBack) {
  Harness h;
  std::vector<Bar> bars;
  for (int d = 0; d < 3; ++d) {
    const auto day = dayBars(20240102 + d, std::vector<double>(60, 3500));
    bars.insert(bars.end(), day.begin(), day.end());
  }
  h.writeBars("AAA", bars);
  h.s().lifeCycle().Startup();
  const double price = h.s().account().jsj();
  ASSERT_TRUE(h.s().orderDesk().PlaceOrder(
      {.kind = OrderKind::BuyStop, .price = price + 50, .lots = 2, .stopLoss = price + 20, .takeProfit = price + 100}));
  const int cursor = h.s().stock().nIndex;
  h.s().settings().barNumber = "2";
  h.s().replay().PositionToBar();
  EXPECT_TRUE(h.saw("当前有挂单，请撤单后再调整进度！"));
  h.s().replay().StepBack();
  EXPECT_EQ(h.s().stock().nIndex, cursor);

  // Killed here: a new program over the same home finds the order waiting.
  CollectingSink sink;
  const auto next = h.nextProgram(sink);
  ASSERT_TRUE(next);
  TrainingSession& again = *next;
  again.lifeCycle().Startup();
  const auto& orders = again.orderDesk().pendingOrders().Orders();
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].kind, OrderKind::BuyStop);
  EXPECT_DOUBLE_EQ(orders[0].takeProfit, price + 100);
  EXPECT_EQ(again.chart().Trades().Lines().size(), 1u);
}

// After a restart an order gets a number no earlier order of the archive had, and
// a trailed stop is still called one.
TEST(PendingOrders, ARestartReusesNoOrderNumberAndKeepsTheTrailedStop) {
  Harness h;
  h.writeBars("AAA", dayBars(20240102, {3500, 3510, 3520, 3530, 3540, 3550, 3560}));
  h.s().lifeCycle().Startup();
  h.s().lifeCycle().NewTraining("1000000", "ids", [](const std::string&) { return false; });
  h.s().instrumentLoader().LoadAtRange("AAA", 0, 1);
  const double price = h.s().account().jsj();
  const auto first = h.s().orderDesk().PlaceOrder({.kind = OrderKind::BuyLimit, .price = price - 50, .lots = 1});
  const auto second = h.s().orderDesk().PlaceOrder({.kind = OrderKind::BuyLimit, .price = price - 60, .lots = 1});
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(h.s().orderDesk().CancelOrder(*second));
  h.s().settings().quantity = "1";
  h.s().orderDesk().SetTrailing({15, false});
  h.s().orderDesk().PressLongOpen();
  h.s().replay().NextBar();
  ASSERT_EQ(h.s().account().ddcc, 1);
  const auto label = [](TrainingSession& s) {
    for (const TradeLine& l : s.chart().Trades().Lines())
      if (l.kind == TradeLineKind::Stop) return l.label;
    return std::string();
  };
  ASSERT_EQ(label(h.s()).rfind("移动止损", 0), 0u) << label(h.s());

  CollectingSink sink;
  const auto next = h.nextProgram(sink);
  ASSERT_TRUE(next);
  TrainingSession& again = *next;
  again.lifeCycle().Startup();
  ASSERT_EQ(again.account().ddcc, 1);
  EXPECT_EQ(label(again), label(h.s()));
  const auto third = again.orderDesk().PlaceOrder({.kind = OrderKind::SellLimit, .price = price + 500, .lots = 1});
  ASSERT_TRUE(third);
  EXPECT_GT(*third, *second);
}

TEST(TrailingStop, FollowsTheHighsAndClosesAtTheTrailedStop) {
  TrainingRun r({kStart, {20240102, 902, 3500, 3540, 3500, 3535}, {20240102, 903, 3535, 3560, 3530, 3555},
         {20240102, 904, 3555, 3556, 3520, 3525}});
  r.h.s().settings().quantity = "1";
  r.desk().KeyB();
  r.desk().SetTrailing({20, false});
  EXPECT_TRUE(r.h.s().settings().autoStops);
  r.next();
  EXPECT_DOUBLE_EQ(num(r.h.s().settings().stopPrice), 3520);
  r.next();
  EXPECT_DOUBLE_EQ(num(r.h.s().settings().stopPrice), 3540);
  r.next();
  const auto trades = rows(r.h);
  ASSERT_EQ(trades.size(), 2u);
  EXPECT_DOUBLE_EQ(num(trades[1].price), 3540);
  EXPECT_EQ(trades[1].reason, "移动止损");
}

TEST(TrailingStop, BreakEvenMovesTheStopToTheEntry) {
  TrainingRun r({kStart, {20240102, 902, 3500, 3531, 3500, 3525}, {20240102, 903, 3525, 3526, 3490, 3495}});
  r.h.s().settings().quantity = "1";
  r.desk().KeyS();  // short at 3500: the stop from the distance is 3600
  r.desk().SetBreakEven(30);
  r.next();  // not 30 in favour of a short: unchanged
  EXPECT_DOUBLE_EQ(num(r.h.s().settings().stopPrice), 3600);

  TrainingRun l({kStart, {20240102, 902, 3500, 3531, 3500, 3525}, {20240102, 903, 3525, 3526, 3490, 3495}});
  l.h.s().settings().quantity = "1";
  l.desk().KeyB();
  l.desk().SetBreakEven(30);
  l.next();
  EXPECT_DOUBLE_EQ(num(l.h.s().settings().stopPrice), 3500);
  l.next();
  ASSERT_EQ(rows(l.h).size(), 2u);
  EXPECT_DOUBLE_EQ(num(rows(l.h)[1].price), 3500);
}

TEST(RiskQuantity, FillsTheQuantityBoxOrSaysWhyNot) {
  TrainingRun r({kStart, {20240102, 902, 3500, 3500, 3500, 3500}}, "100000");
  // Contract of 10 a point (the fixture's default); stop distance 100 points.
  ASSERT_TRUE(r.desk().QuantityForRisk(2, 3400));
  EXPECT_EQ(r.h.s().settings().quantity, "2");  // 2% of 100,000 / (100 x 10)
  EXPECT_FALSE(r.desk().QuantityForRisk(0.5, 3400));
  EXPECT_TRUE(r.h.saw("按此风险比例和止损距离，连1手也不够！"));
  EXPECT_FALSE(r.desk().QuantityForRisk(60, 3490));
  ASSERT_FALSE(r.h.texts().empty());
  EXPECT_NE(r.h.texts().back().find("保证金不足"), std::string::npos);
}

TEST(TradeLines, OrdersPositionStopAndTargetForTheChart) {
  TrainingRun r({kStart, {20240102, 902, 3500, 3510, 3495, 3505}});
  r.h.s().settings().quantity = "2";
  r.desk().KeyB();
  r.h.s().settings().autoStops = true;
  ASSERT_TRUE(r.place(OrderKind::SellLimit, 3600, 1));
  r.next();
  const auto& lines = r.h.s().chart().Trades().Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].kind, TradeLineKind::PendingOrder);
  EXPECT_EQ(lines[0].label, "卖出限价 1手 3600");
  EXPECT_TRUE(lines[0].closable);
  EXPECT_EQ(lines[1].kind, TradeLineKind::Position);
  EXPECT_EQ(lines[1].label, "多 2手 均价3500  +5点 +100.00");
  EXPECT_EQ(lines[2].kind, TradeLineKind::Stop);
  EXPECT_DOUBLE_EQ(lines[2].price, 3400);
  EXPECT_EQ(lines[3].kind, TradeLineKind::Target);
  // Dragging the stop above the price is refused; below it moves the stop box.
  EXPECT_FALSE(r.desk().MoveStop(3506));
  EXPECT_TRUE(r.desk().MoveStop(3450));
  EXPECT_DOUBLE_EQ(num(r.h.s().settings().stopPrice), 3450);
  EXPECT_DOUBLE_EQ(r.h.s().chart().Trades().Lines()[2].price, 3450);
}

}  // namespace
}  // namespace corvane::sessiontest

namespace corvane::sessiontest {
namespace {

// Ctrl+B/S/Z leave no mark unless the setting asks for them; fills of waiting
// orders are always marked.
TEST(TradeMarks, KeysMarkOnlyWhenAskedTo) {
  for (const bool asked : {false, true}) {
    SCOPED_TRACE(asked);
    TrainingRun r({kStart, {20240102, 902, 3500, 3500, 3500, 3500}});
    r.h.s().settings().keyOrderMarks = asked;
    r.h.s().settings().quantity = "1";
    r.desk().KeyB();
    r.desk().KeyZ();
    r.desk().KeyS();
    EXPECT_EQ(r.h.s().chart().K_Main().BSMark.size(), asked ? 3u : 0u);
  }
}

}  // namespace
}  // namespace corvane::sessiontest

namespace corvane::sessiontest {
namespace {

// An exit a bracket leaves out is none, and so is a distance of 0 on the settings
// page: after the fill the price falls far below the entry and nothing closes.
TEST(Brackets, AnExitLeftOutIsNone) {
  struct Case {
    const char* name;
    const char* stopDistance;
    double stopLoss, takeProfit;
  };
  const Case cases[] = {
      {"target only, default distances", "100", 0, 4180},
      {"target only, no stop distance", "0", 0, 4180},
      {"stop only, default distances", "100", 3900, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrainingRun r({{20240102, 901, 4170, 4170, 4170, 4170},
                   {20240102, 902, 4168, 4169, 4160, 4166},    // fills at 4165
                   {20240102, 903, 4166, 4166, 3950, 3960},    // far below the entry
                   {20240102, 904, 3960, 4179, 3955, 4170}});  // below the target
    r.h.s().settingsEditor().SetStopDistance(c.stopDistance);
    ASSERT_TRUE(r.place(OrderKind::BuyLimit, 4165, 1, c.stopLoss, c.takeProfit));
    r.next(3);
    EXPECT_EQ(r.h.s().account().ddcc, 1) << "closed by an exit nobody set";
    EXPECT_DOUBLE_EQ(num(r.h.s().settings().stopPrice), c.stopLoss);
    EXPECT_DOUBLE_EQ(num(r.h.s().settings().targetPrice), c.takeProfit);
  }
  // A button's opening with a stop distance of 0 gets no stop either.
  TrainingRun r({kStart, {20240102, 902, 3500, 3501, 3300, 3310}});
  r.h.s().settingsEditor().SetStopDistance("0");
  r.h.s().settings().autoStops = true;
  r.h.s().settings().quantity = "1";
  r.desk().PressLongOpen();
  EXPECT_DOUBLE_EQ(num(r.h.s().settings().stopPrice), 0);
  r.next();
  EXPECT_EQ(r.h.s().account().ddcc, 1);
}

// The bar an order fills in is not known before the fill: neither the trailing stop
// nor break-even takes its high. From the next bar on both act.
TEST(TrailingStop, TheFillBarDoesNotMoveTheStop) {
  struct Case {
    const char* name;
    TrailingRule trailing;
    double breakEven;
    double stopAfterNextBar;  // the settings' 100 points below the entry, then trailed
  };
  const Case cases[] = {
      {"trailing 10", {10, false}, 0, 4078},     // the next bar's high 4088 - 10
      {"break-even 30", {0, false}, 30, 3983},   // the next bar is not 30 above the entry
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrainingRun r({{20240102, 901, 4100, 4100, 4100, 4100},
                   {20240102, 902, 4100, 4120, 4083, 4086},    // high first, then down to the limit
                   {20240102, 903, 4085, 4088, 4079, 4084}});  // would reach a stop taken from 4120
    r.h.s().settings().autoStops = true;
    r.desk().SetTrailing(c.trailing);
    r.desk().SetBreakEven(c.breakEven);
    ASSERT_TRUE(r.place(OrderKind::BuyLimit, 4083, 1));
    r.next();
    ASSERT_EQ(r.h.s().account().ddcc, 1);
    EXPECT_DOUBLE_EQ(num(r.h.s().settings().stopPrice), 3983);
    r.next();
    EXPECT_EQ(r.h.s().account().ddcc, 1);
    EXPECT_DOUBLE_EQ(num(r.h.s().settings().stopPrice), c.stopAfterNextBar);
  }
}

// "风险%": the lots from the stop the trader typed, else a bracket's, else the
// settings' distance; the status bar says which one counted.
TEST(RiskQuantity, CountsFromTheStopTheTraderTyped) {
  struct Case {
    const char* name;
    const char* typed;  // stop box; "" none
    double bracket;
    const char* lots;
    const char* said;
  };
  // 0.4% of 1,000,000 / (distance x 10 a point) at the price 2747.
  const Case cases[] = {
      {"typed stop 12 points away", "2735", 0, "33", "止损价2735"},
      {"a bracket's stop", "", 2697, "8", "止损价2697"},
      {"the settings' 100 points", "", 0, "4", "设置的止损距离"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrainingRun r({{20240102, 901, 2747, 2747, 2747, 2747}});
    if (*c.typed) r.desk().TypeStop(c.typed);
    ASSERT_TRUE(r.desk().QuantityForRisk(0.4, c.bracket)) << r.h.texts().back();
    EXPECT_EQ(r.h.s().settings().quantity, c.lots);
    EXPECT_NE(r.h.s().statusNote().text.find(c.said), std::string::npos) << r.h.s().statusNote().text;
  }
}

// Exits typed before an opening stand when they lie on their side of the entry,
// also across a step; typed during a position they act and are drawn at once.
TEST(TypedExits, StandAndAreDrawnAtOnce) {
  TrainingRun r({{20240102, 901, 2687, 2687, 2687, 2687},
                 {20240102, 902, 2687, 2690, 2680, 2687},
                 {20240102, 903, 2687, 2690, 2680, 2687}});
  r.h.s().settings().quantity = "1";
  r.h.s().settings().autoStops = true;
  r.desk().TypeStop("2700");
  r.desk().TypeTarget("2600");
  r.next();  // a step while flat keeps them
  r.desk().PressShortOpen();
  EXPECT_DOUBLE_EQ(num(r.h.s().settings().stopPrice), 2700);
  EXPECT_DOUBLE_EQ(num(r.h.s().settings().targetPrice), 2600);

  r.desk().TypeStop("2695");
  const auto& lines = r.h.s().chart().Trades().Lines();
  const auto stop = std::find_if(lines.begin(), lines.end(), [](const TradeLine& l) { return l.kind == TradeLineKind::Stop; });
  ASSERT_NE(stop, lines.end());
  EXPECT_DOUBLE_EQ(stop->price, 2695);
  r.desk().PressCloseAll();
  EXPECT_DOUBLE_EQ(num(r.h.s().settings().stopPrice), 0);  // they went with the position

  // A typed stop on the wrong side of the entry gives way to the settings' distance, said.
  r.desk().TypeStop("2650");
  r.desk().PressShortOpen();
  EXPECT_DOUBLE_EQ(num(r.h.s().settings().stopPrice), 2787);
  EXPECT_NE(r.h.s().statusNote().text.find("止损价2650"), std::string::npos);
}

}  // namespace
}  // namespace corvane::sessiontest
