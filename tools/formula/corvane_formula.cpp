// corvane-formula: compile and run indicator formulas from the command line.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/format.h"
#include "common/messages.h"
#include "common/paths.h"
#include "common/text.h"
#include "formula/formulafile.h"
#include "formula/funcstr.h"
#include "formula/futures_info.h"
#include "formula/indicator_data.h"
#include "formula/modalstr.h"
#include "formula/tgs.h"
#include "market/tstock.h"

namespace {

using namespace corvane;

// The prefix of the messages that usage and the read and write errors print on standard error.
constexpr const char* kTool = "corvane-formula";

constexpr const char* kHelp = R"(Usage:
  corvane-formula compile FORMULA
  corvane-formula run --bars BARFILE [--period P] [--params "a,b,..."] [--all]
                      [--repeat N --quiet] FORMULA
  corvane-formula catalogue [--type N]
  corvane-formula catalogue show NAME
  corvane-formula export --bars BARFILE [--period P] [--params "a,b,..."] FORMULA
                         --to PATH --as raw|text|csv|csv-all|ints
  corvane-formula import [--all] PATH

FORMULA is one of: FILE, -e TEXT, --name NAME (a formula of the built-in catalogue).

Compiles and runs indicator formulas as a chart pane does.

  compile    prints the compiled lines, one a line.
  run        loads BARFILE into the replay series with every row revealed, takes the newest
             10001 bars (at most) of period P, feeds date, time, open, high, low, close, amount
             (first quantity column) and vol (second quantity column), gives CAPITAL the
             newest open interest (the first quantity column) as a chart pane does, runs the formula and
             prints one "#line ENTRY" per output entry, one "#ls NAME=VALUE" per single value,
             then a table: "date,time," and the output series names, one row per bar, values
             "%.6f", an invalid value as an empty field.
  catalogue  lists the names of the built-in catalogue of type N (1 ordinary, 2 advanced,
             -1 all; default -1), one a line; "show NAME" prints the formula's text.
  export     runs the formula as run does and writes what the formula object holds to PATH:
             raw (the indicator data file that import reads), text (the text table),
             csv (the comma-separated table without compiler temporaries), csv-all (with
             them), ints (the integer dump of the bars). Prints "PATH 保存完成!".
  import     reads a raw indicator data file, runs its formula over its bars and prints
             as run does.

A formula FILE holding Base64 is read as a formula file; any other FILE is plain formula
text. On a compile or run failure the formula's error text is printed on standard error
and the exit code is 1.

Options:
  --name NAME    the formula NAME of the built-in catalogue (any case)
  --type N       catalogue: the entry type to list
  --to PATH      export: the file to write (replaced when it exists)
  --as KIND      export: raw, text, csv, csv-all or ints
  --period P     period name (wsDay, wsMin5, ... any letter case) or ordinal 0..16;
                 default: the file's own period (daily or 1-minute)
  --params LIST  parameter values in INPUT order; empty: the values written in the formula
  --all          the table lists every computed series, compiler temporaries included
  --repeat N     runs the formula N times on the same bars
  --quiet        with --repeat: prints only "run_us X", the median microseconds of one run
  --home DIR     program directory (market index files, relative formula files)
  --help         this text
)";

// plain keeps the positional arguments in order: the command, then FILE or PATH, or show and NAME.
// Each optional records whether its option was given and with what text, and error holds the last
// parse problem found.
struct Options {
  std::vector<std::string> plain;
  std::optional<std::string> bars, period, params, text, home, repeat, name, type, to, as;
  bool all = false, quiet = false, help = false;
  std::string error;
};

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string s = argv[i];
    // An option that needs a value but ends the command line sets an error instead, and a repeated
    // option keeps its last value.
    auto value = [&](std::optional<std::string>& slot) {
      if (i + 1 >= argc)
        o.error = s + " needs a value";
      else
        slot = argv[++i];
    };
    // Options may come anywhere. Any other argument that starts with '-' is unknown, but "-" alone
    // is positional, so a value such as -1 is accepted only right after its option.
    if (s == "--help" || s == "-h")
      o.help = true;
    else if (s == "--all")
      o.all = true;
    else if (s == "--quiet")
      o.quiet = true;
    else if (s == "--bars")
      value(o.bars);
    else if (s == "--period")
      value(o.period);
    else if (s == "--params")
      value(o.params);
    else if (s == "--repeat")
      value(o.repeat);
    else if (s == "--home")
      value(o.home);
    else if (s == "-e")
      value(o.text);
    else if (s == "--name")
      value(o.name);
    else if (s == "--type")
      value(o.type);
    else if (s == "--to")
      value(o.to);
    else if (s == "--as")
      value(o.as);
    else if (s.rfind("-", 0) == 0 && s.size() > 1)
      o.error = "unknown option " + s;
    else
      o.plain.push_back(s);
  }
  return o;
}

