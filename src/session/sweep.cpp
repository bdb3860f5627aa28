// The strategy sweep: the grid, the formula's timing, the random starts, the runs
// on worker threads and what each parameter set earned.
#include "session/sweep.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <system_error>
#include <thread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "chart/chart_feed.h"
#include "chart/tgp.h"
#include "common/format.h"
#include "common/messages.h"
#include "common/paths.h"
#include "common/text.h"
#include "formula/builtins/builtins.h"
#include "formula/catalogue.h"
#include "formula/compiler.h"
#include "formula/editor_text.h"
#include "formula/formula_store.h"
#include "formula/formulafile.h"
#include "formula/funcstr.h"
#include "formula/tgs.h"
#include "market/tstock.h"
#include "session/periods.h"
#include "session/signals.h"
#include "trading/sxf.h"

namespace corvane {
namespace {

// The chart keeps at most kChartWindowBars bars: a run's bars (the loaded one and
// one a tick) must fit, or the formula would see its oldest bars drop out.
static_assert(kMaxSweepBars == kChartWindowBars - 1);
constexpr int kMaxReferenceDepth = 8;
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// --- the grid ---

// Full-width punctuation typed with a Chinese input method reads as its ASCII form.
std::string asciiPunctuation(std::string_view text) {
  std::string out(text);
  const std::pair<const char*, char> wide[] = {{"，", ','}, {"：", ':'}, {"＝", '='}, {"；", ','}, {"　", ' '}};
  for (const auto& [w, a] : wide)
    for (std::size_t at = out.find(w); at != std::string::npos; at = out.find(w, at + 1))
      out.replace(at, std::strlen(w), 1, a);
  return out;
}

std::vector<std::string> splitAt(std::string_view text, char sep) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == sep)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

bool setError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

std::string upperName(std::string_view name) { return toUpperAscii(name); }

// --- compiling ---

struct Compiled {
  std::vector<CompiledLine> lines;
  std::string stripped;  // the text without comments (TGS::pg)
  std::string error;     // empty when it compiled
};

// What installing the text into a pane compiles (the run fails without bars; the
// program stays).
Compiled compileText(const std::string& text, const FormulaCatalogue* catalogue) {
  auto probe = std::make_unique<TGS>();
  NullSink quiet;
  probe->catalogue = catalogue;
  probe->sink = &quiet;
  Compiled c;
  probe->SetProgText(text);
  if (probe->program.empty()) {
    c.error = probe->FErrorString.empty() ? std::string("公式无法编译！") : probe->FErrorString;
    return c;
  }
  c.lines = probe->program;
  c.stripped = probe->pg;
  return c;
}

const FormulaCatalogue* catalogueOrDefault(const FormulaCatalogue* catalogue) {
  return catalogue ? catalogue : defaultCatalogue();
}

// --- the timing of a formula ---

// The names a line reads: its function or formula and every word of its
// arguments and expression (quoted texts left out).
std::vector<std::string> wordsOf(const CompiledLine& line) {
  std::vector<std::string> words;
  auto scan = [&](const std::string& text) {
    std::string word;
    bool quoted = false;
    auto flush = [&] {
      if (!word.empty()) words.push_back(word);
      word.clear();
    };
    for (char c : text) {
      if (c == '\'') {
        flush();
        quoted = !quoted;
        continue;
      }
      if (quoted) continue;
      const unsigned char u = static_cast<unsigned char>(c);
      const bool part = u >= 0x80 || std::isalnum(u) || c == '_' || c == '.' || c == '@' || c == '#' || c == '$';
      if (part)
        word += c;
      else
        flush();
    }
    flush();
  };
  if (line.action == LineAction::BuiltIn) words.push_back(line.runName);
  for (const auto& a : line.runArgs) scan(a);
  scan(line.runExpr);
  return words;
}

void timingOfLines(const std::vector<CompiledLine>& lines, const FormulaCatalogue* catalogue, int depth,
                   const std::string& within, std::set<std::string>& visited, SweepTimingInfo& info);

// A formula of the catalogue the program refers to: it runs on the same bars, so
// what it uses counts too. What only settles after some bars there cannot be
// bounded from here: it is rerun at every bar.
void timingOfReference(const std::string& formula, const FormulaCatalogue* catalogue, int depth,
                       std::set<std::string>& visited, SweepTimingInfo& info) {
  const std::string key = toLowerAscii(formula);
  if (depth >= kMaxReferenceDepth || !visited.insert(key).second) return;
  const FormulaCatalogue* cat = catalogueOrDefault(catalogue);
  const std::string text = cat ? cat->GetStr(key) : std::string();
  if (text.empty()) return;  // the run itself says it is missing
  const Compiled c = compileText(text, catalogue);
  SweepTimingInfo inner;
  timingOfLines(c.lines, catalogue, depth + 1, upperName(formula), visited, inner);
  if (inner.timing != SweepTiming::Once && info.timing != SweepTiming::EveryBar) {
    info.timing = SweepTiming::EveryBar;
    info.because = inner.because;
  }
}

void timingOfLines(const std::vector<CompiledLine>& lines, const FormulaCatalogue* catalogue, int depth,
                   const std::string& within, std::set<std::string>& visited, SweepTimingInfo& info) {
  auto note = [&](SweepTiming timing, const std::string& name) {
    if (timing <= info.timing) return;
    info.timing = timing;
    info.because = within.empty() ? upperName(name) : upperName(name) + "（" + within + "）";
  };
  for (const CompiledLine& line : lines) {
    if (line.action == LineAction::Reference) timingOfReference(line.formula, catalogue, depth, visited, info);
    for (const std::string& word : wordsOf(line)) {
      double number = 0;
      if (parseFormulaNumber(word, number)) continue;
      const std::size_t dot = word.find('.');
      if (dot != std::string::npos) {
        if (dot > 0) timingOfReference(word.substr(0, dot), catalogue, depth, visited, info);
        continue;
      }
      switch (laterBarsOfName(word)) {
        case LaterBars::Change: note(SweepTiming::EveryBar, word); break;
        case LaterBars::UntilCounted: note(SweepTiming::AfterCount, word); break;
        case LaterBars::Never: break;
      }
    }
  }
}

SweepTimingInfo timingOf(const std::vector<CompiledLine>& lines, const FormulaCatalogue* catalogue) {
  SweepTimingInfo info;
  std::set<std::string> visited;
  timingOfLines(lines, catalogue, 0, {}, visited, info);
  return info;
}

// --- data files ---

const char* dataDirOf(BasePeriod base) { return base == BasePeriod::Minute ? "MinData" : "DayData"; }

std::filesystem::path dataFileOf(BasePeriod base, const std::string& code) {
  return homePath(std::string(dataDirOf(base)) + "\\" + code + ".TXT");
}

// The codes of the data files directly in the folder (the ones a code loads), by name.
std::vector<std::string> codesInFolder(BasePeriod base) {
  std::vector<std::string> codes;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(homePath(dataDirOf(base)), ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_regular_file(typeError) || !equalsIgnoreCase(it->path().extension().string(), ".txt")) continue;
    codes.push_back(it->path().stem().string());
  }
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end(),
                          [](const std::string& a, const std::string& b) { return equalsIgnoreCase(a, b); }),
              codes.end());
  return codes;
}

