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

// The catalogue texts of the three default panes, line by line as the program has them.
class DefaultPanes final : public FormulaCatalogue {
 public:
  std::string GetStr(std::string_view name) const override {
    const std::string n = toUpperAscii(name);
    if (n == "MA")
      return "TECHNAME:=MA;\r\nTECHTITLE:=均线;\r\nDRAWK:=TRUE;\r\nM1:=INPUT(2,1000,5,5);\r\n"
             "M2:=INPUT(2,1000,10,10);\r\nM3:=INPUT(2,1000,20,20);\r\nM4:=INPUT(2,1000,30,30);\r\n"
             "M5:=INPUT(2,1000,60,60);\r\nMA1:MA(CLOSE,M1);\r\nMA2:MA(CLOSE,M2);\r\nMA3:MA(CLOSE,M3);\r\n"
             "MA4:MA(CLOSE,M4);\r\nMA5:MA(CLOSE,M5);\r\n";
    if (n == "VOL")
      return "TECHNAME:=VOL;\r\nTECHTITLE:=成交量;\r\nDRAWK:=FALSE;\r\nM1:=INPUT(2,500,5,5);\r\n"
             "M2:=INPUT(2,500,10,10);\r\nVOLUME:VOL,VOLSTICK;\r\nMAVOL1:MA(VOLUME,M1);\r\n"
             "MAVOL2:MA(VOLUME,M2);\r\n";
    if (n == "MACD")
      return "TECHNAME:=MACD;\r\nTECHTITLE:=平滑异同平均;\r\nDRAWK:=FALSE;\r\n"
             "SHORT:=INPUT(2,200,12,12,'Param日快线移动平均');\r\nLONG:=INPUT(2,200,26,26,'Param日慢线移动平均');\r\n"
             "MID:=INPUT(2,200,9,9,'Param日移动平均');\r\nDIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);\r\n"
             "DEA:EMA(DIF,MID);\r\nMACD:(DIF-DEA)*2,COLORSTICK;\r\n0,LINEDOT,COLORWHITE;\r\n";
    return {};
  }
};

std::unique_ptr<TrainingSession> makeSession(MessageSink& sink) {
  static const DefaultPanes catalogue;
  setProgramDir(benchHome());
  SessionOptions options;
  options.catalogue = &catalogue;
  options.mainFormulas = {"MACD"};  // GS[2] gets the group's first formula
  auto s = std::make_unique<TrainingSession>(sink, options);
  s->LoginWithoutService("bench");
  s->chart().SetSize(1200, 800);
  s->NewTraining("1000000", "bench", [](const std::string&) { return false; });
  s->LoadAtRange("BENCH", 0, kFirstRevealed);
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
  if (s->chart().GetDataLength() != 10001 || s->chart().K_Main().GetBian("ma1") == nullptr ||
      s->chart().GS(1).GetBian("volume") == nullptr || s->chart().GS(2).GetBian("dea") == nullptr)
    state.SkipWithError("the chart does not hold 10,001 bars with MA, VOL and MACD");
  for (auto _ : state) s->StepBar();
  state.counters["bars"] = s->chart().GetDataLength();
}
BENCHMARK(BM_NextBarWithoutArchiveWrite)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

// The whole "下一K线", the archive row of log.mt3 written.
void BM_NextBarWithArchiveWrite(benchmark::State& state) {
  TrainingSession* s = &sharedSession();
  for (auto _ : state) s->NextBar();
}
BENCHMARK(BM_NextBarWithArchiveWrite)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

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
      s->StepBar();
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
