// corvane-bars: inspect a bar file through the replay series.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "common/messages.h"
#include "common/paths.h"
#include "market/barline.h"
#include "market/fixed4.h"
#include "market/tstock.h"
#include "toolargs.h"

namespace {

using namespace corvane;

constexpr const char* kTool = "corvane-bars";

constexpr const char* kHelp = R"(Usage:
  corvane-bars info FILE
  corvane-bars resample FILE --period P [--start R] [--last R]
  corvane-bars replay FILE --start R --last R --period P --ops LIST

Loads a bar file (daily or 1-minute lines) into the replay series and prints what it holds.

  info      loads the whole file, reveals every row and builds all 17 aggregations; prints
            "bars N", one line "ORDINAL NAME COUNT" per period 0..16, "first YYYYMMDD" and
            "last YYYYMMDD" (0 for an empty file).
  resample  reveals rows R..R (default: all rows) and prints the aggregation of period P,
            one bar a line: date,hhmm,open,high,low,close,q1,q2 (numbers "%.4f").
            A range outside the file reveals nothing (as the series does).
  replay    reveals --start..--last, runs the comma-separated operations of --ops, then prints
            "nIndex N", "startrow N", "lastrow N" and the aggregation of P as resample does.
            Operations: next (reveal one bar), back (hide the newest bar), step:P2 (reveal
            until one bar of P2 completes), recal:P2 (rebuild from row 0 to the cursor),
            date:YYYYMMDD (date search; when found the cursor goes to row - 1 and the
            aggregations are rebuilt for P).

P is a period name (wsmin1 wsMin3 wsMin5 wsmin10 wsMin15 wsMin30 wsMin60 wsMin120 wsMin240
wsMin480 wsDay wsWeek wsMonth wsDay45 wsJi wsYear wsFenBi wsNone, any letter case) or its
ordinal 0..17. Malformed lines are reported once on standard error; loading goes on.

Options:
  --home DIR   program directory (accepted for symmetry with the other tools)
  --help       this text
)";

// Writes one CSV line in the order the help text gives. The date comes first, then the time padded
// to four characters by appendPadded, then open, high, low, close and the two quantity fields,
// each formatted by appendFixed4.
void appendBar(std::string& out, const Price& p) {
  out += std::to_string(p.Srq);
  out += ',';
  appendPadded(out, p.Ssj, 4);
  for (float v : {p.Spk, p.Spg, p.Spd, p.Sps, p.Scjl, p.Scje}) {
    out += ',';
    appendFixed4(out, v);
  }
  out += '\n';
}

// Bars(period) yields the aggregation built over the rows revealed so far, so the output depends
// on the range and operations applied before it.
void printBars(std::string& out, const Tstock& s, TWeekStyle period) {
  for (const Price& p : s.Bars(period)) appendBar(out, p);
}

void flush(const std::string& out) { std::fwrite(out.data(), 1, out.size(), stdout); }

// Resets startrow to 0 so that RevealRange covers the file from its first row up to the lastrow
// the caller set. Then it reports, for each of the kPeriodCount periods, how many aggregated bars
// exist.
int info(Tstock& s) {
  s.startrow = 0;
  s.RevealRange();  // lastrow already points at the last row
  std::string out = "bars " + std::to_string(s.fcount) + "\n";
  for (int i = 0; i < kPeriodCount; ++i) {
    const auto ws = static_cast<TWeekStyle>(i);
    out += std::to_string(i) + " " + std::string(WeekStyleName(ws)) + " " + std::to_string(s.Bars(ws).size()) + "\n";
  }
  // The fcount check keeps front() and back() from being called on an empty Fp; an empty file
  // prints 0 for both dates.
  out += "first " + std::to_string(s.fcount ? s.Fp.front().Srq : 0) + "\n";
  out += "last " + std::to_string(s.fcount ? s.Fp.back().Srq : 0) + "\n";
  flush(out);
  return 0;
}