struct Instrument {
  std::string code;
  std::unique_ptr<CollectingSink> messages;  // of reading its file (on a thread of its own)
  std::unique_ptr<Tstock> stock;
  Rsxf contract;
};

// f(0) ... f(n - 1) on up to `jobs` threads.
template <class F>
void parallelFor(std::size_t n, int jobs, F f) {
  const std::size_t threads = std::min<std::size_t>(n, static_cast<std::size_t>(std::max(jobs, 1)));
  if (threads <= 1) {
    for (std::size_t i = 0; i < n; ++i) f(i);
    return;
  }
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> pool;
  for (std::size_t t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      for (std::size_t i = next++; i < n; i = next++) f(i);
    });
  for (auto& t : pool) t.join();
}

// The contract a load applies (InstrumentLoader::ApplyContract).
Rsxf contractOf(const std::string& code, MessageSink& sink) {
  TSxf sxf(10, 0.2, 0.003, 0.003, sink);
  sxf.defsxf = Rsxf{"", 10, 1.0, 0.0006, 0.0006};
  sxf.getSxf(code);
  return sxf.cursxf;
}

// --- the bars of a run ---

// What the chart shows at each tick of one run: the newest bar and how many there
// are (rows merge into one bar when their time labels do), and the bars after
// the last tick.
struct PreparedStart {
  int instrument = 0;
  int row = 0;
  std::vector<Price> window;  // the base-period bars after the last tick
  std::vector<int> count;     // bars shown at tick k (0: the loaded bar)
  std::vector<Price> last;    // the newest bar at tick k (tick 0: as revealed, its newest row by its open)
  std::vector<Price> present; // the newest base bar at tick k, the one trades are dated by
  std::vector<unsigned char> prefix;  // the bars at tick k are window[0 .. count-1]
};

bool sameBar(const Price& a, const Price& b) {
  return a.Srq == b.Srq && a.Ssj == b.Ssj && std::memcmp(&a.Spk, &b.Spk, sizeof(float)) == 0 &&
         std::memcmp(&a.Spg, &b.Spg, sizeof(float)) == 0 && std::memcmp(&a.Spd, &b.Spd, sizeof(float)) == 0 &&
         std::memcmp(&a.Sps, &b.Sps, sizeof(float)) == 0 && std::memcmp(&a.Scjl, &b.Scjl, sizeof(float)) == 0 &&
         std::memcmp(&a.Scje, &b.Scje, sizeof(float)) == 0;
}

// The replay series as a load at firstRow..row and `ticks` steps leave it, step by step.
PreparedStart prepareStart(Tstock& stock, int instrument, int firstRow, int row, int ticks, TWeekStyle period) {
  PreparedStart p;
  p.instrument = instrument;
  p.row = row;
  stock.startrow = firstRow;
  stock.Setlastrow(row);
  stock.RevealRange();
  p.count.reserve(static_cast<std::size_t>(ticks) + 1);
  p.last.reserve(static_cast<std::size_t>(ticks) + 1);
  p.present.reserve(static_cast<std::size_t>(ticks) + 1);
  auto snap = [&] {
    const std::vector<Price>& bars = stock.Bars(period);
    p.count.push_back(static_cast<int>(bars.size()));
    // The loaded bar is shown as a fresh start shows it: its newest row by its open.
    const bool loaded = p.last.empty();
    p.last.push_back(bars.empty() ? Price{} : *stock.RevealedBar(period, !loaded));
    p.present.push_back(stock.CurValue());
  };
  snap();
  for (int k = 1; k <= ticks; ++k) {
    stock.Next();
    snap();
  }
  p.window = stock.Bars(period);
  p.prefix.resize(p.count.size());
  for (std::size_t k = 0; k < p.count.size(); ++k) {
    const int n = p.count[k];
    p.prefix[k] = k > 0 && n >= 1 && n <= static_cast<int>(p.window.size()) && sameBar(p.last[k], p.window[n - 1]);
  }
  return p;
}

// --- one parameter set ---

// A set's program, made by each worker when it comes to the set (tens of
// thousands of sets would not all fit at once).
struct SetPlan {
  std::string text;
  Compiled compiled;
};

// The five values signal trading reads at each tick (NaN: the formula defines none).
struct TickValues {
  std::vector<double> b, s, zs, zy, cw;
  void resize(std::size_t n) {
    for (auto* v : {&b, &s, &zs, &zy, &cw}) v->assign(n, kNone);
  }
};

const char* const kSignalNames[] = {"b", "s", "zs", "zy", "cw"};

double orNone(std::optional<double> v) { return v ? *v : kNone; }

// --- trading on the signals (AutoPlayTick, StepBar and SignalTrade) ---

bool signalOnValue(double v) { return !std::isnan(v) && std::fabs(v - 1) < 0.01; }

class SignalTrader {
 public:
  SignalTrader(const SweepRequest& rq, const std::string& code, const Rsxf& contract, bool keep)
      : a_(rq.funds, 0, 0, 0, 0), keep_(keep), lotsFromCw_(rq.lotsFromCw) {
    // "new FUNDS" resets the account; the load that follows applies the contract.
    a_.csh(rq.funds);
    a_.nmode = rq.feeMode;
    a_.sxf = contract;
    a_.sxf.sCode = code;
    a_.scode = code;
    a_.huaPoint = rq.slippage;
  }

