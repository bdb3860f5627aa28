// MACD over 10001 bars: a formula run against a hand-written loop.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "formula/tgs.h"

namespace {

using namespace corvane;

// The INPUT defaults 12, 26 and 9 match the constants hard-coded in BM_MacdHandLoop, so both
// benchmarks compute the same series over the same closes.
const char* const kMacd =
    "TECHNAME:=MACD;\r\nTECHTITLE:=平滑异同平均;\r\nDRAWK:=FALSE;\r\n"
    "SHORT:=INPUT(2,200,12,12,'Param日快线移动平均');\r\nLONG:=INPUT(2,200,26,26,'Param日慢线移动平均');\r\n"
    "MID:=INPUT(2,200,9,9,'Param日移动平均');\r\nDIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);\r\n"
    "DEA:EMA(DIF,MID);\r\nMACD:(DIF-DEA)*2,COLORSTICK;\r\n0,LINEDOT,COLORWHITE;\r\n";

// The fixed seed 7 makes every call return the same random walk of kMaxBars closes, with steps of
// standard deviation 10, floored at 1.0 so no close reaches zero or below.
std::vector<double> closes() {
  std::mt19937 rng(7);
  std::normal_distribution<double> step(0, 10);
  std::vector<double> c(kMaxBars);
  double p = 3000;
  for (auto& v : c) v = p = std::max(1.0, p + step(rng));
  return c;
}

// Only date, time and close are added; the MACD text reads CLOSE alone. The dates simply count up
// from 20000101, and the time is 930 for all bars.
void feed(TGS& gs) {
  auto c = closes();
  std::vector<double> date(c.size()), time(c.size(), 930);
  for (std::size_t i = 0; i < c.size(); ++i) date[i] = 20000101 + static_cast<double>(i);
  gs.AddAll("date", date.data(), kMaxBars);
  gs.AddAll("time", time.data(), kMaxBars);
  gs.AddAll("close", c.data(), kMaxBars);
}

void BM_MacdRun(benchmark::State& state) {
  TGS gs;
  feed(gs);
  // The text is set once before the loop, so the timed part is Run alone.
  if (!gs.SetProgText(kMacd)) state.SkipWithError(gs.FErrorString.c_str());
  for (auto _ : state) {
    bool ok = gs.Run();
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_MacdRun)->Unit(benchmark::kMicrosecond);

// The same three lines written by hand, with the same invalid-value rules.
void BM_MacdHandLoop(benchmark::State& state) {
  auto c = closes();
  int n = static_cast<int>(c.size());
  std::vector<double> dif(n), dea(n), macd(n);
  for (auto _ : state) {
    // Equals prev + 2/(N+1)*(x - prev); for N = 12 the new close weighs 2/13.
    auto ema = [&](double prev, double x, int N) { return (2 * x + (N - 1) * prev) / (N + 1); };
    // Both averages start at the first close, so dif[0] is 0 and dea[0] is 0.
    double e12 = c[0], e26 = c[0];
    for (int i = 0; i < n; ++i) {
      if (i > 0) {
        e12 = ema(e12, c[i], 12);
        e26 = ema(e26, c[i], 26);
      }
      dif[i] = e12 - e26;
      dea[i] = i == 0 ? dif[0] : ema(dea[i - 1], dif[i], 9);
      macd[i] = (dif[i] - dea[i]) * 2;
    }
    // Without these two calls the optimiser could drop the unused results and time an empty loop.
    benchmark::DoNotOptimize(macd.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MacdHandLoop)->Unit(benchmark::kMicrosecond);

// Each iteration hands the same text again to one TGS fed before the loop.
void BM_MacdSetProgTextAndRun(benchmark::State& state) {
  TGS gs;
  feed(gs);
  for (auto _ : state) {
    bool ok = gs.SetProgText(kMacd);
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_MacdSetProgTextAndRun)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
