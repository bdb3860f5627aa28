// Checks against the real daily files when they are present.
#include <gtest/gtest.h>

#include "market/homedata.h"
#include "market/tdx.h"
#include "market/tstock.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> realFiles() {
  const fs::path dir = corvane::testing::realDayDataDir();
  // With no real data directory configured the list is empty; otherwise it holds the .txt files in
  // breadth-first order.
  return dir.empty() ? std::vector<fs::path>{} : ListFilesBreadthFirst(dir, ".txt");
}

TEST(RealDailyFiles, LoadWithoutMalformedLinesAndAggregateConsistently) {
  const auto files = realFiles();
  // Both tests skip rather than fail when no real daily data is present.
  if (files.empty()) GTEST_SKIP() << "no real daily data";
  CollectingSink sink;
  Tstock::ResetMalformedLineNoticeForTests();
  for (const auto& file : files) {
    Tstock s{&sink};
    s.fileName = file;
    s.startrow = 0;
    s.Setlastrow(1'000'000);
    ASSERT_TRUE(s.LoadBars()) << file;
    ASSERT_GT(s.fcount, 100) << file;
    // All rows load first, then the last row is pulled back to the final row and the whole range
    // is revealed into the period series.
    s.Setlastrow(s.fcount - 1);
    s.RevealRange();
    EXPECT_EQ(s.Bars(wsmin1).size(), s.Fp.size());
    EXPECT_EQ(s.Bars(wsDay).size(), s.Fp.size()) << "one bar per trading day: " << file;
    // Dates ascend, so every year and week bar counts what its days hold.
    double volume = 0, weekVolume = 0;
    for (const Price& p : s.Fp) {
      // Daily rows all carry the time 930.
      EXPECT_EQ(p.Ssj, 930);
      volume += p.Scjl;
    }
    for (const Price& w : s.Bars(wsWeek)) weekVolume += w.Scjl;
    // The week bars' volume must add up to the total within a relative 1e-5.
    EXPECT_NEAR(weekVolume, volume, volume * 1e-5);
    for (std::size_t i = 1; i < s.Fp.size(); ++i) ASSERT_LT(s.Fp[i - 1].Srq, s.Fp[i].Srq) << file;
    const auto& years = s.Bars(wsYear);
    EXPECT_EQ(years.front().Srq / 10000, s.Fp.front().Srq / 10000);
    // The last year bar is labelled Dec 31 of its year.
    EXPECT_EQ(years.back().Srq % 10000, 1231);
    // Every date is found by the bisection.
    for (std::size_t i = 0; i < s.Fp.size(); i += 97) {
      // Every 97th row is looked up by date; a hit must set sdateLine to that row, since dates
      // strictly ascend.
      ASSERT_TRUE(s.GetInfBydate(s.Fp[i].Srq));
      EXPECT_EQ(s.sdateLine, static_cast<int>(i));
    }
  }
  EXPECT_TRUE(sink.messages.empty());
}

TEST(RealDailyFiles, SpanMemoNamesEveryFile) {
  const auto files = realFiles();
  if (files.empty()) GTEST_SKIP() << "no real daily data";
  corvane::testing::TempDir home;
  // The real directory is linked in as daydata so that DataSpanText reads it inside a scratch
  // home.
  fs::create_directory_symlink(corvane::testing::realDayDataDir(), home / "daydata");
  const auto lines = DataSpanText(home.path());
  ASSERT_EQ(lines.size(), files.size() + 2);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& l = lines[i + 1];
    EXPECT_EQ(l.substr(0, l.find(':')), files[i].filename().string());
    // The 17 characters after the colon are an 8-digit first date, a dash and an 8-digit last
    // date.
    EXPECT_EQ(l.size(), files[i].filename().string().size() + 1 + 17) << l;
  }
}

}  // namespace
}  // namespace corvane