// Exit code 2 marks wrong usage, while 1 marks failed reads, writes, compiles and runs.
int usage(const std::string& message) {
  std::fprintf(stderr, "%s: %s (see %s --help)\n", kTool, message.c_str(), kTool);
  return 2;
}

// fwrite writes the bytes as they are, with no format interpretation and no added newline.
void print(const std::string& out) { std::fwrite(out.data(), 1, out.size(), stdout); }

// The formula's error text with plain line breaks.
int formulaError(const std::string& text) {
  std::string out;
  // CR bytes are dropped, so CR LF becomes LF.
  for (char c : text)
    if (c != '\r') out += c;
  std::fprintf(stderr, "%s\n", out.c_str());
  return 1;
}

bool validUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    // The length comes from the lead byte: below 0x80 one byte, 110xxxxx two, 1110xxxx three,
    // 11110xxx four, and any other lead fails. For C3 A9, C3 >> 5 is 6, giving 2 bytes, and A9 >>
    // 6 is 2, a valid continuation. Empty text passes.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += len;
  }
  return true;
}

// The formula text of -e or of FILE (a Base64 formula file or plain text).
bool formulaText(const Options& o, std::string& text, std::string& error) {
  // -e comes before --name, and both come before FILE; misfit lets only one be given.
  if (o.text) {
    text = *o.text;
    return true;
  }
  if (o.name) {
    text = builtinCatalogue().GetStr(*o.name);
    // An unknown catalogue name gives empty text, which is reported with the name.
    if (text.empty()) error = "不存在函数:" + *o.name + " !";
    return !text.empty();
  }
  std::string bytes;
  // FILE is the second positional argument, after the command.
  if (!readFileBytes(o.plain[1], bytes, &error)) return false;
  // Plain text: UTF-8 when it reads as UTF-8 (or has a mark), else the local code page.
  if (looksLikeFormulaFile(bytes))
    text = decodeFormulaFile(bytes);
  else
    text = validUtf8(bytes) ? bytes : decodeText(bytes);
  return true;
}

int compile(const std::string& text) {
  TGS gs;
  // Empty text is refused before compiling.
  if (text.empty()) return formulaError("程序长度不能为空!");
  std::vector<std::string> src, dst;
  // The text from GetModalStr is split into the lines that Compile takes, and each compiled line
  // is printed followed by a newline.
  const std::string stripped = GetModalStr(text);
  for (auto line : splitLines(stripped)) src.emplace_back(line);
  if (!gs.Compile(src, dst)) return formulaError(gs.FErrorString);
  std::string out;
  for (const auto& line : dst) out += line + "\n";
  print(out);
  return 0;
}

// Daily files hold one bar a date; anything else is read as 1-minute bars.
TWeekStyle ownPeriod(const Tstock& s) {
  // Fewer than two bars count as daily.
  for (int i = 1; i < s.fcount; ++i)
    if (s.Fp[i].Srq == s.Fp[i - 1].Srq) return wsmin1;
  return wsDay;
}

