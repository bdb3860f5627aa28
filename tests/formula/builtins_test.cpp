/*
 * Hand-worked checks of the formula built-ins. Each case feeds close and optional open series into
 * a TGS and runs one program through SetProgText. It then compares one of four things: the series
 * x, the newest single-value text in ls, the first line of the error, or the recorded chart
 * directives. kNone marks bars with no valid value, and the last test calls zigzagLine directly on
 * a raw array.
 */
#include <gtest/gtest.h>

#include "formula/builtins/builtins.h"
#include "formula_fixture.h"

namespace corvane {
namespace {

using testing::expectSeries;
using testing::feed;
using testing::kNone;
using testing::values;
using Series = std::vector<double>;

const Series kUp = {1, 2, 3, 4, 5, 6};
const Series kOpenMixed = {2, 1, 4, 3, 6, 5};  // C>O on bars 1, 3, 5

// One program run on its own close series and an open series that is often empty.
struct SeriesCase {
  const char* text;
  Series close;
  Series open;
  Series want;  // the series X
};

// Every expected value below is worked out by hand from the rule of the function.
const SeriesCase kCases[] = {
    {"X:MA(C,5);", kUp, {}, {kNone, kNone, kNone, kNone, 3, 4}},
    {"X:MA(C,0);", kUp, {}, kUp},
    {"X:EMA(C,12);", {1, 2, 3, 4, 5}, {}, {1, 1.4, 2.04, 2.824, 3.6944}},  // N limited to 4
    {"X:SMA(C,3,1);", {1, 2, 3}, {}, {1, 4.0 / 3, (3 + 2 * 4.0 / 3) / 3}},
    {"X:WMA(C,3);", {1, 2, 3, 4}, {}, {1, 5.0 / 3, 14.0 / 6, 20.0 / 6}},
    {"X:XMA(C,3);", {1, 2, 3, 4, 5}, {}, {1.5, 2, 3, 4, 4.5}},
    {"X:FORECAST(C,3);", {1, 2, 3, 4}, {}, {1, 2, 3, 4}},
    {"X:DMA(C,0.5);", {2, 4, 6}, {}, {2, 3, 4.5}},
    {"X:REF(C,3);", kUp, {}, {1, 1, 1, 1, 2, 3}},
    {"X:REFX(C,2);", kUp, {}, {3, 4, 5, 6, 6, 6}},
    {"X:COUNT(C>O,3);", kUp, kOpenMixed, {0, 1, 1, 2, 1, 2}},
    {"X:SUM(C,0);", kUp, {}, {1, 3, 6, 10, 15, 21}},
    {"X:SUM(C,2);", kUp, {}, {1, 3, 5, 7, 9, 11}},
    {"X:SUM(MA(C,2),0);", {1, 2, 3, 4}, {}, {kNone, kNone + 1.5, kNone + 4, kNone + 7.5}},
    {"X:SUMBARS(C,5);", kUp, {}, {1, 2, 2, 2, 1, 1}},
    {"X:HHV(C,3);", {-5, -3, -4, -6, -7}, {}, {-5, -3, -3, -3, -4}},
    {"X:HHVBARS(C,3);", {3, 1, 2, 5, 4}, {}, {0, 1, 2, 0, 1}},
    {"X:HOD(C,3);", {3, 1, 2, 5, 4}, {}, {kNone, 3, 2, 0, 2}},
    {"X:FILTER(C>O,2);", kUp, kOpenMixed, {0, 1, 0, 0, 0, 1}},
    {"X:BACKSET(C>5,3);", kUp, {}, {0, 0, 0, 1, 1, 1}},
    {"X:CROSS(C,O);", {3, 1, 2}, {2, 2, 2}, {0, 0, 1}},  // reaching B after being below is a cross
    {"X:CROSS(C,O);", {1, 2, 3, 3, 2, 4}, {2, 2, 2, 3, 3, 3}, {0, 0, 0, 0, 0, 1}},
    {"X:LONGCROSS(C,O,2);", {1, 1, 1, 3, 1, 3}, {2, 2, 2, 2, 2, 2}, {0, 0, 0, 1, 0, 0}},
    {"X:UPNDAY(C,3);", {1, 2, 3, 4, 3, 4}, {}, {0, 0, 0, 1, 0, 0}},
    {"X:BARSLASTCOUNT(C>2);", kUp, {}, {0, 0, 1, 2, 3, 4}},
    {"X:EXIST(C>5,2);", kUp, {}, {0, 0, 0, 0, 0, 1}},
    {"X:IF(MA(C,5)>0,1,0);", kUp, {}, {kNone, kNone, kNone, kNone, 1, 1}},
    {"X:VALUEWHEN(C>O,C);", kUp, kOpenMixed, {kNone, 2, 2, 4, 4, 6}},
    {"X:BETWEEN(CLOSE,4,2);", kUp, {}, {0, 0, 1, 0, 0, 0}},
    {"X:BARSCOUNT(C);", kUp, {}, {0, 1, 2, 3, 4, 5}},
    {"X:BARSLAST(C>O);", kUp, kOpenMixed, {kNone, 0, 1, 0, 1, 0}},
    {"X:BARSSINCE(C>3);", kUp, {}, {0, 0, 0, 1, 2, 3}},
    {"X:BARSNEXT(C>O);", kUp, {2, 1, 4, 5, 6, 7}, {2, 1, kNone, kNone, kNone, kNone}},
    {"X:TOPRANGE(C);", {3, 1, 2, 5, 4}, {}, {0, 0, 1, 3, 0}},
    {"X:BARSTATUS;", {1, 2, 3}, {}, {1, 0, 2}},
    {"X:CURRBARSCOUNT;", {1, 2, 3}, {}, {3, 2, 1}},
    {"X:VAR(C,1);", kUp, {}, {0, 0, 0, 0, 0, 0}},
    {"X:STD(C,0);", kUp, {}, kUp},
    {"X:STD(C,5);", {1, 2, 3, 4, 5}, {}, {kNone, kNone, kNone, kNone, 1.5811388}},
    {"X:VARP(C,5);", {1, 2, 3, 4, 5}, {}, {kNone, kNone, kNone, kNone, 2}},
    {"X:AVEDEV(C,3);", {1, 2, 3, 5}, {}, {kNone, kNone, 2.0 / 3, 10.0 / 9}},
    {"X:MAX(C,3);", kUp, {}, {3, 3, 3, 4, 5, 6}},
    {"X:MOD(7,C);", kUp, {}, {0, 1, 1, 3, 2, 1}},
    {"X:MA(C,2)=MA(C,2);", {1, 2}, {}, {1, 1}},  // '=' compares invalid bars too
    {"X:MA(C,2)>=1;", {1, 2}, {}, {kNone, 1}},
    {"X:MA(C,2)|1;", {1, 2}, {}, {0, 1}},
    {"X:C/(C-2);", {1, 2, 4}, {}, {-1, kNone, 2}},
    {"X:SQRT(C);", {4, 9}, {}, {2, 3}},
    {"X:2>1 AND 3<2;", {4, 9}, {}, {0, 0}},  // single values read as series by name
    {"X:C;X:X*2;X:X+1;", {1, 2}, {}, {3, 5}},  // a target that is also an input
};

TEST(Builtins, SeriesByHand) {
  // Worked examples: MA(C,5) has no value until the fifth bar, then (1+2+3+4+5)/5 = 3. EMA(C,12)
  // over five bars weights by 2/(4+1) = 0.4, so 1 + 0.4·(2−1) = 1.4. REF(C,3) repeats the first
  // close until three earlier bars exist. SUM(MA(C,2),0) carries the invalid first bar's kNone
  // into every later total.
  for (const auto& c : kCases) {
    TGS gs;
    // A fresh TGS per case, so no name defined by one program is seen by the next.
    feed(gs, c.close, c.open);
    ASSERT_TRUE(gs.SetProgText(c.text)) << c.text << ": " << gs.FErrorString;
    expectSeries(values(gs, "x"), c.want, c.text);
  }
}

TEST(Builtins, SingleValues) {
  struct Case {
    const char* text;
    const char* ls;
  } cases[] = {
      {"X:=SIN(90);", "x=1.000000"},         {"X:=LN(100);", "x=2.000000"},
      {"X:=ROUND(2.5);", "x=2.000000"},      {"X:=ROUND(3.5);", "x=4.000000"},
      {"X:=IF(1,2,3);", "x=2.000000"},       {"X:=IF(0,2,3);", "x=3.000000"},
      {"X:=VALUEWHEN(0,5);", "x=0.000000"},  {"X:=BARSLAST(7);", "x=7.000000"},
      {"X:=INTPART(-2.7);", "x=-2.000000"},
  };
  // One TGS serves all cases, and only the newest text in ls is compared. Single values print with
  // six decimals. SIN(90) = 1 takes degrees, and LN(100) prints 2. ROUND gives 2 for 2.5 and 4 for
  // 3.5.
  TGS gs;
  feed(gs, kUp);
  for (const auto& c : cases) {
    ASSERT_TRUE(gs.SetProgText(c.text)) << c.text << ": " << gs.FErrorString;
    EXPECT_EQ(gs.ls.texts().back(), c.ls) << c.text;
  }
}

TEST(Builtins, Messages) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"X:MA(5,3);", "MA(X,N)参数X:5不存在!"},
      {"X:BETWEEN(C,1,2);", "BETWEEN(A,B,C)参数A:c不存在!"},  // no short names here
      {"X:EMA(C,Q);", "EMA(X,N)参数N:q不存在!"},
      {"X:SMA(C,3,Q);", "SMA(X,N,M)参数M:q没有定义!"},
      {"X:CROSS(Q,C);", "CROSS(A,B)参数A:q不存在!"},
      {"X:SQRT(Q);", "SQRT(X)参数X:q不存在!"},
      {"X:IF(C,Q,1);", "IF(X,A,B)参数A:q错误!"},
      {"X:VALUEWHEN(Q,C);", "VALUEWHEN(COND,DATA)参数COND:q不存在!"},
      {"X:RANGE(CLOSE,1,Q);", "RANGE(A,B,C)参数C:q不存在!"},
      {"X:LONGCROSS(C,O,Q);", "LONGCROSS(X,A,B)参数B:q未定义!"},
      {"X:EXIST(C,0);", "EXIST(X,N)参数N不能小于1!"},
      {"X:EXIST(Q,2);", "EXIST(X,N)参数X:q 未定义!"},
      {"X:NDAY(C,1,2);", "NDAY(X1,X2,N)参数X2:1未定义!"},
      {"X:BIAO(C,%,1);", "暂时不支持运算符号[%]错误!"},
      {"X:C+Q;", "表达式计算参数2:q错误!"},
      {"X:ZIG(9,5);", "ZIG(K,N)参数K:9在0到3之间!"},
  };
  TGS gs;
  feed(gs, kUp, kOpenMixed);
  for (const auto& c : cases) {
    EXPECT_FALSE(gs.SetProgText(c.text)) << c.text;
    // Only the text before the first CRLF is compared; the wording differs between functions, so
    // each message is pinned exactly, with argument texts lowercased.
    EXPECT_EQ(gs.FErrorString.substr(0, gs.FErrorString.find("\r\n")), c.message) << c.text;
  }
}

