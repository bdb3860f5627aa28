// The formula editor's engine work: 测试公式 on the sample bars (target: at most
// 50 ms), colouring a 2,000-line text, and re-colouring one edited line.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "formula/editor_text.h"
#include "formula/funcstr.h"
#include "formula/syntax.h"

namespace {

using namespace corvane;

void BM_TestFormulaMacd(benchmark::State& state) {
  TFuncStr catalogue;
  const std::string text = catalogue.GetStr("MACD");
  for (auto _ : state) {
    FormulaTestResult r = testFormula(text);
    if (!r.ok) state.SkipWithError(r.message.c_str());
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_TestFormulaMacd)->Unit(benchmark::kMicrosecond);

// The largest catalogue formula repeated into a long user formula.
std::string longFormula(int lines) {
  std::string text;
  int n = 0;
  while (n < lines) {
    const std::string k = std::to_string(n);
    text.append("X").append(k).append(":=EMA(CLOSE,").append(std::to_string(2 + n % 30));
    text.append(")-MA(CLOSE,5); {note}\r\nY").append(k).append(":IF(X").append(k);
    text.append(">0,HIGH,LOW),COLORRED;\r\n");
    n += 2;
  }
  return text;
}

void BM_TestFormulaLong(benchmark::State& state) {
  const std::string text = longFormula(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    FormulaTestResult r = testFormula(text);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_TestFormulaLong)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_ColourWholeText2000Lines(benchmark::State& state) {
  const std::string text = longFormula(2000);
  for (auto _ : state) {
    std::size_t spans = 0;
    classifyText(text, [&](int, std::size_t, std::string_view, const std::vector<TokenSpan>& s) { spans += s.size(); });
    benchmark::DoNotOptimize(spans);
  }
}
BENCHMARK(BM_ColourWholeText2000Lines)->Unit(benchmark::kMicrosecond);

// On every key press the editor reads the header fields of the whole text.
void BM_HeaderFields2000Lines(benchmark::State& state) {
  const std::string text = "TECHNAME:=LONG;\r\n" + longFormula(2000) + "DRAWK:=TRUE;\r\n";
  for (auto _ : state) {
    HeaderFields f = readHeaderFields(text);
    benchmark::DoNotOptimize(f);
  }
}
BENCHMARK(BM_HeaderFields2000Lines)->Unit(benchmark::kMicrosecond);

// One keystroke: the edited line again from the state kept for the line above.
void BM_ColourOneLine(benchmark::State& state) {
  const std::string line = "DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG),COLORRED; // 快慢线之差";
  std::vector<TokenSpan> spans;
  for (auto _ : state) {
    spans.clear();
    LexState st = classifyLine(line, {}, spans);
    benchmark::DoNotOptimize(st);
  }
}
BENCHMARK(BM_ColourOneLine)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
