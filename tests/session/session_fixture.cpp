/*
 * Builds bar lists and text data files for session tests, a formula catalogue served from a map,
 * and a Harness that owns a temporary home, a collecting sink and a session logged in as alice.
 * The program directory is global: the constructor points it at the home before the session
 * exists, and the destructor points it back. Tests write files with writeBars before load; trades,
 * directions and equity then read the current archive back.
 */
#include "session_fixture.h"

#include <algorithm>
#include <chrono>
#include <fstream>

#include "common/format.h"
#include "common/paths.h"

namespace corvane::sessiontest {

// Keys are upper case because GetStr upper-cases the name before looking it up, so a test adding a
// text must use an upper-case key.
TestCatalogue::TestCatalogue() {
  texts["MA"] = "MA1:MA(CLOSE,3);";
  texts["VOL"] = "VOLUME:VOL;";
  texts["MACD"] = "DIF:EMA(CLOSE,2)-EMA(CLOSE,4);DEA:EMA(DIF,2);";
}

std::string TestCatalogue::GetStr(std::string_view name) const {
  auto it = texts.find(toUpperAscii(name));
  return it == texts.end() ? std::string() : it->second;
}

std::vector<Bar> calendarBars(int n) {
  using namespace std::chrono;
  std::vector<Bar> bars;
  sys_days day = year{2000} / January / 3;
  for (int i = 0; i < n; ++i, day += days{1}) {
    const year_month_day ymd{day};
    // Packs the day as YYYYMMDD, so 2000-01-03 gives 20000103; weekend days are not skipped.
    const int date = int(ymd.year()) * 10000 + int(unsigned(ymd.month())) * 100 + int(unsigned(ymd.day()));
    // Closes cycle through 1000..1049, so i = 50 is 1000 again; each bar spans two points either
    // side of its close.
    const double c = 1000 + i % 50;
    bars.push_back({date, 930, c - 1, c + 2, c - 2, c});
  }
  return bars;
}

std::vector<Bar> dayBars(int date, const std::vector<double>& closes, int firstTime) {
  std::vector<Bar> bars;
  double open = closes.empty() ? 0 : closes[0];
  // Converts HHMM to minutes since midnight and back on each bar: 959 is 599 minutes, and the next
  // bar, at 600, is written 1000.
  int minutes = firstTime / 100 * 60 + firstTime % 100;
  for (double c : closes) {
    bars.push_back({date, minutes / 60 * 100 + minutes % 60, open, std::max(open, c) + 1, std::min(open, c) - 1, c});
    open = c;
    ++minutes;
  }
  return bars;
}

Harness::Harness(std::optional<std::uint64_t> seed) {
  setProgramDir(home.path());
  SessionOptions options;
  options.catalogue = &catalogue;
  options.mainFormulas = {"MACD"};
  options.seed = seed;
  // Shared so every copy of the clock moves one time point; each call adds a second before
  // returning, so the first reading is the start plus one second.
  auto t = std::make_shared<std::chrono::system_clock::time_point>(
      std::chrono::system_clock::from_time_t(1700000000));
  options.clock = [t] { return *t += std::chrono::seconds(1); };
  session = std::make_unique<TrainingSession>(sink, options);
  session->lifeCycle().LoginWithoutService("alice");
}

Harness::~Harness() { setProgramDir(executableDir()); }

void Harness::writeBars(const std::string& code, const std::vector<Bar>& bars, bool daily) {
  writeBarFile(home.path() / (daily ? "daydata" : "mindata") / (code + ".txt"), bars, daily);
}

void writeBarFile(const std::filesystem::path& file, const std::vector<Bar>& bars, bool daily) {
  std::filesystem::create_directories(file.parent_path());
  // Binary so the \r\n line ends are written unchanged.
  std::ofstream out(file, std::ios::binary);
  for (const Bar& b : bars) {
    out << b.date;
    // Pads the time to four digits, so 901 is written 0901.
    if (!daily) out << "," << (b.time < 1000 ? "0" : "") << b.time;
    out << "," << formatNum(b.open) << "," << formatNum(b.high) << "," << formatNum(b.low) << ","
        << formatNum(b.close) << ",100.0000,50.0000\r\n";
  }
}

void Harness::load(const std::string& code, int start, int last, const std::string& funds) {
  s().lifeCycle().NewTraining(funds, "test", [](const std::string&) { return false; });
  s().instrumentLoader().LoadAtRange(code, start, last);
  // Drops the messages from loading, so a test sees only what follows.
  sink.messages.clear();
}

std::unique_ptr<TrainingSession> Harness::nextProgram(MessageSink& sink) {
  // Seed and clock are left at their defaults here, unlike in the constructor; the new session
  // points at this harness's catalogue, so it must not outlive the harness.
  SessionOptions options;
  options.catalogue = &catalogue;
  options.mainFormulas = {"MACD"};
  auto again = std::make_unique<TrainingSession>(sink, options);
  if (!again->lifeCycle().LoginWithoutService("alice")) return nullptr;
  return again;
}

bool Harness::saw(const std::string& text) const {
  // Matches a whole message exactly, not part of one.
  auto all = texts();
  return std::find(all.begin(), all.end(), text) != all.end();
}

std::vector<Harness::Trade> Harness::trades() {
  std::vector<TradeListLine> lines;
  s().archive().LoadArchiveTrades(s().context().currentArchive, lines);
  std::vector<Trade> out;
  for (const auto& l : lines)
    out.push_back({l.value("sTradeDirect"), l.value("sQuantity"), l.value("sPrice"), l.value("sProfit"),
                   l.value("sRemain"), l.value("sPicPath")});
  return out;
}

std::vector<std::string> Harness::directions() {
  std::vector<std::string> out;
  for (const auto& t : trades()) out.push_back(t.direction + " " + t.quantity);
  return out;
}

std::vector<std::string> Harness::equity() {
  std::vector<std::string> out;
  if (auto points = s().archive().LoadEquityCurve(s().context().currentArchive))
    for (const auto& p : *points) out.push_back(p.sProperty);
  return out;
}

}  // namespace corvane::sessiontest
