// A pane shows the result the chart published for it: rerunning the pane's
// formula object or feeding new bars leaves a published result as it was, and
// what the pane shows is what a plain run of the formula engine makes on the
// same bars.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "chart/tgp.h"
#include "chart_fixture.h"
#include "common/paths.h"
#include "formula/run_result.h"
#include "formula/tgs.h"
#include "support/testsupport.h"

using namespace corvane;

namespace {

constexpr const char* kFormula = "A:MA(CLOSE,3);B:HHV(HIGH,4)-LLV(LOW,4);";

struct Bars {
  std::vector<double> date, open, high, low, close;
};

// Bars that go up and down, so that the windows above do not all agree.
Bars makeBars(int n) {
  Bars b;
  for (int i = 0; i < n; ++i) {
    const double c = 100 + 10 * std::sin(i * 0.7) + i * 0.3;
    b.date.push_back(20200101 + i);
    b.open.push_back(c - 1);
    b.high.push_back(c + 2 + (i % 3));
    b.low.push_back(c - 2 - (i % 4));
    b.close.push_back(c);
  }
  return b;
}

void feed(TGP& chart, const Bars& b) {
  const int n = static_cast<int>(b.close.size());
  std::vector<double> zero(n, 0), vol(n, 1000);
  chart.Data().SetSeries("date", b.date.data(), n, false);
  chart.Data().SetSeries("time", zero.data(), n, false);
  chart.Data().SetSeries("open", b.open.data(), n, false);
  chart.Data().SetSeries("high", b.high.data(), n, false);
  chart.Data().SetSeries("low", b.low.data(), n, false);
  chart.Data().SetSeries("amount", zero.data(), n, false);
  chart.Data().SetSeries("vol", vol.data(), n, false);
  chart.Data().SetSeries("close", b.close.data(), n, true);
}

// The two outputs by their words: the mean of the last three closes (from the
// third bar on) and the highest high less the lowest low of the last four bars
// (fewer at the start).
std::vector<double> meanOfThree(const Bars& b) {
  std::vector<double> out;
  for (std::size_t i = 0; i < b.close.size(); ++i)
    out.push_back(i < 2 ? kInvalid : (b.close[i] + b.close[i - 1] + b.close[i - 2]) / 3);
  return out;
}

class RunResultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setProgramDir(dir.path());
    chart = std::make_unique<TGP>(&catalogue, charttest::mainGroup());
    chart->SetSize(800, 600);
    feed(*chart, bars);
    ASSERT_TRUE(chart->Formulas().SetWFCString(2, kFormula));
    chart->ReDraw();
  }

  corvane::testing::TempDir dir;
  charttest::TestCatalogue catalogue;
  std::unique_ptr<TGP> chart;
  Bars bars = makeBars(40);
};

}  // namespace

TEST_F(RunResultTest, APublishedResultDoesNotChangeUntilTheChartPublishesAnother) {
  TChartPane& pane = chart->GS(1);
  const std::shared_ptr<const FormulaRunResult> shown = pane.Result();
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->BarCount(), 40);
  const double lastA = shown->Last("a");
  ASSERT_TRUE(isValid(lastA));

  // The pane's formula object runs another text: nothing shown changes until the chart publishes.
  ASSERT_TRUE(pane.SetProgText("A:CLOSE*1000;"));
  EXPECT_EQ(pane.Result(), shown);
  EXPECT_EQ(shown->Last("a"), lastA);
  double v = 0;
  ASSERT_TRUE(PaneValueAt(pane, "a", 39, v));
  EXPECT_EQ(v, lastA);
  chart->ReDraw();
  ASSERT_NE(pane.Result(), shown);
  EXPECT_EQ(pane.Result()->Last("a"), bars.close.back() * 1000);
  EXPECT_EQ(shown->Last("a"), lastA) << "the old result stays as it was for whoever holds it";

  // New bars: the chart publishes results on 41 bars; the held one keeps 40.
  chart->Data().AddBar(20200301, 0, 1, 500, 1, 400, 0, 1000, 0, 0);
  EXPECT_EQ(pane.Result()->BarCount(), 41);
  EXPECT_EQ(pane.Result()->Last("close"), 400);
  EXPECT_EQ(shown->BarCount(), 40);
  EXPECT_EQ(shown->Last("close"), bars.close.back());
  EXPECT_EQ(shown->Last("a"), lastA);
}

TEST_F(RunResultTest, ThePaneShowsWhatAPlainRunMakesOnTheSameBars) {
  // The same text run by a formula object of its own on the same bars.
  TGS plain;
  const int n = static_cast<int>(bars.close.size());
  std::vector<double> zero(n, 0), vol(n, 1000);
  plain.AddAll("date", bars.date.data(), n);
  plain.AddAll("time", zero.data(), n);
  plain.AddAll("open", bars.open.data(), n);
  plain.AddAll("high", bars.high.data(), n);
  plain.AddAll("low", bars.low.data(), n);
  plain.AddAll("amount", zero.data(), n);
  plain.AddAll("vol", vol.data(), n);
  plain.AddAll("close", bars.close.data(), n);
  ASSERT_TRUE(plain.SetProgText(kFormula));

  const TChartPane& pane = chart->GS(1);
  const std::vector<double> mean = meanOfThree(bars);
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    for (const char* name : {"a", "b"}) {
      const Tbian* ran = plain.GetBian(name);
      ASSERT_TRUE(ran);
      double shown = kInvalid;
      PaneValueAt(pane, name, i, shown);
      EXPECT_EQ(shown, ran->value[i]) << name;
    }
    double a = kInvalid;
    PaneValueAt(pane, "a", i, a);
    if (isValid(mean[i])) EXPECT_NEAR(a, mean[i], 1e-9);
    else EXPECT_FALSE(isValid(a));
    // The range of the last four bars by a plain loop.
    double hi = -1e300, lo = 1e300;
    for (int k = std::max(0, i - 3); k <= i; ++k) {
      hi = std::max(hi, bars.high[k]);
      lo = std::min(lo, bars.low[k]);
    }
    double b = kInvalid;
    if (PaneValueAt(pane, "b", i, b) && isValid(b)) EXPECT_NEAR(b, hi - lo, 1e-9);
  }
  // The drawing list and the title the pane lays out are the run's.
  EXPECT_EQ(pane.Result()->drawList, plain.DrawList);
  const PaneScene* scene = chart->Scene().Of(pane);
  ASSERT_TRUE(scene);
  EXPECT_EQ(scene->run, pane.Result());
}