bool feedBars(TGS& gs, const std::vector<Price>& all) {
  // Keeps the newest kMaxBars bars: when the input holds kMaxBars + 5 bars, the oldest five are
  // dropped.
  std::size_t first = all.size() > static_cast<std::size_t>(kMaxBars) ? all.size() - kMaxBars : 0;
  std::vector<Price> bars(all.begin() + static_cast<std::ptrdiff_t>(first), all.end());
  auto column = [&](auto field) {
    std::vector<double> v;
    v.reserve(bars.size());
    for (const Price& p : bars) v.push_back(field(p));
    return v;
  };
  // amount is Scjl and vol is Scje, matching the first and second quantity columns the help text
  // names.
  const std::pair<const char*, std::vector<double>> series[] = {
      {"date", column([](const Price& p) { return double(p.Srq); })},
      {"time", column([](const Price& p) { return double(p.Ssj); })},
      {"open", column([](const Price& p) { return double(p.Spk); })},
      {"high", column([](const Price& p) { return double(p.Spg); })},
      {"low", column([](const Price& p) { return double(p.Spd); })},
      {"close", column([](const Price& p) { return double(p.Sps); })},
      {"amount", column([](const Price& p) { return double(p.Scjl); })},
      {"vol", column([](const Price& p) { return double(p.Scje); })},
  };
  // Stops at the first series AddAll refuses; the caller then prints FErrorString.
  for (const auto& [name, v] : series)
    if (!gs.AddAll(name, v.data(), static_cast<int>(v.size()))) return false;
  return true;
}

// The series the table shows: the drawn ones, or every computed one with --all.
std::vector<const Tbian*> tableSeries(TGS& gs, bool all) {
  std::vector<const Tbian*> out;
  auto add = [&](const Tbian* b) {
    // Null pointers and series already listed are skipped, so each series appears once, in the
    // order first met.
    if (b && std::find(out.begin(), out.end(), b) == out.end()) out.push_back(b);
  };
  if (all) {
    for (std::size_t i = 0; i < gs.namebian.size(); ++i) add(&gs.namebian.at(i));
    return out;
  }
  for (const auto& entry : gs.LineName) {
    if (entry.rfind("syline=", 0) != 0) continue;
    // "syline=MA5::..." gives "ma5"; without "::", find gives npos and substr takes the rest of
    // the entry.
    std::string name = toLowerAscii(entry.substr(7, entry.find("::") - 7));
    // A name that is also a single value in ls is printed as a "#ls" line instead of a column.
    if (!gs.ls.find(name)) add(gs.namebian.find(name));
  }
  return out;
}

std::string report(TGS& gs, bool all) {
  std::string out;
  for (const auto& entry : gs.LineName) out += "#line " + entry + "\n";
  for (const auto& text : gs.ls.texts()) out += "#ls " + text + "\n";
  auto series = tableSeries(gs, all);
  out += "date,time,";
  // The column names follow the series order, separated by commas, with no trailing comma.
  for (std::size_t k = 0; k < series.size(); ++k) out += (k ? "," : "") + series[k]->name;
  out += "\n";
  // A bar without a date or time (an imported file may lack them) leaves the field empty.
  auto stamp = [&](const char* name, int i) {
    Tbian* b = gs.mainbian->find(name);
    // Date and time are printed with no decimals.
    return b && i < b->len ? formatFixed(b->value[i], 0) : std::string();
  };
  for (int i = 0; i < gs.getdatalen(); ++i) {
    out += stamp("date", i) + "," + stamp("time", i) + ",";
    for (std::size_t k = 0; k < series.size(); ++k) {
      if (k) out += ",";
      double v = series[k]->value[i];
      // An invalid value leaves its field empty, and the comma before it still keeps the column.
      if (isValid(v)) out += formatFixed(v, 6);
    }
    out += "\n";
  }
  return out;
}

// Loads the bar file of --bars at the chosen period into `gs`; 0 on success,
// else the exit code.
int loadBars(const Options& o, MessageSink& sink, TGS& gs, std::shared_ptr<TInfoRecord>& finance) {
  Tstock s(&sink);
  s.fileName = *o.bars;
  // An unreadable bar file exits with 1 and names the file.
  if (!s.LoadBars()) {
    std::fprintf(stderr, "%s: cannot read %s\n", kTool, o.bars->c_str());
    return 1;
  }
  // The default is the file's own period. --period replaces it, and an unknown name or wsNone is a
  // usage error with exit code 2.
  TWeekStyle period = ownPeriod(s);
  if (o.period) {
    auto p = ParseWeekStyle(*o.period);
    if (!p || *p == wsNone) return usage("unknown period '" + *o.period + "'");
    period = *p;
  }
  // Every row from 0 to fcount − 1 is revealed before Bars builds the bars of the period.
  s.startrow = 0;
  s.Setlastrow(s.fcount - 1);
  s.RevealRange();
  gs.sink = &sink;
  gs.ZhouQi = period;
  // The label and the name both come from the bar file name without its extension.
  gs.StkLabel = gs.StkName = std::filesystem::path(*o.bars).stem().string();
  if (!feedBars(gs, s.Bars(period))) return formulaError(gs.FErrorString);
  // The contract's capital, as a chart pane gets it before every run.
  supplyFuturesFinance(gs, finance);
  return 0;
}

