// The main window at work, offscreen at 1920 x 1080 with MA, VOL and MACD on the
// demo home: a Page Down to the repainted window, automatic play at 100 ms with
// the archive written at every step, and a login to the shown, resumed chart.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/main_window.h"
#include "app/message_sink.h"
#include <QPushButton>
#include "chartview/chart_widget.h"
#include "common/paths.h"
#include "default_panes.h"
#include "market/demo.h"
#include "net/loginservice.h"
#include "session/session.h"

namespace {

using namespace corvane;
using Clock = std::chrono::steady_clock;

const DefaultPanes& catalogue() {
  static const DefaultPanes c;
  return c;
}

std::filesystem::path demoHome() {
  static const std::filesystem::path home = [] {
    auto dir = std::filesystem::temp_directory_path() / "corvane-app-bench";
    std::filesystem::remove_all(dir);
    std::string error;
    if (!WriteDemoHome(dir, DemoOptions{}, nullptr, &error)) return std::filesystem::path();
    if (const char* bin = std::getenv("CORVANE_BIN_DIR"))
      std::filesystem::copy_file(std::filesystem::path(bin) / "Stock.Bin", dir / "Stock.Bin");
    return dir;
  }();
  return home;
}

int benchPort() { return 23000 + static_cast<int>(QCoreApplication::applicationPid() % 20000); }

// A logged-in program run: session (MA, VOL, MACD), service, window at 1920 x 1080.
struct Program {
  explicit Program(const std::string& user) {
    BoxSink::instance().setInteractive(false);
    SessionOptions options;
    options.catalogue = &catalogue();
    options.mainFormulas = {"MACD"};
    session = std::make_unique<TrainingSession>(BoxSink::instance(), options);
    net::LoginServiceOptions lo;
    lo.host = "127.0.0.1";
    lo.port = benchPort();
    lo.probeTimeout = std::chrono::milliseconds(300);
    service = std::make_unique<net::LoginService>(session->archive(), BoxSink::instance(), lo);
    window = std::make_unique<MainWindow>(*session, *service, BoxSink::instance());
    if (!user.empty()) session->lifeCycle().LoginWithoutService(user);
  }
  void show() {
    window->resize(1920, 1080);
    window->show();
    QApplication::processEvents();
  }
  ~Program() {
    BoxSink::instance().queueAnswer(true);
    if (window) window->close();
  }
  std::unique_ptr<TrainingSession> session;
  std::unique_ptr<net::LoginService> service;
  std::unique_ptr<MainWindow> window;
};

double threadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

void pageDown(MainWindow& w) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
  QApplication::sendEvent(w.chart(), &press);
  QApplication::processEvents();  // the repaint of what changed
}

void BM_PageDownToRepaint(benchmark::State& state) {
  if (demoHome().empty()) return state.SkipWithError("no demo home");
  setProgramDir(demoHome());
  Program p("pagedown");
  p.show();
  p.window->chart()->setFocus();
  std::vector<double> ms, cpu;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const double c0 = threadCpuMs();
    pageDown(*p.window);
    cpu.push_back(threadCpuMs() - c0);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  std::sort(cpu.begin(), cpu.end());
  // On a shared machine the wall time includes waiting for a core; the thread's
  // own CPU time is the work of one step.
  state.counters["median_cpu_ms"] = cpu[cpu.size() / 2];
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
  state.counters["worst_ms"] = ms.back();
  state.counters["chart_w"] = p.window->chart()->width();
  state.counters["paints"] = p.window->chart()->BaseRenders();
}
BENCHMARK(BM_PageDownToRepaint)->Iterations(400)->Unit(benchmark::kMillisecond);

// Automatic play at 100 ms: the intervals between the steps and the lag of the
// last step behind the timer's schedule.
void BM_AutoPlay100ms(benchmark::State& state) {
  if (demoHome().empty()) return state.SkipWithError("no demo home");
  setProgramDir(demoHome());
  const int bars = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Program p("autoplay");
    p.show();
    p.session->settingsEditor().SetPlayInterval("1");
    std::vector<Clock::time_point> steps;
    auto refresh = p.session->onChanged;
    p.session->onChanged = [&] {
      steps.push_back(Clock::now());
      refresh();
    };
    const int rows0 = p.session->stock().lastrow();
    const auto t0 = Clock::now();
    p.window->playButton()->click();
    while (static_cast<int>(steps.size()) < bars && p.session->replay().autoPlayOn()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    p.window->playButton()->click();
    double worst = 0;
    for (std::size_t i = 1; i < steps.size(); ++i)
      worst = std::max(worst, std::chrono::duration<double, std::milli>(steps[i] - steps[i - 1]).count());
    const double total = std::chrono::duration<double, std::milli>(steps.back() - t0).count();
    state.counters["steps"] = static_cast<double>(steps.size());
    state.counters["rows"] = p.session->stock().lastrow() - rows0;
    state.counters["worst_interval_ms"] = worst;
    state.counters["mean_interval_ms"] = total / static_cast<double>(steps.size());
    state.counters["lag_ms"] = total - 100.0 * static_cast<double>(steps.size());
  }
}
BENCHMARK(BM_AutoPlay100ms)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

// From the service's yes to the window showing the resumed chart (painted).
void BM_LoginToShownChart(benchmark::State& state) {
  if (demoHome().empty()) return state.SkipWithError("no demo home");
  setProgramDir(demoHome());
  {  // a user with an archive a few bars into a run
    Program first("");
    first.service->open();
    net::AccountForm form{"bench", "pw", "pw", "1", "1", "b@example.org"};
    first.service->createAccount(form);
    if (!first.service->login("bench", "pw", false).ok) return state.SkipWithError("login refused");
    first.show();
    for (int i = 0; i < 20; ++i) pageDown(*first.window);
  }
  int bars = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Program p("");
    p.service->open();
    const bool ok = p.service->login("bench", "pw", false).ok;
    state.ResumeTiming();
    if (!ok) return state.SkipWithError("login refused");
    p.show();
    p.window->chart()->Compose();
    bars = p.session->chart().Data().BarCount();
    state.PauseTiming();
    if (p.session->lifeCycle().startedFresh() || bars < 300) state.SkipWithError("the archive was not resumed");
    p.window.reset();
    state.ResumeTiming();
  }
  state.counters["bars"] = bars;
}
BENCHMARK(BM_LoginToShownChart)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::quick_exit(0);  // the windows' statics stay as they are
}