  SweepRun run(const PreparedStart& st, const TickValues& v, double lots, double funds) {
    SweepRun r;
    const int ticks = static_cast<int>(st.count.size()) - 1;
    if (keep_) r.equity.reserve(static_cast<std::size_t>(ticks) + 1);
    // The loaded bar shows its open only (the phase a fresh start is in): the
    // account is marked there.
    a_.Settle(st.present[0].Spk);
    double box = strToFloatDef(formatNum(lots), 1);
    double peak = equity(), deepest = 0, eq = peak;
    if (keep_) r.equity.push_back(eq);
    for (int k = 1; k <= ticks; ++k) {
      bar_ = &st.present[static_cast<std::size_t>(k)];
      step_ = k;
      double qty = box;
      if (lotsFromCw_ && !std::isnan(v.cw[k - 1])) {
        qty = std::trunc(a_.openableLots * v.cw[k - 1]);
        box = strToFloatDef(formatNum(qty), 1);
      }
      const double close = bar_->Sps;
      a_.Settle(close);
      if (a_.kyzj < 0 && a_.zcc() > 0) {  // the margin call
        if (a_.ddcc > 0) closeLong(a_.ddcc, r);
        if (a_.kdcc > 0) closeShort(a_.kdcc, r);
        a_.Settle(close);
      }
      signalTrade(qty, v.b[k], v.s[k], v.zs[k], v.zy[k], r);
      eq = equity();
      if (keep_) r.equity.push_back(eq);
      peak = std::max(peak, eq);
      if (peak > 0) deepest = std::max(deepest, (peak - eq) / peak * 100);
    }
    r.returnPct = funds > 0 ? (eq - funds) / funds * 100 : 0;
    r.drawdownPct = deepest;
    return r;
  }

 private:
  double equity() const { return a_.kyzj + (a_.ddcc + a_.kdcc) * a_.jsj() * a_.sxf.nhycs * a_.sxf.fBzjbl; }

  void record(const char* direction, double lots, double profit, SweepRun& r) {
    if (!keep_) return;
    r.trades.push_back({step_, bar_->Srq, bar_->Ssj, direction, lots, a_.jsj(), profit, a_.lastFee, a_.kyzj});
  }

  bool open(bool isLong, double q, SweepRun& r) {
    const double before = isLong ? a_.ddcc : a_.kdcc;
    if (!(isLong ? a_.buyopen(q, a_.jsj()) : a_.sellopen(q, a_.jsj()))) return false;
    openFees_[isLong ? 0 : 1] = (before > 0 ? openFees_[isLong ? 0 : 1] : 0) + a_.lastFee;
    record(isLong ? "多开" : "空开", q, 0, r);
    return true;
  }

  // A close at the settlement price; a flat account is marked again, as after every close.
  bool close(bool isLong, double q, SweepRun& r) {
    const double held = isLong ? a_.ddcc : a_.kdcc;
    if (!(isLong ? a_.buyClose(q, a_.jsj()) : a_.sellClose(q, a_.jsj()))) return false;
    record(isLong ? "多平" : "空平", q, a_.floatingProfit, r);
    double& fees = openFees_[isLong ? 0 : 1];
    const double share = held > 0 ? fees * std::min(q, held) / held : 0;
    fees -= share;
    const double net = a_.floatingProfit - a_.lastFee - share;
    ++r.closes;
    if (net > 0) {
      ++r.wins;
      r.grossWin += net;
    } else {
      r.grossLoss -= net;
    }
    if (a_.zcc() == 0) a_.Setjsj(a_.jsj());
    return true;
  }
  bool closeLong(double q, SweepRun& r) { return close(true, q, r); }
  bool closeShort(double q, SweepRun& r) { return close(false, q, r); }

  void signalTrade(double qty, double b, double s, double zs, double zy, SweepRun& r) {
    const double L = std::trunc(a_.ddcc), S = std::trunc(a_.kdcc);
    if (signalOnValue(b)) {
      if (S > 0) closeShort(S, r);
      if (L == 0) open(true, qty, r);
    } else if (signalOnValue(s)) {
      if (L > 0) closeLong(L, r);
      if (S == 0) open(false, qty, r);
    }
    const double ratio = a_.profitOverMargin * a_.sxf.nhycs;
    auto closeBoth = [&] {
      if (L > 0) closeLong(L, r);
      if (S > 0) closeShort(S, r);
    };
    if (!std::isnan(zs) && ratio < zs) closeBoth();
    if (!std::isnan(zy) && ratio >= zy) closeBoth();
  }

  TqhAcount a_;
  bool keep_;
  bool lotsFromCw_;
  const Price* bar_ = nullptr;
  int step_ = 0;
  double openFees_[2] = {0, 0};
};

// --- a worker: its own chart, bars and account ---

struct Shared {
  const SweepRequest& rq;
  TWeekStyle period;
  SweepTimingInfo timing;
  std::vector<std::vector<int>> sets;  // the values of each parameter set
  std::vector<Instrument> instruments;
  std::vector<PreparedStart> starts;
  bool cancelled() const { return rq.cancel && rq.cancel->load(std::memory_order_relaxed); }
};

class Worker {
 public:
  Worker(const Shared& shared) : shared_(shared), chart_(shared.rq.catalogue) {
    chart_.SetTechWindows(1);  // the main pane only: it is the one signal trading reads
    chart_.OnError = [this](const std::string& error) {
      failed_ = true;
      if (runError_.empty()) runError_ = error;
    };
  }

