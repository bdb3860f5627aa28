// User lines and the multi-period view at 1920 x 1080: a full redraw with and
// without 200 stored lines, what the lines add (measured pairwise), the cost of
// each tool, one mouse move dragging a line (model, layout and paint), and one
// "下一K线" of the nine-chart view (feed, layout, paint of all nine).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "chart/chart_input.h"
#include "chart/multi_period.h"
#include "chart/tgp.h"
#include "chart/userlines.h"
#include "chartview/chart_renderer.h"
#include "common/paths.h"
#include "common/text.h"
#include "market/barline.h"

namespace {

using namespace corvane;

QGuiApplication& app() {
  static int argc = 1;
  static char name[] = "userlines_bench";
  static char* argv[] = {name, nullptr};
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication instance(argc, argv);
  return instance;
}

std::filesystem::path rbl8() {
  const char* env = std::getenv("CORVANE_DAYDATA");
  return std::filesystem::path(env ? env : CORVANE_DAYDATA_DEFAULT) / "RBL8.txt";
}

const std::vector<Price>& dailyBars() {
  static const std::vector<Price> bars = [] {
    std::vector<Price> p;
    std::string bytes;
    if (readFileBytes(rbl8(), bytes)) ParseBarText(bytes, p, [](int) {});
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
  }();
  return bars;
}

void feed(TGP& chart) {
  const auto& bars = dailyBars();
  const int n = static_cast<int>(bars.size());
  std::vector<double> cols[8];
  for (const Price& p : bars) {
    const double v[8] = {double(p.Srq), double(p.Ssj), p.Spk, p.Spg, p.Spd, p.Sps, p.Scjl, p.Scje};
    for (int k = 0; k < 8; ++k) cols[k].push_back(v[k]);
  }
  const char* names[8] = {"date", "time", "open", "high", "low", "close", "amount", "vol"};
  for (int k = 0; k < 8; ++k) chart.Data().SetSeries(names[k], cols[k].data(), n, k == 7);
}

// 200 lines over the visible bars: of every strip tool in turn (levels and time
// zones draw dozens of lines and labels each), or of the line tools only
// (segments, rays, channels, rectangles, horizontal and vertical lines, marks).
const std::vector<int> kEveryTool = {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 29, 30};
const std::vector<int> kLineTools = {1, 1, 3, 4, 2, 6, 5, 21, 29, 30, 22, 23, 7, 1, 4};
void addLines(TGP& chart, const std::vector<int>& tools) {
  const int last = chart.Data().BarCount() - 1;
  const double lo = dailyBars()[last].Spd, hi = dailyBars()[last].Spg;
  for (int i = 0; i < 200; ++i) {
    XXLine l;
    l.FType = static_cast<std::uint8_t>(tools[i % tools.size()]);
    l.Fweek = wsDay;
    l.FPointCount = ToolPointCount(l.FType);
    l.FColor = 0x00FFFF;
    l.FString = "文字";
    const int b = last - 300 + (i * 7) % 280;
    l.FXX = {b, b + 15, b + 8};
    l.FYY = {static_cast<float>(lo - 50 + i % 40 * 3), static_cast<float>(hi + 30 - i % 30 * 2),
             static_cast<float>(lo + 10)};
    chart.K_Main().FLine.push_back(l);
  }
}

struct Fixture {
  explicit Fixture(const std::vector<int>* lines) {
    renderer.Install(chart);
    chart.SetOption(&ChartOptions::showBar3d, false);
    chart.SetSize(1920, 1080);
    feed(chart);
    if (lines) addLines(chart, *lines);
    chart.ReDraw();
  }
  struct AppFirst {
    AppFirst() { app(); }
  } first;  // the fonts need the application before the renderer exists
  TGP chart;
  ChartRenderer renderer;
  QImage image;
};

void BM_FullRedraw_NoLines(benchmark::State& state) {
  Fixture f(nullptr);
  for (auto _ : state) {
    f.chart.ReDraw();
    f.renderer.render(f.chart, f.image);
  }
}
BENCHMARK(BM_FullRedraw_NoLines)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_FullRedraw_200LineTools(benchmark::State& state) {
  Fixture f(&kLineTools);
  for (auto _ : state) {
    f.chart.ReDraw();
    f.renderer.render(f.chart, f.image);
  }
}
BENCHMARK(BM_FullRedraw_200LineTools)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_FullRedraw_200OfEveryTool(benchmark::State& state) {
  Fixture f(&kEveryTool);
  for (auto _ : state) {
    f.chart.ReDraw();
    f.renderer.render(f.chart, f.image);
  }
}
BENCHMARK(BM_FullRedraw_200OfEveryTool)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// What the lines add, measured pairwise: each iteration redraws the chart with
// its lines hidden and shown and counts the difference only, so a machine
// that changes speed between runs does not blur a figure of a few ms.
void addedTime(benchmark::State& state, const std::vector<int>& tools) {
  Fixture f(&tools);
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    f.chart.K_Main().FShowLine = false;
    auto t0 = Clock::now();
    f.chart.ReDraw();
    f.renderer.render(f.chart, f.image);
    auto t1 = Clock::now();
    f.chart.K_Main().FShowLine = true;
    f.chart.ReDraw();
    f.renderer.render(f.chart, f.image);
    auto t2 = Clock::now();
    const double added = std::chrono::duration<double>((t2 - t1) - (t1 - t0)).count();
    state.SetIterationTime(std::max(added, 0.0));
  }
}
void BM_LinesAdded_200LineTools(benchmark::State& state) { addedTime(state, kLineTools); }
BENCHMARK(BM_LinesAdded_200LineTools)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
void BM_LinesAdded_200OfEveryTool(benchmark::State& state) { addedTime(state, kEveryTool); }
BENCHMARK(BM_LinesAdded_200OfEveryTool)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// 200 lines of one tool: which figures cost the most.
void BM_FullRedraw_200OfTool(benchmark::State& state) {
  const std::vector<int> one = {static_cast<int>(state.range(0))};
  Fixture f(&one);
  for (auto _ : state) {
    f.chart.ReDraw();
    f.renderer.render(f.chart, f.image);
  }
}
BENCHMARK(BM_FullRedraw_200OfTool)->DenseRange(1, 24)->Arg(29)->Arg(30)->Unit(benchmark::kMillisecond);

