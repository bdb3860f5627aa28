// One "下一K线" on a 1-minute file of 1,000,000 rows with 10,001 bars in the chart
// and the three default panes (MA, VOL, MACD of the built-in catalogue) rerun.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/format.h"
#include "common/paths.h"
#include "formula/catalogue.h"
#include "default_panes.h"
#include "session/session.h"

namespace {

using namespace corvane;

constexpr int kRows = 1000000;
constexpr int kFirstRevealed = 500000;

// A home with mindata/BENCH.txt: 240 bars a weekday from 09:01, a random walk.
std::filesystem::path benchHome() {
  static const std::filesystem::path home = [] {
    auto dir = std::filesystem::temp_directory_path() / "corvane-session-bench";
    std::filesystem::create_directories(dir / "mindata");
    const auto file = dir / "mindata" / "BENCH.txt";
    if (std::filesystem::exists(file) && std::filesystem::file_size(file) > 1000000) return dir;
    std::ofstream out(file, std::ios::binary);
    std::mt19937 rng(42);
    std::normal_distribution<double> move(0, 1.5);
    using namespace std::chrono;
    sys_days day = year{1990} / January / 2;
    double close = 3000;
    for (int row = 0; row < kRows;) {
      if (weekday{day} == Saturday || weekday{day} == Sunday) {
        day += days{1};
        continue;
      }
      const year_month_day ymd{day};
      const int date = int(ymd.year()) * 10000 + int(unsigned(ymd.month())) * 100 + int(unsigned(ymd.day()));
      for (int m = 0; m < 240 && row < kRows; ++m, ++row) {
        const int minutes = 9 * 60 + 1 + m;
        const double open = close;
        close = std::max(100.0, close + move(rng));
        const double high = std::max(open, close) + 1, low = std::min(open, close) - 1;
        char time[8];
        std::snprintf(time, sizeof time, "%04d", minutes / 60 * 100 + minutes % 60);
        out << date << ',' << time << ',' << formatNum(open) << ',' << formatNum(high) << ',' << formatNum(low)
            << ',' << formatNum(close) << ",100.0000,50.0000\r\n";
      }
      day += days{1};
    }
    return dir;
  }();
  return home;
}

std::unique_ptr<TrainingSession> makeSession(MessageSink& sink) {
  static const DefaultPanes catalogue;
  setProgramDir(benchHome());
  SessionOptions options;
  options.catalogue = &catalogue;
  options.mainFormulas = {"MACD"};  // GS[2] gets the group's first formula
  auto s = std::make_unique<TrainingSession>(sink, options);
  s->lifeCycle().LoginWithoutService("bench");
  s->chart().SetSize(1200, 800);
  s->lifeCycle().NewTraining("1000000", "bench", [](const std::string&) { return false; });
  s->instrumentLoader().LoadAtRange("BENCH", 0, kFirstRevealed);
  return s;
}

// The step itself: reveal, refill of 10,001 bars, three panes rerun, checks.
// One session for the step benchmarks: each step reveals one of the 500,000 hidden rows.
TrainingSession& sharedSession() {
  static NullSink sink;
  static auto s = makeSession(sink);
  return *s;
}

void BM_NextBarWithoutArchiveWrite(benchmark::State& state) {
  TrainingSession* s = &sharedSession();
  s->settings().autoStops = true;
  if (s->chart().Data().BarCount() != 10001 || s->chart().K_Main().GetBian("ma1") == nullptr ||
      s->chart().GS(1).GetBian("volume") == nullptr || s->chart().GS(2).GetBian("dea") == nullptr)
    state.SkipWithError("the chart does not hold 10,001 bars with MA, VOL and MACD");
  for (auto _ : state) s->replay().StepBar();
  state.counters["bars"] = s->chart().Data().BarCount();
}
BENCHMARK(BM_NextBarWithoutArchiveWrite)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

// The whole "下一K线", the archive row of log.mt3 written.
void BM_NextBarWithArchiveWrite(benchmark::State& state) {
  TrainingSession* s = &sharedSession();
  for (auto _ : state) s->replay().NextBar();
}
BENCHMARK(BM_NextBarWithArchiveWrite)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

// The whole "下一K线" with N orders waiting far below the market: each revealed
// base bar meets every one of them (none fills). Compare N = 0 and N = 100.
void BM_NextBarWithPendingOrders(benchmark::State& state) {
  TrainingSession* s = &sharedSession();
  std::vector<int> ids;
  for (int i = 0; i < state.range(0); ++i)
    if (auto id = s->orderDesk().PlaceOrder({.kind = OrderKind::BuyLimit, .price = 1 + i * 0.5, .lots = 1}))
      ids.push_back(*id);
  if (static_cast<int>(ids.size()) != state.range(0)) state.SkipWithError("the orders were not placed");
  for (auto _ : state) s->replay().NextBar();
  for (int id : ids) s->orderDesk().CancelOrder(id);
}
BENCHMARK(BM_NextBarWithPendingOrders)->Arg(0)->Arg(100)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

// One "下一K线" of a run started at a random start with 10,000 bars shown: an
// ordinary run (Arg 0) and a blind one (Arg 1), whose bars, contract and axis
// are disguised. The disguise is laid on at the load, not at each step.
void BM_NextBarBlindOrNot(benchmark::State& state) {
  static NullSink sink;
  static std::unique_ptr<TrainingSession> runs[2];
  const bool blind = state.range(0) != 0;
  auto& s = runs[blind ? 1 : 0];
  if (!s) {
    static const DefaultPanes catalogue;
    setProgramDir(benchHome());
    SessionOptions options;
    options.catalogue = &catalogue;
    options.mainFormulas = {"MACD"};
    options.seed = 5;
    s = std::make_unique<TrainingSession>(sink, options);
    s->lifeCycle().LoginWithoutService(blind ? "blind" : "plain");
    s->chart().SetSize(1200, 800);
    s->settings().initialBars = "10000";
    if (blind) {
      s->lifeCycle().StartBlindTraining("1000000", "bench", [](const std::string&) { return false; });
    } else {
      s->lifeCycle().NewTraining("1000000", "bench", [](const std::string&) { return false; });
      s->instrumentLoader().EnterCode("BENCH");
    }
  }
  if (s->blind() != blind || s->chart().Data().BarCount() < 10000)
    state.SkipWithError("the run did not start as asked");
  const int before = s->stock().nIndex;
  for (auto _ : state) s->replay().NextBar();
  if (s->stock().nIndex - before < static_cast<int>(state.iterations()))
    state.SkipWithError("the run came to the end of its bars");
}
BENCHMARK(BM_NextBarBlindOrNot)->ArgName("blind")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

// The archive row of one step alone (funds, positions and replay range into log.mt3).
void BM_ArchiveRowWrite(benchmark::State& state) {
  TrainingSession* s = &sharedSession();
  TqhAcount account = s->account();
  std::int64_t row = s->stock().lastrow();
  for (auto _ : state) {
    account.kyzj += 1;
    if (!s->archive().SaveArchiveState(account, ++row, 0, "BENCH")) state.SkipWithError("the row was not written");
  }
}
BENCHMARK(BM_ArchiveRowWrite)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

// `next 1000` stays proportional: no later step costs more than the first.
void BM_ThousandSteps(benchmark::State& state) {
  NullSink sink;
  for (auto _ : state) {
    state.PauseTiming();
    auto s = makeSession(sink);
    state.ResumeTiming();
    std::vector<double> us;
    for (int i = 0; i < 1000; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      s->replay().StepBar();
      us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    std::vector<double> sorted = us;
    std::sort(sorted.begin(), sorted.end());
    state.counters["first100_median_us"] = [&] {
      std::vector<double> a(us.begin(), us.begin() + 100);
      std::sort(a.begin(), a.end());
      return a[50];
    }();
    state.counters["last100_median_us"] = [&] {
      std::vector<double> a(us.end() - 100, us.end());
      std::sort(a.begin(), a.end());
      return a[50];
    }();
    state.counters["p99_us"] = sorted[989];
  }
}
BENCHMARK(BM_ThousandSteps)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
