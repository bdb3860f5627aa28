// The strategy sweep ("策略扫描"): one formula with every parameter set of a grid,
// each traded on its signals over the same random starts. A run is what automatic
// play does in a stepped replay (ReplayControl::AutoPlayTick with
// OrderDesk::SignalTrade), trade for trade:
//   new FUNDS
//   load CODE base=min|day start=R last=R
//   qty LOTS
//   formula 0 NAME P1=V1 P2=V2 ...
//   play BARS
// with the settings a new user starts with (no confirmation tips, no automatic
// stops, no orders at a price), except that every opening trades LOTS: a CW the
// formula defines (automatic play's share of the lots the funds allow) is not
// followed, so that the sets compare at the size the trader asked for ("每次手数",
// --qty). The chart reruns the formula at every bar; the
// sweep runs it once over the run's bars and reads it bar by bar where that gives
// the same values, and reruns it bar by bar where it does not (see SweepTiming).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/settings.h"
#include "trading/account.h"

namespace corvane {

class FormulaCatalogue;

// --- the parameter grid ---

// One parameter: its values from `from` to `to` in steps of `step`.
struct SweepAxis {
  std::string name;
  int from = 0, to = 0, step = 1;
  std::vector<int> values() const;
};
using SweepGrid = std::vector<SweepAxis>;

// Most parameter sets, starts and bars a sweep takes (the bars of a run, the
// loaded one included, must fit the chart's window).
inline constexpr std::size_t kMaxSweepSets = 100000;
inline constexpr int kMaxSweepStarts = 100000;
inline constexpr int kMaxSweepBars = 10000;
// Most runs (parameter sets times starts), and most equity points the runs keep.
inline constexpr double kMaxSweepRuns = 2e6;
inline constexpr double kMaxSweepKeptPoints = 1e8;

// "N1=5:30:5,N2=20:120:10": NAME=FROM:TO:STEP, NAME=FROM:TO (step 1) or NAME=VALUE,
// whole numbers, items separated by ','. An empty text is the formula's own values.
// On a malformed text: nullopt and `error` says what is wrong (Chinese).
std::optional<SweepGrid> ParseSweepGrid(std::string_view text, std::string* error);
// The parameter sets in order: the first parameter changes slowest.
std::vector<std::vector<int>> SweepSets(const SweepGrid& grid);
// The grid as ParseSweepGrid reads it back ("N1=5:30:5,N2=7").
std::string SweepGridText(const SweepGrid& grid);
// A grid to start from, over the formula's INPUT parameters in their order:
// half to twice the default value (the default -4 to +4 when it is not above
// 0) in about five steps, kept within the statement's minimum and maximum.
// Parameters whose ranges would make the sets more than kDefaultSweepSets keep
// their default value.
inline constexpr std::size_t kDefaultSweepSets = 10000;
SweepGrid DefaultSweepGrid(const std::string& formulaText);
// Instrument codes as typed: separated by commas (also full-width), semicolons
// or blanks; empty items are dropped.
std::vector<std::string> ParseSweepCodes(std::string_view text);

// --- when the formula's values may be read bar by bar ---

enum class SweepTiming {
  Once,        // run once over the run's bars, read bar by bar
  AfterCount,  // rerun at each of the first bars (EMA and the like count fewer bars there), then once
  EveryBar,    // looks ahead: rerun at every bar as the chart does
};

struct SweepTimingInfo {
  SweepTiming timing = SweepTiming::Once;
  std::string because;  // the name (upper case) that decided it; empty for Once
};

// Decides from the names the compiled formula uses (the function table's
// LaterBars); formulas of the catalogue it refers to are looked into as well.
// `text` must compile (see SweepFormula).
SweepTimingInfo SweepTimingOf(const std::string& text, const FormulaCatalogue* catalogue);

// --- the request and its results ---

// The error of a cancelled sweep.
inline constexpr const char* kSweepCancelled = "已取消";

struct SweepProgress {
  std::size_t done = 0, total = 0;  // runs, one per (set, start)
  double seconds = 0;                // since the runs began
  // Before the runs: the starts' bars stepped so far, of how many (0 of 0 once
  // the runs go on). Many starts take a while to prepare; the bar moves then too.
  std::size_t prepared = 0, starts = 0;
};
// "35%  1200 次/秒  剩余 0:12" ("剩余 --:--" before the rate is known); while the
// starts are prepared "准备起点 1200/5000".
std::string SweepProgressText(const SweepProgress& progress);

struct SweepSetResult;

struct SweepRequest {
  std::string formulaText;  // the formula as written (with its INPUT statements)
  SweepGrid grid;
  int starts = 10;
  std::vector<std::string> codes;  // instrument codes; empty: every data file of the base period's folder
  BasePeriod base = BasePeriod::Minute;
  int bars = 300;  // automatic-play ticks of each run (at most 10,000: the chart's window)
  std::uint64_t seed = 1;
  int jobs = 1;
  double funds = 1000000;
  double lots = 1;  // the quantity box: the lots of every opening
  // Automatic play's sizing instead: a CW the formula defines sets the lots of
  // each opening (the score card's "自动测试"). A sweep leaves it off.
  bool lotsFromCw = false;
  FeeModel feeMode = FeeModel::pze;
  int slippage = 0;
  bool keepDetail = true;  // trades and equity curves of every run
  const FormulaCatalogue* catalogue = nullptr;  // null: the default catalogue
  // Called on the calling thread every `progressEveryMs` (about five times a
  // second) while the starts are prepared and the runs go on, and once at the
  // end (not after a cancel).
  std::function<void(const SweepProgress&)> progress;
  int progressEveryMs = 200;
  // Called once for each parameter set as soon as all its starts have run, with
  // its index in SweepSets order and its figures (the very ones the result's
  // sets[setIndex] then holds). Called on the worker threads (with one job as
  // well: the runs never go on the calling thread), one call at a time.
  std::function<void(std::size_t setIndex, const SweepSetResult& set)> setDone;
  // Set (from any thread, a callback's too) to stop: RunSweep then returns
  // nullopt with the error "已取消" soon after (a run going on is cut short),
  // all its threads ended. What setDone reported before stands.
  const std::atomic<bool>* cancel = nullptr;
};

// A random start: the run loads rows row..row and plays `bars` ticks from there.
struct SweepStart {
  std::string code;
  int row = 0;
};

// One trade row as the archive keeps it (price: the settlement price of the bar).
struct SweepTrade {
  int step = 0;                  // automatic-play tick it was made on (1 = the first)
  std::int32_t date = 0, time = 0;  // the bar shown then
  std::string direction;         // "多开", "空开", "多平", "空平"
  double lots = 0, price = 0;
  double profit = 0;  // closes: the close's profit before fees (the archive's sProfit); opens 0
  double fee = 0;     // this fill's fee
  double remain = 0;  // available funds after it
};

struct SweepRun {
  std::vector<SweepTrade> trades;
  // Funds plus margin in use at the bar's close after each tick (index 0: before the first).
  std::vector<double> equity;
  double returnPct = 0, drawdownPct = 0;
  int closes = 0, wins = 0;      // round trips, counted at their closes; after fees
  double grossWin = 0, grossLoss = 0;
  int rerunBars = 0;             // bars at which the formula was rerun
  std::string formulaError;      // the first failure of the formula in this run
};

struct SweepSetResult {
  std::vector<int> values;  // in grid order
  double meanReturn = 0, medianReturn = 0;  // percent of the funds
  double worstDrawdown = 0;                 // percent, the deepest of the starts
  double profitFactor = 0;                  // gross win / gross loss of all round trips (inf without losses)
  double winRate = 0;                       // percent of the round trips
  int trades = 0;                           // round trips
  double profitableShare = 0;               // percent of the starts that ended above the funds
  // The formula failed in one of the set's runs (the first failure, one line):
  // the figures above stand for nothing then and are not shown.
  std::string error;
};

struct SweepResult {
  std::vector<std::string> paramNames;  // as the formula writes them
  std::vector<SweepStart> starts;
  std::vector<SweepSetResult> sets;
  // Set-major: runs[set * starts.size() + start]; without keepDetail their trades and equity are left empty.
  std::vector<SweepRun> runs;
  SweepTimingInfo timing;
  std::vector<std::string> warnings;  // messages of the data and the contracts, each once
  std::string formulaError;           // the first failure of the formula at a bar, if any
  std::size_t failedSets = 0;         // sets with an error (see SweepSetResult::error)
  long long barSteps = 0;             // ticks played over all runs
  double seconds = 0;                 // of the runs
};

// A formula by its name (any case) in the program directory's formula store,
// else in the catalogue, else from a file: a Base64 formula file, or plain text
// (UTF-8, else GBK). nullopt, and `error`, when it
// is neither.
std::optional<std::string> SweepFormulaSource(const std::string& nameOrFile, const FormulaCatalogue* catalogue,
                                              std::string* error);

// The formula text of one parameter set: the INPUT statements of the grid's
// parameters take the set's values.
std::string SweepFormulaText(const std::string& text, const SweepGrid& grid, const std::vector<int>& values);

// Checks the formula against the grid: it must compile, define the signal B or
// S, and declare every parameter of the grid with INPUT, each value within the
// statement's minimum and maximum. The error is Chinese.
bool CheckSweepFormula(const std::string& text, const SweepGrid& grid, const FormulaCatalogue* catalogue,
                       std::string* error);

// A formula a sweep can trade: it compiles and defines the signal B or S.
struct SweepFormulaChoice {
  std::string name, description, text;
};
// The formulas of the formula store `storeFile` as the formula tree lists them
// (by category), then those of the built-in catalogue the store does not hold,
// each name once; only the ones a sweep can trade.
std::vector<SweepFormulaChoice> SweepFormulaChoices(const std::filesystem::path& storeFile,
                                                    const FormulaCatalogue* catalogue);

// Runs the sweep over the data of the program directory. nullopt, and `error`,
// when the formula or the grid does not fit, no data file can take a run, the
// formula failed for every parameter set (the error names the failure; the sets
// were reported through setDone with it), or the request was cancelled ("已取消").
std::optional<SweepResult> RunSweep(const SweepRequest& request, std::string* error);

// --- one stretch of one file ---

// Signal trading of one formula (its own parameter values) over a stretch of a
// data file, as automatic play makes it after "load CODE start=FIRST last=SHOWN":
// rows firstRow..shownRow shown, then `ticks` steps. The blind run's score card
// sets the pane formula "自动测试" against the trader on the bars the trader saw.
struct SignalRunRequest {
  std::string formulaText;
  std::filesystem::path file;  // the data file
  std::string code;            // its contract
  BasePeriod base = BasePeriod::Minute;
  int firstRow = 0, shownRow = 0, ticks = 0;
  double funds = 1000000, lots = 1;
  FeeModel feeMode = FeeModel::pze;
  int slippage = 0;
  const FormulaCatalogue* catalogue = nullptr;
};
// nullopt, and `error` (Chinese), when the formula has no signals or does not
// compile, or the rows do not lie in the file.
std::optional<SweepRun> RunSignalStretch(const SignalRunRequest& request, std::string* error);

}  // namespace corvane
