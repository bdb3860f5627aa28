/*
 * Checks that a corvane home directory is set up, scanned and filled with demo data correctly.
 * MakeDirs creates the working folders. DataSpanText reports each data file's first and last date.
 * WriteDemoHome writes repeatable demo data, which is then loaded through TInstrumentTable and
 * Tstock. The two DemoHome tests also check that bars rolled up into periods match the written
 * daily files. They check that revealing a long range in one loaddata call matches adding the same
 * bars one at a time.
 */
#include <gtest/gtest.h>

#include <set>

#include "common/text.h"
#include "market/demo.h"
#include "market/homedata.h"
#include "market/instruments.h"
#include "market/tstock.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

using corvane::testing::TempDir;
namespace fs = std::filesystem;

TEST(MakeDirs, CreatesTheWorkingDirectoriesAndKeepsExistingOnes) {
  TempDir dir;
  dir.write("DayData/keep.txt", "x");
  // DayData already exists here in mixed case with a file inside, so MakeDirs must reuse it rather
  // than create a lower-case twin or empty it.
  ASSERT_TRUE(MakeDirs(dir.path()));
  for (const char* name : {"set", "log", "temp", "pic", "mindata", "min5data", "export"})
    EXPECT_TRUE(fs::is_directory(dir / name)) << name;
  EXPECT_TRUE(fs::exists(dir / "DayData/keep.txt"));
  EXPECT_FALSE(fs::exists(dir / "daydata"));  // found as DayData
  // A plain file now stands where the home directory should be, so MakeDirs must return false and
  // fill in the error text.
  dir.write("blocked", "");
  std::string error;
  EXPECT_FALSE(MakeDirs(dir / "blocked", &error));
  EXPECT_FALSE(error.empty());
}

TEST(DataSpanText, FirstAndLastDatesOfEveryFile) {
  TempDir dir;
  dir.write("daydata/AL8.txt", "20200102,1,2,3,4,5,6\r\n20231229,1,2,3,4,5,6\r\n");
  dir.write("daydata/sub/BL8.txt", "\xEF\xBB\xBF" "20210104,1,2,3,4,5,6\n20210105,1,2,3,4,5,6");
  dir.write("daydata/skip.dat", "x");
  std::string big;
  // The large minute file holds 3000 lines dated 20220104 and then one dated 20221230, so the span
  // must end at the date of the very last line.
  for (int i = 0; i < 3000; ++i) big += "20220104,0901,1.0000,2.0000,3.0000,4.0000,5.0000,6.0000\r\n";
  big += "20221230,1500,1.0000,2.0000,3.0000,4.0000,5.0000,6.0000\r\n";
  dir.write("MinData/RBL8.TXT", big);
  dir.write("MinData/empty.txt", "");
  // Expected order: the daily heading, each daily file including the one in a subdirectory
  // (skip.dat is left out), then the minute heading; the upper-case .TXT counts, and an empty file
  // gives no dates around the dash.
  const std::vector<std::string> want{"日线数据跨度", "AL8.txt:20200102-20231229", "BL8.txt:20210104-20210105",
                                      "分钟数据跨度", "RBL8.TXT:20220104-20221230", "empty.txt:-"};
  EXPECT_EQ(DataSpanText(dir.path()), want);
  TempDir none;
  // With neither data directory present, only the two headings come back.
  EXPECT_EQ(DataSpanText(none.path()), (std::vector<std::string>{"日线数据跨度", "分钟数据跨度"}));
}

