// The trade log page filling with 10,000 trades (read, model, first paint of the
// list) and the equity chart drawing 10,000 points.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <cmath>

#include "app/equity_chart.h"
#include "app/trade_log_page.h"
#include "app/review_fixture.h"

namespace corvane {
namespace {

void BM_TradeLogFill10000(benchmark::State& state) {
  testing::qtApp();
  static testing::ReviewHome home(10000);
  testing::ScriptedPrompter prompts;
  TradeLogPage page(home.store, prompts, nullptr, home.home.path());
  page.resize(1280, 720);
  page.show();
  QApplication::processEvents();
  for (auto _ : state) {
    page.refresh();
    benchmark::DoNotOptimize(page.tradeView()->viewport()->grab());
  }
  if (page.tradeModel()->rowCount() != 10000) state.SkipWithError("the page did not fill");
}
BENCHMARK(BM_TradeLogFill10000)->Unit(benchmark::kMillisecond);

// The store's part of the fill: rows and statistics of 10,000 trades.
void BM_LoadArchiveTrades10000(benchmark::State& state) {
  static testing::ReviewHome home(10000);
  std::vector<TradeListLine> lines;
  for (auto _ : state) benchmark::DoNotOptimize(home.store.LoadArchiveTrades(home.archive, lines));
}
BENCHMARK(BM_LoadArchiveTrades10000)->Unit(benchmark::kMillisecond);

void BM_TradeListScroll10000(benchmark::State& state) {
  testing::qtApp();
  static testing::ReviewHome home(10000);
  testing::ScriptedPrompter prompts;
  TradeLogPage page(home.store, prompts, nullptr, home.home.path());
  page.resize(1280, 720);
  page.show();
  page.refresh();
  QApplication::processEvents();
  auto* bar = page.tradeView()->verticalScrollBar();
  int step = 0;
  for (auto _ : state) {
    bar->setValue((step += 37) % (bar->maximum() + 1));
    benchmark::DoNotOptimize(page.tradeView()->viewport()->grab());
  }
}
BENCHMARK(BM_TradeListScroll10000)->Unit(benchmark::kMillisecond);

// Argument 0: the small chart of the trade log page; 1: the equity page with the drawdown shaded.
void BM_EquityChartDraw10000(benchmark::State& state) {
  testing::qtApp();
  std::vector<double> values;
  double equity = 1000000;
  for (int i = 0; i < 10000; ++i) values.push_back(equity += 500 * std::sin(i * 0.01) + (i % 7 - 3) * 40);
  EquityChart chart(QStringLiteral("资金曲线"), state.range(0) != 0);
  chart.resize(900, 500);
  chart.show();
  QApplication::processEvents();
  // Two curves in turn: the chart skips a curve it already shows.
  std::vector<double> other = values;
  for (double& v : other) v += 250;
  bool flip = false;
  for (auto _ : state) {
    chart.setValues((flip = !flip) ? values : other);
    benchmark::DoNotOptimize(chart.grab());
  }
}
BENCHMARK(BM_EquityChartDraw10000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
