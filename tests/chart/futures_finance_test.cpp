// MCST and the other users of CAPITAL on futures: the chart supplies the
// finance record from the contract's open interest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "chart/chart_feed.h"
#include "common/paths.h"
#include "formula/funcstr.h"
#include "market/tstock.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

// Fixture that builds a 1000x618 chart inside a fresh temporary program directory. Every message
// the chart reports is appended to errors, so a test can assert that none arose or can inspect the
// last one.
class FuturesFinanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program directory is set before the chart is built, so anything the chart writes under
    // it lands in the temporary directory.
    setProgramDir(dir.path());
    chart = std::make_unique<TGP>(&catalogue);
    // The handler captures this. errors is a fixture member and is declared after chart, so it is
    // destroyed first; no error may be reported during the chart's destruction.
    chart->OnError = [this](const std::string& e) { errors.push_back(e); };
    chart->SetSize(1000, 618);
  }
  // n daily bars; open interest (first quantity column) 200000 + 100 i, volume 50000 + 7 i.
  void daily(int n) {
    // Replaces the whole daily series. Example for bar 5: open 3005, high 3015, low 2995, close
    // 3008, first quantity column 200500, second 50035.
    auto& bars = stock.DMP[wsDay].value;
    bars.clear();
    for (int i = 0; i < n; ++i) {
      Price p;
      p.Srq = 20200101 + i;
      p.Ssj = 930;
      // i % 17 makes the opens cycle through 3000..3016 with no trend, so every MCST value must
      // stay inside that band.
      p.Spk = 3000.0f + static_cast<float>(i % 17);
      p.Spg = p.Spk + 10;
      p.Spd = p.Spk - 10;
      p.Sps = p.Spk + 3;
      p.Scjl = 200000.0f + 100.0f * static_cast<float>(i);
      p.Scje = 50000.0f + 7.0f * static_cast<float>(i);
      bars.push_back(p);
    }
  }
  // Returns the "mcst" variable of the pane at index 2, or null when the formula left none there.
  const Tbian* mcst() { return chart->GS(2).check("mcst"); }

  testing::TempDir dir;
  TFuncStr catalogue;
  std::unique_ptr<TGP> chart;
  std::vector<std::string> errors;
  NullSink sink;
  // Tstock keeps a pointer to sink. sink is declared just above, so it is constructed before stock
  // and destroyed after it.
  Tstock stock{&sink};
};

TEST_F(FuturesFinanceTest, McstRunsWithTheOpenInterestAsCapital) {
  daily(300);
  FillChart(*chart, stock, true);
  // MCST is loaded through slot 3, and its output is then read back from GS(2).
  ASSERT_TRUE(chart->Formulas().SetWFCZY(3, "MCST"));
  EXPECT_TRUE(errors.empty()) << errors.front();
  const Tbian* m = mcst();
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->len, 300);
  // DMA(typical price, VOL/CAPITAL) with CAPITAL = the newest open interest:
  // a price among the bars, never the open interest over the volume (about 0.04).
  const double capital = 200000.0 + 100.0 * 299;
  double y = 0;
  for (int i = 0; i < 300; ++i) {
    double vol = 50000.0 + 7.0 * i;
    // The typical price (H+L+C)/3 is ((o+10)+(o-10)+(o+3))/3 = o+1. Bar 0 weighs 50000/229900 ≈
    // 0.2175.
    double x = 3000.0 + i % 17 + 1, a = vol / capital;
    // The first bar, or any weight of 1 or more, takes x outright. Otherwise the previous value is
    // blended: y = a·x + (1−a)·y.
    y = i == 0 || a >= 1 ? x : a * x + (1 - a) * y;
    ASSERT_NEAR(m->value[i], y, 1e-9) << i;
  }
  // A new bar moves the capital with it.
  chart->Data().AddBar(20210101, 930, 3000, 3010, 2990, 3005, 260000, 52000, 0, 0);
  EXPECT_TRUE(errors.empty());
  // The finance record stores the capital at index 7, scaled by 100; 260000 is held there as
  // 26,000,000.
  EXPECT_NEAR(chart->GS(2).FFINANCE->value[7] / 100.0, 260000.0, 0.01);
  double capitalNow = 0;
  // teststr reads the value that the formula engine sees for capital. It must already follow the
  // new bar.
  ASSERT_TRUE(chart->GS(2).teststr("capital", capitalNow));
  EXPECT_NEAR(capitalNow, 260000.0, 0.01);
}

