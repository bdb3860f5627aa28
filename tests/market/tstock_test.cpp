/*
 * Tests Tstock, which loads a bar file into rows (Fp), reveals a startrow..lastrow range and
 * builds the bars of every period read through Bars and DMP, and ReplayClock, which steps a cursor
 * through the same kind of file. Fixtures are written as text into a TempDir, through minuteLines
 * or the roundtrip generators, and the range is set before loaddata, because a load reveals only
 * that range. Next, Pri, NextStep, ReCal and sjload are checked against the bars that a direct
 * load of the same range gives. The malformed-line notice is shared by all instances, so the
 * fixture resets it before each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/messages.h"
#include "market/periodkey.h"
#include "market/replay_clock.h"
#include "market/tstock.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

using corvane::testing::TempDir;

// One fixture row as minuteLines writes it: date is yyyymmdd and time is hhmm, which is how the
// tests read Srq and Ssj back.
struct M {  // one minute bar of a fixture
  int date, time;
  float open, high, low, close;
};

// Writes one CRLF-terminated line per bar in the eight-column minute format. The last two columns
// are fixed at 1 and 2, so a bar built from n rows sums to Scjl n and Scje 2n; the five-minute
// test checks 5 and 10.
std::string minuteLines(const std::vector<M>& bars) {
  std::string text;
  for (const M& b : bars) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%d,%04d,%.4f,%.4f,%.4f,%.4f,1.0000,2.0000\r\n", b.date, b.time, b.open,
                  b.high, b.low, b.close);
    text += buf;
  }
  return text;
}

// Consecutive minutes from `first` (hhmm) on one date, open = close = 100 + i.
std::vector<M> minutes(int date, int first, int count) {
  std::vector<M> v;
  // The time is split so that minutes carry into the hour: from 959 the next time is 1000, not
  // 960. Nothing wraps at midnight, so a run past 23:59 would give 2400.
  int h = first / 100, m = first % 100;
  for (int i = 0; i < count; ++i) {
    // High and low sit half a point around the open, so row i has high 100.5+i and low 99.5+i. The
    // expected highs in the tests, such as 104.5 over five rows, come from this.
    v.push_back({date, h * 100 + m, 100.0f + i, 100.5f + i, 99.5f + i, 100.0f + i});
    if (++m == 60) { m = 0; ++h; }
  }
  return v;
}

// The Ssj of each bar in order, so that period labels can be compared as one vector.
std::vector<int> labels(const std::vector<Price>& bars) {
  std::vector<int> v;
  for (const Price& p : bars) v.push_back(p.Ssj);
  return v;
}

class TstockTest : public ::testing::Test {
 protected:
  // The malformed-line notice is shown once per process. Resetting it here keeps the
  // malformed-line test independent of test order.
  void SetUp() override { Tstock::ResetMalformedLineNoticeForTests(); }
  // Sets the range before loaddata, because a load reveals only startrow..lastrow.
  Tstock& load(std::string_view text, int start, int last) {
    stock.fileName = dir.write("BAR.txt", text);
    stock.startrow = start;
    stock.Setlastrow(last);
    EXPECT_TRUE(stock.loaddata());
    return stock;
  }
  TempDir dir;
  CollectingSink sink;
  // Declared after sink, so the pointer it receives refers to an object that is already
  // constructed.
  Tstock stock{&sink};
};

TEST_F(TstockTest, CreateStartsEmpty) {
  Tstock s;
  EXPECT_EQ(s.lastrow(), 0);
  EXPECT_EQ(s.fcount, 0);
  // An empty series counts as already at its last row, so both forward steps below report false.
  EXPECT_TRUE(s.Blast());
  for (int i = 0; i < kPeriodCount; ++i) {
    // Each period slot knows its own index from construction, before any data is loaded.
    EXPECT_EQ(s.DMP[i].nperiod, i);
    EXPECT_TRUE(s.DMP[i].value.empty());
  }
  EXPECT_EQ(s.CurValue().Srq, 0);
  EXPECT_FALSE(s.Next());
  EXPECT_FALSE(s.PNext());
}

TEST_F(TstockTest, FiveMinuteBarAggregatesAndLabels) {
  // Six minutes, 09:01..09:06, all revealed: 09:01..09:05 form the bar labelled 905, and 09:06
  // opens the one labelled 910.
  load(minuteLines(minutes(20230915, 901, 6)), 0, 5);
  const auto& m5 = stock.Bars(wsMin5);
  ASSERT_EQ(m5.size(), 2u);
  EXPECT_EQ(m5[0].Srq, 20230915);
  EXPECT_EQ(m5[0].Ssj, 905);
  EXPECT_EQ(m5[0].Spk, 100);
  // The high is the largest high of the five rows, 100.5+4. The close is the last row's close,
  // 104.
  EXPECT_EQ(m5[0].Spg, 104.5f);
  EXPECT_EQ(m5[0].Spd, 99.5f);
  EXPECT_EQ(m5[0].Sps, 104);
  EXPECT_EQ(m5[0].Scjl, 5);
  EXPECT_EQ(m5[0].Scje, 10);
  // rIndex holds the row of the bar's first minute: 0 for 09:01 and 5 for 09:06.
  EXPECT_EQ(m5[0].rIndex, 0);
  EXPECT_EQ(m5[1].Ssj, 910);
  EXPECT_EQ(m5[1].rIndex, 5);
  EXPECT_EQ(stock.nIndex, 5);
  EXPECT_EQ(stock.Bars(wsmin1).size(), 6u);
  EXPECT_EQ(stock.Bars(wsDay).size(), 1u);
  // Day bars carry time 0, and wsNone never collects bars.
  EXPECT_EQ(stock.Bars(wsDay)[0].Ssj, 0);
  EXPECT_TRUE(stock.Bars(wsNone).empty());
}

TEST_F(TstockTest, HourBlocksOpenAtTheHourMinuteBlocksCloseAtIt) {
  // Three rows placed on block edges; only the 23:58 row crosses midnight.
  load(minuteLines({{20230915, 959, 1, 1, 1, 1}, {20230915, 1000, 1, 1, 1, 1}, {20230915, 2358, 1, 1, 1, 1}}), 0, 2);
  EXPECT_EQ(labels(stock.Bars(wsMin5)), (std::vector<int>{1000, 0}));
  EXPECT_EQ(stock.Bars(wsMin5).size(), 2u);  // 09:59 and 10:00 share 10:00; 23:58 -> 00:00
  // Hour-sized blocks open at the hour: 10:00 starts the block labelled 12:00, while 09:59 ends in
  // the block labelled 10:00.
  EXPECT_EQ(labels(stock.Bars(wsMin120)), (std::vector<int>{1000, 1200, 0}));
  const auto& m3 = stock.Bars(wsMin3);
  // A label of 00:00 belongs to the next date, so the three-minute bar of 23:58 is dated 20230916.
  EXPECT_EQ(m3.back().Srq, 20230916);
  EXPECT_EQ(m3.back().Ssj, 0);
}

TEST_F(TstockTest, DailyBarsGroupIntoWeeksAndQuarterBlocks) {
  std::string text;
  // Seven daily lines in the seven-column format, each with volume 10, so the week bar sums to 70.
  for (int d = 11; d <= 17; ++d) text += "202309" + std::to_string(d) + ",1,2,0.5,1.5,10,20\r\n";
  for (int m : {7, 8, 9, 10}) text += "2023" + std::string(m < 10 ? "0" : "") + std::to_string(m) + "02,1,2,0.5,1.5,10,20\r\n";
  // Week of Sep 11..17 then four months of a quarter block (the data need not be sorted for this).
  load(text, 0, 6);
  ASSERT_EQ(stock.Bars(wsWeek).size(), 1u);
  EXPECT_EQ(stock.Bars(wsWeek)[0].Srq, 20230915);
  EXPECT_EQ(stock.Bars(wsWeek)[0].Ssj, 0);
  EXPECT_EQ(stock.Bars(wsWeek)[0].Scjl, 70);
  // Rebuilds from rows 7..10 only, the four monthly lines, in place of the earlier bars.
  stock.startrow = 7;
  stock.Setlastrow(10);
  stock.RevealRange();
  ASSERT_EQ(stock.Bars(wsJi).size(), 1u);
  // The block holding July through October is labelled 20231031 at 23:59, and each month bar is
  // dated the last day of its month.
  EXPECT_EQ(stock.Bars(wsJi)[0].Srq, 20231031);
  EXPECT_EQ(stock.Bars(wsJi)[0].Ssj, 2359);
  EXPECT_EQ(stock.Bars(wsMonth).size(), 4u);
  EXPECT_EQ(stock.Bars(wsMonth)[0].Srq, 20230731);
}

TEST_F(TstockTest, LoadRevealsOnlyAValidRange) {
  const std::string text = minuteLines(minutes(20230915, 901, 10));
  struct Case { int start, last; bool revealed; int nIndex; };
  // Rows 0..9 exist. A last row past the end (10) reveals nothing and leaves nIndex at its
  // sentinel 77. A negative start is raised to 0, so -4..3 reveals 4 rows.
  for (Case c : {Case{0, 9, true, 9}, Case{3, 5, true, 5}, Case{2, 10, false, 77}, Case{-4, 3, true, 3}}) {
    Tstock s{&sink};
    s.nIndex = 77;
    s.fileName = dir.write("R.txt", text);
    s.startrow = c.start;
    s.Setlastrow(c.last);
    s.loaddata();
    EXPECT_EQ(!s.Bars(wsmin1).empty(), c.revealed) << c.start << ".." << c.last;
    EXPECT_EQ(s.nIndex, c.nIndex);
    // The revealed count is inclusive: 3..5 gives 3 rows.
    if (c.revealed) EXPECT_EQ(static_cast<int>(s.Bars(wsmin1).size()), c.last - std::max(0, c.start) + 1);
  }
}

TEST_F(TstockTest, SetlastrowNeverGoesBelowStartrow) {
  struct Case { int start, a, startAfter, last; };
  // Setlastrow raises a last row below startrow to startrow (5,3 becomes 5,5). It clamps a
  // negative startrow to 0 (-2,-1 becomes 0,0). It does not cap against the file, which is empty
  // here, so 1000 stays.
  for (Case c : {Case{5, 9, 5, 9}, Case{5, 3, 5, 5}, Case{0, 0, 0, 0}, Case{-2, -1, 0, 0}, Case{0, 1000, 0, 1000}}) {
    Tstock s;
    s.startrow = c.start;
    s.Setlastrow(c.a);
    EXPECT_EQ(s.startrow, c.startAfter);
    EXPECT_EQ(s.lastrow(), c.last);
  }
}

TEST_F(TstockTest, NextAndPriKeepAggregationsInStep) {
  // Only 10:01 is revealed at first. Each Next reveals one more row and moves lastrow along with
  // nIndex.
  load(minuteLines(minutes(20230915, 1001, 8)), 0, 0);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(stock.Next());
  EXPECT_EQ(stock.nIndex, 4);
  EXPECT_EQ(stock.lastrow(), 4);
  EXPECT_EQ(labels(stock.Bars(wsMin5)), (std::vector<int>{1005}));
  // Back to 10:04: the 5-minute bar keeps its label and holds 10:01 .. 10:04 only.
  stock.Pri();
  EXPECT_EQ(stock.nIndex, 3);
  ASSERT_EQ(labels(stock.Bars(wsMin5)), (std::vector<int>{1005}));
  // After Pri, the partial bar is recomputed from the rows still revealed instead of keeping
  // 10:05's values. Over 10:01..10:04 the high is 103.5, the close 103, the volume 4 and the
  // amount 8.
  const Price& m5 = stock.Bars(wsMin5)[0];
  EXPECT_EQ(m5.Spk, 100);
  EXPECT_EQ(m5.Spg, 103.5f);  // not 10:05's 104.5
  EXPECT_EQ(m5.Spd, 99.5f);
  EXPECT_EQ(m5.Sps, 103);
  EXPECT_EQ(m5.Scjl, 4);
  EXPECT_EQ(m5.Scje, 8);
  EXPECT_EQ(stock.Bars(wsmin1).size(), 4u);
  // Forward again: 10:05 joins the same bar.
  stock.Next();
  EXPECT_EQ(labels(stock.Bars(wsMin5)), (std::vector<int>{1005}));
  EXPECT_EQ(stock.Bars(wsMin5)[0].Spg, 104.5f);
  stock.Next();
  // 10:06 lies past the 10:05 label, so it opens a second bar labelled 1010.
  EXPECT_EQ(labels(stock.Bars(wsMin5)), (std::vector<int>{1005, 1010}));
  // Back past the start of that bar drops it.
  stock.Pri();
  EXPECT_EQ(labels(stock.Bars(wsMin5)), (std::vector<int>{1005}));
}

// Bars of every period must not depend on the road taken: stepping back and forward
// again ends where stepping forward alone does, and stepping back ends where stopping
// earlier would have.
namespace roundtrip {

// A small deterministic generator, so fixtures are identical on every run; the seed fixes the
// whole sequence.
struct Lcg {
  std::uint32_t state;
  std::uint32_t next() { return state = state * 1664525u + 1013904223u; }
  // Drops the low eight bits before the modulo. below(3) gives 0, 1 or 2, so minuteData keeps a
  // time whenever it is nonzero.
  int below(int n) { return static_cast<int>(next() >> 8) % n; }
};

int daysIn(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Leap years are those divisible by 4 but not by 100, unless also by 400. So February 2024 has
  // 29 days, and February 2100 would have 28.
  return m == 2 && y % 4 == 0 && (y % 100 != 0 || y % 400 == 0) ? 29 : days[m - 1];
}

void nextDay(int& y, int& m, int& d, int by) {
  // Carries surplus days into the following months and rolls the year after December. Example:
  // 2021-12-30 advanced by 4 gives d 34, which becomes 2022-01-03.
  for (d += by; d > daysIn(y, m); ) {
    d -= daysIn(y, m);
    if (++m == 13) m = 1, ++y;
  }
}

std::string bar(int date, int time, bool minute, float price, int i) {
  char buf[200];
  // Quantities vary with i in a seven-row cycle, from 1.0 to 1.6, so summed volumes and amounts
  // differ between bars.
  const float q1 = 1.0f + static_cast<float>(i % 7) * 0.1f, q2 = q1 * price * 10.3f;
  // Minute lines carry an hhmm column; daily lines omit it and have seven columns. The open is
  // price, the high is +1.25, the low -0.75 and the close +0.5, so the high lies above, and the
  // low below, both open and close.
  if (minute)
    std::snprintf(buf, sizeof buf, "%d,%04d,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f\r\n", date, time, price, price + 1.25f,
                  price - 0.75f, price + 0.5f, q1, q2);
  else
    std::snprintf(buf, sizeof buf, "%d,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f\r\n", date, price, price + 1.25f,
                  price - 0.75f, price + 0.5f, q1, q2);
  return buf;
}

// Two years of minute bars, a few a day at day and night times that cross the
// boundaries of every minute and hour period (hh:00, hh:58, midnight).
std::string minuteData() {
  // The times sit on and beside period edges: 0001, 0058..0100, 0959..1001, 1014..1016, 1459/1500
  // and 2358/2359.
  static const int times[] = {1, 2, 58, 59, 100, 230, 901, 902, 959, 1000, 1001, 1014, 1015, 1016, 1130, 1331,
                              1459, 1500, 1559, 1600, 2101, 2158, 2159, 2300, 2357, 2358, 2359};
  Lcg rng{7};
  std::string text;
  int y = 2021, m = 12, d = 20, i = 0;
  float price = 3000;
  while (y < 2024) {
    for (int t : times)
      if (rng.below(3) != 0) {
        // A random walk in half-point steps, from -5 to +5.
        price += static_cast<float>(rng.below(21) - 10) * 0.5f;
        text += bar(y * 10000 + m * 100 + d, t, true, price, i++);
      }
    // Skipping 1 to 4 days leaves gaps between dates, including across month and year ends.
    nextDay(y, m, d, 1 + rng.below(4));
  }
  return text;
}

// Five years of daily bars, one or two days apart.
std::string dailyData() {
  Lcg rng{11};
  std::string text;
  int y = 2019, m = 1, d = 2, i = 0;
  float price = 500;
  while (y < 2024) {
    // A walk in quarter-point steps, from -2.5 to +2.5. Dates advance one or two days regardless
    // of weekday.
    price += static_cast<float>(rng.below(21) - 10) * 0.25f;
    text += bar(y * 10000 + m * 100 + d, 0, false, price, i++);
    nextDay(y, m, d, 1 + rng.below(2));
  }
  return text;
}

// Compares nIndex and every field of every bar in every period. ASSERT stops at the first
// difference, and the trace names its period and bar index.
void expectSameBars(const Tstock& got, const Tstock& want, const std::string& what) {
  ASSERT_EQ(got.nIndex, want.nIndex) << what;
  for (int p = 0; p < kPeriodCount; ++p) {
    const auto& a = got.DMP[p].value;
    const auto& b = want.DMP[p].value;
    ASSERT_EQ(a.size(), b.size()) << what << " period " << p;
    for (std::size_t i = 0; i < a.size(); ++i) {
      const auto trace = what + " period " + std::to_string(p) + " bar " + std::to_string(i);
      ASSERT_EQ(a[i].Srq, b[i].Srq) << trace;
      ASSERT_EQ(a[i].Ssj, b[i].Ssj) << trace;
      ASSERT_EQ(a[i].Spk, b[i].Spk) << trace;
      ASSERT_EQ(a[i].Spg, b[i].Spg) << trace;
      ASSERT_EQ(a[i].Spd, b[i].Spd) << trace;
      ASSERT_EQ(a[i].Sps, b[i].Sps) << trace;
      ASSERT_EQ(a[i].Scjl, b[i].Scjl) << trace;
      ASSERT_EQ(a[i].Scje, b[i].Scje) << trace;
      ASSERT_EQ(a[i].rIndex, b[i].rIndex) << trace;
    }
  }
}

}  // namespace roundtrip

TEST_F(TstockTest, SteppingBackAndForwardAgainGivesTheBarsOfSteppingForward) {
  struct Data { const char* name; std::string text; };
  const Data data[] = {{"minute", roundtrip::minuteData()}, {"daily", roundtrip::dailyData()}};
  for (const Data& d : data) {
    const auto file = dir.write(std::string(d.name) + ".txt", d.text);
    // Each Tstock starts with a single revealed row at start, so any later rows come only from
    // Next.
    auto at = [&](int start, int forward) {  // loaded at `start`, then `forward` single steps
      auto s = std::make_unique<Tstock>(&sink);
      s->fileName = file;
      s->startrow = start;
      s->Setlastrow(start);
      s->loaddata();
      for (int i = 0; i < forward; ++i) s->Next();
      return s;
    };
    // The row count of the whole file, read from a fresh load. More than 1000 rows lets the cases
    // below reach deep into the series.
    const int rows = at(0, 0)->fcount;
    ASSERT_GT(rows, 1000) << d.name;
    struct Case { int start, n, k; };
    // start+n never passes rows-1; for example, 37 plus rows-40 is rows-3. Case {250,500,500}
    // steps all the way back to the starting row, and {0,rows-1,1} undoes only the step onto the
    // last row.
    for (Case c : {Case{0, rows - 1, 1}, Case{0, rows - 1, 2}, Case{0, rows - 1, 7}, Case{37, rows - 40, 63},
                   Case{0, rows / 2, 400}, Case{250, 500, 500}}) {
      const std::string what = std::string(d.name) + " from " + std::to_string(c.start) + " " +
                               std::to_string(c.n) + " forward " + std::to_string(c.k) + " back";
      auto stepped = at(c.start, c.n);
      for (int i = 0; i < c.k; ++i) stepped->Pri();
      // k steps back from start+n must match a Tstock stepped forward only n-k times.
      roundtrip::expectSameBars(*stepped, *at(c.start, c.n - c.k), what);
      // The same range revealed at once, as a load does.
      auto loaded = at(c.start, 0);
      // lastrow is set to the row the stepping reached, start+n-k.
      loaded->Setlastrow(c.start + c.n - c.k);
      loaded->RevealRange();
      roundtrip::expectSameBars(*stepped, *loaded, what + " (loaded)");
      // Stepping forward again must restore exactly the bars of the n-step run.
      for (int i = 0; i < c.k; ++i) stepped->Next();
      roundtrip::expectSameBars(*stepped, *at(c.start, c.n), what + ", then forward again");
    }
  }
}

TEST_F(TstockTest, NextAtTheEndAndPriAtTheStart) {
  load(minuteLines(minutes(20230915, 901, 3)), 0, 2);
  // All three rows are revealed, so Next has nothing left to reveal.
  EXPECT_TRUE(stock.Blast());
  EXPECT_FALSE(stock.Next());
  EXPECT_FALSE(stock.PNext());
  EXPECT_EQ(stock.Bars(wsmin1).size(), 3u);
  // Forces startrow above nIndex. Pri at row 0 cannot go back, and it pulls startrow and lastrow
  // down to 0.
  stock.nIndex = 0;
  stock.startrow = 1;
  stock.Pri();
  EXPECT_EQ(stock.nIndex, 0);
  EXPECT_EQ(stock.startrow, 0);
  EXPECT_EQ(stock.lastrow(), 0);
  // An nIndex outside the rows makes CurValue return an all-zero bar. The test then expects Next
  // to land on row 2, which is 09:03.
  stock.nIndex = 99;
  EXPECT_EQ(stock.CurValue().Srq, 0);
  stock.Next();
  EXPECT_EQ(stock.nIndex, 2);
  EXPECT_EQ(stock.CurValue().Ssj, 903);
}

TEST_F(TstockTest, NextStepCompletesThenRevealsWholeBars) {
  // 09:31 .. 10:40, revealed up to 09:45: the 10:00 bar of 30 minutes is half filled.
  load(minuteLines(minutes(20230915, 931, 70)), 0, 14);
  // The half-filled 10:00 bar (09:31..09:45 of 09:31..10:00) is completed first, so the cursor
  // stops at row 29, 10:00, not at a full 30 minutes further.
  stock.NextStep(wsMin30);
  EXPECT_EQ(stock.CurValue().Ssj, 1000);
  EXPECT_EQ(labels(stock.Bars(wsMin30)), (std::vector<int>{1000}));
  // From a completed bar, the next step reveals the whole following block, 10:01..10:30.
  stock.NextStep(wsMin30);
  EXPECT_EQ(stock.CurValue().Ssj, 1030);
  EXPECT_EQ(labels(stock.Bars(wsMin30)), (std::vector<int>{1000, 1030}));
  // One-minute steps reveal exactly one bar each.
  stock.NextStep(wsmin1);
  EXPECT_EQ(stock.CurValue().Ssj, 1031);
  stock.NextStep(wsmin1);
  EXPECT_EQ(stock.CurValue().Ssj, 1032);
  // The last bar stops the step; wsNone does nothing.
  stock.NextStep(wsDay);
  // A day step from 10:32 reaches the end of the day, which here is the last row, 10:40.
  EXPECT_TRUE(stock.Blast());
  stock.NextStep(wsMin30);
  EXPECT_TRUE(stock.Blast());
  // nIndex is forced to 3 so that a wsNone step can be seen to leave it untouched.
  stock.nIndex = 3;
  stock.NextStep(wsNone);
  EXPECT_EQ(stock.nIndex, 3);
}

TEST_F(TstockTest, NextStepAfterPriDoesNotStick) {
  // 10:01..10:10, with 10:01..10:05 revealed; after Pri the cursor sits at 10:04, row 3.
  load(minuteLines(minutes(20230915, 1001, 10)), 0, 4);
  stock.Pri();  // the 5-minute bar now reads 10:04
  // The first five-minute step completes the 1005 bar at row 4 rather than treating the partial
  // bar as done. The next step reveals 10:06..10:10 and ends at row 9.
  stock.NextStep(wsMin5);
  EXPECT_EQ(stock.nIndex, 4);
  stock.NextStep(wsMin5);
  EXPECT_EQ(stock.nIndex, 9);
}

TEST_F(TstockTest, ReCalRebuildsFromRowZero) {
  // Loaded over rows 4..6 only, which are 09:05..09:07.
  load(minuteLines(minutes(20230915, 901, 10)), 4, 6);
  EXPECT_EQ(stock.Bars(wsmin1).size(), 3u);
  // ReCal rebuilds from row 0 through the unchanged lastrow 6, giving 7 rows, and records the
  // period in speriod.
  stock.ReCal(wsMin15);
  EXPECT_EQ(stock.Bars(wsmin1).size(), 7u);
  EXPECT_EQ(stock.speriod, wsMin15);
  EXPECT_EQ(stock.lastrow(), 6);
  // ReCal(wsDay) moves an out-of-range nIndex of 50 to 9, the file's last row. It keeps speriod at
  // wsMin15 and keeps 7 revealed rows.
  stock.nIndex = 50;
  stock.ReCal(wsDay);
  EXPECT_EQ(stock.nIndex, 9);
  EXPECT_EQ(stock.speriod, wsMin15);
  EXPECT_EQ(stock.Bars(wsmin1).size(), 7u);
}

TEST_F(TstockTest, DateSearchByBisection) {
  std::string text;
  // Dates ascend with a gap at 0902 and 0903, which the search must report as absent.
  for (int d : {20230901, 20230904, 20230905, 20230906, 20230907}) text += std::to_string(d) + ",1,2,0.5,1.5,10,20\r\n";
  load(text, 0, 4);
  EXPECT_TRUE(stock.GetInfBydate(20230905));
  EXPECT_EQ(stock.sdateLine, 2);
  EXPECT_TRUE(stock.GetInfBydate(20230901));
  EXPECT_EQ(stock.sdateLine, 0);
  EXPECT_TRUE(stock.GetInfBydate(20230907));
  EXPECT_EQ(stock.sdateLine, 4);
  // Dates before, after and inside the range: each miss clears pfinddate and leaves sdateLine at
  // the row of the last hit, 4.
  for (double missing : {20230801.0, 20231001.0, 20230902.0}) {
    EXPECT_FALSE(stock.GetInfBydate(missing));
    EXPECT_FALSE(stock.pfinddate);
    EXPECT_EQ(stock.sdateLine, 4);
  }
  // A Tstock with no rows finds nothing.
  Tstock empty;
  EXPECT_FALSE(empty.GetInfBydate(20230905));
}

TEST_F(TstockTest, RandomLoadRevealsTheRequestedStretch) {
  // 301 rows, numbered 0..300.
  const std::string text = minuteLines(minutes(20230915, 901, 301));
  stock.fileName = dir.write("S.txt", text);
  // A stretch of 300 steps covers the whole file exactly. So start is 0, all rows are revealed,
  // and the cursor is on the last row.
  stock.sjload(300);
  EXPECT_EQ(stock.startrow, 0);
  EXPECT_EQ(stock.lastrow(), 300);
  EXPECT_EQ(stock.nIndex, 300);
  EXPECT_EQ(stock.Bars(wsmin1).size(), 301u);
  stock.sjload(400);  // more than the file: everything
  EXPECT_EQ(stock.startrow, 0);
  EXPECT_EQ(stock.lastrow(), 300);
  // A stretch of 100 takes a varying start, which the test bounds below 200 for this file. It
  // always reveals start..start+100, which is 101 rows.
  for (int round = 0; round < 20; ++round) {
    stock.sjload(100);
    EXPECT_GE(stock.startrow, 0);
    EXPECT_LT(stock.startrow, 200);
    EXPECT_EQ(stock.lastrow(), stock.startrow + 100);
    EXPECT_EQ(stock.Bars(wsmin1).size(), 101u);
  }
  // An empty file leaves no rows and the cursor at 0.
  stock.fileName = dir.write("E.txt", "");
  stock.sjload(300);
  EXPECT_EQ(stock.fcount, 0);
  EXPECT_EQ(stock.nIndex, 0);
}

TEST_F(TstockTest, MalformedLinesKeepTheirRowAndAreReportedOncePerRun) {
  // Four lines: a good one, a blank one, one with six fields, and a good one. Every line keeps a
  // row, so later rows keep their file positions; row 3 is 09:34.
  load("20230915,0931,1,2,3,4,5,6\r\n\r\n20230915,1,2,3,4,5\r\n20230915,0934,1,2,3,4,5,6\r\n", 0, 3);
  EXPECT_EQ(stock.fcount, 4);
  EXPECT_EQ(stock.Fp[1].Srq, 2020);
  EXPECT_EQ(stock.Fp[1].Ssj, 930);
  EXPECT_EQ(stock.Fp[2].rIndex, 2);
  EXPECT_EQ(stock.Fp[3].Ssj, 934);
  // Only one error message is sent, naming row 1, the first bad line, although rows 1 and 2 are
  // both malformed.
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].second, "数据格式不合法，请检查数据文件格式！当前行：1");
  EXPECT_EQ(sink.messages[0].first, MessageKind::Error);
  Tstock other{&sink};  // another instance, another file: still once per run
  other.fileName = dir.write("B2.txt", "bad\r\n");
  other.loaddata();
  EXPECT_EQ(sink.messages.size(), 1u);
  EXPECT_TRUE(Tstock::MalformedLineNoticeShown());
}

TEST_F(TstockTest, LineBreaksAndByteOrderMarks) {
  const std::string lines[] = {"20230915,0931,1,2,3,4,5,6", "20230915,0932,1,2,3,4,5,6"};
  struct Case { std::string bytes; };
  // Little-endian UTF-16: a byte order mark, then each ASCII byte followed by a zero byte.
  std::string utf16 = "\xFF\xFE";
  for (char c : lines[0] + "\r\n" + lines[1]) { utf16 += c; utf16 += '\0'; }
  // LF only, CR only with a trailing CR, a UTF-8 byte order mark with CRLF, and the UTF-16 form
  // must all give the same two rows.
  for (const std::string& bytes : {lines[0] + "\n" + lines[1], lines[0] + "\r" + lines[1] + "\r",
                                   "\xEF\xBB\xBF" + lines[0] + "\r\n" + lines[1] + "\r\n", utf16}) {
    Tstock s{&sink};
    s.fileName = dir.write("L.txt", bytes);
    // startrow stays 0, so rows 0..1 are revealed.
    s.Setlastrow(1);
    s.loaddata();
    EXPECT_EQ(s.fcount, 2);
    EXPECT_EQ(s.Fp[0].Srq, 20230915);
    EXPECT_EQ(s.Fp[1].Ssj, 932);
  }
  // None of the encodings is reported as malformed.
  EXPECT_TRUE(sink.messages.empty());
}

TEST_F(TstockTest, EmptyOrMissingFileGivesAnEmptySeries) {
  Tstock s{&sink};
  // A missing file fails the load. An empty file loads with no rows and still records its name in
  // oldfilename.
  s.fileName = dir / "missing.txt";
  EXPECT_FALSE(s.loaddata());
  EXPECT_EQ(s.fcount, 0);
  s.fileName = dir.write("empty.txt", "");
  EXPECT_TRUE(s.loaddata());
  EXPECT_EQ(s.fcount, 0);
  EXPECT_EQ(s.oldfilename, s.fileName);
  // Every stepping call on an empty series must leave it at its end without reporting anything.
  s.Next();
  s.Pri();
  s.NextStep(wsMin5);
  s.ReCal(wsDay);
  EXPECT_TRUE(s.Blast());
  EXPECT_TRUE(sink.messages.empty());
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// The replay clock over a day of minutes whose open and close differ, so the
// open-only phase shows. Each step is checked against the rule in plain words:
// a base step reveals the next row; a longer step reveals through the last row of
// the period bar the next row belongs to; two-step training shows a new row by its
// open, then its close without moving; at the end nothing moves.
TEST(ReplayClockTest, StepsRevealAsTheModeAndTheStepSizeSay) {
  // 23 minutes, 09:01..09:23, with open 100+i and close 100.5+i, so the open and close prices are
  // distinguishable.
  std::vector<M> bars;
  for (int i = 0; i < 23; ++i)
    bars.push_back({20230915, 901 + i, 100.0f + i, 101.0f + i, 99.0f + i, 100.5f + i});
  struct Case {
    const char* name;
    TWeekStyle step;
    bool twoStep;
  };
  // Base steps and longer steps, each with and without two-step training.
  const Case cases[] = {{"base, close price", wsmin1, false},
                        {"base, two-step", wsmin1, true},
                        {"5 minutes, close price", wsMin5, false},
                        {"15 minutes, two-step", wsMin15, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ReplayClock clock;
    // Rows 0..2 are revealed before the first step.
    clock.SetRange(0, 2);
    ASSERT_TRUE(clock.Load(dir.write("BAR.txt", minuteLines(bars))));
    // Starts with the newest row whole, so the first step is a full one, not the second half of a
    // two-step.
    clock.SetWholeNewest(true);
    auto key = [&](int row) { return GetPeriodKey(c.step, bars[row].date, bars[row].time); };
    // The guard bounds the loop. From row 2 there are 20 new rows, at most two steps each, plus
    // the final refused step: 41 iterations.
    for (int guard = 0; guard < 60; ++guard) {
      const int before = clock.cursor();
      const bool openOnly = !clock.wholeNewest();
      const auto step = clock.Advance(c.step, wsmin1, c.twoStep);
      // Advance refuses only at the last row with its close shown. In the open-only state it still
      // completes that row.
      if (before == static_cast<int>(bars.size()) - 1 && !openOnly) {
        EXPECT_FALSE(step);
        EXPECT_EQ(clock.cursor(), before);
        break;
      }
      ASSERT_TRUE(step);
      EXPECT_EQ(step->before, before);
      EXPECT_EQ(step->secondHalf, openOnly);
      // An open-only row is completed in place. Otherwise the cursor runs through every row that
      // shares the period key of the next row. Example: if 09:04 and 09:05 shared a five-minute
      // key and 09:06 did not, a step from row 2 would end on row 4.
      int want = before;
      if (!openOnly)
        while (want + 1 < static_cast<int>(bars.size()) && key(want + 1) == key(before + 1)) ++want;
      EXPECT_EQ(clock.cursor(), want);
      // Two-step mode leaves a newly revealed row open-only. Completing it, or single-step mode,
      // shows it whole.
      const bool whole = openOnly || !c.twoStep;
      EXPECT_EQ(clock.wholeNewest(), whole);
      ASSERT_TRUE(clock.presentPrice());
      // The shown price is the close of a whole row and the open of an open-only one.
      EXPECT_FLOAT_EQ(static_cast<float>(*clock.presentPrice()), whole ? bars[want].close : bars[want].open);
    }
    EXPECT_EQ(clock.cursor(), static_cast<int>(bars.size()) - 1);
  }
}

TEST(ReplayClockTest, StepsBackNoFurtherThanTheFirstRevealedRow) {
  TempDir dir;
  ReplayClock clock;
  // Row 2 is the first revealed row, and the cursor starts on row 3.
  clock.SetRange(2, 3);
  ASSERT_TRUE(clock.Load(dir.write("BAR.txt", minuteLines(minutes(20230915, 901, 6)))));
  // One step back reaches row 2. A second step would pass the first revealed row, so it is
  // refused.
  EXPECT_TRUE(clock.StepBack());
  EXPECT_EQ(clock.cursor(), 2);
  EXPECT_FALSE(clock.StepBack());
  EXPECT_EQ(clock.cursor(), 2);
  EXPECT_FALSE(clock.Load(dir.path() / "missing.txt"));  // no file: the bars in memory stay
  EXPECT_EQ(clock.cursor(), 2);
}

}  // namespace
}  // namespace corvane
