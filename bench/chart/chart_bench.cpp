// The chart's share of one replay step: refilling 10,001 bars and rerunning the
// three default panes (MA, VOL, MACD).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include "chart/chart_feed.h"
#include "common/paths.h"

namespace corvane {
namespace {

// Hands the chart a fixed formula text for MA, VOL and MACD; the name is upper-cased before the
// lookup, so "macd" finds the same text, and any other name gets an empty string.
class BenchCatalogue final : public FormulaCatalogue {
 public:
  std::string GetStr(std::string_view name) const override {
    // Built once on the first call and then shared by every later lookup.
    static const std::map<std::string, std::string> texts = {
        {"MA", "MA1:MA(CLOSE,5);MA2:MA(CLOSE,10);MA3:MA(CLOSE,20);MA4:MA(CLOSE,60);"},
        {"VOL", "VOLUME:VOL,VOLSTICK;MA1:MA(VOLUME,5);MA2:MA(VOLUME,10);"},
        {"MACD", "DIF:EMA(CLOSE,12)-EMA(CLOSE,26);DEA:EMA(DIF,9);MACD:(DIF-DEA)*2,COLORSTICK;"},
    };
    auto it = texts.find(toUpperAscii(name));
    return it == texts.end() ? std::string() : it->second;
  }
};

struct Fixture {
  Fixture() {
    // Fills 12,000 daily bars, one date step per bar, with prices on a slow sine around 3000:
    // close is open + 3, high is close + 5 and low is open − 5, so each bar is a rising bar that
    // is 13 points high.
    auto& bars = stock.DMP[wsDay].value;
    for (int i = 0; i < 12000; ++i) {
      Price p;
      p.Srq = 20000101 + i;
      p.Ssj = 930;
      p.Spk = 3000 + 50 * std::sin(i / 40.0f);
      p.Sps = p.Spk + 3;
      p.Spg = p.Sps + 5;
      p.Spd = p.Spk - 5;
      p.Scjl = 1000 + i % 300;
      p.Scje = 2000 + i % 500;
      bars.push_back(p);
    }
    // Aborts the whole run on any pane error, so a pane that fails to compile or run can never
    // pass as a fast timing.
    chart.OnError = [](const std::string& e) {
      std::fprintf(stderr, "pane error: %s\n", e.c_str());
      std::abort();
    };
    chart.SetSize(1200, 700);
  }
  // Declared before the chart, so it is built first and destroyed last; the chart is given its
  // address.
  BenchCatalogue catalogue;
  Tstock stock;
  TGP chart{&catalogue, {"MACD"}};
};

void BM_FillChart10001ThreePanes(benchmark::State& state) {
  setProgramDir(std::filesystem::temp_directory_path());
  Fixture f;
  for (auto _ : state) {
    FillChart(f.chart, f.stock, true);
    benchmark::DoNotOptimize(f.chart.Data().LastValue("close"));
  }
}
BENCHMARK(BM_FillChart10001ThreePanes)->Unit(benchmark::kMicrosecond);

void BM_RerunThreePanes(benchmark::State& state) {
  setProgramDir(std::filesystem::temp_directory_path());
  Fixture f;
  // Filled once outside the loop, so the loop times only the rerun of the shown panes.
  FillChart(f.chart, f.stock, true);
  for (auto _ : state) benchmark::DoNotOptimize(f.chart.RunShownPanes());
}
BENCHMARK(BM_RerunThreePanes)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
