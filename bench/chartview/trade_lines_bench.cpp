// Trade lines at 1920 x 1080 over the daily bars: a press on an order's line,
// the first move of its drag and the paint of the whole chart that shows it
// (press-to-paint), and one further move of a drag with its paint.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "chart/chart_input.h"
#include "chart/tgp.h"
#include "chartview/chart_renderer.h"
#include "common/text.h"
#include "market/barline.h"

namespace {

using namespace corvane;

QGuiApplication& app() {
  static int argc = 1;
  static char name[] = "trade_lines_bench";
  static char* argv[] = {name, nullptr};
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication instance(argc, argv);
  return instance;
}

std::vector<Price> dailyBars() {
  const char* env = std::getenv("CORVANE_DAYDATA");
  const std::filesystem::path file = std::filesystem::path(env ? env : CORVANE_DAYDATA_DEFAULT) / "RBL8.txt";
  std::vector<Price> p;
  std::string bytes;
  if (readFileBytes(file, bytes)) ParseBarText(bytes, p, [](int) {});
  if (p.empty())
    for (int i = 0; i < 3000; ++i) {
      Price b;
      b.Srq = 20000101 + i;
      b.Spk = b.Sps = 3000.0f + (i % 100);
      b.Spg = b.Spk + 20;
      b.Spd = b.Spk - 20;
      b.Scje = 1000;
      p.push_back(b);
    }
  return p;
}

struct Fixture {
  Fixture() {
    renderer.Install(chart);
    chart.SetOption(&ChartOptions::showBar3d, false);
    chart.SetSize(1920, 1080);
    const std::vector<Price> bars = dailyBars();
    const int n = static_cast<int>(bars.size());
    std::vector<double> cols[8];
    for (const Price& p : bars) {
      const double v[8] = {double(p.Srq), double(p.Ssj), p.Spk, p.Spg, p.Spd, p.Sps, p.Scjl, p.Scje};
      for (int k = 0; k < 8; ++k) cols[k].push_back(v[k]);
    }
    const char* names[8] = {"date", "time", "open", "high", "low", "close", "amount", "vol"};
    for (int k = 0; k < 8; ++k) chart.Data().SetSeries(names[k], cols[k].data(), n, k == 7);
    const PaneGeometry& g = chart.Scene().Of(chart.K_Main())->geo;
    auto at = [&](double share) { return static_cast<double>(static_cast<int>(g.MinValue + share * (g.MaxValue - g.MinValue))); };
    chart.Trades().Set({{TradeLineKind::PendingOrder, 1, at(0.4), "买入限价 2手", 0x3030FF, true, true},
                        {TradeLineKind::PendingOrder, 2, g.MaxValue + 100, "卖出限价 2手", 0x20B020, true, true},
                        {TradeLineKind::Position, 0, at(0.55), "多 2手 均价", 0x00D7FF, false, false},
                        {TradeLineKind::Stop, 0, at(0.3), "止损", 0xFF9020, true, false},
                        {TradeLineKind::Target, 0, at(0.8), "止盈", 0xFF40FF, true, false}});
    chart.ReDraw();
    input.lineHeight = chart.Metrics.lineHeight;
  }
  int orderRow() const {
    for (const TradeLineShape& s : chart.Scene().trades.lines)
      if (s.line.orderId == 1) return s.y;
    return -1;
  }
  struct AppFirst {
    AppFirst() { app(); }
  } first;  // the fonts need the application before the renderer exists
  TGP chart;
  ChartRenderer renderer;
  ChartInput input{chart};
  QImage image;
};

// The press on the order's line, the first move of the drag and the paint.
void BM_TradeLine_PressToPaint(benchmark::State& state) {
  Fixture f;
  const int y = f.orderRow();
  if (y < 0) {
    state.SkipWithError("the order's line is not laid out");
    return;
  }
  int step = 0;
  bool grabbed = true;
  for (auto _ : state) {
    step = (step + 3) % 60;
    f.input.MouseDown(900, y);
    f.input.MouseMove(900, y - 10 - step, true);
    f.renderer.render(f.chart, f.image);
    state.PauseTiming();
    grabbed &= f.chart.Pointer().tradeDragged.on;
    f.input.MouseUp(900, y - 10 - step);  // nobody moves the order: it stays where it was
    state.ResumeTiming();
  }
  state.counters["line_grabbed"] = grabbed;
}
BENCHMARK(BM_TradeLine_PressToPaint)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// One move of a drag under way, with its paint.
void BM_TradeLine_DragMove(benchmark::State& state) {
  Fixture f;
  const int y = f.orderRow();
  f.input.MouseDown(900, y);
  int step = 0;
  for (auto _ : state) {
    step = (step + 7) % 200;
    f.input.MouseMove(900, y - 100 + step, true);
    f.renderer.render(f.chart, f.image);
  }
  f.input.MouseUp(900, y);
}
BENCHMARK(BM_TradeLine_DragMove)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace

BENCHMARK_MAIN();