  SweepRun run(std::size_t set, std::size_t start) {
    const PreparedStart& st = shared_.starts[start];
    runError_.clear();
    if (installed_ != static_cast<long>(set)) {
      plan_.text = SweepFormulaText(shared_.rq.formulaText, shared_.rq.grid, shared_.sets[set]);
      plan_.compiled = compileText(plan_.text, shared_.rq.catalogue);
      if (!plan_.compiled.error.empty()) plan_.compiled.error = "公式编译出错：" + plan_.compiled.error;
      TChartPane& main = chart_.K_Main();
      main.SetProgram(plan_.compiled.lines);
      main.pgs = plan_.text;
      main.pg = plan_.compiled.stripped;
      installed_ = static_cast<long>(set);
    }
    const SetPlan& plan = plan_;
    const std::size_t ticks = st.count.size();
    values_.resize(ticks);
    std::vector<unsigned char> again(ticks, 1);
    if (shared_.timing.timing != SweepTiming::EveryBar && feed(st.window, true, true)) {
      const long long needed = barsNeeded(plan);
      // What formulaValue would find for each name, looked up once for all bars.
      TChartPane& main = chart_.K_Main();
      double single[5];
      const Tbian* series[5];
      for (int i = 0; i < 5; ++i) {
        const auto* item = main.ls.find(kSignalNames[i]);
        single[i] = item && item->numeric ? item->value : kNone;
        series[i] = item && item->numeric ? nullptr : main.GetBian(kSignalNames[i]);
      }
      for (std::size_t k = 1; k < ticks; ++k) {
        if (!st.prefix[k] || st.count[k] < needed) continue;
        again[k] = 0;
        const int index = st.count[k] - 1;
        read(k, [&](int i) {
          const Tbian* b = series[i];
          if (!b) return single[i];
          return index < b->len && b->value[index] != kInvalid ? b->value[index] : kNone;
        });
      }
    }
    // The reruns, over the pane the run before left (see feed); the first run of
    // a (set, start) was on an emptied pane.
    int rerun = 0;
    for (std::size_t k = 0; k < ticks; ++k) {
      if (!again[k]) continue;
      if (shared_.cancelled()) break;  // the run counts for nothing then
      bars_.assign(st.window.begin(), st.window.begin() + std::max(0, st.count[k] - 1));
      bars_.push_back(st.last[k]);
      // The newest bar as it was shown (the loaded one as revealed, by its newest row's open).
      feed(bars_, true, rerun++ == 0 && shared_.timing.timing == SweepTiming::EveryBar);
      TChartPane& main = chart_.K_Main();
      read(k, [&](int i) { return orNone(formulaValue(main, kSignalNames[i])); });
    }
    const Instrument& in = shared_.instruments[static_cast<std::size_t>(st.instrument)];
    SignalTrader trader(shared_.rq, in.code, in.contract, shared_.rq.keepDetail);
    SweepRun r = trader.run(st, values_, shared_.rq.lots, shared_.rq.funds);
    r.rerunBars = rerun;
    r.formulaError = plan.compiled.error.empty() ? runError_ : plan.compiled.error;
    return r;
  }

 private:
  // The main pane refilled with `bars` and run, as a step refills the chart
  // (FillChart; clearing the other panes first, as ShowPeriod does, changes
  // nothing here: they run nothing). `emptied`: on an emptied pane, as the
  // chart does; otherwise the bar series are replaced in place and the run
  // writes over the series the run before left (ChartData::SetSeries, the
  // chart's own way of rerunning on new bars). That spares allocating every
  // series afresh, the most of a run over few bars, and gives the same values:
  // a run writes each series over all its bars and reads none past them.
  // True when the main pane's run succeeded (a failed run is an emptied pane's).
  bool feed(const std::vector<Price>& bars, bool wholeLastBar, bool emptied) {
    failed_ = false;
    if (emptied) {
      FeedChartBars(chart_, shared_.period, bars, wholeLastBar);
      return !failed_;
    }
    // The columns as FeedChartBars hands them.
    static const char* const names[] = {"date", "time", "open", "high", "low", "close", "amount", "vol"};
    const int count = static_cast<int>(bars.size());
    const int first = std::max(0, count - kChartWindowBars);
    const int n = count - first;
    for (auto& c : columns_) c.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      const Price& b = bars[static_cast<std::size_t>(first + i)];
      const double values[] = {static_cast<double>(b.Srq), static_cast<double>(b.Ssj), b.Spk, b.Spg, b.Spd, b.Sps,
                               b.Scjl, b.Scje};
      for (int c = 0; c < 8; ++c) columns_[c][static_cast<std::size_t>(i)] = values[c];
    }
    if (!wholeLastBar && n > 0)
      for (int c = 3; c <= 5; ++c) columns_[c].back() = columns_[2].back();
    for (int c = 0; c < 8; ++c) chart_.Data().SetSeries(names[c], columns_[c].data(), n, c == 7);
    if (!failed_) return true;
    // A failed run stops at its failing line: the series of the lines after it
    // would still hold what the run before left. Again on an emptied pane.
    return feed(bars, wholeLastBar, true);
  }

  template <class F>
  void read(std::size_t k, F value) {
    std::vector<double>* out[] = {&values_.b, &values_.s, &values_.zs, &values_.zy, &values_.cw};
    for (int i = 0; i < 5; ++i) (*out[i])[k] = value(i);
  }

  // Bars from which a run over all of them gives every bar its final value:
  // functions that count fewer bars while there are few (EMA: N limited to the
  // bars there are) need more bars than their single-value arguments say. An
  // argument after the first that is a series cannot be bounded: every bar is rerun.
  long long barsNeeded(const SetPlan& plan) {
    if (shared_.timing.timing == SweepTiming::Once) return 0;
    TChartPane& main = chart_.K_Main();
    double most = 0;
    for (const CompiledLine& line : plan.compiled.lines) {
      if (line.action != LineAction::BuiltIn || laterBarsOfName(line.runName) != LaterBars::UntilCounted) continue;
      for (std::size_t i = 0; i < line.runArgs.size(); ++i) {
        double v = 0;
        if (main.teststr(line.runArgs[i], v)) {
          if (!std::isfinite(v)) return std::numeric_limits<long long>::max();
          most = std::max(most, v);
        } else if (i > 0) {
          return std::numeric_limits<long long>::max();
        }
      }
    }
    if (most >= 1e9) return std::numeric_limits<long long>::max();
    return static_cast<long long>(std::ceil(most)) + 1;
  }

  const Shared& shared_;
  TGP chart_;
  std::vector<Price> bars_;
  std::array<std::vector<double>, 8> columns_;
  TickValues values_;
  SetPlan plan_;  // of the set installed
  long installed_ = -1;
  bool failed_ = false;
  std::string runError_;  // the first failure of the formula in the run going on
};

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A failure as one line: the message without what the run adds after it (the
// instrument, the pane's file and the failing line).
std::string failureLine(const std::string& message) {
  return std::string(trimBlanks(message.substr(0, message.find_first_of("\r\n"))));
}

SweepSetResult summarise(const std::vector<int>& values, const SweepRun* runs, std::size_t count) {
  SweepSetResult s;
  s.values = values;
  for (std::size_t i = 0; i < count && s.error.empty(); ++i) s.error = failureLine(runs[i].formulaError);
  std::vector<double> returns;
  double win = 0, loss = 0, sum = 0;
  int closes = 0, wins = 0, profitable = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const SweepRun& r = runs[i];
    returns.push_back(r.returnPct);
    sum += r.returnPct;
    s.worstDrawdown = std::max(s.worstDrawdown, r.drawdownPct);
    win += r.grossWin;
    loss += r.grossLoss;
    closes += r.closes;
    wins += r.wins;
    profitable += r.returnPct > 0 ? 1 : 0;
  }
  s.meanReturn = count ? sum / static_cast<double>(count) : 0;
  s.medianReturn = median(returns);
  s.profitFactor = loss > 0 ? win / loss : (win > 0 ? std::numeric_limits<double>::infinity() : 0);
  s.winRate = closes ? 100.0 * wins / closes : 0;
  s.trades = closes;
  s.profitableShare = count ? 100.0 * profitable / static_cast<double>(count) : 0;
  return s;
}

