// corvane-sim: a training run without windows, driven by commands (one a line).
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/format.h"
#include "common/paths.h"
#include "formula/editor_text.h"
#include "session/periods.h"
#include "session/session.h"
#include "session/sweep.h"
#include "sweep_mode.h"

#ifdef CORVANE_SIM_PICTURES
#include <QGuiApplication>

#include "chartview/pictures.h"
#endif

namespace {

using namespace corvane;

// kHelp is printed unchanged by main for --help or -h and is the only description of the commands;
// Runner::run must accept every command listed here, so a new command needs an entry in both
// places.
constexpr const char* kHelp = R"(Usage:
  corvane-sim --home DIR --user NAME [--script FILE] [--seed N]
  corvane-sim sweep ...   the strategy sweep ("策略扫描"; see corvane-sim sweep --help)

Runs a training run of user NAME in the home DIR without windows: the commands
come from FILE (or standard input), one a line; '#' starts a comment. It logs in
(creating sxf.db and log.mt3 when missing), starts up as the program does (the
user's section of config.ini, the current archive, its instrument) and at the end
saves the settings and the archive state like a confirmed exit. Every message of
the run is printed as "MSG: TEXT", every status-bar note (the keys' refusals, the
automatic stops) as "NOTE: TEXT"; an unknown or malformed command prints
"error: ..." and the run goes on (the exit code is then 1). The chart is drawn
off-screen: every order archives a picture of it in log\ as the program does.

Commands:
  load CODE [base=min|day] [start=R last=R | random=N]
                       load an instrument: at the rows start..last, or at a random
                       start with N bars (default: the initial bars setting)
  load random blind=1 [base=min|day] [random=N]
                       a new blind run ("盲训") on a random instrument and start
                       with the initial funds: instrument, dates and price level
                       disguised until "stop", which prints the score card
  new FUNDS [MEMO]     new archive ("开启新训练", not resuming an unfinished one)
  resume               continue the user's unfinished archive
  next [N]             "下一K线" N times (default 1)
  back                 "上一K线"
  bar N                position to the first N bars
  date YYYYMMDD        position to a date
  period NAME [RATIO]  chart period (1min 3min 5min 10min 15min 30min 60min 240min
                       480min day week month season year) and display ratio
                       (default: the menus' over the base data, so day is 1
                       over daily data and 240 over 1-minute data)
  long-open Q, short-open Q, long-close Q, short-close Q
                       the buttons "多开", "空开", "多平", "空平" with quantity Q
  reverse              "反手"
  flatten              "一键平仓"
  qty Q                the quantity box
  key-b, key-s, key-z  Ctrl+B, Ctrl+S, Ctrl+Z with the quantity box
  sl PRICE, tp PRICE   the stop-loss and take-profit price boxes
  auto on|off          "自动盈损"
  buy-limit PRICE QTY [sl=P] [tp=P] [bars=N] [oco=ID]
  buy-stop ..., sell-limit ..., sell-stop ...
                       an order waiting at PRICE (prints "order ID"): sl/tp a
                       bracket that becomes the position's stop and target when it
                       fills, bars the steps it waits (default until cancelled),
                       oco an order cancelled when this one fills
  move ID PRICE        move a waiting order
  cancel ID            cancel a waiting order
  orders               the waiting orders, one a line
  trail DISTANCE [%]   trailing stop (points, or percent with %; 0 off)
  breakeven POINTS     stop to the entry after POINTS of profit (0 off)
  risk PERCENT         quantity box from the risk in percent of the equity and
                       the stop distance
  set KEY VALUE        settings page: mode two-step|close, step base|current,
                       tips on|off, fee lot|turnover, slippage N,
                       stopmode points|percent, stop D, target D, funds F,
                       bars N, interval N
  formula PANE NAME [P=V ...]
                       a catalogue indicator (or a formula file) into a pane
                       (0 = main); P=V gives INPUT parameter P the value V
  play N [lots=Q]      N automatic-play ticks (signal trading included); with
                       lots=Q every opening trades Q lots, a CW of the formula
                       not followed (as the strategy sweep trades)
  fenshi               time-sharing view on or off
  tick N               N ticks of the time-sharing replay
  stop                 "结束训练"
  reset                "账户初始化"
  delete ARCHIVE       delete an archive
  save                 "保存设置"
  picture FILE [W H]   save the chart as a picture, PNG or JPEG by the extension
                       (default 1280 x 720)
  show                 the account text
  status               bars, left, startrow, lastrow, nIndex, close, archive, active,
                       then the waiting orders

Options:
  --home DIR    program directory (default: CORVANE_HOME or the program's own)
  --user NAME   user name (required)
  --script FILE commands from FILE instead of standard input
  --seed N      seed of every random choice (instrument codes, random start rows):
                the same seed and script give the same run (default: from the clock)
  --help        this text
)";

// Every message the session reports is printed on standard output with a "MSG: " prefix. The
// message kind is ignored, so scripts and tests can match the text alone.
class PrintSink final : public MessageSink {
 public:
  void show(MessageKind, const std::string& text) override { std::cout << "MSG: " << text << "\n"; }
};

// Splits at any run of whitespace, so no empty words arise. A blank line gives an empty vector,
// which main skips before Runner::run, because run reads w[0] without checking.
std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Prints a multi-line text with plain line ends.
void printText(const std::string& text) {
  std::string out;
  // Every carriage return is dropped wherever it stands, so "a\r\nb" prints as "a\nb". One newline
  // is added after the text.
  for (char c : text)
    if (c != '\r') out += c;
  std::cout << out << "\n";
}

// Runner turns one split command line into calls on the TrainingSession it refers to. It keeps
// only a reference, so the session must outlive it. error_ keeps the reason of the last refused
// command for main to print.
class Runner {
 public:
  explicit Runner(TrainingSession& s) : s_(s) {}
#ifdef CORVANE_SIM_PICTURES
  // main sets this after constructing the Runner. picture() dereferences it, so it must be set
  // before any script line runs.
  std::shared_ptr<ChartRenderer> renderer;
#endif

  // Runs one command line; false when it was not understood.
  bool run(const std::vector<std::string>& w) {
    // Cleared first so that error() is empty after a command that succeeds. The caller must pass
    // at least one word.
    error_.clear();
    const std::string& c = w[0];
    const std::size_t n = w.size();
    if (c == "load") return load(w);
    // The comma expression runs the action only after need() accepts the word count, and it makes
    // the result true. The same pattern is used for bar, date, qty, sl, tp and delete.
    if (c == "new") return need(n >= 2, "new FUNDS [MEMO]") && (newArchive(w), true);
    if (c == "resume") return resume();
    if (c == "next") return repeat(w, [&] { s_.replay().NextBar(); });
    if (c == "back") return s_.replay().StepBack(), true;
    // The count is written, unchecked, as text into the settings' barNumber before PositionToBar
    // is called. That order is the only place the count reaches the replay.
    if (c == "bar") return need(n == 2, "bar N") && (s_.settings().barNumber = w[1], s_.replay().PositionToBar(), true);
    if (c == "date") return need(n == 2, "date YYYYMMDD") && (s_.replay().PositionToDate(w[1]), true);
    if (c == "period") return period(w);
    if (c == "long-open") return press(w, &OrderDesk::PressLongOpen);
    if (c == "short-open") return press(w, &OrderDesk::PressShortOpen);
    if (c == "long-close") return press(w, &OrderDesk::PressLongClose);
    if (c == "short-close") return press(w, &OrderDesk::PressShortClose);
    if (c == "reverse") return s_.orderDesk().PressReverse(), true;
    if (c == "flatten") return s_.orderDesk().PressCloseAll(), true;
    // Only the quantity box text changes, unchecked. key-b, key-s and key-z then trade with
    // whatever the box holds.
    if (c == "qty") return need(n == 2, "qty Q") && (s_.settings().quantity = w[1], true);
    if (c == "key-b") return s_.orderDesk().KeyB(), true;
    if (c == "key-s") return s_.orderDesk().KeyS(), true;
    if (c == "key-z") return s_.orderDesk().KeyZ(), true;
    if (c == "sl") return need(n == 2, "sl PRICE") && (s_.orderDesk().TypeStop(w[1]), true);
    if (c == "tp") return need(n == 2, "tp PRICE") && (s_.orderDesk().TypeTarget(w[1]), true);
    if (c == "auto") return onOff(w, s_.settings().autoStops);
    if (c == "set") return set(w);
    if (c == "formula") return formula(w);
    if (c == "play") return play(w);
    if (c == "fenshi") return s_.replay().ToggleTimeSharing(), true;
    if (c == "tick") return repeat(w, [&] { s_.replay().TickReplayTick(); });
    if (c == "stop") return stop();
    // The callback returns true for any text it is given, so no question InitialiseAccount may ask
    // stops the reset.
    if (c == "reset") return s_.settingsEditor().InitialiseAccount([](const std::string&) { return true; }), true;
    if (c == "delete") return need(n == 2, "delete ARCHIVE") && (s_.lifeCycle().DeleteArchive(w[1]), true);
    if (c == "save") return s_.lifeCycle().SaveSettings(), true;
    if (c == "picture") return picture(w);
    if (c == "show") return show();
    if (c == "status") return status();
    // Order-kind words are tried only after every fixed command word. The words OrderKindFromWord
    // accepts (buy-limit, buy-stop, sell-limit and sell-stop, according to the help) all lead to
    // placeOrder.
    if (const auto kind = OrderKindFromWord(c)) return placeOrder(*kind, w);
    if (c == "move") return moveOrder(w);
    if (c == "cancel") return cancelOrder(w);
    if (c == "orders") return listOrders(), true;
    if (c == "trail") return trail(w);
    if (c == "breakeven") return number(w, "breakeven POINTS", [&](double v) { s_.orderDesk().SetBreakEven(v); });
    if (c == "risk")
      return number(w, "risk PERCENT", [&](double v) {
        // The new quantity is printed only when QuantityForRisk reports success. Otherwise nothing
        // is printed, and the command still counts as understood.
        if (s_.orderDesk().QuantityForRisk(v)) std::cout << "qty " << s_.settings().quantity << "\n";
      });
    // A false result makes main print "error: line N: ..." and give exit code 1, but the script
    // goes on.
    return fail("unknown command '" + c + "'");
  }

  const std::string& error() const { return error_; }

 private:
  // Records the reason and returns false, so every handler can end with "return fail(...)".
  bool fail(const std::string& text) {
    error_ = text;
    return false;
  }
  // Returns true when ok. Otherwise it records "usage: " plus the given form and returns false,
  // which skips the action in the && chains.
  bool need(bool ok, const char* usage) { return ok || fail(std::string("usage: ") + usage); }

  template <class F>
  bool repeat(const std::vector<std::string>& w, F step) {
    // With no argument the step runs once. "next 0" runs it zero times and succeeds. A negative,
    // non-numeric or second argument is refused before any step runs.
    long count = 1;
    if (w.size() > 2) return fail("usage: " + w[0] + " [N]");
    if (w.size() == 2) {
      auto v = parseInt(w[1]);
      if (!v || *v < 0) return fail(w[0] + " needs a count of 0 or more");
      count = static_cast<long>(*v);
    }
    for (long i = 0; i < count; ++i) step();
    return true;
  }

  bool load(const std::vector<std::string>& w) {
    // The instrument code itself (w[1]) is not checked here. Each later word is an option of the
    // form key=value.
    if (w.size() < 2) return fail("usage: load CODE [base=min|day] [start=R last=R | random=N]");
    std::optional<std::int64_t> start, last, random;
    bool blind = false;
    // A row or bar count: a whole number from 0 to the largest row number.
    auto count = [](const std::string& text) -> std::optional<std::int64_t> {
      auto v = parseInt(text);
      // The bounds keep every accepted value representable as int, since LoadAtRange receives the
      // rows cast to int. "start=-1" and "start=3000000000" are both refused.
      if (!v || *v < 0 || *v > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
      return v;
    };
    // Each option is split at its first '='. A word without '=' gets an empty value, so a bare
    // "blind" or "start" is refused. base= is applied at once, before the later options are
    // checked.
    for (std::size_t i = 2; i < w.size(); ++i) {
      const auto eq = w[i].find('=');
      const std::string key = w[i].substr(0, eq), value = eq == std::string::npos ? "" : w[i].substr(eq + 1);
      if (key == "base" && (value == "min" || value == "day"))
        s_.settingsEditor().SetBasePeriod(value == "min" ? BasePeriod::Minute : BasePeriod::Day);
      else if (key == "start" && count(value))
        start = count(value);
      else if (key == "last" && count(value))
        last = count(value);
      else if (key == "random" && count(value))
        random = count(value);
      else if (key == "blind" && (value == "0" || value == "1"))
        blind = value == "1";
      else
        return fail("load: bad option '" + w[i] + "'");
    }
    if (blind) {
      // "load random blind=1": a new blind run on a random instrument and start.
      if (w[1] != "random" || start) return fail("load: blind=1 goes with the code 'random' and random=N only");
      if (random) s_.settings().initialBars = std::to_string(*random);
      const std::string funds = s_.settings().initialFunds;
      // When the initial funds setting is empty, 1000000 is used. The callback returns false for
      // any text.
      s_.lifeCycle().StartBlindTraining(funds.empty() ? "1000000" : funds, "盲训", [](const std::string&) { return false; });
      return true;
    }
    // start= and last= must come as a pair, and the pair excludes random=. So "load X start=5"
    // fails, and so does "load X start=5 last=9 random=100".
    if (start.has_value() != last.has_value()) return fail("load: start= and last= go together");
    if (start && random) return fail("load: either start=/last= or random=");
    if (start) {
      s_.instrumentLoader().LoadAtRange(w[1], static_cast<int>(*start), static_cast<int>(*last));
      return true;
    }
    // random=N overwrites the initial bars setting before EnterCode is called. The setting is not
    // restored, so later loads without random= also use N.
    if (random) s_.settings().initialBars = std::to_string(*random);
    s_.instrumentLoader().EnterCode(w[1]);
    return true;
  }

  void newArchive(const std::vector<std::string>& w) {
    // Without a memo, a fixed default memo is used. Otherwise the words after the funds are joined
    // with single spaces, so the script's own spacing is lost. The funds text is passed on
    // unchecked.
    std::string memo = "策略";
    if (w.size() > 2) {
      memo.clear();
      for (std::size_t i = 2; i < w.size(); ++i) memo += (i > 2 ? " " : "") + w[i];
    }
    s_.lifeCycle().NewTraining(w[1], memo, [](const std::string&) { return false; });
  }

  bool resume() {
    auto open = s_.archive().GetOpenArchive(s_.context().userName);
    if (!open) return fail("resume: the archive database cannot be read");
    // Only an archive whose bStop field is exactly "N" can be resumed. A missing archive record
    // and a finished one both end here.
    if (open->bStop != "N") return fail("resume: no unfinished archive");
    // The callback returns true for any text, while the new command passes one that returns false.
    // Per the help, that difference is what makes new skip the unfinished archive and resume
    // continue it. The funds come from the settings.
    s_.lifeCycle().NewTraining(s_.settings().initialFunds, "策略", [](const std::string&) { return true; });
    return true;
  }

  bool period(const std::vector<std::string>& w) {
    if (w.size() < 2 || w.size() > 3) return fail("usage: period NAME [RATIO]");
    auto zq = parsePeriodName(w[1]);
    if (!zq) return fail("period: unknown period '" + w[1] + "'");
    // The ratio of the period table over the base data. A minute period over daily
    // data, which no menu offers there, keeps its count of minutes.
    int ratio = periodRatio(s_.settings().basePeriod, *zq).value_or(FindPeriod(*zq)->minuteRatio);
    if (w.size() == 3) {
      auto r = parseInt(w[2]);
      // An explicit ratio from 1 to 1000000 replaces the derived one.
      if (!r || *r <= 0 || *r > 1000000) return fail("period: the ratio must be a positive integer");
      ratio = static_cast<int>(*r);
    }
    s_.replay().SwitchPeriod(*zq, ratio);
    return true;
  }

  // An order button with quantity Q; the quantity box keeps what it held.
  bool press(const std::vector<std::string>& w, void (OrderDesk::*button)()) {
    if (w.size() != 2) return fail("usage: " + w[0] + " Q");
    const std::string box = s_.settings().quantity;
    s_.settings().quantity = w[1];
    (s_.orderDesk().*button)();
    s_.settings().quantity = box;
    return true;
  }

  bool onOff(const std::vector<std::string>& w, bool& flag) {
    if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) return fail("usage: " + w[0] + " on|off");
    // Only the exact lowercase words are accepted. The flag is written directly into the
    // referenced settings field, with no settings-editor call.
    flag = w[1] == "on";
    return true;
  }

  bool set(const std::vector<std::string>& w) {
    if (w.size() != 3) return fail("usage: set KEY VALUE");
    const std::string& k = w[1];
    const std::string& v = w[2];
    // apply receives true for the first word. For example, "set mode close" calls apply(false),
    // which selects TrainingMode::ClosePrice.
    auto choice = [&](const char* a, const char* b, auto apply) {
      if (v != a && v != b) return fail("set " + k + ": " + a + " or " + b);
      apply(v == a);
      return true;
    };
    if (k == "mode")
      return choice("two-step", "close", [&](bool a) { s_.settingsEditor().SetMode(a ? TrainingMode::TwoStep : TrainingMode::ClosePrice); });
    if (k == "step")
      return choice("base", "current", [&](bool a) { s_.settingsEditor().SetStep(a ? StepMode::Base : StepMode::Current); });
    if (k == "tips") return choice("on", "off", [&](bool a) { s_.settingsEditor().SetTips(a); });
    // lot selects FeeModel::phd and turnover selects FeeModel::pze.
    if (k == "fee") return choice("lot", "turnover", [&](bool a) { s_.settingsEditor().SetFeeMode(a ? FeeModel::phd : FeeModel::pze); });
    if (k == "stopmode")
      return choice("points", "percent", [&](bool a) { s_.settingsEditor().SetStopMode(a ? StopMode::Points : StopMode::Percent); });
    // The numeric settings are handed to the settings editor as text. No number check is made
    // here.
    if (k == "slippage") return s_.settingsEditor().SetSlippage(v), true;
    if (k == "stop") return s_.settingsEditor().SetStopDistance(v), true;
    if (k == "target") return s_.settingsEditor().SetTargetDistance(v), true;
    if (k == "funds") return s_.settingsEditor().SetInitialFunds(v), true;
    if (k == "bars") return s_.settingsEditor().SetInitialBars(v), true;
    if (k == "interval") return s_.settingsEditor().SetPlayInterval(v), true;
    return fail("set: unknown setting '" + k + "'");
  }

  bool formula(const std::vector<std::string>& w) {
    if (w.size() < 3) return fail("usage: formula PANE NAME [P=V ...]");
    auto pane = parseInt(w[1]);
    // Panes 0 to 9 are accepted; 0 is the main chart.
    if (!pane || *pane < 0 || *pane > 9) return fail("formula: the pane is 0 (main) to 9");
    TChartPane& into = s_.chart().GS(static_cast<int>(*pane));
    // With a bare name, LoadWfc is tried first. Only when it fails, or when parameters are given,
    // is the text built from SweepFormulaSource.
    if (w.size() == 3 && s_.chart().Formulas().LoadWfc(into, w[2])) return true;
    // A formula file, or parameter values: the text as the parameter window writes it.
    auto text = SweepFormulaSource(w[2], nullptr, nullptr);
    if (!text) return fail("formula: no indicator '" + w[2] + "' in the catalogue");
    SweepGrid grid;
    std::vector<int> values;
    for (std::size_t i = 3; i < w.size(); ++i) {
      const auto eq = w[i].find('=');
      const auto v = eq == std::string::npos ? std::nullopt : parseInt(w[i].substr(eq + 1));
      // Each parameter needs an '=' and a whole number within int range. "N=3.5" and a bare "N"
      // are both refused.
      if (!v || *v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max())
        return fail("formula: bad parameter '" + w[i] + "' (P=V with a whole number V)");
      const std::string name = w[i].substr(0, eq);
      const auto inputs = findInputStatements(*text);
      // Names are compared ignoring case. An unknown name fails before anything is installed into
      // the pane.
      const auto named = [&](const InputStatement& st) { return equalsIgnoreCase(st.name, name); };
      if (std::none_of(inputs.begin(), inputs.end(), named))
        return fail("formula: no parameter '" + name + "' in '" + w[2] + "'");
      // Each parameter becomes a one-value range V..V with step 1, so SweepFormulaText fixes it at
      // V. For example, "N1=12" gives {"N1", 12, 12, 1}.
      grid.push_back({name, static_cast<int>(*v), static_cast<int>(*v), 1});
      values.push_back(static_cast<int>(*v));
    }
    std::error_code ec;
    // When w[2] is not an existing regular file, the pane's file name is set to set/NAME.Wfc under
    // the home directory. The error_code keeps a filesystem error from throwing; such a path
    // simply counts as not a file.
    if (!std::filesystem::is_regular_file(w[2], ec)) into.FFileName = homePath("set/" + w[2] + ".Wfc").string();
    s_.chart().Formulas().Install(into, SweepFormulaText(*text, grid, values));
    return true;
  }

  // play N [lots=Q]: with lots=Q every opening trades Q lots, a CW of the
  // formula not followed (the strategy sweep's runs).
  bool play(const std::vector<std::string>& w) {
    const char* usage = "usage: play N [lots=Q]";
    // N must be a whole number of 0 or more. "play 0" switches auto play on and straight off
    // again.
    if (w.size() < 2 || w.size() > 3 || !parseInt(w[1]) || *parseInt(w[1]) < 0) return fail(usage);
    std::optional<double> lots;
    if (w.size() == 3) {
      if (!w[2].starts_with("lots=")) return fail(usage);
      lots = parseDouble(w[2].substr(5));
      if (!lots) return fail(usage);
    }
    // Auto play is switched on if it is off. The loop also stops as soon as auto play has turned
    // off during a tick.
    if (!s_.replay().autoPlayOn()) s_.replay().TogglePlay();
    for (std::int64_t i = 0, n = *parseInt(w[1]); i < n && s_.replay().autoPlayOn(); ++i) {
      // Without lots=, each tick is AutoPlayTick. With lots=, each tick is NextBar followed by
      // SignalTrade with those lots, and the loop ends early once the session is no longer active.
      if (!lots) {
        s_.replay().AutoPlayTick();
      } else if (!s_.active()) {
        break;
      } else {
        s_.replay().NextBar();
        s_.orderDesk().SignalTrade(*lots);
      }
    }
    // Auto play ends up off after the command, even when it was on before.
    if (s_.replay().autoPlayOn()) s_.replay().TogglePlay();
    return true;
  }

  bool show() {
    // Prints the account text of the current archive.
    printText(s_.account().GetQhPosition(s_.context().currentArchive));
    return true;
  }

  // buy-limit PRICE QTY [sl=P] [tp=P] [bars=N] [oco=ID]
  bool placeOrder(OrderKind kind, const std::vector<std::string>& w) {
    const std::string usage = "usage: " + w[0] + " PRICE QTY [sl=P] [tp=P] [bars=N] [oco=ID]";
    if (w.size() < 3) return fail(usage);
    const auto price = parseDouble(w[1]), lots = parseDouble(w[2]);
    if (!price || !lots) return fail(usage);
    // The fields not named here keep their defaults unless sl=, tp=, bars= or oco= set them.
    PendingOrder order{.kind = kind, .price = *price, .lots = *lots};
    for (std::size_t i = 3; i < w.size(); ++i) {
      const auto eq = w[i].find('=');
      if (eq == std::string::npos) return fail(usage);
      const std::string key = w[i].substr(0, eq);
      const auto value = parseDouble(w[i].substr(eq + 1));
      if (!value) return fail(usage);
      if (key == "sl") order.stopLoss = *value;
      else if (key == "tp") order.takeProfit = *value;
      else if (key == "bars" && *value >= 0 && *value == std::trunc(*value) && *value < 1e9) order.barsLeft = static_cast<int>(*value);
      else if (key == "oco" && *value > 0 && *value == std::trunc(*value) && *value < 1e9) order.ocoWith = static_cast<int>(*value);
      else return fail(usage);
    }
    // The id is printed only when PlaceOrder returns one. A refused order still counts as an
    // understood command.
    if (const auto id = s_.orderDesk().PlaceOrder(order)) std::cout << "order " << *id << "\n";
    return true;
  }

  static std::optional<int> orderId(const std::string& text) {
    const auto v = parseInt(text);
    // Ids from 1 to 1000000000 are accepted. Zero, negative and non-numeric ids give nullopt.
    if (!v || *v <= 0 || *v > 1000000000) return std::nullopt;
    return static_cast<int>(*v);
  }

  bool moveOrder(const std::vector<std::string>& w) {
    // A wrong word count yields nullopt, so it is reported with the same usage text as a bad id or
    // price.
    const auto id = w.size() == 3 ? orderId(w[1]) : std::nullopt;
    const auto price = w.size() == 3 ? parseDouble(w[2]) : std::nullopt;
    if (!id || !price) return fail("usage: move ID PRICE");
    s_.orderDesk().MoveOrder(*id, *price);
    return true;
  }

  bool cancelOrder(const std::vector<std::string>& w) {
    const auto id = w.size() == 2 ? orderId(w[1]) : std::nullopt;
    if (!id) return fail("usage: cancel ID");
    s_.orderDesk().CancelOrder(*id);
    return true;
  }

  void listOrders() {
    // Prints one PendingOrderText line per order, in the order the pending book returns them.
    for (const PendingOrder& o : s_.orderDesk().pendingOrders().Orders()) std::cout << PendingOrderText(o) << "\n";
  }

  // "结束训练"; a blind run's score card is printed as it is revealed.
  bool stop() {
    // The blind flag is read before StopTraining runs. That earlier state decides whether
    // BlindScore is asked for; the card is printed only when one is returned.
    const bool blind = s_.blind();
    s_.lifeCycle().StopTraining();
    if (blind)
      if (auto card = s_.lifeCycle().BlindScore(s_.context().currentArchive)) printText(*card);
    return true;
  }

  // trail DISTANCE [%]: a distance in points, or in percent of the price.
  bool trail(const std::vector<std::string>& w) {
    const bool percent = w.size() == 3 && w[2] == "%";
    const auto v = w.size() >= 2 && w.size() <= 3 ? parseDouble(w[1]) : std::nullopt;
    // "trail 5 x" is refused because the third word must be "%". Negative distances are refused,
    // while 0 is accepted (the help calls 0 off).
    if (!v || *v < 0 || (w.size() == 3 && !percent)) return fail("usage: trail DISTANCE [%]");
    s_.orderDesk().SetTrailing({*v, percent});
    return true;
  }

  template <class F>
  bool number(const std::vector<std::string>& w, const char* usage, F apply) {
    const auto v = w.size() == 2 ? parseDouble(w[1]) : std::nullopt;
    // Exactly one argument is accepted, and NaN or an infinity is refused, so only finite numbers
    // reach apply.
    if (!v || !std::isfinite(*v)) return fail(std::string("usage: ") + usage);
    apply(*v);
    return true;
  }

  bool status() {
    const Tstock& st = s_.stock();
    // The keys always print in this order, one per line. close prints 0 when the chart has no
    // bars, so an empty chart never asks for the last close.
    std::cout << "bars " << s_.chart().Data().BarCount() << "\n"
              << "left " << s_.chart().View().LeftBar() << "\n"
              << "startrow " << st.startrow << "\n"
              << "lastrow " << st.lastrow() << "\n"
              << "nIndex " << st.nIndex << "\n"
              << "close " << formatNum(s_.chart().Data().BarCount() > 0 ? s_.chart().Data().LastValue("close") : 0) << "\n"
              << "archive " << s_.context().currentArchive << "\n"
              << "active " << (s_.active() ? 1 : 0) << "\n";
    // The pending orders follow on the same output, as the orders command prints them.
    listOrders();
    return true;
  }

  bool picture(const std::vector<std::string>& w) {
    if (w.size() != 2 && w.size() != 4) return fail("usage: picture FILE [WIDTH HEIGHT]");
    int width = 1280, height = 720;
    if (w.size() == 4) {
      auto a = parseInt(w[2]), b = parseInt(w[3]);
      // Each side must be from 10 to 10000 pixels. Sizes are checked even in a build without
      // pictures, so a bad size is reported before the missing renderer.
      if (!a || !b || *a < 10 || *b < 10 || *a > 10000 || *b > 10000)
        return fail("picture: WIDTH and HEIGHT must be whole numbers from 10 to 10000");
      width = static_cast<int>(*a);
      height = static_cast<int>(*b);
    }
#ifdef CORVANE_SIM_PICTURES
    std::string why;
    if (!SaveChartPicture(s_.chart(), *renderer, w[1], width, height, &why)) return fail("picture: " + why);
    return true;
#else
    (void)width;
    (void)height;
    return fail("picture: this build has no chart renderer (built without Qt)");
#endif
  }

  // The session is not owned by the Runner.
  TrainingSession& s_;
  std::string error_;
};

// The values stay raw text; main parses the seed. error holds the first problem found.
struct Args {
  std::string home, user, script, seed;
  bool help = false;
  std::string error;
};

Args parseArgs(int argc, char** argv) {
  Args a;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& into) {
      // The lambda consumes the next argument as the value and advances i past it. At the end of
      // argv it records an error instead.
      if (i + 1 >= argc) a.error = arg + " needs a value";
      else into = argv[++i];
    };
    // Because main checks help before error, "--help --bogus" still prints the help and exits with
    // 0.
    if (arg == "--help" || arg == "-h") a.help = true;
    else if (arg == "--home") value(a.home);
    else if (arg == "--user") value(a.user);
    else if (arg == "--script") value(a.script);
    else if (arg == "--seed") value(a.seed);
    else a.error = "unexpected argument '" + arg + "'";
    if (!a.error.empty()) break;
  }
  // --user is required unless help was asked for.
  if (a.error.empty() && !a.help && a.user.empty()) a.error = "--user NAME is required";
  return a;
}

