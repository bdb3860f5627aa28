// corvane-archive: review training archives of log.mt3 without the window.
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <string>

#include "common/format.h"
#include "common/messages.h"
#include "common/paths.h"
#include "trading/archive.h"
#include "trading/performance.h"

namespace {

using namespace corvane;

// Printed to standard output for -h or --help, and to standard error after every usage error.
constexpr const char* kUsage =
    "Usage: corvane-archive [--home DIR] COMMAND OPTION\n"
    "\n"
    "Reviews the training archives kept in log.mt3 of the program directory.\n"
    "\n"
    "Commands:\n"
    "  list --user U         the user's archives (U as typed at the login, or stored with its\n"
    "                        \"kvt\" prefix): number, name, initial funds, end funds, memo\n"
    "  trades --archive A    the archive's trades, then its statistics text\n"
    "  orders --archive A    the archive's pending-order events in the order they happened:\n"
    "                        order id, event, kind, price, lots, stop, target, bars left,\n"
    "                        bar date, fill price (fills only), note\n"
    "  equity --archive A    the equity curve, one \"i,equity\" line per point\n"
    "  report --archive A    performance summary, one \"key<TAB>value\" line per figure\n"
    "\n"
    "Options:\n"
    "  --home DIR            program directory holding log.mt3 (default: CORVANE_HOME or\n"
    "                        the directory of this program)\n"
    "  -h, --help            show this help\n"
    "\n"
    "Fields are separated by tabs. Exit status: 0 done, 1 the archive database could not\n"
    "be read, 2 wrong usage.\n";

// One command word plus its options; a repeated option keeps only its last value because the map
// entry is overwritten.
struct Arguments {
  std::string command;
  std::map<std::string, std::string> options;  // "--user" -> value
};

// Returns exit code 2 so that callers can return its result directly.
int usageError(const std::string& problem) {
  std::cerr << "corvane-archive: " << problem << "\n\n" << kUsage;
  return 2;
}

// Every argument starting with "--" takes the next argument as its value, even one that itself
// starts with "--": "--user --archive" stores "--archive" as the user. The first other word
// becomes the command and any further word is rejected. The problem text is set only when no
// arguments are returned.
std::optional<Arguments> parse(int argc, char** argv, std::string& problem) {
  Arguments args;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--", 0) == 0) {
      if (i + 1 >= argc) {
        problem = arg + " needs a value";
        return std::nullopt;
      }
      // The pre-increment consumes the value so that the loop does not read it again as a command.
      args.options[arg] = argv[++i];
    } else if (args.command.empty()) {
      args.command = arg;
    } else {
      problem = "unexpected argument " + arg;
      return std::nullopt;
    }
  }
  if (args.command.empty()) problem = "no command given";
  return args.command.empty() ? std::nullopt : std::optional<Arguments>(args);
}

// A name without the "kvt" prefix is looked up twice. For "ann", the "kvtann" rows are inserted
// before the "ann" rows, so they are numbered first. A failure in either lookup returns 1.
int listArchives(ArchiveStore& store, const std::string& user) {
  auto rows = store.ListArchives(user);
  if (!rows) return 1;
  // A name as typed at the login: the program keeps its archives under "kvt" + name.
  if (user.rfind("kvt", 0) != 0) {
    auto loggedIn = store.ListArchives("kvt" + user);
    if (!loggedIn) return 1;
    rows->insert(rows->begin(), loggedIn->begin(), loggedIn->end());
  }
  // Numbering starts at 1 and runs across the combined list.
  int number = 0;
  for (const auto& r : *rows)
    std::cout << ++number << '\t' << r.sSaveID << '\t' << r.ncszj << '\t' << r.Zzc << '\t' << r.sMemo << '\n';
  return 0;
}

// The trades are filled into the list, while the returned optional carries the statistics text. An
// empty optional means the load failed.
int showTrades(ArchiveStore& store, const std::string& archive) {
  std::vector<TradeListLine> list;
  auto stats = store.LoadArchiveTrades(archive, list);
  if (!stats) return 1;
  for (const auto& line : list) {
    std::cout << line.caption;
    for (const auto& value : line.values) std::cout << '\t' << value;
    std::cout << '\n';
  }
  std::cout << *stats;
  if (!stats->empty() && stats->back() != '\n') std::cout << '\n';  // end the last line on a terminal
  return 0;
}