// Each message once, in the order they came.
void addWarnings(const CollectingSink& sink, std::vector<std::string>& warnings) {
  for (const auto& [kind, text] : sink.messages)
    if (std::find(warnings.begin(), warnings.end(), text) == warnings.end()) warnings.push_back(text);
}

}  // namespace

// --- the grid ---

std::vector<int> SweepAxis::values() const {
  std::vector<int> out;
  if (step <= 0) return out;
  for (long long v = from; v <= to; v += step) out.push_back(static_cast<int>(v));
  return out;
}

std::optional<SweepGrid> ParseSweepGrid(std::string_view input, std::string* error) {
  const std::string text = asciiPunctuation(input);
  auto bad = [&](std::string why) -> std::optional<SweepGrid> {
    setError(error, std::move(why));
    return std::nullopt;
  };
  SweepGrid grid;
  if (trimBlanks(text).empty()) return grid;
  const auto items = splitAt(text, ',');
  std::size_t sets = 1;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string item(trimBlanks(items[i]));
    const std::string where = "参数网格第" + std::to_string(i + 1) + "项";
    if (item.empty()) return bad(where + "为空：各项之间只用一个逗号");
    const auto eq = item.find('=');
    if (eq == std::string::npos) return bad(where + "“" + item + "”缺少“=”，应写成 名称=起:止:步长");
    SweepAxis axis;
    axis.name = std::string(trimBlanks(std::string_view(item).substr(0, eq)));
    if (axis.name.empty()) return bad(where + "缺少参数名");
    if (axis.name.find_first_of(" :=") != std::string::npos) return bad(where + "的参数名“" + axis.name + "”不合法");
    for (const SweepAxis& other : grid)
      if (equalsIgnoreCase(other.name, axis.name)) return bad("参数" + axis.name + "在参数网格中出现了两次");
    const std::string range(trimBlanks(std::string_view(item).substr(eq + 1)));
    const auto parts = splitAt(range, ':');
    if (range.empty() || parts.size() > 3)
      return bad("参数" + axis.name + "的取值“" + range + "”格式不对，应为 起:止:步长、起:止 或一个值");
    int numbers[3] = {0, 0, 1};
    for (std::size_t k = 0; k < parts.size(); ++k) {
      const auto v = parseInt(parts[k]);
      if (!v || *v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max())
        return bad("参数" + axis.name + "的取值“" + std::string(trimBlanks(parts[k])) + "”不是整数");
      numbers[k] = static_cast<int>(*v);
    }
    axis.from = numbers[0];
    axis.to = parts.size() == 1 ? numbers[0] : numbers[1];
    axis.step = parts.size() == 3 ? numbers[2] : 1;
    if (axis.step <= 0) return bad("参数" + axis.name + "的步长必须大于0");
    if (axis.from > axis.to)
      return bad("参数" + axis.name + "的起始值" + std::to_string(axis.from) + "大于终止值" + std::to_string(axis.to));
    const long long n = (static_cast<long long>(axis.to) - axis.from) / axis.step + 1;
    if (n > static_cast<long long>(kMaxSweepSets) || sets * static_cast<std::size_t>(n) > kMaxSweepSets)
      return bad("参数组合太多：最多" + std::to_string(kMaxSweepSets) + "组");
    sets *= static_cast<std::size_t>(n);
    grid.push_back(std::move(axis));
  }
  return grid;
}

std::vector<std::vector<int>> SweepSets(const SweepGrid& grid) {
  std::vector<std::vector<int>> sets(1);
  for (const SweepAxis& axis : grid) {
    std::vector<std::vector<int>> next;
    for (const auto& head : sets)
      for (int v : axis.values()) {
        next.push_back(head);
        next.back().push_back(v);
      }
    sets = std::move(next);
  }
  return sets;
}

std::string SweepGridText(const SweepGrid& grid) {
  std::string text;
  for (const SweepAxis& a : grid) {
    text += (text.empty() ? "" : ",") + a.name + "=" + std::to_string(a.from);
    if (a.to != a.from) text += ":" + std::to_string(a.to) + ":" + std::to_string(a.step);
  }
  return text;
}

SweepGrid DefaultSweepGrid(const std::string& formulaText) {
  SweepGrid grid;
  std::size_t sets = 1;
  for (const InputStatement& st : findInputStatements(formulaText)) {
    if (std::any_of(grid.begin(), grid.end(), [&](const SweepAxis& a) { return equalsIgnoreCase(a.name, st.name); }))
      continue;
    const long long lo = std::min(st.min, st.max), hi = std::max(st.min, st.max);
    const long long def = std::clamp<long long>(st.def, lo, hi);
    const long long from = std::clamp<long long>(def > 0 ? (def + 1) / 2 : def - 4, lo, hi);
    const long long to = std::clamp<long long>(def > 0 ? 2 * def : def + 4, lo, hi);
    const long long step = std::max<long long>(1, (to - from) / 4);
    SweepAxis axis{st.name, static_cast<int>(from), static_cast<int>(from + (to - from) / step * step),
                   static_cast<int>(step)};
    const std::size_t n = axis.values().size();
    if (sets * n > kDefaultSweepSets) {
      axis.from = axis.to = static_cast<int>(def);
      axis.step = 1;
    } else {
      sets *= n;
    }
    grid.push_back(std::move(axis));
  }
  return grid;
}