int usageError(const std::string& text) {
  // Exit code 2 marks a command-line problem, apart from the 1 of failed script commands or a
  // failed login.
  std::fprintf(stderr, "corvane-sim: %s (see --help)\n", text.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The sweep is dispatched before any parsing, with the full argv. SweepMain reads its options
  // from index 2 on.
  if (argc >= 2 && std::string(argv[1]) == "sweep") return SweepMain(argc, argv);
  Args args = parseArgs(argc, argv);
  if (args.help) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (!args.error.empty()) return usageError(args.error);
  SessionOptions options;
  if (!args.seed.empty()) {
    auto seed = parseInt(args.seed);
    if (!seed) return usageError("--seed needs an integer");
    // A negative seed is converted modulo 2^64, so it is still accepted.
    options.seed = static_cast<std::uint64_t>(*seed);
  }
  // The home directory is set before the session is created and before login opens its files.
  if (!args.home.empty()) setProgramDir(args.home);

  std::ifstream file;
  if (!args.script.empty()) {
    file.open(args.script);
    // An unreadable script exits with code 2 before any session exists.
    if (!file) return usageError("cannot read the script '" + args.script + "'");
  }
  std::istream& in = args.script.empty() ? std::cin : file;

#ifdef CORVANE_SIM_PICTURES
  // The chart is painted off-screen: no display is needed.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The Qt application is constructed before the renderer and lives until main returns, so it
  // exists for all painting.
  QGuiApplication app(argc, argv);
  auto renderer = std::make_shared<ChartRenderer>();
#endif
  PrintSink sink;
  TrainingSession session(sink, options);
#ifdef CORVANE_SIM_PICTURES
  // The renderer and the snapshot writer are attached before login and startup, so every order of
  // the run can archive its picture.
  renderer->Install(session.chart());
  session.snapshot = MakeSnapshotWriter(session.chart(), renderer);
#endif
  session.chart().SetSize(1000, 600);
  // A failed login exits with 1 before startup, so nothing is saved.
  if (!session.lifeCycle().LoginWithoutService(args.user)) {
    std::fprintf(stderr, "corvane-sim: the login failed\n");
    return 1;
  }
  // The note handler is set after login and before Startup. Notes from startup on are printed with
  // "NOTE: ".
  session.onNote = [](const std::string& text) { std::cout << "NOTE: " << text << "\n"; };
  session.lifeCycle().Startup();

  Runner runner(session);
#ifdef CORVANE_SIM_PICTURES
  runner.renderer = renderer;
#endif
  bool failed = false;
  int lineNo = 0;
  for (std::string line; std::getline(in, line);) {
    // Blank and comment lines are counted too, so the numbers in error lines match the script's
    // lines.
    ++lineNo;
    // A '#' anywhere ends the line, with no quoting, so no command word or memo can contain one.
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    const auto w = words(line);
    if (w.empty()) continue;
    if (!runner.run(w)) {
      std::cout << "error: line " << lineNo << ": " << runner.error() << "\n";
      failed = true;
    }
    // Flushing after each command keeps the output in step with the commands when standard output
    // is a pipe.
    std::cout.flush();
  }
  // These two calls run in this order after the last line, whatever commands failed. The help
  // describes this end as saving the settings and archive state like a confirmed exit.
  session.lifeCycle().xttc();
  session.lifeCycle().Shutdown();
  return failed ? 1 : 0;
}
