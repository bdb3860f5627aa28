// From a successful login to the session showing the resumed chart, on the demo
// home (8 instruments, two years of 1-minute bars): the archive picked for the
// user, system initialisation, contract lookup, the minute file loaded at the
// archive's range and the chart filled with MA, VOL and MACD. The window adds its
// first paint to this.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/paths.h"
#include "default_panes.h"
#include "market/demo.h"
#include "session/session.h"

namespace {

using namespace corvane;

// The demo home with one user whose archive stands a few bars into a run.
std::filesystem::path demoHome() {
  static const std::filesystem::path home = [] {
    auto dir = std::filesystem::temp_directory_path() / "corvane-resume-bench";
    std::filesystem::remove_all(dir);
    std::string error;
    if (!WriteDemoHome(dir, DemoOptions{}, nullptr, &error)) return std::filesystem::path();
    setProgramDir(dir);
    NullSink sink;
    TrainingSession first(sink);
    first.lifeCycle().LoginWithoutService("bench");
    first.lifeCycle().Startup();  // the new user's fresh archive: a random start
    for (int i = 0; i < 20; ++i) first.replay().NextBar();
    first.lifeCycle().xttc();
    first.lifeCycle().Shutdown();
    return dir;
  }();
  return home;
}

void BM_LoginToResumedChart(benchmark::State& state) {
  static const DefaultPanes catalogue;
  const auto home = demoHome();
  if (home.empty()) {
    state.SkipWithError("the demo home cannot be written");
    return;
  }
  setProgramDir(home);
  NullSink sink;
  SessionOptions options;
  options.catalogue = &catalogue;
  options.mainFormulas = {"MACD"};
  int bars = 0;
  for (auto _ : state) {
    TrainingSession s(sink, options);
    s.lifeCycle().LoginWithoutService("bench");  // what the service login does once the password is accepted
    s.chart().SetSize(1920, 1080);
    s.lifeCycle().Startup();
    bars = s.chart().Data().BarCount();
    if (s.lifeCycle().startedFresh() || bars < 300) state.SkipWithError("the archive was not resumed");
  }
  state.counters["bars"] = bars;
}
BENCHMARK(BM_LoginToResumedChart)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace

BENCHMARK_MAIN();