std::vector<std::string> ParseSweepCodes(std::string_view input) {
  std::vector<std::string> codes;
  std::string code;
  for (char c : asciiPunctuation(input) + ",") {
    if (c != ',' && c != ';' && c != ' ' && c != '\t' && c != '\r' && c != '\n') {
      code += c;
    } else if (!code.empty()) {
      codes.push_back(std::move(code));
      code.clear();
    }
  }
  return codes;
}

std::string SweepProgressText(const SweepProgress& p) {
  if (p.starts > 0 && p.done == 0) return "准备起点 " + std::to_string(p.prepared) + "/" + std::to_string(p.starts);
  const double rate = p.seconds > 0 ? static_cast<double>(p.done) / p.seconds : 0;
  const std::size_t percent = p.total ? std::min<std::size_t>(p.done, p.total) * 100 / p.total : 100;
  std::string left = "--:--";
  if (p.done >= p.total) {
    left = "0:00";
  } else if (rate > 0) {
    const long long s = std::llround(static_cast<double>(p.total - p.done) / rate);
    char buf[48];
    if (s >= 3600)
      std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else
      std::snprintf(buf, sizeof buf, "%lld:%02lld", s / 60, s % 60);
    left = buf;
  }
  return std::to_string(percent) + "%  " + formatFixed(rate, 0) + " 次/秒  剩余 " + left;
}

// --- the formula ---

namespace {

bool validUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) return false;
    for (int k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

}  // namespace

std::optional<std::string> SweepFormulaSource(const std::string& nameOrFile, const FormulaCatalogue* catalogue,
                                              std::string* error) {
  // The trader's own text in the program directory's formula store comes first
  // (as in the window's list), then the catalogue's.
  if (!nameOrFile.empty() && nameOrFile.find_first_of("/\\") == std::string::npos) {
    FormulaStore store = FormulaStore::inProgramDir();
    if (store.exists())
      if (auto stored = store.Find(nameOrFile); stored && !stored->text.empty()) return stored->text;
  }
  const FormulaCatalogue* cat = catalogueOrDefault(catalogue);
  if (cat && !nameOrFile.empty()) {
    std::string text = cat->GetStr(nameOrFile);
    if (!text.empty()) return text;
  }
  std::error_code ec;
  if (nameOrFile.empty() || !std::filesystem::is_regular_file(nameOrFile, ec)) {
    setError(error, "没有找到公式：" + nameOrFile + "（既不是公式库中的名称，也不是公式文件）");
    return std::nullopt;
  }
  std::string bytes, why;
  if (!readFileBytes(nameOrFile, bytes, &why)) {
    setError(error, "公式文件" + nameOrFile + "读不出来：" + why);
    return std::nullopt;
  }
  if (looksLikeFormulaFile(bytes)) return decodeFormulaFile(bytes);
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
  return validUtf8(bytes) ? bytes : decodeText(bytes);
}

SweepTimingInfo SweepTimingOf(const std::string& text, const FormulaCatalogue* catalogue) {
  return timingOf(compileText(text, catalogue).lines, catalogue);
}

std::string SweepFormulaText(const std::string& text, const SweepGrid& grid, const std::vector<int>& values) {
  const auto statements = findInputStatements(text);
  std::vector<ParamValue> params;
  for (std::size_t i = 0; i < grid.size() && i < values.size(); ++i)
    for (const InputStatement& st : statements)
      if (equalsIgnoreCase(st.name, grid[i].name)) {
        params.push_back({st.name, st.min, st.max, st.def, values[i]});
        break;
      }
  return withParameterValues(text, params);
}

bool CheckSweepFormula(const std::string& text, const SweepGrid& grid, const FormulaCatalogue* catalogue,
                       std::string* error) {
  if (trimBlanks(text).empty()) return setError(error, "公式为空！");
  const Compiled c = compileText(text, catalogue);
  if (!c.error.empty()) return setError(error, "公式编译出错：" + c.error);
  const bool signals = std::any_of(c.lines.begin(), c.lines.end(), [](const CompiledLine& l) {
    return l.runTarget == "b" || l.runTarget == "s";
  });
  if (!signals) return setError(error, "公式没有定义买卖信号B或S，不能按信号交易！");
  const auto statements = findInputStatements(text);
  for (const SweepAxis& axis : grid) {
    const auto st = std::find_if(statements.begin(), statements.end(),
                                 [&](const InputStatement& s) { return equalsIgnoreCase(s.name, axis.name); });
    if (st == statements.end()) {
      std::string known;
      for (const InputStatement& s : statements) known += (known.empty() ? "" : "、") + s.name;
      return setError(error, "公式中没有参数" + axis.name +
                                 (known.empty() ? std::string("（公式没有INPUT参数）") : "（公式的参数：" + known + "）"));
    }
    const std::vector<int> values = axis.values();
    if (values.front() < st->min || values.back() > st->max)
      return setError(error, "参数" + axis.name + "的取值" + std::to_string(values.front() < st->min ? values.front()
                                                                                                   : values.back()) +
                                 "超出公式允许的范围" + std::to_string(st->min) + "～" + std::to_string(st->max));
  }
  return true;
}

std::vector<SweepFormulaChoice> SweepFormulaChoices(const std::filesystem::path& storeFile,
                                                    const FormulaCatalogue* catalogue) {
  std::vector<SweepFormulaChoice> all;
  auto add = [&](const std::string& name, const std::string& description, const std::string& text) {
    for (const SweepFormulaChoice& c : all)
      if (equalsIgnoreCase(c.name, name)) return;
    all.push_back({name, description, text});
  };
  FormulaStore store(storeFile);
  if (store.exists())
    if (auto tree = store.Tree())
      for (const FormulaTreeNode& node : *tree)
        for (const StoredFormula& f : node.formulas) add(f.name, f.description, f.text);
  const TFuncStr& builtin = builtinCatalogue();
  for (std::size_t i = 0; i < builtin.FNameList.size(); ++i)
    add(builtin.FNameList[i], builtin.FTitleList[i], builtin.FFuncStr[i]);
  std::vector<SweepFormulaChoice> tradable;
  for (SweepFormulaChoice& c : all)
    if (CheckSweepFormula(c.text, {}, catalogue, nullptr)) tradable.push_back(std::move(c));
  return tradable;
}

// --- the sweep ---