int run(const Options& o, const std::string& text) {
  int repeat = 1;
  if (o.repeat) {
    // Unreadable text reads as 0 and is refused like 0 or a negative count.
    repeat = strToIntDef(*o.repeat, 0);
    if (repeat < 1) return usage("--repeat needs a positive integer, got '" + *o.repeat + "'");
  }
  StreamSink sink(std::cerr);
  TGS gs(nullptr);
  std::shared_ptr<TInfoRecord> finance;
  if (int rc = loadBars(o, sink, gs, finance)) return rc;
  const std::string params = o.params.value_or("");
  // Compiles with the parameters; a failure prints the formula error and exits with 1.
  if (!gs.SetProgText(text, params)) return formulaError(gs.FErrorString);
  if (o.repeat) {
    std::vector<double> micros;
    for (int i = 0; i < repeat; ++i) {
      auto t0 = std::chrono::steady_clock::now();
      // Only Run is timed, and each run works on the same loaded bars.
      bool ok = gs.Run(params);
      auto t1 = std::chrono::steady_clock::now();
      if (!ok) return formulaError(gs.FErrorString);
      micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    // nth_element puts the middle value at size / 2: with 5 runs that is the third fastest, and
    // with 4 runs also the third, the upper of the two middle values.
    std::nth_element(micros.begin(), micros.begin() + micros.size() / 2, micros.end());
    std::string line = "run_us " + formatFixed(micros[micros.size() / 2], 1) + "\n";
    // Without --quiet the report, which reflects the last run, comes before the timing line.
    print(o.quiet ? line : report(gs, o.all) + line);
    return 0;
  }
  print(report(gs, o.all));
  return 0;
}

int catalogue(const Options& o) {
  const TFuncStr& cat = builtinCatalogue();
  // "catalogue show NAME" prints the text with CR removed; an unknown name is a formula error with
  // exit code 1.
  if (o.plain.size() == 3 && o.plain[1] == "show") {
    std::string text = cat.GetStr(o.plain[2]);
    if (text.empty()) return formulaError("不存在函数:" + o.plain[2] + " !");
    std::string out;
    for (char c : text)
      if (c != '\r') out += c;
    print(out);
    return 0;
  }
  if (o.plain.size() != 1) return usage("catalogue takes no argument but show NAME");
  int type = kFuncTypeAll;
  if (o.type) {
    // Unreadable text reads as 0, and only the three type constants pass.
    type = strToIntDef(*o.type, 0);
    if (type != kFuncTypeAll && type != kFuncTypeOrdinary && type != kFuncTypeAdvanced)
      return usage("--type is 1, 2 or -1, got '" + *o.type + "'");
  }
  std::vector<std::string> names;
  cat.GetList(type, names);
  std::string out;
  for (const auto& n : names) out += n + "\n";
  print(out);
  return 0;
}

int exportData(const Options& o, const std::string& text) {
  StreamSink sink(std::cerr);
  TGS gs(nullptr);
  std::shared_ptr<TInfoRecord> finance;
  if (int rc = loadBars(o, sink, gs, finance)) return rc;
  if (!gs.SetProgText(text, o.params.value_or(""))) return formulaError(gs.FErrorString);
  const std::string& kind = *o.as;
  const std::filesystem::path to = *o.to;
  // misfit has already limited kind to five words, so anything that reaches the last branch is
  // ints.
  bool ok = kind == "raw"       ? DataToFile(gs, to)
            : kind == "text"    ? SaveToFile(gs, to)
            : kind == "csv"     ? SaveToExcel(gs, to, false)
            : kind == "csv-all" ? SaveToExcel(gs, to, true)
                                : SavetoTDX(gs, to);
  if (!ok) {
    std::fprintf(stderr, "%s: cannot write %s\n", kTool, o.to->c_str());
    return 1;
  }
  print(*o.to + " 保存完成!\n");
  return 0;
}

int importData(const Options& o) {
  StreamSink sink(std::cerr);
  TGS gs(nullptr);
  gs.sink = &sink;
  const std::string& path = o.plain[1];
  gs.StkLabel = gs.StkName = std::filesystem::path(path).stem().string();
  bool ran = false;
  // ran tells whether loading also ran the formula.
  if (!DataFromFile(gs, path, &ran)) return formulaError("加载:" + path + " 失败!");
  // pg1 not being empty marks a compiled formula. The extra run happens only when
  // supplyFuturesFinance gave a record; otherwise the formula's error text is printed.
  if (!ran && !gs.pg1.empty()) {
    // Loaded and compiled: run again with the capital a chart pane would give it.
    std::shared_ptr<TInfoRecord> finance;
    supplyFuturesFinance(gs, finance);
    if (finance) ran = gs.Run();
  }
  if (!ran) return formulaError(gs.FErrorString);
  print(report(gs, o.all));
  return 0;
}

// Checks the options of one command; an empty text when they fit.
std::string misfit(const Options& o, const std::string& command) {
  // These options belong to run and export, and compile and catalogue refuse them.
  const bool runOptions = o.bars || o.period || o.params || o.all || o.repeat || o.quiet;
  const int sources = (o.text ? 1 : 0) + (o.name ? 1 : 0);
  if (command == "catalogue") {
    // catalogue accepts only --type and --home.
    if (runOptions || sources || o.to || o.as) return "catalogue takes only --type";
    return {};
  }
  if (o.type) return "--type goes with catalogue";
  if (command == "import") {
    if (o.plain.size() != 2) return "import needs one PATH";
    if (o.bars || o.period || o.params || o.repeat || o.quiet || sources || o.to || o.as)
      return "import takes only --all";
    return {};
  }
  // A formula needs exactly one source, and FILE counts only without -e or --name. "run --bars
  // b.txt f.txt" has plain {run, f.txt}, while "run --bars b.txt -e X" has plain {run}.
  if (sources > 1 || o.plain.size() != (sources ? 1u : 2u)) return "expected one formula: FILE, -e TEXT or --name NAME";
  if (command != "export" && (o.to || o.as)) return "--to and --as go with export";
  if (command == "compile" && runOptions) return "compile takes no run options";
  if (command != "compile" && !o.bars) return command + " needs --bars FILE";
  if (command == "export") {
    if (!o.to || !o.as) return "export needs --to PATH and --as KIND";
    const std::string& k = *o.as;
    if (k != "raw" && k != "text" && k != "csv" && k != "csv-all" && k != "ints")
      return "--as is raw, text, csv, csv-all or ints, got '" + k + "'";
    // --all, --repeat and --quiet are refused for export even though run accepts them.
    if (o.all || o.repeat || o.quiet) return "export takes no --all, --repeat or --quiet";
  }
  // --quiet only shortens the output of --repeat.
  if (o.quiet && !o.repeat) return "--quiet goes with --repeat";
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  Options o = parse(argc, argv);
  // Help wins over parse errors and runs nothing else.
  if (o.help) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (!o.error.empty()) return usage(o.error);
  // The program directory is set before any file is read, so the files the help lists for --home
  // are looked up under it.
  if (o.home) setProgramDir(*o.home);
  if (o.plain.empty()) return usage("expected a command");
  const std::string command = o.plain[0];
  if (command != "compile" && command != "run" && command != "catalogue" && command != "export" &&
      command != "import")
    return usage("unknown command '" + command + "'");
  if (std::string why = misfit(o, command); !why.empty()) return usage(why);
  // catalogue and import need no formula text.
  if (command == "catalogue") return catalogue(o);
  if (command == "import") return importData(o);

  std::string text, error;
  if (!formulaText(o, text, error)) {
    // --name failures print the message as a formula error, while file failures carry the tool
    // name; both exit with 1.
    if (o.name) return formulaError(error);
    std::fprintf(stderr, "%s: %s\n", kTool, error.c_str());
    return 1;
  }
  if (command == "compile") return compile(text);
  // Any command left at this point is run or export.
  return command == "run" ? run(o, text) : exportData(o, text);
}
