// Painting the chart at 1920 x 1080: a full redraw (layout + paint) with 10,001
// bars and MA, VOL, MACD; five panes; the time-sharing view; the smallest zoom;
// and one "下一K线" to new pixels (replay step, panes rerun, layout, paint).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "chart/tgp.h"
#include "chartview/chart_renderer.h"
#include "common/format.h"
#include "common/paths.h"
#include "common/text.h"
#include "market/barline.h"
#include "session/session.h"

namespace {

using namespace corvane;

constexpr int kBars = 10001;

// Sets the offscreen platform only when none is chosen. The single static application is shared by
// every benchmark that calls this.
QGuiApplication& app() {
  static int argc = 1;
  static char name[] = "chartview_bench";
  static char* argv[] = {name, nullptr};
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication instance(argc, argv);
  return instance;
}

std::filesystem::path dayDataDir() {
  // A set variable wins even when empty; the empty path then makes the file names below relative
  // to the working directory.
  if (const char* env = std::getenv("CORVANE_DAYDATA")) return env;
  return CORVANE_DAYDATA_DEFAULT;
}

struct Bars {
  std::vector<double> date, time, open, high, low, close, amount, vol;
};

// 10,001 daily bars: the day-to-day moves of the real daily files chained one
// after the other from a price of 3000 (a random walk when the files are absent).
const Bars& benchBars() {
  // Built once; every chart in this file reads the same 10,001 bars.
  static const Bars bars = [] {
    Bars b;
    std::vector<Price> moves;
    std::error_code ec;
    // Missing files are skipped; the bars of the files that are found are appended in this order.
    for (const char* code : {"RBL8", "CUL8", "ML8", "CFL8", "SRL8", "TAL8", "YL8", "AUL8", "IL8", "JL8"}) {
      std::string bytes;
      if (!readFileBytes(dayDataDir() / (std::string(code) + ".txt"), bytes)) continue;
      std::vector<Price> p;
      ParseBarText(bytes, p, [](int) {});
      moves.insert(moves.end(), p.begin(), p.end());
      // Only kBars + 1 bars are ever read (bar i and bar i + 1), so reading stops once there are a
      // few more than that.
      if (moves.size() > kBars + 16) break;
    }
    // A fixed seed, so the fallback walk and the volumes are the same on every run.
    std::mt19937 rng(7);
    std::normal_distribution<double> walk(0, 0.01);
    double prev = 3000;
    int date = 19900102;
    for (int i = 0; i < kBars; ++i) {
      double o, h, l, c, v;
      // A real move is used only where both closes are positive; past the end of the read bars, or
      // without files, the bar comes from the walk, a normal step with a 1% spread.
      if (i + 1 < static_cast<int>(moves.size()) && moves[i].Sps > 0 && moves[i + 1].Sps > 0) {
        const Price& a = moves[i];
        const Price& q = moves[i + 1];
        // Rescales the next bar to the current chain: prev 3000, a.Sps 3500 gives k ≈ 0.857, and
        // q.Sps 3570 becomes c = 3060, the same 2% rise.
        const double k = prev / a.Sps;  // the next bar relative to this close
        o = q.Spk * k;
        h = q.Spg * k;
        l = q.Spd * k;
        c = q.Sps * k;
        v = q.Scje;
      } else {
        o = prev;
        c = prev * (1 + walk(rng));
        h = std::max(o, c) * 1.004;
        l = std::min(o, c) * 0.996;
        // Walk volumes fall between 100,000 and 149,999.
        v = 100000 + static_cast<int>(rng() % 50000);
      }
      // A close at or below 1, a NaN close, or a high under the low flattens the bar to the
      // previous close.
      if (!(c > 1) || !(h >= l)) {
        o = c = h = l = prev;
      }
      b.date.push_back(date + i);
      b.time.push_back(0);
      b.open.push_back(o);
      // Taking the extreme of open, high and close keeps open and close inside the bar even after
      // rescaling.
      b.high.push_back(std::max({o, h, c}));
      b.low.push_back(std::min({o, l, c}));
      b.close.push_back(c);
      // The amount is volume times close.
      b.amount.push_back(v * c);
      b.vol.push_back(v);
      prev = c;
    }
    return b;
  }();
  return bars;
}

// A chart as the main window sets it up for a training run, with `panes` panes.
std::unique_ptr<TGP> makeChart(ChartRenderer& renderer, int panes, const std::vector<std::string>& formulas) {
  auto chart = std::make_unique<TGP>();
  renderer.Install(*chart);
  // Options, size, pane count, formulas and every series but vol are set inside the update
  // bracket; vol follows EndUpdate and is the only series passed true.
  chart->BeginUpdate();
  chart->SetOption(&ChartOptions::showRightAxis, false);
  chart->SetOption(&ChartOptions::showHighLow, false);
  chart->SetOption(&ChartOptions::showBar3d, false);
  chart->SetOption(&ChartOptions::rightsAdjustment, qsBefore);
  chart->SetOption(&ChartOptions::instrumentName, "螺纹");
  chart->SetOption(&ChartOptions::periodCaption, "日线");
  chart->SetSize(1920, 1080);
  chart->SetTechWindows(panes);
  // Formulas beyond the pane count are ignored.
  for (int i = 0; i < static_cast<int>(formulas.size()) && i < panes; ++i) chart->Formulas().LoadWfc(chart->GS(i), formulas[i]);
  const Bars& b = benchBars();
  const int n = static_cast<int>(b.close.size());
  chart->Data().SetSeries("date", b.date.data(), n, false);
  chart->Data().SetSeries("time", b.time.data(), n, false);
  chart->Data().SetSeries("open", b.open.data(), n, false);
  chart->Data().SetSeries("high", b.high.data(), n, false);
  chart->Data().SetSeries("low", b.low.data(), n, false);
  chart->Data().SetSeries("close", b.close.data(), n, false);
  chart->Data().SetSeries("amount", b.amount.data(), n, false);
  chart->EndUpdate();
  chart->Data().SetSeries("vol", b.vol.data(), n, true);
  return chart;
}

// One full redraw: the model's layout of every pane, then the whole picture.
void redraw(TGP& chart, ChartRenderer& renderer, QImage& image) {
  chart.ReDraw();
  renderer.render(chart, image);
  benchmark::DoNotOptimize(image.constBits());
}

// A positive scale is set directly; 0 zooms out step by step until the scale is at most 1.0.
void fullRedraw(benchmark::State& state, int panes, std::vector<std::string> formulas, double scale) {
  app();
  ChartRenderer renderer;
  auto chart = makeChart(renderer, panes, formulas);
  if (chart->Data().BarCount() != kBars) state.SkipWithError("the chart does not hold 10,001 bars");
  if (scale > 0) chart->SetBarScale(scale);
  else
    while (chart->View().Scale() > 1.0) chart->ZoomOut();  // down to about one pixel per bar
  QImage image;
  // One untimed redraw first, so every timed round starts from a chart already laid out and drawn
  // once.
  redraw(*chart, renderer, image);
  for (auto _ : state) redraw(*chart, renderer, image);
  const PaneScene* main = chart->Scene().Of(chart->K_Main());
  // The bars between the main pane's left and right edge, or 0 when the main pane has no scene.
  state.counters["visible_bars"] = main ? main->nRight - main->nLeft : 0;
  state.counters["scale"] = chart->View().Scale();
}

// Scale 5, against a scale of at most 1 in the smallest-zoom case.
void BM_FullRedraw_MA_VOL_MACD(benchmark::State& state) { fullRedraw(state, 3, {"MA", "VOL", "MACD"}, 5); }
BENCHMARK(BM_FullRedraw_MA_VOL_MACD)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// The two halves of a redraw: the model's layout alone, the painting alone.
void BM_LayoutOnly_MA_VOL_MACD(benchmark::State& state) {
  app();
  ChartRenderer renderer;
  auto chart = makeChart(renderer, 3, {"MA", "VOL", "MACD"});
  // Layout alone; nothing is painted.
  for (auto _ : state) chart->ReDraw();
}
BENCHMARK(BM_LayoutOnly_MA_VOL_MACD)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_PaintOnly_MA_VOL_MACD(benchmark::State& state) {
  app();
  ChartRenderer renderer;
  auto chart = makeChart(renderer, 3, {"MA", "VOL", "MACD"});
  QImage image;
  // Laid out once, so each timed render paints the same layout.
  chart->ReDraw();
  for (auto _ : state) {
    renderer.render(*chart, image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_PaintOnly_MA_VOL_MACD)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_FullRedraw_FivePanes(benchmark::State& state) {
  fullRedraw(state, 5, {"MA", "VOL", "MACD", "KDJ", "RSI"}, 5);
}
BENCHMARK(BM_FullRedraw_FivePanes)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_FullRedraw_SmallestZoom(benchmark::State& state) { fullRedraw(state, 3, {"MA", "VOL", "MACD"}, 0); }
BENCHMARK(BM_FullRedraw_SmallestZoom)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_FullRedraw_TimeSharing(benchmark::State& state) {
  app();
  ChartRenderer renderer;
  auto chart = makeChart(renderer, 3, {"MA", "VOL", "MACD"});
  // A whole day of minutes as ticks.
  const int n = 240;
  std::vector<double> t(n), c(n), a(n), v(n);
  std::mt19937 rng(3);
  double price = 3000;
  for (int i = 0; i < n; ++i) {
    // Minutes 541 to 780, written as hhmm: 541 gives 901 and 780 gives 1300.
    const int m = 9 * 60 + 1 + i;
    t[i] = m / 60 * 100 + m % 60;
    // The price moves by a whole step from −3 to +3 per minute.
    price += static_cast<int>(rng() % 7) - 3;
    c[i] = price;
    v[i] = 100 + rng() % 900;
    a[i] = v[i] * price;
  }
  // The time-sharing view is switched on over the daily chart from makeChart, fed with the 240
  // ticks below.
  chart->SetOption(&ChartOptions::showTimeSharing, true);
  chart->SetOption(&ChartOptions::timeSharingPoints, 240);
  chart->SetOption(&ChartOptions::prevClose, 3000);
  chart->Data().SetTickSeries("time", t.data(), n, false);
  chart->Data().SetTickSeries("close", c.data(), n, false);
  chart->Data().SetTickSeries("amount", a.data(), n, false);
  chart->Data().SetTickSeries("vol", v.data(), n, true);
  QImage image;
  redraw(*chart, renderer, image);
  for (auto _ : state) redraw(*chart, renderer, image);
}
BENCHMARK(BM_FullRedraw_TimeSharing)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// --- "下一K线" to new pixels ---

constexpr int kRows = 60000;

// A home with mindata/BENCH.txt: 240 one-minute bars a weekday, a random walk.
std::filesystem::path benchHome() {
  // Written once per process; a file already larger than 100,000 bytes from an earlier run is
  // reused as it is.
  static const std::filesystem::path home = [] {
    auto dir = std::filesystem::temp_directory_path() / "corvane-chartview-bench";
    std::filesystem::create_directories(dir / "mindata");
    const auto file = dir / "mindata" / "BENCH.txt";
    if (std::filesystem::exists(file) && std::filesystem::file_size(file) > 100000) return dir;
    std::ofstream out(file, std::ios::binary);
    std::mt19937 rng(42);
    std::normal_distribution<double> move(0, 1.5);
    double close = 3000;
    int day = 0;
    for (int row = 0; row < kRows; ++day) {
      // 28 days to a month and 12 months to a year: day 0 is 19900101, day 28 is 19900201, day 336
      // is 19910101.
      const int date = 19900101 + (day / 28) % 12 * 100 + (day / 336) * 10000 + day % 28;
      // 240 rows a day, so the 60,000 rows take 250 days.
      for (int m = 0; m < 240 && row < kRows; ++m, ++row) {
        // Times run from 0901 to 1300, zero-padded to four digits by %04d.
        const int minutes = 9 * 60 + 1 + m;
        const double open = close;
        // The close never falls below 100.
        close = std::max(100.0, close + move(rng));
        char time[8];
        std::snprintf(time, sizeof time, "%04d", minutes / 60 * 100 + minutes % 60);
        // Each row: date, time, open, high (the higher of open and close, plus 1), low (the lower
        // of the two, minus 1), close, 100.0000 and a volume from 50 to 449.
        out << date << ',' << time << ',' << formatNum(open) << ',' << formatNum(std::max(open, close) + 1) << ','
            << formatNum(std::min(open, close) - 1) << ',' << formatNum(close) << ",100.0000,"
            << formatNum(50 + (row * 7919) % 400) << "\r\n";
      }
    }
    return dir;
  }();
  return home;
}

void BM_NextBarToNewPixels(benchmark::State& state) {
  app();
  // Static, so the sink is still there for the whole life of the session it is handed to.
  static NullSink sink;
  // Points the program directory at the home holding mindata/BENCH.txt before the session is
  // created.
  setProgramDir(benchHome());
  SessionOptions options;
  options.mainFormulas = {"MACD"};
  auto s = std::make_unique<TrainingSession>(sink, options);
  s->lifeCycle().LoginWithoutService("bench");
  ChartRenderer renderer;
  TGP& chart = s->chart();
  renderer.Install(chart);
  chart.SetOption(&ChartOptions::showRightAxis, false);
  chart.SetOption(&ChartOptions::showHighLow, false);
  chart.SetSize(1920, 1080);
  // The callback answers false to whatever it is asked.
  s->lifeCycle().NewTraining("1000000", "bench", [](const std::string&) { return false; });
  s->instrumentLoader().LoadAtRange("BENCH", 0, kRows / 2);
  // The run needs exactly kBars bars with ma1 in the main pane, volume in pane 1 and dea in pane
  // 2.
  if (chart.Data().BarCount() != kBars || !chart.K_Main().GetBian("ma1") || !chart.GS(1).GetBian("volume") ||
      !chart.GS(2).GetBian("dea"))
    state.SkipWithError("the chart does not hold 10,001 bars with MA, VOL and MACD");
  QImage image;
  // One untimed render, so the timed rounds measure only the step and its repaint.
  renderer.render(chart, image);
  for (auto _ : state) {
    // Each round steps one bar forward and paints the chart anew.
    s->replay().StepBar();
    renderer.render(chart, image);
    benchmark::DoNotOptimize(image.constBits());
  }
  // The bar count after the last timed step.
  state.counters["bars"] = chart.Data().BarCount();
}
BENCHMARK(BM_NextBarToNewPixels)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace

BENCHMARK_MAIN();