// Splits the operation at its first colon; the name is trimmed and lowercased, while the argument
// is kept as written. Returns false with error set only for unknown operations or bad arguments.
bool runOp(Tstock& s, const std::string& op, TWeekStyle period, std::string& error) {
  const auto colon = op.find(':');
  const std::string name = toLowerAscii(trimBlanks(op.substr(0, colon)));
  const std::string arg = colon == std::string::npos ? "" : op.substr(colon + 1);
  // next and back are accepted only without a colon, so "next:1" falls through to "unknown
  // operation".
  if (name == "next" && colon == std::string::npos) { s.Next(); return true; }
  if (name == "back" && colon == std::string::npos) { s.Pri(); return true; }
  if (name == "step" || name == "recal") {
    auto p = ParseWeekStyle(arg);
    if (!p) { error = "unknown period '" + arg + "' in " + op; return false; }
    // Conditional expression used only for its side effect: NextStep reveals until a bar of p
    // completes, ReCal rebuilds from row 0.
    name == "step" ? s.NextStep(*p) : s.ReCal(*p);
    return true;
  }
  if (name == "date") {
    auto d = parseInt(arg);
    if (!d) { error = "date:YYYYMMDD needs an integer date, got '" + arg + "'"; return false; }
    // A date that is not found is only reported on standard error and still counts as success.
    // When it is found, the cursor is placed one row before sdateLine and the aggregations are
    // rebuilt for the command's period.
    if (s.GetInfBydate(static_cast<double>(*d))) {
      std::fprintf(stderr, "已找到当前日期\n");
      s.nIndex = s.sdateLine - 1;
      s.ReCal(period);
    } else {
      std::fprintf(stderr, "没找到当前日期\n");
    }
    return true;
  }
  error = "unknown operation '" + op + "'";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  auto args = tools::parseArgs(argc, argv, {"period", "start", "last", "ops", "home"});
  if (args.help) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (!args.error.empty()) return tools::usageError(args.error, kTool);
  if (args.plain.size() != 2) return tools::usageError("expected a command and a FILE", kTool);
  // --home only changes the program directory; the bar file path is taken as given.
  if (auto home = args.get("home")) setProgramDir(*home);
  const std::string command = args.plain[0];
  if (command != "info" && command != "resample" && command != "replay")
    return tools::usageError("unknown command '" + command + "'", kTool);

  // info prints every period, so only resample and replay need --period.
  std::optional<TWeekStyle> period;
  if (command != "info") {
    auto text = args.get("period");
    if (!text) return tools::usageError("--period is required", kTool);
    period = ParseWeekStyle(*text);
    if (!period) return tools::usageError("unknown period '" + *text + "'", kTool);
  }
  auto start = args.getInt("start");
  auto last = args.getInt("last");
  // getInt can set args.error on a non-integer value, so the error is checked again after reading
  // start and last.
  if (!args.error.empty()) return tools::usageError(args.error, kTool);
  if (command == "replay" && (!start || !last || !args.get("ops")))
    return tools::usageError("replay needs --start, --last and --ops", kTool);

  // Load messages, such as malformed lines, are written through this sink to standard error.
  StreamSink sink(std::cerr);
  Tstock s(&sink);
  s.fileName = args.plain[1];
  if (!s.LoadBars()) {
    std::fprintf(stderr, "%s: cannot read %s\n", kTool, args.plain[1].c_str());
    return 1;
  }
  if (command == "info") {
    s.Setlastrow(s.fcount - 1);
    return info(s);
  }
  // Missing bounds default to the whole file; for an empty file the default last row is -1.
  s.startrow = start.value_or(0);
  s.Setlastrow(last.value_or(s.fcount - 1));
  s.RevealRange();
  std::string out;
  if (command == "replay") {
    std::stringstream ops(*args.get("ops"));
    // Blank entries between commas are skipped. The first failing operation ends the run with a
    // usage error before anything is printed.
    for (std::string op; std::getline(ops, op, ',');) {
      if (trimBlanks(op).empty()) continue;
      std::string error;
      if (!runOp(s, std::string(trimBlanks(op)), *period, error)) return tools::usageError(error, kTool);
    }
    out += "nIndex " + std::to_string(s.nIndex) + "\nstartrow " + std::to_string(s.startrow) + "\nlastrow " +
           std::to_string(s.lastrow()) + "\n";
  }
  printBars(out, s, *period);
  flush(out);
  return 0;
}
