// Loading, period keys and TDX conversion at the sizes the system must handle.
#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>

#include "benchinputs.h"
#include "common/messages.h"
#include "market/periodkey.h"
#include "market/tdx.h"
#include "market/tstock.h"

namespace corvane {
namespace {

// The whole minute file loaded, every row revealed into all 17 aggregations.
void BM_LoadMinuteFileAllPeriods(benchmark::State& state) {
  const auto file = bench::minuteFile(static_cast<int>(state.range(0)));
  NullSink sink;
  for (auto _ : state) {
    Tstock s(&sink);
    s.fileName = file;
    s.startrow = 0;
    s.Setlastrow(static_cast<int>(state.range(0)) - 1);
    s.loaddata();
    benchmark::DoNotOptimize(s.Bars(wsYear).size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadMinuteFileAllPeriods)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// One step back and one forward at the end of a long minute series: stepping back
// rebuilds every period's newest bar (the year's bar holds most of a year of minutes).
void BM_StepBackAndForward(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const auto file = bench::minuteFile(rows);
  NullSink sink;
  Tstock s(&sink);
  s.fileName = file;
  s.startrow = 0;
  s.Setlastrow(rows - 2);
  s.loaddata();
  for (auto _ : state) {
    s.Pri();
    s.Next();
    benchmark::DoNotOptimize(s.Bars(wsYear).back().Spg);
  }
}
BENCHMARK(BM_StepBackAndForward)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

std::vector<std::pair<int, int>> sampleMinutes() {
  std::vector<std::pair<int, int>> v;
  int date = 20230102;
  for (int day = 0; day < 40; ++day, ++date)
    for (int t : {901, 959, 1000, 1015, 1031, 1130, 1331, 1458, 1500, 2101, 2259, 2300})
      v.emplace_back(date % 100 > 28 ? date - 27 : date, t);
  return v;
}

// The 17 keys of one bar computed one call at a time: time per bar.
void BM_PeriodKeys17Calls(benchmark::State& state) {
  const auto bars = sampleMinutes();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& [date, time] = bars[i++ % bars.size()];
    double sum = 0;
    for (int p = 0; p < kPeriodCount; ++p) sum += GetPeriodKey(static_cast<TWeekStyle>(p), date, time);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PeriodKeys17Calls);

// The same through the batch the series uses.
void BM_PeriodKeysBatch(benchmark::State& state) {
  const auto bars = sampleMinutes();
  std::array<double, kPeriodCount> keys;
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& [date, time] = bars[i++ % bars.size()];
    GetPeriodKeys(date, time, keys);
    benchmark::DoNotOptimize(keys);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PeriodKeysBatch);

// 200 TDX minute files of 50,000 records converted into bar files.
void BM_TdxImport200x50000(benchmark::State& state) {
  const auto tdx = bench::tdxInstallation(200, 50'000);
  const auto out = bench::inputDir() / "tdx-out";
  for (auto _ : state) {
    // Into an empty folder, as the Python reference converter writes: replacing existing
    // files makes the file system flush them first, which measures the disk, not us.
    state.PauseTiming();
    std::filesystem::remove_all(out);
    state.ResumeTiming();
    const auto s = RunTdxImport({tdx, TdxKind::Min, "", out}, {});
    if (s.converted != 200) state.SkipWithError("conversion failed");
  }
  state.SetItemsProcessed(state.iterations() * 200 * 50'000);
}
BENCHMARK(BM_TdxImport200x50000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