TEST(Builtins, DirectivesAreRecordedForTheChart) {
  TGS gs;
  feed(gs, kUp, kOpenMixed);
  ASSERT_TRUE(gs.SetProgText("DRAWICON(C>O,L,1);S:STICKLINE(C>O,3.3,4,2,0),COLORGREEN;"));
  // A STICKLINE with a target S records two entries: a syline entry naming S with its color, and
  // the directive itself, whose condition gets the name @m_2_2. S also takes the 0/1 values of
  // C>O.
  EXPECT_EQ(gs.LineName, (std::vector<std::string>{"drawicon=@t_1_0,l,1,::", "syline=s::colorgreen",
                                                   "stickline=@m_2_2,3.3,4,2,0,::colorgreen"}));
  expectSeries(values(gs, "s"), {0, 1, 0, 1, 0, 1}, "STICKLINE target");
}

TEST(Zigzag, TurningPointsJoinedByLines) {
  struct Case {
    Series x, want;
  } cases[] = {
      {{100, 98, 99, 101}, {100, 98, 99.5, 101}},
      {{100, 101, 102, 103}, {100, 101, 102, 103}},
      {{10, 11, 12, 11, 10, 9, 10, 11, 12, 13, 12}, {10, 11, 12, 11, 10, 9, 10, 11, 12, 13, 12}},
      {{10, 11, 12, 11, 10, 9, 9.5, 13}, {10, 11, 12, 11, 10, 9, 11, 13}},
  };
  for (const auto& c : cases) {
    Series out(c.x.size());
    // Between turning points the line is filled in straight: in {100,98,99,101} bar 2 lies halfway
    // between 98 and 101, giving 99.5, and in the last case 9.5 becomes 11, halfway between 9 and
    // 13.
    zigzagLine(c.x.data(), static_cast<int>(c.x.size()), 5, out.data());
    expectSeries(out, c.want, "zig");
  }
}

}  // namespace
}  // namespace corvane
