// Regression, SAR, zigzag with peaks and troughs, chips, ranked extremes,
// DRAWLINE, TFILT and LFS: whole series worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "formula/tgs.h"
#include "formula_fixture.h"

namespace corvane {
namespace {

using testing::expectSeries;
using testing::feed;
using testing::kNone;
using testing::values;
using Series = std::vector<double>;

// Expected value for a bar with no result; the short name keeps the tables below readable.
constexpr double X = kNone;

// Price and volume series for one case; series left empty are passed to feed as empty, and
// MissingPriceData shows that formulas needing them then fail.
struct Bars {
  Series close, open{}, high{}, low{}, vol{};
};

struct Case {
  const char* text;
  const Bars* bars;
  Series want;  // the series X
};

// Each case gets a fresh TGS, so no variable or result carries over. The ASSERT returns from
// runCases at the first program that fails, so later cases are then not checked.
void runCases(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    TGS gs;
    feed(gs, c->bars->close, c->bars->open, c->bars->high, c->bars->low, c->bars->vol);
    gs.FFINANCE = std::make_shared<TInfoRecord>();
    gs.FFINANCE->value[7] = 100;  // a capital of 1
    ASSERT_TRUE(gs.SetProgText(c->text)) << c->text << ": " << gs.FErrorString;
    // The program's X is read back under the lowercase name x.
    expectSeries(values(gs, "x"), c->want, c->text);
  }
}

const Bars kLine = {{1, 2, 3, 4, 5, 6, 7}};
// SLOPE and FORCAST fit a least-squares line over the last N closes with x = 1..N. At bar 2 the
// closes 1, 3, 2 have slope 0.5, and the line's value at x = 3 is 2 + 0.5 = 2.5; at bar 3 the
// closes 3, 2, 5 give slope 1 and 10/3 + 1.
const Bars kBent = {{1, 3, 2, 5}};
// Rises to 12 at bar 2, falls to 9 at bar 5 and rises to 13 at bar 9: PEAK(3,5,1) reads 12 from
// bar 2 and 13 from bar 9, and PEAKBARS counts the bars since the latest of these.
const Bars kSwing = {{10, 11, 12, 11, 10, 9, 10, 11, 12, 13, 12}};
// ZIG(3,5) keeps 98 at bar 1 and draws a straight line to 101 at bar 3, so bar 2 becomes (98 +
// 101) / 2 = 99.5.
const Bars kDip = {{100, 98, 99, 101}};
const Bars kGentle = {{100, 101, 102, 103, 104}};  // under 5 percent in all
// SAR(2,10,20): up from bar 2, turns down on bar 4 and up again on bar 6.
const Bars kSar = {{11, 12, 13, 14, 11, 9, 13}, {}, {10, 11, 12, 13, 12, 10, 14}, {9, 10, 11, 12, 10, 8, 12}};
// COST/WINNER: bar 0 spreads 100 over 10..20, bar 1 has no range.
const Bars kChips = {{15, 30}, {}, {20, 30}, {10, 30}, {100, 100}};
// Levels spread far apart (prices up to a million).
const Bars kWide = {{500000, 15}, {}, {1000000, 20}, {0, 10}, {100, 100}};
// FINDHIGH(C,1,3,1) takes the highest of the 3 bars ending 1 bar back. At bar 4 those are bars
// 1..3 holding 1, 4 and 2, giving 4, and FINDHIGHBARS gives 2, its distance from bar 4. With T = 2
// at bar 3, the second highest of 5, 1 and 4 is 4.
const Bars kRanks = {{5, 1, 4, 2, 3, 6}};
const Bars kTies = {{3, 3, 3}};
// DRAWLINE(O,C,H,L,EX): starts where O = 1, ends where H = 1.
const Bars kSegments = {{10, 11, 12, 13, 14, 15, 16, 17, 18, 19},
                        {1, 0, 0, 1, 0, 0, 0, 0, 0, 0},
                        {0, 0, 1, 0, 0, 1, 0, 0, 0, 0},
                        {9, 10, 11, 12, 13, 14, 15, 16, 17, 18}};
const Bars kVolume = {{1, 2, 3}, {}, {}, {}, {0, 0.5, 0.5}};

// X marks the bars a function leaves without a value, such as the first N-1 bars of an N-bar
// window.
const Case kCases[] = {
    // least squares over x = 1..N
    {"X:SLOPE(C,5);", &kLine, {X, X, X, X, 1, 1, 1}},
    {"X:FORCAST(C,5);", &kLine, {X, X, X, X, 5, 6, 7}},
    {"X:FORCAST(C,3);", &kBent, {X, X, 2.5, 4 + 1.0 / 3}},
    {"X:SLOPE(C,3);", &kBent, {X, X, 0.5, 1}},
    {"X:SLOPE(MA(C,3),3);", &kLine, {X, X, X, X, 1, 1, 1}},  // waits for N valid values
    // parabolic stop and reverse
    {"X:SAR(2,10,20);", &kSar, {X, X, 9, 9.6, 10.28, 13, 12.5}},
    {"X:SARTURN(2,10,20);", &kSar, {0, 0, 0, 0, -1, 0, 1}},
    // zigzag, peaks and troughs
    {"X:ZIG(3,5);", &kGentle, {100, 101, 102, 103, 104}},
    {"X:ZIG(3,5);", &kDip, {100, 98, 99.5, 101}},
    {"X:ZIG(3,5);", &kSwing, {10, 11, 12, 11, 10, 9, 10, 11, 12, 13, 12}},
    {"X:ZIG(1,5);", &kSar, {10, 11, 12, 13, 11.5, 10, 14}},
    {"X:PEAK(3,5,1);", &kSwing, {X, X, 12, 12, 12, 12, 12, 12, 12, 13, 13}},
    {"X:PEAK(3,5,2);", &kSwing, {X, X, X, X, X, X, X, X, X, 12, 12}},
    {"X:PEAKBARS(3,5,1);", &kSwing, {X, X, 0, 1, 2, 3, 4, 5, 6, 0, 1}},
    {"X:TROUGH(3,5,1);", &kSwing, {X, X, X, X, X, 9, 9, 9, 9, 9, 12}},
    {"X:TROUGHBARS(3,5,1);", &kSwing, {X, X, X, X, X, 0, 1, 2, 3, 4, 0}},
    // chips
    {"X:COST(50);", &kChips, {15, X}},
    {"X:COST(25);", &kChips, {12, 15}},
    {"X:COST(0);", &kChips, {10, 10}},
    {"X:COST(100);", &kChips, {X, X}},
    {"X:WINNER(14.95);", &kChips, {0.5, 0.25}},
    {"X:WINNER(25);", &kChips, {1, 0.5}},  // no level above P: every chip counts
    {"X:WINNER(5);", &kChips, {0, 0}},
    {"X:WINNER(C);", &kChips, {0.51, 0.5}},
    {"X:WINNER(MA(C,2));", &kChips, {X, 0.5}},
    {"X:WINNER(500000);", &kWide, {0.51, 0.755}},
    {"X:COST(30);", &kWide, {300000, 15}},
    // ranked extremes
    {"X:FINDHIGH(C,1,3,1);", &kRanks, {X, 5, 5, 5, 4, 4}},
    {"X:FINDHIGHBARS(C,1,3,1);", &kRanks, {X, 1, 2, 3, 2, 3}},
    {"X:FINDHIGH(C,1,3,2);", &kRanks, {X, 5, 1, 4, 2, 3}},
    {"X:FINDLOW(C,1,3,1);", &kRanks, {X, 5, 1, 1, 1, 2}},
    {"X:FINDLOWBARS(C,1,3,1);", &kRanks, {X, 1, 1, 2, 3, 2}},
    {"X:FINDHIGH(C,0,2,5);", &kRanks, {5, 1, 1, 2, 2, 3}},  // T limited to M
    {"X:FINDHIGH(C,0,3,0);", &kRanks, {X, X, X, X, X, X}},
    {"X:FINDHIGHBARS(C,0,3,1);", &kTies, {0, 1, 2}},  // equal values keep the older first
    // segments
    {"X:DRAWLINE(O,C,H,L,1);", &kSegments, {10, 10.5, 11, 13, 13.5, 14, 14.5, 15, 15.5, X}},
    {"X:DRAWLINE(O,C,H,L,0);", &kSegments, {10, 10.5, 11, 13, 13.5, 14, X, X, X, X}},
    {"X:DRAWLINE(O,C,0,L,1);", &kSegments, {X, X, X, X, X, X, X, X, X, X}},
    // dates and volume
    {"X:TFILT(C,20240102,0,20240104,1500);", &kLine, {X, 2, 3, 4, X, X, X}},
    {"X:LFS;", &kVolume, {X, 0, 100 * (1 - 0.7 / (0.5 + 0.25 * 12 / 13))}},
};

// All cases run in one test, so each failure message names its program text.
TEST(Patterns, SeriesByHand) { runCases(std::begin(kCases), std::end(kCases)); }

TEST(Patterns, SarIsInvalidOnItsFirstNBars) {
  TGS gs;
  Series close(12), high(12), low(12);
  // Closes climb by 1 a bar, with highs and lows one point either side: a steady uptrend.
  for (int i = 0; i < 12; ++i) close[i] = 100 + i, high[i] = close[i] + 1, low[i] = close[i] - 1;
  feed(gs, close, {}, high, low);
  // With N = 10, bars 0..9 stay empty, and bar 10 starts from the lowest low of bars 0..9, low[0]
  // = 99.
  ASSERT_TRUE(gs.SetProgText("X:SAR(10,2,20);")) << gs.FErrorString;
  Series x = values(gs, "x");
  for (int i = 0; i < 10; ++i) EXPECT_EQ(x[i], kNone) << i;
  EXPECT_EQ(x[10], 99);  // the lowest low of the ten bars before
  EXPECT_NE(x[11], kNone);
}

// Over a swinging series SARTURN is -1 or 1 only where SAR crosses the bar
// that ends its trend, and the turns alternate.
TEST(Patterns, SarTurnOnlyOnReversals) {
  TGS gs;
  const int n = 200;
  Series close(n), high(n), low(n);
  for (int i = 0; i < n; ++i) {
    // Two sine waves of different periods give repeated swings; the high and low offsets vary with
    // i mod 3 and i mod 2, so bar ranges differ.
    close[i] = 100 + 10 * std::sin(i / 7.0) + 3 * std::sin(i / 2.3);
    high[i] = close[i] + 1 + (i % 3);
    low[i] = close[i] - 1 - (i % 2);
  }
  feed(gs, close, {}, high, low);
  ASSERT_TRUE(gs.SetProgText("S:SAR(4,2,20);T:SARTURN(4,2,20);")) << gs.FErrorString;
  Series s = values(gs, "s"), t = values(gs, "t");
  int turns = 0;
  double lastTurn = 0;
  for (int i = 0; i < n; ++i) {
    if (t[i] == 0) continue;
    ASSERT_TRUE(t[i] == 1 || t[i] == -1) << i;
    EXPECT_NE(t[i], lastTurn) << "turns alternate, bar " << i;
    if (t[i] == -1) {
      EXPECT_GE(s[i], low[i]) << i;
    } else {
      EXPECT_LT(s[i], high[i]) << i;
    }
    lastTurn = t[i];
    ++turns;
  }
  // More than four turns ensures the alternation checks above ran on a real sequence.
  EXPECT_GT(turns, 4);
}

// 201 bars of 100 fresh levels each: the table stops at 20001 levels, so
// the last 99 steps of the last bar are not recorded (their volume still counts).
TEST(Patterns, ChipTableHoldsAtMost20001Levels) {
  const int n = 201;
  Series close(n), high(n), low(n), vol(n, 100);
  // Bar i spans i*100 to i*100 + 100 with its close at the low, so each bar adds 100 levels not
  // seen before, and WINNER(1000000) lies above them all.
  for (int i = 0; i < n; ++i) low[i] = i * 100, high[i] = low[i] + 100, close[i] = low[i];
  TGS gs;
  feed(gs, close, {}, high, low, vol);
  ASSERT_TRUE(gs.SetProgText("X:WINNER(1000000);")) << gs.FErrorString;
  Series x = values(gs, "x");
  EXPECT_NEAR(x[n - 2], 1, 1e-12);
  // Worked: 200 × 100 + 1 = 20001 over 201 × 100 = 20100, about 0.99507.
  EXPECT_NEAR(x[n - 1], (200 * 100 + 1) / (201.0 * 100), 1e-12);
}

// An unnamed DRAWLINE gets the generated name @TT_0, and its line entry carries the colour in
// lowercase. Bars 0..2 run from C[0] = 10 to L[2] = 11 in steps of 0.5 and bars 3..5 from 13 to
// 14; EX = 1 then extends by 0.5 a bar to 15.5, while the last bar stays empty.
TEST(Patterns, LineEntryOfAnUnnamedDrawline) {
  TGS gs;
  feed(gs, kSegments.close, kSegments.open, kSegments.high, kSegments.low);
  ASSERT_TRUE(gs.SetProgText("DRAWLINE(O,C,H,L,1),COLORRED;")) << gs.FErrorString;
  EXPECT_EQ(gs.LineName, std::vector<std::string>{"syline=@TT_0::colorred"});
  expectSeries(values(gs, "@TT_0"), {10, 10.5, 11, 13, 13.5, 14, 14.5, 15, 15.5, X}, "unnamed");
}

// Bars an imported raw file may carry: values that are not numbers, infinities, extremes.
const Bars kNotNumbers = {{NAN, NAN, NAN, NAN}};
// NaN, both infinities and 1e300 among ordinary closes.
const Bars kMixed = {{1, NAN, INFINITY, 1e300, -INFINITY, 2, NAN}};

// Odd counts, huge values and invalid bars give a result or a message, never a crash.
TEST(Patterns, OddArgumentsAreSafe) {
  // Negative counts, counts of 1e9 or 1e12, DRAWNULL arguments and reversed date ranges, each run
  // against every bar set.
  const char* calls[] = {
      "SLOPE(C,-3)", "FORCAST(C,1E9)", "SLOPE(DRAWNULL,2)", "SAR(1,1E9,-5)", "SAR(1E12,2,20)",
      "SARTURN(1,0,0)", "ZIG(3,-50)", "ZIG(1,1E300)", "ZIG(2,0)", "PEAK(3,5,1E12)", "TROUGHBARS(4,0,1)",
      "COST(-5)", "COST(1E300)", "WINNER(-1E300)", "COST(DRAWNULL)", "FINDHIGH(C,-1,3,1)",
      "FINDLOW(C,1E12,1E12,1E12)", "FINDHIGHBARS(C,0,-3,2)", "FINDLOWBARS(DRAWNULL,0,2,2)",
      "DRAWLINE(1,C,1,C,1)", "DRAWLINE(DRAWNULL,C,DRAWNULL,C,1)", "TFILT(C,1E300,0,-1E300,0)",
      "CON2STR(1E300,1E9)", "RGB(-1E300,1E300,0)", "DYNAINFO(-1E30)", "REFDATE(C,1E300)", "LFS",
  };
  const Bars* sets[] = {&kSar, &kChips, &kTies, &kNotNumbers, &kMixed};
  for (const Bars* bars : sets)
    for (const char* call : calls) {
      TGS gs;
      Series vol(bars->close.size(), 5);
      // Close is fed as open, high and low too, so every bar has zero range; volume is 5 on each
      // bar, and empty finance and dynamic-info records are attached.
      feed(gs, bars->close, bars->close, bars->close, bars->close, vol);
      gs.FFINANCE = std::make_shared<TInfoRecord>();
      gs.FDYNAINFO = std::make_shared<TInfoRecord>();
      std::string text = std::string("X:") + call + ";";
      // A successful run is not checked further; a rejected program must carry the parser's
      // line-error marker in its message.
      if (!gs.SetProgText(text)) {
        EXPECT_NE(gs.FErrorString.find("行发现错误:"), std::string::npos) << text;
      }
    }
  TGS one;  // a single bar
  feed(one, {5}, {5}, {6}, {4}, {1});
  // Results are ignored: with one bar the test passes as long as every call returns.
  for (const char* call : calls) one.SetProgText(std::string("X:") + call + ";");
}

TEST(Patterns, Messages) {
  struct Check {
    const char* text;
    const char* message;
  } checks[] = {
      {"X:FORCAST(C,1);", "FORCAST(X,N)参数N必须大于1!"},
      {"X:SLOPE(C,0);", "SLOPE(X,N)参数N必须大于1!"},
      {"X:SLOPE(Q,5);", "SLOPE(X,N)参数X:q未定义!"},
      {"X:FORCAST(C,Q);", "FORCAST(X,N)参数N:q未定义!"},
      {"X:SAR(0,2,20);", "SAR 参数N小于1 或 数据长度小于N!"},
      {"X:SAR(8,2,20);", "SAR 参数N小于1 或 数据长度小于N!"},
      {"X:SAR(2,Q,20);", "SAR(N,S,M)参数S:q未定义!"},
      {"X:SARTURN(99,2,20);", "SARTRUN 参数N小于1 或 数据长度小于N!"},
      {"X:SARTURN(2,2,Q);", "SARTRUN(N,S,M)参数M:q未定义!"},
      {"X:ZIG(5,5);", "ZIG(K,N)参数K:5在0到3之间!"},
      {"X:ZIG(Q,5);", "ZIG(K,N)参数K:q未定义!"},
      {"X:TROUGH(3,Q,1);", "TROUGH(K,N,M)参数N:q未定义!"},
      {"X:PEAK(3,5,0);", "PEAK(K,N,M)参数M:0必须大于等于1!"},
      {"X:COST(Q);", "COST(N)参数N:q未定义!"},
      {"X:FINDHIGH(5,1,3,1);", "FINDHIGH(X,N,M,T)参数X:5未定义!"},
      {"X:FINDHIGH(C,Q,3,1);", "FINDHIGH(X,N,M,T)参数N:q未定义!"},
      {"X:FINDHIGH(C,1,Q,1);", "FindHIGH(X,N,M,T)参数M:q未定义!"},
      {"X:FINDHIGH(C,1,3,Q);", "FindHIGH(X,N,M,T)参数T:q未定义!"},
      {"X:FINDHIGHBARS(Q,1,3,1);", "FindHIGHBARS(X,N,M,T)参数X:q未定义!"},
      {"X:FINDHIGHBARS(C,Q,3,1);", "FindHIGHBARS((X,N,M,T)参数N:q未定义!"},
      {"X:FINDLOW(C,1,Q,1);", "FINDLOW(X,N,M,T)参数M:q未定义!"},
      {"X:FINDLOWBARS(C,1,3,Q);", "FINDLOWBARS(X,N,M,T)参数T:q未定义!"},
      {"X:DRAWLINE(O,C,Q,L,1);", "DRAWLINE(X1,V1,X2,V2,EX)参数X2:q没定义!"},
      {"X:TFILT(C,Q,0,2,0);", "TFILT(X,day1,time1,day2,time2)参数day1:q未定义!"},
  };
  for (const auto& c : checks) {
    TGS gs;
    // These are the seven kSar bars with volume 1, so SAR(8,...) fails because 8 exceeds the 7
    // bars; Q names nothing defined.
    feed(gs, kSar.close, kSar.open, kSar.high, kSar.low, Series(7, 1.0));
    gs.FFINANCE = std::make_shared<TInfoRecord>();
    EXPECT_FALSE(gs.SetProgText(c.text)) << c.text;
    // Only the first line is compared; with no CRLF, find returns npos and the whole message is
    // taken. Expected strings must match the library's text byte for byte.
    EXPECT_EQ(gs.FErrorString.substr(0, gs.FErrorString.find("\r\n")), c.message) << c.text;
  }
}

TEST(Patterns, MissingPriceData) {
  struct Check {
    const char* text;
    const char* message;
  } checks[] = {
      {"X:SAR(1,2,20);", "没最高价或最低价数据!"},
      {"X:SARTURN(1,2,20);", "没最高价或最低价原始数据!"},
      {"X:ZIG(1,5);", "ZIG(K,N)需要开盘价,最高价,最低价,收盘价原始数据!"},
      {"X:ZIG(4,5);", "ZIG(K,N)需要开盘价,最高价,最低价,收盘价原始数据!"},
      {"X:PEAKBARS(0,5,1);", "PEAKBARS(K,N,M)需要开盘价,最高价,最低价,收盘价原始数据!"},
      {"X:COST(50);", "COST(N)需要最高，最低，成交量三种原始数据!"},
      {"X:WINNER(5);", "WINNER(N)需要最高，最低，成交量三种原始数据!"},
      {"X:LFS;", "LFS需要提供成交量VOL的原始数据!"},
  };
  for (const auto& c : checks) {
    TGS gs;
    // Only closes are fed, so each function needing highs, lows or volume reports the raw data it
    // lacks.
    feed(gs, {1, 2, 3});
    gs.FFINANCE = std::make_shared<TInfoRecord>();
    EXPECT_FALSE(gs.SetProgText(c.text)) << c.text;
    EXPECT_EQ(gs.FErrorString.substr(0, gs.FErrorString.find("\r\n")), c.message) << c.text;
  }
}

}  // namespace
}  // namespace corvane