// A note is free text: tabs and line breaks in it become spaces so that each
// event stays one line of tab-separated fields.
std::string oneLine(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return text;
}

// Each event prints eleven tab-separated fields. The fill price is empty for events other than
// fills, but its tab is still written so the column count stays the same.
int showOrders(ArchiveStore& store, const std::string& archive) {
  auto events = store.LoadOrderEvents(archive);
  if (!events) return 1;
  for (const auto& e : *events) {
    const PendingOrder& o = e.order;
    std::cout << o.id << '\t' << OrderEventCaption(e.event) << '\t' << OrderKindCaption(o.kind) << '\t'
              << formatNum(o.price) << '\t' << formatNum(o.lots) << '\t' << formatNum(o.stopLoss) << '\t'
              << formatNum(o.takeProfit) << '\t' << o.barsLeft << '\t' << e.barDate << '\t'
              << (e.event == OrderEvent::Filled ? formatNum(e.fillPrice) : std::string()) << '\t' << oneLine(e.note)
              << '\n';
  }
  return 0;
}

int showEquity(ArchiveStore& store, const std::string& archive) {
  auto points = store.LoadEquityCurve(archive);
  if (!points) return 1;
  // Unlike the other commands, this output uses a comma between the index and the equity.
  for (const auto& p : *points) std::cout << p.index << ',' << p.sProperty << '\n';
  return 0;
}

// The archive row is read first for its initial funds, which are parsed with 0 as the default.
// Only a missing row is reported through the sink. Failures loading the curve or the trades return
// 1 without a message here.
int showReport(ArchiveStore& store, MessageSink& sink, const std::string& archive) {
  auto row = store.LoadArchiveRow(archive);
  if (!row) {
    sink.show(MessageKind::Error, "找不到存档：" + archive);
    return 1;
  }
  std::vector<TradeListLine> trades;
  auto points = store.LoadEquityCurve(archive);
  if (!points || !store.LoadArchiveTrades(archive, trades)) return 1;
  auto summary = computePerformance(trades, *points, strToFloatDef(row->ncszj, 0));
  for (const auto& [key, value] : performanceLines(summary)) std::cout << key << '\t' << value << '\n';
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Help is scanned before parsing, so -h or --help anywhere wins, even as an option's value:
  // "trades --archive -h" prints the help.
  for (int i = 1; i < argc; ++i)
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::cout << kUsage;
      return 0;
    }
  std::string problem;
  auto args = parse(argc, argv, problem);
  if (!args) return usageError(problem);
  auto option = [&](const char* name) -> std::optional<std::string> {
    auto it = args->options.find(name);
    return it == args->options.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
  // The map is ordered, so when several options are unknown, the alphabetically first one is
  // reported.
  for (const auto& [name, value] : args->options)
    if (name != "--home" && name != "--user" && name != "--archive") return usageError("unknown option " + name);
  // The program directory must be set before the store is built so that it reads log.mt3 from
  // there.
  if (auto home = option("--home")) setProgramDir(*home);

  StreamSink sink(std::cerr, "corvane-archive: ");
  ArchiveContext context;
  ArchiveStore store(context, sink);
  const std::string& command = args->command;
  // The list command is handled before the archive check and ignores --archive. The other commands
  // ignore --user.
  if (command == "list") {
    auto user = option("--user");
    return user ? listArchives(store, *user) : usageError("list needs --user U");
  }
  auto archive = option("--archive");
  // The command is validated before --archive, so a wrong command is reported as unknown rather
  // than as lacking an archive.
  if (command != "trades" && command != "orders" && command != "equity" && command != "report")
    return usageError("unknown command " + command);
  if (!archive) return usageError(command + " needs --archive A");
  if (command == "trades") return showTrades(store, *archive);
  if (command == "orders") return showOrders(store, *archive);
  if (command == "equity") return showEquity(store, *archive);
  // By this point report is the only command left.
  return showReport(store, sink, *archive);
}
