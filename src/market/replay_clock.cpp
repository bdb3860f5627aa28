#include "market/replay_clock.h"

#include <system_error>

#include "market/blind.h"

namespace corvane {

std::optional<Price> ReplayClock::present() const {
  if (stock_.fcount <= 0 || stock_.nIndex < 0 || stock_.nIndex >= stock_.fcount) return std::nullopt;
  return stock_.PresentBar(wholeNewest_);
}

std::optional<double> ReplayClock::presentPrice() const {
  const auto bar = present();
  return bar ? std::optional<double>(bar->Sps) : std::nullopt;
}

std::optional<ReplayClock::Step> ReplayClock::Advance(TWeekStyle stepPeriod, TWeekStyle basePeriod, bool twoStep) {
  // The file's last row shown by its open still has its close to show.
  if (stock_.Blast() && (wholeNewest_ || !twoStep)) return std::nullopt;
  const Step step{stock_.nIndex, twoStep && !wholeNewest_};
  if (step.secondHalf) {
    wholeNewest_ = true;
    return step;
  }
  if (stepPeriod == basePeriod)
    stock_.Next();
  else
    stock_.NextStep(stepPeriod);
  wholeNewest_ = !twoStep;
  return step;
}

bool ReplayClock::RevealNextRow(bool whole) {
  if (!stock_.Next()) return false;
  wholeNewest_ = whole;
  return true;
}

bool ReplayClock::StepBack() {
  if (stock_.startrow >= stock_.lastrow()) return false;
  stock_.Pri();
  return true;
}

void ReplayClock::JumpTo(int row) {
  stock_.nIndex = row;
  stock_.startrow = 0;
  stock_.Setlastrow(row);
  stock_.ReCal(wsmin1);
}

std::optional<int> ReplayClock::FirstRowOf(double date) {
  if (!stock_.GetInfBydate(date)) return std::nullopt;
  // The search may land on any bar of the date.
  int first = stock_.sdateLine;
  while (first > 0 && stock_.Fp[static_cast<std::size_t>(first - 1)].Srq == stock_.Fp[static_cast<std::size_t>(first)].Srq)
    --first;
  return first;
}

bool ReplayClock::Load(const std::filesystem::path& file) {
  stock_.fileName = file;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return false;
  stock_.LoadBars();
  // A saved range can reach past the end of the file: after a date search moved the
  // cursor back, every step still advances the last row. Up to the last bar instead of nothing.
  if (stock_.fcount > 0 && stock_.startrow >= 0 && stock_.startrow <= stock_.fcount - 1 &&
      stock_.lastrow() > stock_.fcount - 1)
    stock_.Setlastrow(stock_.fcount - 1);
  stock_.RevealRange();
  return true;
}

bool ReplayClock::LoadRandom(const std::filesystem::path& file, int length, std::mt19937_64& random) {
  stock_.fileName = file;
  return stock_.sjload(length, random);
}

void ReplayClock::SetRange(int startRow, int lastRow) {
  stock_.startrow = startRow;
  stock_.Setlastrow(lastRow);
}

void ReplayClock::Disguise(const BlindMask& mask) {
  mask.Apply(stock_.Fp);
  stock_.RevealRange();
}

}  // namespace corvane
