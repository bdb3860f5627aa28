/*
 * Checks the futures account's money arithmetic against worked numbers. Each table case starts
 * from the same account, runs a sequence of opens, closes and price marks, and then compares only
 * the fields the case names. Further tests cover parsing lot counts from text, the largest
 * openable lot count, the first mark, resetting, the position text, and Settle matching two marks
 * at one price.
 */
#include "trading/account.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

namespace corvane {
namespace {

// M 10, B 0.1, fees 3 per lot (0.0003), per-lot mode, no slippage, 100,000 funds.
TqhAcount worked() {
  TqhAcount acc(100000, 0, 0, 0, 0);
  acc.sxf = Rsxf{"RB", 10, 0.1, 0.0003, 0.0003};
  return acc;
}

// Each field is optional so that a case checks only the values it names; empty ones are skipped by
// check in the loop below.
struct Expect {
  std::optional<double> kyzj{}, ddcc{}, ddccj{}, kdcc{}, kdccj{}, floatingProfit{}, marginInUse{}, dynamicEquity{}, openableLots{}, lastFee{}, lastCashMove{};
};

struct Case {
  const char* name;
  std::function<bool(TqhAcount&)> steps;  // returns the result of the last order
  bool ok;
  const char* error;  // sError after a refusal
  Expect expect;
};

// Opens 2 lots at 3500 with the price already 3500.
bool openTwoAt3500(TqhAcount& a) {
  // Marking 3500 before opening gives the account a previous price, so the next mark at a
  // different price moves money.
  a.Setjsj(3500);
  return a.buyopen(2, 3500);
}

TEST(Account, WorkedNumbers) {
  // Worked numbers for the first case: margin is 2 × 3500 × 10 × 0.1 = 7000 and the fee is 2 × 3 =
  // 6, so funds drop from 100,000 to 92,994 and the cash move is 7006. Marking at 3510 adds gain 2
  // × 10 × 10 = 200 and margin 20, giving funds 93,174 and equity 100,194; 93,174 / 3503 ≈ 26.6
  // gives 26 lots.
  const Case cases[] = {
      {"open 2 at 3500 costs margin 7000 plus fee 6", openTwoAt3500, true, "",
       {.kyzj = 92994, .ddcc = 2, .ddccj = 3500, .lastFee = 6, .lastCashMove = 7006}},
      {"marking again at 3500 moves no money",
       [](TqhAcount& a) { bool ok = openTwoAt3500(a); a.Setjsj(3500); return ok; }, true, "",
       {.kyzj = 92994, .floatingProfit = 0, .marginInUse = 7000, .dynamicEquity = 99994}},
      {"marking at 3510 moves margin and gain",
       [](TqhAcount& a) { bool ok = openTwoAt3500(a); a.Setjsj(3500); a.Setjsj(3510); return ok; }, true, "",
       // whole lots at the price before the mark, margin 3,500 and fee 3 each
       {.kyzj = 93174, .floatingProfit = 200, .marginInUse = 7020, .dynamicEquity = 100194, .openableLots = 26}},
      {"closing 2 at 3510 releases margin less fee",
       [](TqhAcount& a) { openTwoAt3500(a); a.Setjsj(3510); return a.buyClose(2, 3510); }, true, "",
       {.kyzj = 100188, .ddcc = 0, .ddccj = 0, .floatingProfit = 200, .lastFee = 6, .lastCashMove = 7014}},
      {"adding 1 lot at 3600 averages the price",
       [](TqhAcount& a) { openTwoAt3500(a); return a.buyopen(1, 3600); }, true, "",
       {.ddcc = 3, .ddccj = 10600.0 / 3}},
      {"closing more lots than held is refused",
       [](TqhAcount& a) { openTwoAt3500(a); return a.buyClose(3, 3500); }, false, "买卖数量不对！",
       {.kyzj = 92994, .ddcc = 2, .ddccj = 3500}},
      {"closing shorts without a short is refused", [](TqhAcount& a) { return a.sellClose(1, 3500); }, false,
       "买卖数量不对！", {.kyzj = 100000, .kdcc = 0}},
      {"zero lots are refused", [](TqhAcount& a) { return a.buyopen(0, 3500); }, false, "买卖数量不对！",
       {.kyzj = 100000, .ddcc = 0}},
      {"negative lots are refused short", [](TqhAcount& a) { return a.sellopen(-1, 3500); }, false,
       "买卖数量不对！", {.kyzj = 100000, .kdcc = 0}},
      {"part of a lot is refused long", [](TqhAcount& a) { return a.buyopen(1.5, 3500); }, false,
       kWholeLotsOnly, {.kyzj = 100000, .ddcc = 0}},
      {"part of a lot is refused short", [](TqhAcount& a) { return a.sellopen(0.5, 3500); }, false,
       kWholeLotsOnly, {.kyzj = 100000, .kdcc = 0}},
      {"closing part of a lot is refused",
       [](TqhAcount& a) { openTwoAt3500(a); return a.buyClose(1.5, 3500); }, false, kWholeLotsOnly,
       {.kyzj = 92994, .ddcc = 2}},
      {"closing part of a short lot is refused",
       [](TqhAcount& a) { a.sellopen(2, 3500); return a.sellClose(0.25, 3500); }, false, kWholeLotsOnly,
       {.kdcc = 2}},
      {"a lot count that is no number is refused", [](TqhAcount& a) { return a.buyopen(std::nan(""), 3500); }, false,
       kWholeLotsOnly, {.kyzj = 100000, .ddcc = 0}},
      // an archive from before whole lots were enforced can still be closed as a whole
      {"a held fraction closes as a whole",
       [](TqhAcount& a) { a.ddcc = 1.5; a.ddccj = 3500; a.kyzj = 94750; return a.buyClose(1.5, 3500); }, true, "",
       {.ddcc = 0}},
      {"funds equal to the cost are not enough",
       [](TqhAcount& a) { a.kyzj = 7006; return a.buyopen(2, 3500); }, false, "资金不足！",
       {.kyzj = 7006, .ddcc = 0}},
      {"short opening short of funds is refused",
       [](TqhAcount& a) { a.kyzj = 100; return a.sellopen(1, 3500); }, false, "资金不足！",
       {.kyzj = 100, .kdcc = 0}},
      {"turnover fee: 1 lot at 4000 with 0.45 per 10,000",
       [](TqhAcount& a) { a.nmode = FeeModel::pze; a.sxf.fmrf = 0.000045; return a.buyopen(1, 4000); }, true, "",
       {.kyzj = 100000 - 4000 - 1.8, .lastFee = 1.8}},
      {"slippage: a long buys above the market, a short sells below it",
       [](TqhAcount& a) { a.huaPoint = 10; return a.sellopen(1, 4000) && a.buyopen(1, 4000); }, true, "",
       {.kyzj = 100000 - 8006 - 2 * 0.01, .ddccj = 4000.001, .kdccj = 3999.999}},
      {"short closed with slippage pays the higher price",
       [](TqhAcount& a) { a.sellopen(1, 4000); a.huaPoint = 10; return a.sellClose(1, 3990); }, true, "",
       {.kdcc = 0, .kdccj = 0, .floatingProfit = 10 * (4000 - 3990.001)}},
      {"marking at an unchanged price charges no slippage",
       [](TqhAcount& a) {
         a.Setjsj(4000);
         a.buyopen(1, 4000);
         // Slippage is set only after the open, so the expected funds are just 100,000 − 4000
         // margin − 3 fee, even after five marks.
         a.huaPoint = 10;
         for (int i = 0; i < 5; ++i) a.Setjsj(4000);
         return true;
       },
       true, "", {.kyzj = 100000 - 4000 - 3, .floatingProfit = 0, .marginInUse = 4000, .dynamicEquity = 100000 - 3}},
      {"price moves charge no slippage, however many there are",
       [](TqhAcount& a) {
         a.Setjsj(4000);
         a.buyopen(1, 4000);
         a.sellopen(1, 4000);
         a.huaPoint = 10;
         for (int i = 0; i < 3; ++i) {
           a.Setjsj(4010);
           a.Setjsj(4000);
         }
         // Ending at 4010 makes the long's gain and the short's loss cancel to 0, while margin
         // grows by 2 lots × 10 × 0.1 × 10 = 20, which is the only change in the expected funds.
         a.Setjsj(4010);
         return true;
       },
       true, "", {.kyzj = 100000 - 8006 - 2 * 10 * 0.1 * 10, .floatingProfit = 0}},
      {"a round trip pays the slippage once on each fill",
       [](TqhAcount& a) {
         a.huaPoint = 10;
         a.Setjsj(4000);
         a.buyopen(1, 4000);
         for (int i = 0; i < 4; ++i) a.Setjsj(i % 2 ? 4010 : 4005);
         // Both fills land 0.001 against the trader, at 4000.001 and 4009.999, costing 0.01 each
         // at multiplier 10. The expected funds therefore add the 100 gain and subtract the 6 in
         // fees and these two 0.01 amounts.
         return a.buyClose(1, 4010);
       },
       true, "", {.kyzj = 100000 - 6 + 100 - 2 * 0.01, .ddcc = 0, .floatingProfit = 10 * (4009.999 - 4000.001)}},
      {"short gains when the price falls",
       [](TqhAcount& a) { a.Setjsj(4000); a.sellopen(1, 4000); a.Setjsj(3990); return true; }, true, "",
       {.kyzj = 100000 - 4003 + 10 + 100, .floatingProfit = 100, .marginInUse = 3990}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh account, so no case depends on another's state.
    TqhAcount acc = worked();
    EXPECT_EQ(c.steps(acc), c.ok);
    // sError is compared only for refused orders; after a success its content is not checked.
    if (!c.ok) {
      EXPECT_EQ(acc.sError, c.error);
    }
    // The 1e-6 tolerance absorbs floating-point rounding in values such as 10600 / 3.
    const auto check = [](std::optional<double> want, double got, const char* field) {
      if (want) {
        EXPECT_NEAR(got, *want, 1e-6) << field;
      }
    };
    const Expect& e = c.expect;
    check(e.kyzj, acc.kyzj, "kyzj");
    check(e.ddcc, acc.ddcc, "ddcc");
    check(e.ddccj, acc.ddccj, "ddccj");
    check(e.kdcc, acc.kdcc, "kdcc");
    check(e.kdccj, acc.kdccj, "kdccj");
    check(e.floatingProfit, acc.floatingProfit, "floatingProfit");
    check(e.marginInUse, acc.marginInUse, "marginInUse");
    check(e.dynamicEquity, acc.dynamicEquity, "dynamicEquity");
    check(e.openableLots, acc.openableLots, "openableLots");
    check(e.lastFee, acc.lastFee, "lastFee");
    check(e.lastCashMove, acc.lastCashMove, "lastCashMove");
  }
}

TEST(Account, QuantityTexts) {
  struct Q {
    const char* text;
    std::optional<double> lots;
    const char* error;
  };
  // Large finite counts parse. Text that overflows a double, is not finite, has trailing
  // characters or is empty gets the wrong-count message, while finite fractions get the whole-lots
  // message.
  const Q cases[] = {
      {"1", 1, ""},
      {"2", 2, ""},
      {" 3 ", 3, ""},
      {"3.0000", 3, ""},  // what the quantity box is filled with
      {"99999999999999999999", 1e20, ""},
      {"1.5", std::nullopt, kWholeLotsOnly},
      {"0.5", std::nullopt, kWholeLotsOnly},
      {"0", std::nullopt, "买卖数量不对！"},
      {"-1", std::nullopt, "买卖数量不对！"},
      {"abc", std::nullopt, "买卖数量不对！"},
      {"", std::nullopt, "买卖数量不对！"},
      {"2手", std::nullopt, "买卖数量不对！"},
      {"inf", std::nullopt, "买卖数量不对！"},
      {"nan", std::nullopt, "买卖数量不对！"},
      {"1e400", std::nullopt, "买卖数量不对！"},
  };
  for (const Q& c : cases) {
    SCOPED_TRACE(c.text);
    // The sentinel shows that LotsFromText leaves the error text untouched on success and writes
    // it only on refusal.
    std::string error = "unchanged";
    const auto lots = LotsFromText(c.text, &error);
    EXPECT_EQ(lots, c.lots);
    EXPECT_EQ(error, c.lots ? "unchanged" : c.error);
  }
}

// The lots shown as "最大可开仓" are whole and an opening of that many is granted.
TEST(Account, MostLotsAreWholeAndGranted) {
  struct M {
    double funds, price;
    FeeModel mode;
    double lots;
  };
  // A lot costs margin 3500 plus fee 3 = 3503, so 100,000 / 3503 ≈ 28.5 gives 28. In turnover mode
  // at 4000 the fee is 4000 × 10 × 0.0003 = 12, so 100,000 / 4012 ≈ 24.9 gives 24.
  const M cases[] = {
      {100000, 3500, FeeModel::phd, 28},   // 3,503 a lot
      {3503 * 4, 3500, FeeModel::phd, 3},  // exactly four lots' cost is not enough
      {3503 * 4 + 0.01, 3500, FeeModel::phd, 4},
      {3000, 3500, FeeModel::phd, 0},
      {100000, 4000, FeeModel::pze, 24},  // 4,000 + 12 a lot
  };
  for (const M& c : cases) {
    SCOPED_TRACE(c.funds);
    TqhAcount acc = worked();
    acc.nmode = c.mode;
    acc.kyzj = c.funds;
    acc.Setjsj(c.price);
    acc.Setjsj(c.price);  // the count follows the price of the mark before
    EXPECT_EQ(acc.openableLots, c.lots);
    if (c.lots > 0) {
      // The copy is taken before the granted open, so the attempt with one lot more runs against
      // the same funds.
      TqhAcount more = acc;
      EXPECT_TRUE(acc.buyopen(c.lots, c.price));
      EXPECT_FALSE(more.buyopen(c.lots + 1, c.price));
      EXPECT_EQ(more.sError, "资金不足！");
    }
  }
}

TEST(Account, FirstMarkMovesNoMoneyAndGivesNoLotCount) {
  // One long lot held from 3000 and marked for the first time at 3100 shows floating profit 100 ×
  // 10 = 1000 but moves no funds; the expected ratio divides by margin 3100 × 10 × 0.2.
  TqhAcount acc(10000, 1, 0, 3000, 0);
  acc.Setjsj(3100);
  EXPECT_DOUBLE_EQ(acc.kyzj, 10000);
  EXPECT_DOUBLE_EQ(acc.openableLots, 0);
  EXPECT_DOUBLE_EQ(acc.floatingProfit, 1000);
  EXPECT_DOUBLE_EQ(acc.profitOverMargin, 1000 / (3100 * 10 * 0.2));
  EXPECT_DOUBLE_EQ(acc.zcc(), 1);
}

TEST(Account, ProfitRatioKeepsItsValueWhenFlat) {
  TqhAcount acc = worked();
  openTwoAt3500(acc);
  acc.Setjsj(3510);
  // This is the ratio from the 3510 mark, 200 over 7020 margin; after closing and a later mark at
  // 3600 it is still expected unchanged.
  const double ratio = acc.profitOverMargin;
  acc.buyClose(2, 3510);
  acc.Setjsj(3600);
  EXPECT_DOUBLE_EQ(acc.profitOverMargin, ratio);
  EXPECT_DOUBLE_EQ(acc.marginInUse, 0);
}

TEST(Account, ResetStartsFlatPerLot) {
  TqhAcount acc = worked();
  acc.nmode = FeeModel::pze;
  openTwoAt3500(acc);
  acc.sellopen(1, 3500);
  // csh replaces the funds and clears both sides. It also returns the fee model to per-lot, which
  // is why the test switched to turnover mode first.
  acc.csh(50000);
  EXPECT_EQ(acc.kyzj, 50000);
  EXPECT_EQ(acc.zcc(), 0);
  EXPECT_EQ(acc.ddccj + acc.kdccj, 0);
  EXPECT_EQ(acc.nmode, FeeModel::phd);
}

TEST(Account, PositionTextFlat) {
  TqhAcount acc(10000, 0, 0, 0, 0);
  // A fresh account marked once shows 0 openable lots, consistent with the first-mark test.
  acc.Setjsj(3500);
  EXPECT_EQ(acc.GetQhPosition("T1"),
            "可用资金：10000.0000\r\n最大可开仓：0.0000\r\n当前价：3500.0000\r\n空仓运行中……");
}

TEST(Account, PositionTextBothSidesWithParameterBlock) {
  TqhAcount acc = worked();
  // Slippage 2 moves each fill 0.0002 against the trader. The holding prices read 3500.0002 and
  // 3499.9998, and the three lots show a loss of 3 × 0.0002 × 10 = 0.006.
  acc.huaPoint = 2;
  acc.Setjsj(3500);
  acc.buyopen(2, 3500);
  acc.sellopen(1, 3500);
  // Slippage is reset to 0 before the second mark, matching the 0.0000 shown in the parameter
  // block.
  acc.huaPoint = 0;
  acc.Setjsj(3500);
  acc.BHead = true;
  const std::string text = acc.GetQhPosition("T2023_09_15_14_30_05");
  // Funds are 100,000 − 10,500 margin − 9 fees − 0.006 = 89,490.994, and the position share is
  // 10,500 / 99,990.994 ≈ 10.5009%.
  const std::string expected =
      " ———— 交易参数 ———— \r\n存档名称：T2023_09_15_14_30_05\r\n交易品种：RB\r\n保证金比率0.1000\r\n"
      " 合约乘数: 10.0000\r\n开仓手续费率:3.0000\r\n 平仓手续费率:3.0000\r\n 手续费计算方式:按手\r\n"
      "滑点值：0.0000\r\n"
      "可用资金：89490.9940\r\n最大可开仓：25.0000\r\n当前价：3500.0000\r\n"
      "多单持仓：2.0000\r\n多单持仓价:3500.0002\r\n空单持仓:1.0000\r\n空单持仓价:3499.9998\r\n"
      "动态权益:99990.9940\r\n保证金占用:10500.0000\r\n浮动盈亏：-0.0060\r\n盈亏比例：-0.0001%\r\n"
      "仓位：10.5009%";
  EXPECT_EQ(text, expected);
}

TEST(Account, PositionTextTurnoverModeAndBadParameters) {
  TqhAcount acc = worked();
  acc.nmode = FeeModel::pze;
  acc.BHead = true;
  acc.Setjsj(100);
  const std::string text = acc.GetQhPosition("A");
  EXPECT_NE(text.find("开仓手续费率:3.0000%%\r\n 平仓手续费率:3.0000%%\r\n 手续费计算方式:按成交额\r\n"),
            std::string::npos);

  // Without any mark the parameter block is replaced by an error prefix; with the block turned off
  // the text starts directly with the funds.
  TqhAcount bad = worked();
  bad.BHead = true;  // no price yet
  EXPECT_EQ(bad.GetQhPosition("A").rfind("交易参数设置有误，请重设交易参数！可用资金：", 0), 0u);
  bad.BHead = false;
  EXPECT_EQ(bad.GetQhPosition("A").rfind("可用资金：", 0), 0u);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// The replay's one mark per step: the money of one Setjsj, the lots counted at the
// new price, so it leaves the account as marking twice at that price did.
TEST(Account, SettleIsOneMarkWithTheLotsAtItsPrice) {
  struct Case {
    const char* name;
    double from, to;
  };
  // The first-mark case opens nothing and starts unmarked, so Settle is also compared on an
  // account with no earlier price.
  const Case cases[] = {{"up", 3500, 3600}, {"down", 3500, 3100}, {"unchanged", 3500, 3500}, {"first mark", 0, 3500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both accounts go through identical opens, so any difference can only come from one Settle
    // versus two marks.
    TqhAcount once = worked(), twice = worked();
    if (c.from > 0) {
      for (TqhAcount* a : {&once, &twice}) {
        a->Setjsj(c.from);
        ASSERT_TRUE(a->buyopen(2, c.from));
      }
    }
    once.Settle(c.to);
    twice.Setjsj(c.to);
    twice.Setjsj(c.to);
    EXPECT_DOUBLE_EQ(once.kyzj, twice.kyzj);
    EXPECT_DOUBLE_EQ(once.dynamicEquity, twice.dynamicEquity);
    EXPECT_DOUBLE_EQ(once.floatingProfit, twice.floatingProfit);
    EXPECT_DOUBLE_EQ(once.openableLots, twice.openableLots);
    // Settle also leaves the current price at the settled value, as a mark would.
    EXPECT_DOUBLE_EQ(once.jsj(), c.to);
  }
}

}  // namespace
}  // namespace corvane
