#include "session/signals.h"

#include <cmath>
#include <string>

#include "common/paths.h"
#include "formula/futures_info.h"

namespace corvane {

std::optional<double> formulaValue(TGS& formula, std::string_view name) {
  const std::string key = toLowerAscii(name);
  if (const auto* item = formula.ls.find(key); item && item->numeric) return item->value;
  // A series whose last bar has no value defines nothing at that bar.
  if (Tbian* series = formula.GetBian(key); series && series->last() != kInvalid) return series->last();
  return std::nullopt;
}

bool signalOn(std::optional<double> value) { return value && std::fabs(*value - 1) < 0.01; }

void SignalRun::Install(SignalProgram program) {
  if (program.sameAs(program_)) return;
  program_ = std::move(program);
  ran_.reset();
  formula_.reset();
  ok_ = false;
}

bool SignalRun::RunOver(const ReplayClock& clock, TWeekStyle period) {
  const std::vector<Price>& bars = clock.bars(period);
  const State state{clock.cursor(), clock.wholeNewest(), period, static_cast<int>(bars.size())};
  if (ran_ == state) return ok_;
  ran_ = state;
  ok_ = false;
  error_.clear();
  if (program_.lines.empty() || bars.empty()) {
    formula_.reset();
    return false;
  }
  // A new object for every run: the chart runs its panes on emptied bars too.
  formula_ = std::make_unique<TGS>();
  formula_->catalogue = program_.catalogue;
  formula_->SetProgram(program_.lines);
  formula_->pgs = program_.text;
  formula_->pg = program_.stripped;
  formula_->ZhouQi = period;
  const std::optional<Price> newest = clock.newestBar(period);
  MakeBarColumns(bars, clock.wholeNewest(), newest ? &*newest : nullptr, columns_);
  for (int c = 0; c < 8; ++c)
    formula_->AddAll(kBarColumnNames[c], columns_.values[static_cast<std::size_t>(c)].data(), columns_.count);
  supplyFuturesFinance(*formula_, finance_);
  ok_ = formula_->Run();
  if (!ok_) error_ = formula_->FErrorString;
  return ok_;
}

std::optional<double> SignalRun::value(std::string_view name) {
  // A failed run keeps what its lines before the failing one defined, as a chart pane does.
  if (!formula_) return std::nullopt;
  return formulaValue(*formula_, name);
}

}  // namespace corvane