// One mouse move while a line is dragged: the move, the layout and the paint.
void BM_DragLineMove(benchmark::State& state) {
  Fixture f(&kLineTools);
  ChartInput input(f.chart);
  input.lineHeight = f.chart.Metrics.lineHeight;
  // A fresh line in the middle of the main pane, grabbed at its first handle.
  input.capture().Choose({1, 0x0000FF, 2, ""});
  input.MouseDown(900, 200);
  input.MouseMove(1100, 300, true);
  input.MouseUp(1100, 300);
  input.MouseDown(900, 200);
  int dx = 0;
  for (auto _ : state) {
    dx = (dx + 7) % 200;
    input.MouseMove(900 + dx, 200 + dx / 2, true);
    f.renderer.render(f.chart, f.image);
  }
  input.MouseUp(900 + dx, 200);
  state.counters["mode_was_edit"] = f.chart.K_Main().FLine.back().nCtrPt == 0;
}
BENCHMARK(BM_DragLineMove)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// One "下一K线" of the nine-chart view (1920 x 1080 in all, MA and VOL in each):
// a base bar revealed, all nine charts refed, laid out and painted.
void BM_NineCharts_NextBar(benchmark::State& state) {
  app();
  const std::string bytes = [] {
    std::string b;
    readFileBytes(rbl8(), b);
    return b;
  }();
  if (bytes.empty()) {
    state.SkipWithError("RBL8 daily file missing");
    return;
  }
  NullSink sink;
  Tstock stock(&sink);
  stock.fileName = rbl8();
  stock.startrow = 0;
  stock.LoadBars();
  stock.Setlastrow(stock.fcount - 400);
  stock.RevealRange();
  stock.nIndex = stock.lastrow();
  MultiPeriodView view;
  app();
  ChartRenderer renderer;
  for (int n = 0; n < kDzqCharts; ++n) renderer.Install(view.Chart(n));
  view.AssignPeriods(1, 2);
  view.SetLayout(kDzq9);
  view.RePosition(1920, 1080);
  QImage whole(1920, 1080, QImage::Format_RGB32);
  std::vector<QImage> pictures(kDzqCharts);
  const auto places = DzqSlots(kDzq9, 1920, 1080);
  for (auto _ : state) {
    if (stock.Blast()) {
      state.PauseTiming();
      stock.Setlastrow(stock.fcount - 400);
      stock.RevealRange();
      stock.nIndex = stock.lastrow();
      state.ResumeTiming();
    }
    stock.Next();
    view.drawdzq(1, stock, "RBL8", "RBL8");
    QPainter p(&whole);
    for (int n = 0; n < kDzqCharts; ++n) {
      renderer.render(view.Chart(n), pictures[n]);
      p.drawImage(places[n].x, places[n].y, pictures[n]);
    }
  }
}
BENCHMARK(BM_NineCharts_NextBar)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace

BENCHMARK_MAIN();
