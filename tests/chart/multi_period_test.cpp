// The multi-period view's model: places, periods per base data, layouts,
// feeding every chart from the replay series and the configuration "dzq".
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "chart/multi_period.h"
#include "chart_fixture.h"
#include "common/paths.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

// The periods shown by a layout, top row first, left to right.
std::vector<std::vector<TWeekStyle>> rows(int layout, int base) {
  const auto slots = DzqSlots(layout, 900, 600);
  std::map<int, std::map<int, TWeekStyle>> grid;
  for (int n = 0; n < kDzqCharts; ++n)
    if (slots[n].shown) grid[slots[n].y][slots[n].x] = DzqPeriodOf(n, base);
  std::vector<std::vector<TWeekStyle>> out;
  for (auto& [y, row] : grid) {
    out.emplace_back();
    for (auto& [x, p] : row) out.back().push_back(p);
  }
  return out;
}

TEST(MultiPeriodLayout, PeriodsPerLayoutAndBase) {
  using R = std::vector<std::vector<TWeekStyle>>;
  struct Case {
    int layout, base;
    R expected;
  };
  const std::vector<Case> cases = {
      {kDzq9, 0, R{{wsmin1, wsMin3, wsMin5}, {wsmin10, wsMin15, wsMin30}, {wsMin60, wsMin120, wsMin240}}},
      {kDzq4, 0, R{{wsmin1, wsMin3}, {wsmin10, wsMin15}}},
      {kDzq6, 0, R{{wsmin1, wsMin3, wsMin5}, {wsmin10, wsMin15, wsMin30}}},
      {kDzqSideBySide, 0, R{{wsmin1, wsMin3}}},
      {kDzqStacked, 0, R{{wsmin1}, {wsmin10}}},
      {kDzq9, 1, R{{wsMin120, wsMin240, wsMin480}, {wsDay, wsWeek, wsMonth}, {wsDay45, wsJi, wsDay}}},
      {kDzq4, 1, R{{wsMin120, wsMin240}, {wsDay, wsWeek}}},
  };
  for (const Case& c : cases) EXPECT_EQ(rows(c.layout, c.base), c.expected) << c.layout << " base " << c.base;
  for (int n = 0; n < 9; ++n) EXPECT_EQ(DzqChartAtPlace(DzqPlaceOfChart(n)), n);
  EXPECT_EQ(DzqPeriodOf(8, 1, wsWeek), wsWeek);  // chart 8 keeps its own on daily data
}

TEST(MultiPeriodLayout, SlotSizes) {
  const auto four = DzqSlots(kDzq4, 1001, 601);
  EXPECT_EQ(four[1].x, 500);  // chart 1: column 1
  EXPECT_EQ(four[1].y, 0);
  EXPECT_EQ(four[1].w, 500);
  EXPECT_EQ(four[3].y, 300);  // chart 3: row 1
  const auto side = DzqSlots(kDzqSideBySide, 1000, 600);
  EXPECT_EQ(side[1].x, 500);
  EXPECT_EQ(side[1].h, 600);
  EXPECT_FALSE(IsDzqLayout(5));
}

class MultiPeriodTest : public ::testing::Test {
 protected:
  void SetUp() override { setProgramDir(dir.path()); }
  testing::TempDir dir;
  charttest::TestCatalogue catalogue;
  NullSink sink;
};

TEST_F(MultiPeriodTest, EveryChartIsFedInItsPeriodAndTheConfigurationRoundTrips) {
  MultiPeriodView view(&catalogue);
  EXPECT_EQ(view.Layout(), kDzq4);
  EXPECT_EQ(view.Chart(4).Name, "DZQGP4");
  // Saved before it was ever shown, the view would store periods nobody chose.
  EXPECT_FALSE(view.SaveConfig());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "set"));
  view.AssignPeriods(1, 2);
  EXPECT_EQ(view.Chart(3).Options().period, wsDay);
  EXPECT_EQ(view.Chart(3).TechWindows(), 2);

  Tstock stock{&sink};
  for (int i = 0; i < 30; ++i) {
    Price p;
    p.Srq = 20200101 + i;
    p.Spk = p.Spg = p.Spd = p.Sps = 100.0f + i;
    stock.DMP[wsDay].value.push_back(p);
    if (i % 5 == 0) stock.DMP[wsWeek].value.push_back(p);
  }
  view.RePosition(900, 600);
  view.drawdzq(1, stock, "螺纹", "RBL8");
  EXPECT_EQ(view.Chart(3).Data().BarCount(), 30);
  EXPECT_EQ(view.Chart(4).Data().BarCount(), 6);
  EXPECT_EQ(view.Chart(0).Data().BarCount(), 0);  // no 120-minute bars: left empty
  EXPECT_EQ(view.Chart(3).Options().instrumentCode, "RBL8");
  EXPECT_EQ(view.Chart(3).Width(), 450);
  EXPECT_TRUE(view.SetLayout(kDzq9));
  EXPECT_EQ(view.Chart(3).Width(), 300);
  EXPECT_FALSE(view.SetLayout(7));

  // A period chosen for one chart is kept by "dzq" and wins over the assignment.
  view.Chart(3).SetOption(&ChartOptions::period, wsMonth);
  ASSERT_TRUE(view.SaveConfig());
  MultiPeriodView other(&catalogue);
  other.AssignPeriods(1, 3);
  EXPECT_EQ(other.Chart(3).Options().period, wsMonth);
  EXPECT_EQ(other.Chart(4).Options().period, wsWeek);
}

// While only the newest bar's open is known the nine charts show no more of it than
// the main chart: the open, and the rows before it in a longer bar whole.
TEST_F(MultiPeriodTest, TheNewestBarShowsOnlyWhatIsRevealed) {
  MultiPeriodView view(&catalogue);
  view.AssignPeriods(1, 2);
  ASSERT_EQ(view.Chart(3).Options().period, wsDay);
  ASSERT_EQ(view.Chart(4).Options().period, wsWeek);
  Tstock stock{&sink};
  const int dates[] = {20200106, 20200107, 20200108, 20200109, 20200110, 20200113, 20200114, 20200115, 20200116};
  for (int i = 0; i < 9; ++i) {
    Price p;
    p.Srq = dates[i];
    p.Ssj = 1500;
    p.rIndex = i;
    p.Spk = 100.0f + i;
    p.Spg = 130.0f + i;  // the highs would give the close away
    p.Spd = 90.0f + i;
    p.Sps = 120.0f + i;
    stock.Fp.push_back(p);
  }
  stock.fcount = 9;
  stock.nIndex = 7;
  for (int i = 0; i <= 7; ++i) stock.AddToPeriods(stock.Fp[i], i == 0);
  view.RePosition(900, 600);
  view.drawdzq(1, stock, "", "", false);
  TGP& day = view.Chart(3);
  EXPECT_DOUBLE_EQ(day.Data().LastValue("high"), 107);
  EXPECT_DOUBLE_EQ(day.Data().LastValue("close"), 107);
  TGP& week = view.Chart(4);  // rows 5, 6 whole and row 7 by its open
  EXPECT_DOUBLE_EQ(week.Data().LastValue("open"), 105);
  EXPECT_DOUBLE_EQ(week.Data().LastValue("high"), 136);
  EXPECT_DOUBLE_EQ(week.Data().LastValue("low"), 95);
  EXPECT_DOUBLE_EQ(week.Data().LastValue("close"), 107);
  view.drawdzq(1, stock, "", "", true);
  EXPECT_DOUBLE_EQ(view.Chart(4).Data().LastValue("close"), 127);
}

}  // namespace
}  // namespace corvane