TEST_F(FuturesFinanceTest, WithoutOpenInterestTheMessageStays) {
  // Bars whose open interest column holds nothing: no capital to take.
  std::vector<double> date(30), close(30, 3000.0), vol(30, 50000.0), amount(30, 0.0);
  for (int i = 0; i < 30; ++i) date[i] = 20200101 + i;
  // Only the last series passes true. The earlier ones are set first, with a zero amount column.
  chart->Data().SetSeries("date", date.data(), 30, false);
  chart->Data().SetSeries("close", close.data(), 30, false);
  chart->Data().SetSeries("amount", amount.data(), 30, false);
  chart->Data().SetSeries("vol", vol.data(), 30, true);
  errors.clear();
  chart->Formulas().SetWFCZY(3, "MCST");
  ASSERT_FALSE(errors.empty());
  // rfind(..., 0) == 0 is a prefix test: the last error must begin with the capital message for
  // parameter 2.
  EXPECT_EQ(errors.back().rfind("表达式计算参数2:capital错误!", 0), 0u) << errors.back();
  // With no open interest, no finance record is built.
  EXPECT_EQ(chart->GS(2).FFINANCE, nullptr);
}

TEST_F(FuturesFinanceTest, AGivenFinanceRecordIsKept) {
  daily(50);
  auto given = std::make_shared<TInfoRecord>();
  // Index 7 is the capital slot scaled by 100, so the formula should see 1234.
  given->value[7] = 123400.0f;
  chart->GS(2).FFINANCE = given;
  FillChart(*chart, stock, true);
  ASSERT_TRUE(chart->Formulas().SetWFCZY(3, "MCST"));
  // The same shared record must survive loading the chart and the formula. It must not be replaced
  // by one built from the open interest.
  EXPECT_EQ(chart->GS(2).FFINANCE, given);
  double capital = 0;
  ASSERT_TRUE(chart->GS(2).teststr("capital", capital));
  EXPECT_NEAR(capital, 1234.0, 1e-9);
}

TEST(FuturesFinanceRealData, McstRunsOnEveryContract) {
  const auto dirPath = corvane::testing::realDayDataDir();
  // Skipped when no real data directory is configured.
  if (dirPath.empty()) GTEST_SKIP() << "no real daily data";
  testing::TempDir dir;
  setProgramDir(dir.path());
  TFuncStr catalogue;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dirPath)) {
    if (entry.path().extension() != ".txt") continue;
    NullSink sink;
    Tstock s{&sink};
    s.fileName = entry.path();
    s.startrow = 0;
    // Loads up to 1,000,000 rows, then narrows the last row to the rows actually read, before
    // revealing the range.
    s.Setlastrow(1'000'000);
    ASSERT_TRUE(s.LoadBars()) << entry.path();
    s.Setlastrow(s.fcount - 1);
    s.RevealRange();
    TGP chart(&catalogue);
    std::vector<std::string> errors;
    chart.OnError = [&](const std::string& e) { errors.push_back(e); };
    chart.SetSize(1000, 618);
    FillChart(chart, s, true);
    EXPECT_TRUE(chart.Formulas().SetWFCZY(3, "MCST")) << entry.path();
    EXPECT_TRUE(errors.empty()) << entry.path() << ": " << (errors.empty() ? "" : errors.front());
    const Tbian* m = chart.GS(2).check("mcst");
    ASSERT_NE(m, nullptr) << entry.path();
    EXPECT_TRUE(std::isfinite(m->last()) && isValid(m->last())) << entry.path();
    // A market cost is a price: the newest one lies between the lowest low and
    // the highest high of the bars.
    const Tbian* low = chart.K_Main().GetBian("low");
    const Tbian* high = chart.K_Main().GetBian("high");
    ASSERT_TRUE(low && high);
    // Only the first len entries of a series are meaningful, so the search stops there.
    const double lowest = *std::min_element(low->value.begin(), low->value.begin() + low->len);
    const double highest = *std::max_element(high->value.begin(), high->value.begin() + high->len);
    EXPECT_GE(m->last(), lowest) << entry.path();
    EXPECT_LE(m->last(), highest) << entry.path();
    ++files;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace corvane
