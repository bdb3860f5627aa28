// The chart's default pane set over 10001 bars: MA on the main pane, VOL and
// MACD in panes that share its bars, each rerun as after a new bar.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "formula/funcstr.h"
#include "formula/tgs.h"

namespace {

using namespace corvane;

void feed(TGS& gs) {
  std::mt19937 rng(11);
  std::normal_distribution<double> step(0, 10);
  std::uniform_real_distribution<double> spread(0, 15), volume(1000, 50000);
  std::vector<double> date(kMaxBars), time(kMaxBars, 0), open(kMaxBars), high(kMaxBars), low(kMaxBars),
      close(kMaxBars), vol(kMaxBars), amount(kMaxBars);
  double p = 3000;
  for (int i = 0; i < kMaxBars; ++i) {
    date[i] = 20000101 + i;
    open[i] = p;
    close[i] = p = std::max(1.0, p + step(rng));
    high[i] = std::max(open[i], close[i]) + spread(rng);
    low[i] = std::min(open[i], close[i]) - spread(rng);
    vol[i] = volume(rng);
    amount[i] = vol[i] * 0.3;
  }
  const std::pair<const char*, const std::vector<double>*> series[] = {
      {"date", &date}, {"time", &time}, {"open", &open}, {"high", &high},
      {"low", &low},   {"close", &close}, {"vol", &vol}, {"amount", &amount}};
  for (const auto& [name, v] : series) gs.AddAll(name, v->data(), kMaxBars);
}

struct Panes {
  TGS main;
  std::vector<std::unique_ptr<TGS>> panes;
  explicit Panes(const std::vector<const char*>& names, benchmark::State& state) {
    feed(main);
    for (std::size_t i = 0; i < names.size(); ++i) {
      TGS* gs = &main;
      if (i > 0) gs = panes.emplace_back(std::make_unique<TGS>(&main)).get();
      if (!gs->SetProgText(builtinCatalogue().GetStr(names[i]))) state.SkipWithError(gs->FErrorString.c_str());
    }
  }
  bool rerun() {
    bool ok = main.Run();
    for (auto& p : panes) ok = p->Run() && ok;
    return ok;
  }
};

void BM_DefaultPanesRerun(benchmark::State& state) {
  Panes p({"MA", "VOL", "MACD"}, state);
  for (auto _ : state) {
    bool ok = p.rerun();
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_DefaultPanesRerun)->Unit(benchmark::kMicrosecond);

// One pane at a time, to see where the time of the set goes.
void BM_CatalogueFormulaRun(benchmark::State& state, const char* name) {
  Panes p({name}, state);
  for (auto _ : state) {
    bool ok = p.rerun();
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK_CAPTURE(BM_CatalogueFormulaRun, MA, "MA")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CatalogueFormulaRun, VOL, "VOL")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CatalogueFormulaRun, MACD, "MACD")->Unit(benchmark::kMicrosecond);

// The bar still forming changes (its close is replaced) and the set reruns.
void BM_DefaultPanesAfterReplacingTheLastBar(benchmark::State& state) {
  Panes p({"MA", "VOL", "MACD"}, state);
  double c = 3000;
  for (auto _ : state) {
    c += 1;
    p.main.AddOne("close", c, false);
    bool ok = p.rerun();
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_DefaultPanesAfterReplacingTheLastBar)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
