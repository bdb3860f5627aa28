// The strategy sweep's throughput in bar-steps per second (one automatic-play
// tick of one run): an MA cross and a MACD cross with 1 and 2 worker threads,
// and a formula that looks ahead, rerun at every bar, against today's stepped
// replay ("play" of a TrainingSession) of the same formula.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <sys/resource.h>

#include "common/format.h"
#include "common/paths.h"
#include "session/session.h"
#include "session/sweep.h"

namespace {

using namespace corvane;

constexpr int kRows = 50000;

// A home with mindata/SWA.txt and SWB.txt: 240 one-minute bars a weekday, random walks.
std::filesystem::path benchHome() {
  static const std::filesystem::path home = [] {
    auto dir = std::filesystem::temp_directory_path() / "corvane-sweep-bench";
    std::filesystem::create_directories(dir / "mindata");
    for (const char* code : {"SWA", "SWB"}) {
      const auto file = dir / "mindata" / (std::string(code) + ".txt");
      if (std::filesystem::exists(file) && std::filesystem::file_size(file) > 1000000) continue;
      std::ofstream out(file, std::ios::binary);
      std::mt19937 rng(code[2]);
      std::normal_distribution<double> move(0, 1.5);
      using namespace std::chrono;
      sys_days day = year{2000} / January / 3;
      double close = 3000;
      for (int row = 0; row < kRows; day += days{1}) {
        if (weekday{day} == Saturday || weekday{day} == Sunday) continue;
        const year_month_day ymd{day};
        const int date = int(ymd.year()) * 10000 + int(unsigned(ymd.month())) * 100 + int(unsigned(ymd.day()));
        for (int m = 0; m < 240 && row < kRows; ++m, ++row) {
          const int minutes = 9 * 60 + 1 + m;
          const double open = close;
          close = std::max(100.0, std::round(close + move(rng)));
          char time[8];
          std::snprintf(time, sizeof time, "%04d", minutes / 60 * 100 + minutes % 60);
          out << date << ',' << time << ',' << formatNum(open) << ',' << formatNum(std::max(open, close) + 1) << ','
              << formatNum(std::min(open, close) - 1) << ',' << formatNum(close) << ",100.0000,50.0000\r\n";
        }
      }
    }
    return dir;
  }();
  return home;
}

constexpr const char* kMaCross =
    "FAST:=INPUT(2,100,5,5);\r\nSLOW:=INPUT(2,200,20,20);\r\n"
    "B:=CROSS(MA(CLOSE,FAST),MA(CLOSE,SLOW));\r\nS:=CROSS(MA(CLOSE,SLOW),MA(CLOSE,FAST));\r\n";
constexpr const char* kMacdCross =
    "SHORT:=INPUT(2,200,12,12);\r\nLONG:=INPUT(2,200,26,26);\r\nMID:=INPUT(2,200,9,9);\r\n"
    "DIF:=EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);\r\nDEA:=EMA(DIF,MID);\r\n"
    "B:=CROSS(DIF,DEA);\r\nS:=CROSS(DEA,DIF);\r\n";
constexpr const char* kZigTurns =
    "N:=INPUT(1,50,1,1);\r\nZ:=ZIG(3,N);\r\n"
    "B:=Z>REF(Z,1) AND REF(Z,1)<REF(Z,2);\r\nS:=Z<REF(Z,1) AND REF(Z,1)>REF(Z,2);\r\n";

// CPU seconds of the whole process, every thread's.
double processCpuSeconds() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  return use.ru_utime.tv_sec + use.ru_stime.tv_sec + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

void runSweep(benchmark::State& state, const char* formula, const char* grid, int starts, int bars) {
  setProgramDir(benchHome());
  SweepRequest rq;
  rq.formulaText = formula;
  rq.grid = *ParseSweepGrid(grid, nullptr);
  rq.starts = starts;
  rq.bars = bars;
  rq.seed = 5;
  rq.jobs = static_cast<int>(state.range(0));
  rq.keepDetail = false;
  long long steps = 0;
  double wall = 0, running = 0, cpu = 0;
  for (auto _ : state) {
    std::string error;
    const auto began = std::chrono::steady_clock::now();
    const double cpuBefore = processCpuSeconds();
    auto result = RunSweep(rq, &error);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    cpu += processCpuSeconds() - cpuBefore;
    if (!result) {
      state.SkipWithError(error.c_str());
      return;
    }
    steps += result->barSteps;
    running += result->seconds;
  }
  // The worker threads' time is not the benchmark's CPU time: rates by the clock,
  // for the whole sweep (reading the files, drawing the starts, the runs) and for
  // the runs alone; and by the CPU time of all threads, which tells how much of
  // the work the threads share out when other programs hold the processors.
  state.counters["bar_steps_per_s"] = static_cast<double>(steps) / wall;
  state.counters["runs_only_per_s"] = static_cast<double>(steps) / running;
  state.counters["per_cpu_s"] = static_cast<double>(steps) / cpu;
}

// 20 parameter sets over 40 starts of 1,000 one-minute bars: 800,000 bar-steps a sweep.
void BM_SweepMaCross(benchmark::State& state) {
  runSweep(state, kMaCross, "FAST=3:12:3,SLOW=20:60:10", 40, 1000);
}
BENCHMARK(BM_SweepMaCross)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The EMAs are rerun at each of their first LONG bars, then read once.
void BM_SweepMacdCross(benchmark::State& state) {
  runSweep(state, kMacdCross, "SHORT=6:12:6,LONG=20:40:5", 40, 1000);
}
BENCHMARK(BM_SweepMacdCross)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// ZIG looks ahead: rerun at every one of 300 bars, as the chart does.
void BM_SweepLookAheadEveryBar(benchmark::State& state) {
  runSweep(state, kZigTurns, "N=1:2", 2, 300);
}
BENCHMARK(BM_SweepLookAheadEveryBar)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Today's stepped replay of the same run: "play 300" of a TrainingSession with
// the formula in the main pane (its chart, account, archive rows and all).
void BM_SteppedReplayLookAhead(benchmark::State& state) {
  setProgramDir(benchHome());
  NullSink sink;
  long long steps = 0;
  double wall = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SessionOptions options;
    options.seed = 1;
    TrainingSession s(sink, options);
    s.lifeCycle().LoginWithoutService("bench");
    s.settingsEditor().SetTips(false);
    s.lifeCycle().NewTraining("1000000", "bench", [](const std::string&) { return false; });
    s.instrumentLoader().LoadAtRange("SWA", 5000, 5000);
    s.settings().quantity = "1";
    s.chart().Formulas().Install(s.chart().K_Main(), kZigTurns);
    s.replay().TogglePlay();
    state.ResumeTiming();
    const auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < 300 && s.replay().autoPlayOn(); ++i) s.replay().AutoPlayTick();
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    steps += 300;
  }
  state.counters["bar_steps_per_s"] = static_cast<double>(steps) / wall;
}
BENCHMARK(BM_SteppedReplayLookAhead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