namespace {

// A formula run allocates a fixed array of 10,002 values for every series and
// frees them all before the next run; the sweep reruns thousands of times a
// second. Left alone, the allocator hands the freed memory back to the system
// after each run and takes it again page by page at the next. Kept, it is
// reused at once.
void keepFreedSeriesMemory() {
#ifdef __GLIBC__
  static std::once_flag once;
  std::call_once(once, [] { mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024); });
#endif
}

}  // namespace

std::optional<SweepResult> RunSweep(const SweepRequest& rq, std::string* error) {
  keepFreedSeriesMemory();
  auto fail = [&](std::string text) -> std::optional<SweepResult> {
    setError(error, std::move(text));
    return std::nullopt;
  };
  if (rq.starts < 1 || rq.starts > kMaxSweepStarts) return fail("起点数须为1到" + std::to_string(kMaxSweepStarts));
  if (rq.bars < 1 || rq.bars > kMaxSweepBars) return fail("每段K线数须为1到" + std::to_string(kMaxSweepBars));
  if (rq.jobs < 1) return fail("线程数须大于0");
  if (!(rq.funds > 0) || !std::isfinite(rq.funds)) return fail("初始资金须大于0");
  if (!CheckSweepFormula(rq.formulaText, rq.grid, rq.catalogue, error)) return std::nullopt;
  const double runs = static_cast<double>(SweepSets(rq.grid).size()) * rq.starts;
  if (runs > kMaxSweepRuns)
    return fail("运行次数太多：参数组数乘起点数为" + formatFixed(runs, 0) + "，最多" + formatFixed(kMaxSweepRuns, 0));
  if (rq.keepDetail && runs * (rq.bars + 1) > kMaxSweepKeptPoints)
    return fail("要保存的权益曲线太长：请减少参数组、起点或K线数，或不保存每段的明细");

  Shared shared{rq, basePeriodOf(rq.base), {}, {}, {}, {}};
  SweepResult result;
  for (const SweepAxis& axis : rq.grid) {
    std::string name = axis.name;
    for (const InputStatement& st : findInputStatements(rq.formulaText))
      if (equalsIgnoreCase(st.name, axis.name)) name = st.name;
    result.paramNames.push_back(name);
  }
  // The parameter values change no name the formula uses: the first set tells
  // how every set is run.
  shared.sets = SweepSets(rq.grid);
  const Compiled first = compileText(SweepFormulaText(rq.formulaText, rq.grid, shared.sets.front()), rq.catalogue);
  if (!first.error.empty()) return fail("公式编译出错：" + first.error);
  shared.timing = timingOf(first.lines, rq.catalogue);
  result.timing = shared.timing;

  // The instruments: the codes given (each must have its file) or every file.
  std::vector<std::string> codes = rq.codes;
  if (codes.empty()) {
    codes = codesInFolder(rq.base);
    if (codes.empty())
      return fail("路径" + homePath(dataDirOf(rq.base)).string() + "没有数据文件，请先导入数据文件！");
  }
  for (const std::string& code : codes) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(dataFileOf(rq.base, code), ec))
      return fail("文件：" + dataFileOf(rq.base, code).string() + "不存在");
  }

  // The starts: codes drawn first and their files read side by side, then a row
  // for each draw that leaves `bars` rows after it. A file too short for a run
  // is left out and its draws are drawn again.
  CollectingSink messages;
  std::mt19937_64 rng(rq.seed);
  std::vector<int> instrumentOf(codes.size(), -1);
  std::vector<std::size_t> open(codes.size());
  for (std::size_t i = 0; i < codes.size(); ++i) open[i] = i;
  std::vector<std::pair<int, int>> drawn;  // instrument, row
  while (static_cast<int>(drawn.size()) < rq.starts) {
    if (open.empty()) return fail("没有足够长的数据文件：每段需要" + std::to_string(rq.bars + 1) + "根K线");
    std::vector<std::size_t> picks;
    for (int i = static_cast<int>(drawn.size()); i < rq.starts; ++i)
      picks.push_back(open[std::uniform_int_distribution<std::size_t>(0, open.size() - 1)(rng)]);
    const std::size_t loadedBefore = shared.instruments.size();
    for (std::size_t c : picks) {
      if (instrumentOf[c] >= 0) continue;
      instrumentOf[c] = static_cast<int>(shared.instruments.size());
      Instrument in;
      in.code = codes[c];
      in.messages = std::make_unique<CollectingSink>();
      in.stock = std::make_unique<Tstock>(in.messages.get());
      in.stock->fileName = dataFileOf(rq.base, in.code);
      shared.instruments.push_back(std::move(in));
    }
    parallelFor(shared.instruments.size() - loadedBefore, rq.jobs, [&](std::size_t i) {
      if (!shared.cancelled()) shared.instruments[loadedBefore + i].stock->LoadBars();
    });
    if (shared.cancelled()) return fail(kSweepCancelled);
    for (std::size_t i = loadedBefore; i < shared.instruments.size(); ++i) {
      Instrument& in = shared.instruments[i];
      for (const auto& [kind, text] : in.messages->messages) messages.show(kind, text);
      in.contract = contractOf(in.code, messages);
    }
    for (std::size_t c : picks) {
      const Tstock& stock = *shared.instruments[static_cast<std::size_t>(instrumentOf[c])].stock;
      if (stock.fcount - 1 < rq.bars) {
        const auto at = std::find(open.begin(), open.end(), c);
        if (at == open.end()) continue;
        messages.show(MessageKind::Refusal, codes[c] + "只有" + std::to_string(stock.fcount) + "根K线，不够一段（需要" +
                                                std::to_string(rq.bars + 1) + "根），不参加扫描");
        open.erase(at);
        continue;
      }
      drawn.emplace_back(instrumentOf[c], std::uniform_int_distribution<int>(0, stock.fcount - 1 - rq.bars)(rng));
    }
  }
  // The bars of each start, stepped as the replay steps them: the starts of one
  // instrument in turn on its replay series, the instruments side by side.
  shared.starts.resize(drawn.size());
  std::vector<std::vector<std::size_t>> startsOf(shared.instruments.size());
  for (std::size_t i = 0; i < drawn.size(); ++i) startsOf[static_cast<std::size_t>(drawn[i].first)].push_back(i);
  {
    std::atomic<std::size_t> prepared{0};
    std::atomic<bool> preparing{true};
    std::thread preparer([&] {
      parallelFor(startsOf.size(), rq.jobs, [&](std::size_t instrument) {
        for (std::size_t i : startsOf[instrument])
          if (!shared.cancelled()) {
            shared.starts[i] = prepareStart(*shared.instruments[instrument].stock, drawn[i].first, drawn[i].second,
                                            drawn[i].second, rq.bars, shared.period);
            ++prepared;
          }
      });
      preparing = false;
    });
    // The progress of the preparation, on the calling thread as the runs' is.
    auto lastReport = std::chrono::steady_clock::now();
    while (preparing) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const auto now = std::chrono::steady_clock::now();
      if (rq.progress && preparing && now - lastReport >= std::chrono::milliseconds(rq.progressEveryMs)) {
        lastReport = now;
        SweepProgress p;
        p.total = shared.sets.size() * drawn.size();
        p.prepared = prepared.load();
        p.starts = drawn.size();
        rq.progress(p);
      }
    }
    preparer.join();
  }
  if (shared.cancelled()) return fail(kSweepCancelled);
  for (const auto& [instrument, row] : drawn)
    result.starts.push_back({shared.instruments[static_cast<std::size_t>(instrument)].code, row});
  addWarnings(messages, result.warnings);

  // The runs, set-major, shared out one at a time; each lands in its own slot.
  // The worker that ends a set's last run sums the set up.
  const std::size_t K = shared.starts.size(), total = shared.sets.size() * K;
  result.runs.resize(total);
  result.sets.resize(shared.sets.size());
  std::vector<std::atomic<std::size_t>> left(shared.sets.size());
  for (auto& l : left) l.store(K, std::memory_order_relaxed);
  std::mutex reporting;
  const int jobs = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(rq.jobs), total));
  std::atomic<std::size_t> next{0}, done{0};
  std::atomic<bool> stop{false};
  std::mutex failure;
  std::string workerError;
  const auto began = std::chrono::steady_clock::now();
  auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(); };
  std::vector<std::thread> threads;
  for (int j = 0; j < jobs; ++j)
    threads.emplace_back([&] {
      try {
        auto worker = std::make_unique<Worker>(shared);  // its chart made on its own thread
        for (std::size_t t = next++; t < total && !stop && !shared.cancelled(); t = next++) {
          SweepRun run = worker->run(t / K, t % K);
          if (shared.cancelled()) break;  // perhaps cut short
          const std::size_t set = t / K;
          result.runs[t] = std::move(run);
          ++done;
          if (left[set].fetch_sub(1, std::memory_order_acq_rel) != 1) continue;
          result.sets[set] = summarise(shared.sets[set], result.runs.data() + set * K, K);
          if (rq.setDone) {
            std::lock_guard<std::mutex> lock(reporting);
            rq.setDone(set, result.sets[set]);
          }
        }
      } catch (const std::exception& e) {
        std::lock_guard<std::mutex> lock(failure);
        if (workerError.empty()) workerError = e.what();
        stop = true;
      }
    });
  auto lastReport = std::chrono::steady_clock::now();
  while (done < total && !stop && !shared.cancelled()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto now = std::chrono::steady_clock::now();
    if (rq.progress && now - lastReport >= std::chrono::milliseconds(rq.progressEveryMs)) {
      lastReport = now;
      rq.progress({done.load(), total, seconds()});
    }
  }
  for (auto& t : threads) t.join();
  if (!workerError.empty()) return fail("扫描中断：" + workerError);
  if (done < total) return fail(kSweepCancelled);
  result.seconds = seconds();
  if (rq.progress) rq.progress({total, total, result.seconds});
  for (const SweepRun& r : result.runs)
    if (result.formulaError.empty()) result.formulaError = failureLine(r.formulaError);
  for (const SweepSetResult& set : result.sets) result.failedSets += set.error.empty() ? 0 : 1;
  // A formula that fails whatever its parameters gives no figure to compare.
  if (result.failedSets == result.sets.size())
    return fail("公式运行出错，每组参数都出错，扫描停止：" + result.sets.front().error);

  result.barSteps = static_cast<long long>(total) * rq.bars;
  return result;
}


