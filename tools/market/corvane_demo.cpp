// corvane-demo: writes a demo home with generated bar files.
#include <chrono>
#include <cstdio>
#include <string>

#include "common/paths.h"
#include "formula/formula_store.h"
#include "formula/funcstr.h"
#include "market/demo.h"
#include "toolargs.h"

namespace {

// The demo's trading formula: two moving averages, buying the golden cross and
// selling the dead one ("策略扫描" varies FAST and SLOW).
constexpr const char* kSampleStrategyName = "均线交叉";
// Title stored with the sample formula in the advanced category of a new store.
constexpr const char* kSampleStrategyTitle = "双均线交叉买卖（参数可扫描）";
// Formula source lines are separated by CRLF and stored verbatim as the sample strategy's text.
constexpr const char* kSampleStrategy =
    "TECHNAME:=均线交叉;\r\nDRAWK:=TRUE;\r\nFAST:=INPUT(2,100,5,5);\r\nSLOW:=INPUT(5,250,20,20);\r\n"
    "MA1:MA(CLOSE,FAST);\r\nMA2:MA(CLOSE,SLOW);\r\nB:=CROSS(MA1,MA2);\r\nS:=CROSS(MA2,MA1);\r\n"
    "DRAWICON(B,C,1);\r\nDRAWICON(S,C,2);";
constexpr const char* kTool = "corvane-demo";

constexpr const char* kHelp = R"(Usage:
  corvane-demo --home DIR [--seed N] [--years N] [--instruments N]

Writes a demo home into DIR (created when missing; existing data files of the demo
instruments are replaced):
  mindata/CODE.txt   generated 1-minute bars (sessions 09:01-10:15, 10:31-11:30, 13:31-15:00,
                     and 21:01-23:00 for the instruments with a night session)
  daydata/CODE.txt   the daily bars aggregated from them
  qhwinbase.dat      the instrument table with the 106 main-contract (L8) and index (L9) entries
  sxf.db             contract multiplier, margin rate and fees of the demo instruments
                     (a file that already holds rows is kept)
  data/sxf.db        the same table, handed out by the program's own account service
                     for 工具 -> 下载配置
  Stock.Bin          the default formula store (an existing store is kept)
  set log temp pic daydata mindata min5data export   the working directories
Instruments: RBL8 CUL8 IFL8 ML8 SRL8 TAL8 JDL8 CL8. The same seed gives the same files.

  --home DIR         target directory (default: CORVANE_HOME or the program's own directory)
  --seed N           random seed (default 20240607)
  --years N          calendar years of weekdays from 2022 (default 2)
  --instruments N    how many of the instruments, 1..8 (default 8)
  --help             this text
)";

}  // namespace

int main(int argc, char** argv) {
  using namespace corvane;
  auto args = tools::parseArgs(argc, argv, {"home", "seed", "years", "instruments"});
  if (args.help) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  DemoOptions options;
  auto seed = args.get("seed");
  auto years = args.getInt("years");
  auto count = args.getInt("instruments");
  // The seed is parsed as text and then cast to an unsigned 64-bit value. A non-integer seed sets
  // args.error, so the next check reports it together with the other parse errors.
  if (seed) {
    auto n = parseInt(*seed);
    if (!n) args.error = "--seed needs an integer";
    else options.seed = static_cast<std::uint64_t>(*n);
  }
  if (!args.error.empty()) return tools::usageError(args.error, kTool);
  // The tool takes no positional arguments; the first one found is named in the error.
  if (!args.plain.empty()) return tools::usageError("unexpected argument '" + args.plain[0] + "'", kTool);
  // Ranges are checked before the defaults are merged in, so an absent option keeps the
  // DemoOptions value.
  if (years && (*years < 1 || *years > 20)) return tools::usageError("--years must be 1..20", kTool);
  if (count && (*count < 1 || *count > 8)) return tools::usageError("--instruments must be 1..8", kTool);
  options.years = years.value_or(options.years);
  options.instruments = count.value_or(options.instruments);
  // Must run before programDir() is read below; otherwise the demo goes to the default home.
  if (auto home = args.get("home")) setProgramDir(*home);

  // The timer covers both data generation and store creation.
  const auto t0 = std::chrono::steady_clock::now();
  DemoSummary summary;
  std::string error;
  if (!WriteDemoHome(programDir(), options, &summary, &error)) {
    std::fprintf(stderr, "%s: %s\n", kTool, error.c_str());
    return 1;
  }
  // The trader's own formulas stay. A new store gets the built-in indicators and
  // one trading formula whose parameters the strategy sweep can vary.
  const auto store = resolveCi(programDir(), kStoreFileName);
  // An existing store is left untouched. Otherwise the default store is written first, so that
  // Save adds the sample strategy to it; the short-circuit skips Save when writing fails.
  if (!FormulaStore(store).exists()) {
    FormulaStore written(store);
    if (!writeDefaultStore(store, builtinCatalogue(), &error) ||
        !written.Save(kAdvancedCategory, kSampleStrategyName, kSampleStrategyTitle, kSampleStrategy)) {
      // A non-empty error means writeDefaultStore failed; an empty one means the Save call failed
      // and its message comes from the store object.
      if (error.empty()) error = written.error();
      std::fprintf(stderr, "%s: %s\n", kTool, error.c_str());
      return 1;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("demo home %s: %d instruments, %zu minute bars, %zu daily bars (%.1f s)\n",
              programDir().string().c_str(), summary.instruments, summary.minuteBars, summary.dailyBars, seconds);
  return 0;
}
