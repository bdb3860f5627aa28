// Automatic play's formula: the values it defines — "CW" (share of the lots that
// could be opened), the signals "B" and "S", the limits "zs"/"zy" — read from the
// session's own run of the program over the replay's bars.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chart/chart_feed.h"
#include "formula/compiled_line.h"
#include "formula/tgs.h"
#include "market/replay_clock.h"

namespace corvane {

class FormulaCatalogue;

// A single value of that name, or the last value of a series of that name;
// nullopt when the formula defines neither.
std::optional<double> formulaValue(TGS& formula, std::string_view name);

// A signal counts when its last value is within 0.01 of 1.
bool signalOn(std::optional<double> value);

// The compiled program a formula run executes, as the chart's pane holds it.
struct SignalProgram {
  std::vector<CompiledLine> lines;
  std::vector<std::string> lineTexts;  // the lines as texts (parameters filled in): what tells programs apart
  std::string text, stripped;
  const FormulaCatalogue* catalogue = nullptr;  // where its references are looked up
  bool sameAs(const SignalProgram& other) const {
    return lineTexts == other.lineTexts && text == other.text && catalogue == other.catalogue &&
           lines.size() == other.lines.size();
  }
};

// The session's own run of a program over what the replay revealed of a period:
// the bars the chart of that period is fed (the newest 10,001, the newest as the
// aggregate of its revealed rows), on an emptied formula object as the chart runs
// its panes, so its values are the chart's without a chart pane being read. A run
// is made once per state of the replay (cursor, phase, period, program).
class SignalRun {
 public:
  SignalRun() = default;
  SignalRun(const SignalRun&) = delete;
  SignalRun& operator=(const SignalRun&) = delete;

  // The program to run; the results of the one before are forgotten when it differs.
  void Install(SignalProgram program);
  const SignalProgram& program() const { return program_; }
  // Runs the program over `period` as revealed by `clock` unless that was run last.
  // False when there is no program or no bar, or the run failed (error()).
  bool RunOver(const ReplayClock& clock, TWeekStyle period);
  // A value the last run defines at its newest bar (see formulaValue).
  std::optional<double> value(std::string_view name);
  const std::string& error() const { return error_; }

 private:
  struct State {
    int cursor = -1;
    bool whole = false;
    TWeekStyle period = wsNone;
    int barCount = -1;
    bool operator==(const State&) const = default;
  };
  SignalProgram program_;
  std::unique_ptr<TGS> formula_;
  std::shared_ptr<TInfoRecord> finance_;
  BarColumns columns_;
  std::optional<State> ran_;
  bool ok_ = false;
  std::string error_;
};

}  // namespace corvane
