// A small home for session tests: a minute file built from a bar list, a test
// formula catalogue and a logged-in session with a clock that moves on.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/messages.h"
#include "formula/catalogue.h"
#include "session/session.h"
#include "support/testsupport.h"

namespace corvane::sessiontest {

struct Bar {
  int date, time;
  double open, high, low, close;
};

// "MA", "VOL", "MACD" in short forms plus whatever a test adds.
class TestCatalogue final : public FormulaCatalogue {
 public:
  TestCatalogue();
  std::string GetStr(std::string_view name) const override;
  std::map<std::string, std::string> texts;  // upper-case name -> text
};

// n daily bars on consecutive calendar days from 2000-01-03, closes 1000 + i % 50.
std::vector<Bar> calendarBars(int n);

// Bars of one day from 0901, one a minute, closes as given (open = previous
// close, high/low one point around the larger/smaller of open and close).
std::vector<Bar> dayBars(int date, const std::vector<double>& closes, int firstTime = 901);

// A data file of these bars in the system's text format (daily: no time column).
void writeBarFile(const std::filesystem::path& file, const std::vector<Bar>& bars, bool daily = false);

class Harness {
 public:
  // `seed` seeds every random choice of the run (none: from the clock).
  explicit Harness(std::optional<std::uint64_t> seed = 7);
  ~Harness();

  // Writes mindata/CODE.txt (or daydata/ for daily=true).
  void writeBars(const std::string& code, const std::vector<Bar>& bars, bool daily = false);
  // Loads CODE with rows start..last revealed; the run is active on a fresh archive.
  void load(const std::string& code, int start, int last, const std::string& funds = "1000000");

  std::vector<std::string> texts() const { return sink.texts(); }
  bool saw(const std::string& text) const;
  // Trade rows of the current archive, in order.
  struct Trade {
    std::string direction, quantity, price, profit, remain, picture;
  };
  std::vector<Trade> trades();
  std::vector<std::string> directions();
  std::vector<std::string> equity();
  // The program started again over the same home (after an orderly exit or a kill)
  // and logged in as the same user; null when the login failed.
  std::unique_ptr<TrainingSession> nextProgram(MessageSink& sink);

  testing::TempDir home;
  CollectingSink sink;
  TestCatalogue catalogue;
  std::unique_ptr<TrainingSession> session;
  TrainingSession& s() { return *session; }
};

}  // namespace corvane::sessiontest