TEST(DemoHome, SeededSessionsDailyFilesAndInstrumentTable) {
  TempDir a, b;
  DemoOptions opt;
  opt.years = 1;
  opt.instruments = 3;
  DemoSummary sum;
  // Two homes built from the same options must match byte for byte, which is checked below on
  // RBL8's minute file.
  ASSERT_TRUE(WriteDemoHome(a.path(), opt, &sum));
  ASSERT_TRUE(WriteDemoHome(b.path(), opt));
  EXPECT_EQ(sum.instruments, 3);
  for (const char* name : {"set", "log", "export", "min5data"}) EXPECT_TRUE(fs::is_directory(a / name));
  std::string x, y;
  ASSERT_TRUE(readFileBytes(a / "mindata/RBL8.txt", x));
  ASSERT_TRUE(readFileBytes(b / "mindata/RBL8.txt", y));
  EXPECT_EQ(x, y);  // deterministic

  TInstrumentTable table;
  ASSERT_TRUE(table.Load(a / "qhwinbase.dat"));
  // The instrument table always holds all 106 index entries, even though only 3 instruments get
  // data files.
  EXPECT_EQ(table.Count(), 106u);
  EXPECT_EQ(table.NameOf("RBL9"), "螺纹指数");

  CollectingSink sink;
  // Resetting the malformed-line notice first means a notice raised by an earlier test cannot hide
  // one raised here.
  Tstock::ResetMalformedLineNoticeForTests();
  Tstock s{&sink};
  s.fileName = a / "mindata/RBL8.txt";
  s.Setlastrow(1'000'000);
  ASSERT_TRUE(s.LoadBars());
  EXPECT_TRUE(sink.messages.empty());
  std::set<int> times;
  double lo = 1e9, hi = 0;
  for (const Price& p : s.Fp) {
    times.insert(p.Ssj);
    lo = std::min<double>(lo, p.Spd);
    hi = std::max<double>(hi, p.Spg);
    ASSERT_LE(p.Spd, std::min(p.Spk, p.Sps));
    ASSERT_GE(p.Spg, std::max(p.Spk, p.Sps));
  }
  // The sessions are 09:01-10:15 (75 minutes), 10:31-11:30 (60), 13:31-15:00 (90) and 21:01-23:00
  // (120); the next two loops probe the first and last minute of each session and the gaps between
  // them.
  EXPECT_EQ(times.size(), 75u + 60u + 90u + 120u);
  for (int t : {901, 1015, 1031, 1130, 1331, 1500, 2101, 2300}) EXPECT_TRUE(times.count(t)) << t;
  for (int t : {1016, 1030, 1131, 1330, 1501, 2100, 2301}) EXPECT_FALSE(times.count(t)) << t;
  EXPECT_GT(lo, 2000);
  EXPECT_LT(hi, 6000);

  // The daily file is the day aggregation of the minute file.
  s.startrow = 0;
  s.Setlastrow(s.fcount - 1);
  // Revealing rows 0 through fcount-1 feeds every minute bar into the period series, so
  // Bars(wsDay) then holds the day roll-up.
  s.RevealRange();
  Tstock d{&sink};
  d.fileName = a / "daydata/RBL8.txt";
  d.Setlastrow(0);
  ASSERT_TRUE(d.LoadBars());
  const auto& days = s.Bars(wsDay);
  // There is one rolled-up day per row of the daily file, and each pair must agree on date, high
  // and close.
  ASSERT_EQ(static_cast<int>(days.size()), d.fcount);
  EXPECT_GT(d.fcount, 250);
  for (int i = 0; i < d.fcount; ++i) {
    ASSERT_EQ(d.Fp[i].Srq, days[i].Srq);
    ASSERT_EQ(d.Fp[i].Spg, days[i].Spg);
    ASSERT_EQ(d.Fp[i].Sps, days[i].Sps);
  }
  // IFL8 has no night session.
  Tstock f{&sink};
  f.fileName = a / "mindata/IFL8.txt";
  f.LoadBars();
  EXPECT_LE(f.Fp.back().Ssj, 1500);
}

// Long stretches are revealed in runs (and on two threads); the result must be what
// revealing bar by bar gives.
TEST(DemoHome, BulkRevealEqualsBarByBar) {
  TempDir home;
  DemoOptions opt;
  opt.instruments = 1;
  ASSERT_TRUE(WriteDemoHome(home.path(), opt));
  NullSink sink;
  Tstock bulk{&sink}, single{&sink};
  bulk.fileName = single.fileName = home / "mindata/RBL8.txt";
  ASSERT_TRUE(single.LoadBars());
  // More than 150,000 rows make the stretch from row 10 to the end long enough to be revealed in
  // runs.
  ASSERT_GT(single.fcount, 150'000);
  for (int r = 0; r < single.fcount; ++r) ASSERT_EQ(single.Fp[r].rIndex, r);  // parsed in two halves
  bulk.startrow = 10;
  bulk.Setlastrow(single.fcount - 1);
  bulk.loaddata();
  // The reference is built bar by bar through AddToPeriods over the same rows 10..end that
  // loaddata revealed in bulk.
  for (int r = 10; r < single.fcount; ++r) single.AddToPeriods(single.Fp[r], false);
  for (int p = 0; p < kPeriodCount; ++p) {
    const auto& a = bulk.DMP[p].value;
    const auto& b = single.DMP[p].value;
    ASSERT_EQ(a.size(), b.size()) << p;
    for (std::size_t i = 0; i < a.size(); ++i) {
      ASSERT_EQ(a[i].Srq, b[i].Srq) << p << " " << i;
      ASSERT_EQ(a[i].Ssj, b[i].Ssj);
      ASSERT_EQ(a[i].Spg, b[i].Spg);
      ASSERT_EQ(a[i].Spd, b[i].Spd);
      ASSERT_EQ(a[i].Sps, b[i].Sps);
      ASSERT_EQ(a[i].Scjl, b[i].Scjl);
      // Even rIndex must match, so each rolled-up bar points back to the same source row.
      ASSERT_EQ(a[i].rIndex, b[i].rIndex);
    }
  }
  // Both continue alike after the run.
  bulk.Next();
  bulk.Pri();
  bulk.Next();
  // After Next, Pri and Next from the end of the range, the cursor must be on the last row again.
  EXPECT_TRUE(bulk.Blast());
}

}  // namespace
}  // namespace corvane
