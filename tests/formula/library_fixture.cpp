/*
 * Supplies bar data to the formula tests and loads it into a TGS. sampleBars holds a fixed six-bar
 * series built once on first call. readDailyFile parses comma-separated daily files into the same
 * Bar layout. feedBars then hands each Bar field to the TGS as a named series and attaches a
 * finance record so capital-based formulas have a value.
 */
#include "library_fixture.h"

#include <fstream>
#include <sstream>

namespace corvane::testing {

const std::vector<Bar>& sampleBars() {
  // Function-local static, built on the first call and shared by every caller through the returned
  // reference; each row's last two numbers go to vol, then amount, following the struct order.
  static const std::vector<Bar> bars = {
      {20130326, 930, 22.59, 22.59, 22.08, 22.14, 55977300, 1248606080},
      {20130327, 930, 22.17, 22.67, 21.92, 22.15, 38599693, 859815744},
      {20130328, 930, 21.0, 21.0, 19.94, 20.02, 117504326, 2385878272},
      {20130329, 930, 20.02, 20.37, 19.64, 20.12, 56984842, 1139477760},
      {20130401, 930, 20.2, 20.6, 20.1, 20.39, 38554183, 786200256},
      {20130402, 930, 20.38, 20.9, 20.19, 20.44, 46305400, 952838144},
  };
  return bars;
}

std::vector<Bar> readDailyFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<Bar> bars;
  std::string line;
  while (std::getline(in, line)) {
    // Turning commas into spaces lets the stream extraction below split the fields; a trailing
    // carriage return is whitespace to it as well.
    for (char& c : line)
      if (c == ',') c = ' ';
    std::istringstream fields(line);
    Bar b{};
    b.time = 0;
    // The file lists amount before vol, the reverse of the struct, so the reads follow the file. A
    // line missing a field or holding text, such as a header, fails extraction and is dropped, and
    // an unopenable file yields no bars.
    if (fields >> b.date >> b.open >> b.high >> b.low >> b.close >> b.amount >> b.vol) bars.push_back(b);
  }
  // Drops from the front, so the newest kMaxBars lines are kept.
  if (bars.size() > static_cast<std::size_t>(kMaxBars)) bars.erase(bars.begin(), bars.end() - kMaxBars);
  return bars;
}

void feedBars(TGS& gs, const std::vector<Bar>& bars) {
  // Member pointers pair each series name with its Bar field, so one loop copies every column.
  const std::pair<const char*, double Bar::*> columns[] = {
      {"date", &Bar::date}, {"time", &Bar::time},  {"open", &Bar::open}, {"high", &Bar::high},
      {"low", &Bar::low},   {"close", &Bar::close}, {"vol", &Bar::vol},   {"amount", &Bar::amount}};
  for (const auto& [name, field] : columns) {
    std::vector<double> v;
    for (const Bar& b : bars) v.push_back(b.*field);
    gs.AddAll(name, v.data(), static_cast<int>(v.size()));
  }
  gs.FFINANCE = std::make_shared<TInfoRecord>();
  gs.FFINANCE->value[1] = 2e9f;  // total capital (hundreds)
  gs.FFINANCE->value[7] = 1e9f;  // capital in circulation (hundreds)
}

}  // namespace corvane::testing
