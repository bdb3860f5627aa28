// What a mouse move with the cursor on costs at 1920 x 1080 with 10,001 bars,
// MA, VOL and MACD: within one bar only the cross-hair is painted again; onto
// another bar the whole chart is (the pane titles show that bar's values).
// A full redraw is measured beside them.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "chart/tgp.h"
#include "chartview/chart_widget.h"
#include "common/paths.h"
#include "common/text.h"
#include "market/barline.h"

namespace corvane {
namespace {

constexpr int kBars = 10001;

// Daily RBL8 from the shared data when present, repeated to 10,001 bars; else
// a generated series.
std::vector<Price> loadBars() {
  std::vector<Price> bars;
  const char* env = std::getenv("CORVANE_DAYDATA");
  std::filesystem::path dir = env && *env ? env : CORVANE_DAYDATA_DEFAULT;
  std::string bytes;
  if (readFileBytes(dir / "RBL8.txt", bytes)) ParseBarText(bytes, bars, [](int) {});
  if (bars.empty())
    for (int i = 0; i < 500; ++i) {
      Price p;
      p.Srq = 20200101 + i;
      p.Spk = 3000 + (i * 37 % 200);
      p.Sps = p.Spk + (i % 7) - 3;
      p.Spg = std::max(p.Spk, p.Sps) + 5;
      p.Spd = std::min(p.Spk, p.Sps) - 5;
      p.Scjl = 1000 + i % 300;
      p.Scje = 2000 + i % 500;
      bars.push_back(p);
    }
  std::vector<Price> out;
  out.reserve(kBars);
  for (int i = 0; static_cast<int>(out.size()) < kBars; ++i) out.push_back(bars[i % bars.size()]);
  return out;
}

struct Setup {
  Setup() {
    static int argc = 1;
    static char name[] = "chartview_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QApplication::instance()) new QApplication(argc, argv);
    setProgramDir(std::filesystem::temp_directory_path());
    chart = std::make_unique<TGP>();
    chart->Formulas().SetWFCZY(3, "MACD");
    widget = std::make_unique<ChartWidget>(*chart);
    widget->resize(1920, 1080);
    widget->show();
    widget->activateWindow();
    if (!QTest::qWaitForWindowActive(widget.get())) std::fprintf(stderr, "the chart window is not active\n");
    widget->setFocus();
    QCoreApplication::processEvents();
    const std::vector<Price> bars = loadBars();
    std::vector<double> date, time, open, high, low, close, amount, vol;
    for (const Price& p : bars) {
      date.push_back(p.Srq), time.push_back(p.Ssj), open.push_back(p.Spk), high.push_back(p.Spg);
      low.push_back(p.Spd), close.push_back(p.Sps), amount.push_back(p.Scjl), vol.push_back(p.Scje);
    }
    for (auto [n, v] : {std::pair{"date", &date}, {"time", &time}, {"open", &open}, {"high", &high},
                        {"low", &low}, {"close", &close}, {"amount", &amount}})
      chart->Data().SetSeries(n, v->data(), kBars, false);
    chart->Data().SetSeries("vol", vol.data(), kBars, true);
    widget->SetShowCursor(true);
    move(400, 300);
    widget->Compose();
    if (!chart->Options().showCursor || chart->Pointer().curx != 400)
      std::fprintf(stderr, "the cursor does not follow the mouse\n");
  }
  void move(int x, int y) {
    QPoint pos(x, y);
    QMouseEvent e(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget.get(), &e);
  }
  std::unique_ptr<TGP> chart;
  std::unique_ptr<ChartWidget> widget;
};

Setup& setup() {
  static Setup s;
  return s;
}

long area(const QRegion& r) {
  long a = 0;
  for (const QRect& q : r) a += static_cast<long>(q.width()) * q.height();
  return a;
}

// Within one bar (5 pixels per bar): the old cross-hair is put back, the new
// one painted, and only those pixels go to the screen.
void BM_MouseMoveCursorOnSameBar(benchmark::State& state) {
  Setup& s = setup();
  const int x0 = 50 + 5 * 60 + 1;
  s.move(x0, 300);
  s.widget->repaint();
  const int renders = s.widget->BaseRenders();
  long pixels = 0;
  int i = 0;
  for (auto _ : state) {
    s.move(x0 + (i & 1), 300 + (i & 7));
    s.widget->Compose();
    s.widget->repaint(s.widget->LastDirty());
    pixels += area(s.widget->LastDirty());
    ++i;
  }
  state.counters["screen_pixels_per_move"] = static_cast<double>(pixels) / std::max(1, i);
  state.counters["full_paints_per_move"] = static_cast<double>(s.widget->BaseRenders() - renders) / std::max(1, i);
}
BENCHMARK(BM_MouseMoveCursorOnSameBar)->Unit(benchmark::kMicrosecond);

// The same move without handing the pixels to the window system: what the
// control itself does (input, cross-hair model, putting back and painting).
void BM_MouseMoveCursorOnSameBarControlOnly(benchmark::State& state) {
  Setup& s = setup();
  const int x0 = 50 + 5 * 60 + 1;
  s.move(x0, 300);
  s.widget->Compose();
  int i = 0;
  for (auto _ : state) {
    s.move(x0 + (i & 1), 300 + (i & 7));
    s.widget->Compose();
    ++i;
  }
}
BENCHMARK(BM_MouseMoveCursorOnSameBarControlOnly)->Unit(benchmark::kMicrosecond);

// Onto the next bar: the titles change, the whole chart is painted again.
void BM_MouseMoveCursorToNextBar(benchmark::State& state) {
  Setup& s = setup();
  const int renders = s.widget->BaseRenders();
  int i = 0;
  for (auto _ : state) {
    s.move(300 + 5 * (i % 200), 300);
    s.widget->Compose();
    s.widget->repaint(s.widget->LastDirty());
    ++i;
  }
  state.counters["full_paints_per_move"] = static_cast<double>(s.widget->BaseRenders() - renders) / std::max(1, i);
}
BENCHMARK(BM_MouseMoveCursorToNextBar)->Unit(benchmark::kMillisecond);

// For comparison: a full redraw of the control (layout and painting). Arg 1: as
// a blind run draws it, the time axis counting bars instead of naming dates.
void BM_FullRedrawCursorOn(benchmark::State& state) {
  Setup& s = setup();
  s.chart->SetOption(&ChartOptions::hideDates, state.range(0) != 0);
  for (auto _ : state) {
    s.chart->ReDraw();
    s.widget->Compose();
    s.widget->repaint();
  }
  s.chart->SetOption(&ChartOptions::hideDates, false);
}
BENCHMARK(BM_FullRedrawCursorOn)->ArgName("blind")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