std::optional<SweepRun> RunSignalStretch(const SignalRunRequest& rq, std::string* error) {
  keepFreedSeriesMemory();
  auto fail = [&](std::string text) -> std::optional<SweepRun> {
    setError(error, std::move(text));
    return std::nullopt;
  };
  if (!CheckSweepFormula(rq.formulaText, {}, rq.catalogue, error)) return std::nullopt;
  if (!(rq.funds > 0) || !std::isfinite(rq.funds)) return fail("初始资金须大于0");
  SweepRequest sweep;
  sweep.formulaText = rq.formulaText;
  sweep.base = rq.base;
  sweep.bars = rq.ticks;
  sweep.funds = rq.funds;
  sweep.lots = rq.lots;
  sweep.feeMode = rq.feeMode;
  sweep.slippage = rq.slippage;
  sweep.catalogue = rq.catalogue;
  sweep.lotsFromCw = true;  // as automatic play trades it
  Shared shared{sweep, basePeriodOf(rq.base), {}, {}, {}, {}};
  shared.sets.push_back({});  // one set: the formula's own values
  const Compiled compiled = compileText(rq.formulaText, rq.catalogue);
  if (!compiled.error.empty()) return fail("公式编译出错：" + compiled.error);
  shared.timing = timingOf(compiled.lines, rq.catalogue);
  CollectingSink messages;
  Instrument in;
  in.code = rq.code;
  in.messages = std::make_unique<CollectingSink>();
  in.stock = std::make_unique<Tstock>(in.messages.get());
  in.stock->fileName = rq.file;
  in.stock->LoadBars();
  const int rows = in.stock->fcount;
  if (rq.firstRow < 0 || rq.firstRow > rq.shownRow || rq.ticks < 0 || rq.shownRow + rq.ticks >= rows)
    return fail("文件：" + rq.file.string() + "没有这段K线");
  in.contract = contractOf(rq.code, messages);
  shared.instruments.push_back(std::move(in));
  shared.starts.push_back(
      prepareStart(*shared.instruments[0].stock, 0, rq.firstRow, rq.shownRow, rq.ticks, shared.period));
  return Worker(shared).run(0, 0);
}

}  // namespace corvane
