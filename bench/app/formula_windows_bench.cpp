// The formula windows' figures: a parameter change of the parameter window
// until the chart is drawn again at 1920 x 1080, and one key press in the
// formula editor on a 2,000-line text until its colouring is up to date.
#include <benchmark/benchmark.h>

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QImage>
#include <cmath>
#include <vector>

#include "app/formula_lexer.h"
#include "chart/pane_commands.h"
#include "chart/tgp.h"
#include "chartview/chart_renderer.h"
#include "formula/funcstr.h"

namespace corvane {
namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "formula_windows_bench";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* instance = qApp ? qApp : new QApplication(argc, argv);
  return *instance;
}

void feed(TGP& chart, int n) {
  std::vector<double> date(n), time(n, 0), open(n), high(n), low(n), close(n), amount(n, 1000), vol(n);
  for (int i = 0; i < n; ++i) {
    date[i] = 19900101 + (i / 336) * 10000 + (i / 28 % 12) * 100 + i % 28 + 1;
    close[i] = 3000 + 200 * std::sin(i / 37.0) + 50 * std::sin(i / 5.0);
    open[i] = close[i] - 4;
    high[i] = close[i] + 10;
    low[i] = close[i] - 10;
    vol[i] = 5000 + (i * 7919) % 3000;
  }
  for (auto [name, v] : {std::pair{"date", &date}, {"time", &time}, {"open", &open}, {"high", &high},
                         {"low", &low}, {"close", &close}, {"amount", &amount}, {"vol", &vol}})
    chart.Data().SetSeries(name, v->data(), n, false);
}

// One step of a spin box in the parameter window: the INPUT statement
// rewritten, the pane compiled and run over 10,001 bars, the chart drawn.
void BM_ParameterChangeRedraw(benchmark::State& state) {
  app();
  TGP chart(&builtinCatalogue(), {"MACD"});
  ChartRenderer renderer;
  renderer.Install(chart);
  chart.SetSize(1920, 1080);
  chart.Formulas().ReStoreWfc();
  feed(chart, 10001);
  TChartPane& pane = chart.GS(2);
  loadFormulaText(chart, pane,
                  "SHORT:=INPUT(2,200,12,12);\r\nLONG:=INPUT(2,200,26,26);\r\nMID:=INPUT(2,200,9,9);\r\n"
                  "DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);\r\nDEA:EMA(DIF,MID);\r\nMACD:(DIF-DEA)*2,COLORSTICK;");
  std::vector<ParamValue> rows = paneParameters(pane);
  if (rows.size() != 3 || !pane.GetBian("dea")) state.SkipWithError("the pane does not run the MACD text");
  QImage image;
  renderer.render(chart, image);
  int step = 0;
  for (auto _ : state) {
    rows[0].value = 10 + (step++ % 2);
    applyParameters(chart, pane, rows);
    renderer.render(chart, image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_ParameterChangeRedraw)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();

// One typed character in the middle of a 2,000-line formula, then the visible
// lines coloured as the editor's paint would ask for them.
void BM_TypingRecolour(benchmark::State& state) {
  app();
  QsciScintilla ed;
  ed.setUtf8(true);
  auto* lexer = new FormulaLexer(&ed);
  ed.setLexer(lexer);
  ed.resize(900, 600);
  QString text;
  for (int i = 0; i < 2000; ++i)
    text += QStringLiteral("M%1:MA(CLOSE,%2)+REF(HIGH,1)*0.5,COLORRED; { 第%1行 }\r\n").arg(i).arg(i % 50 + 2);
  ed.setText(text);
  ed.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0L, -1L);
  const long line = 1000;
  long pos = ed.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)) + 3;
  lexer->linesStyled = 0;
  long presses = 0;
  for (auto _ : state) {
    ed.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(pos), "1");
    ++pos;
    const long from = ed.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long to = ed.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 40));
    ed.SendScintilla(QsciScintillaBase::SCI_COLOURISE, from, to);
    ++presses;
  }
  state.counters["lines_per_key"] = presses ? static_cast<double>(lexer->linesStyled) / presses : 0;
}
BENCHMARK(BM_TypingRecolour)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
