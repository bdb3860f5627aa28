// The disguise of a blind training run ("盲训"): the bars keep their shape but
// not their identity. Every price is multiplied by one factor (so the close the
// trader first sees reads 1000.00) and every trading day is replaced by a made-up
// weekday counted from 1900-01-01, far before any data, keeping the order of the
// days, their sessions and the week and month they fall in roughly as they were.
// The end of the run takes the disguise off again with the same mask.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "market/price.h"

namespace corvane {

class BlindMask {
 public:
  BlindMask() = default;
  // The mask of `bars` that makes the close of row `shownRow` read 1000; none
  // when that close is not above 0.
  static std::optional<BlindMask> For(const std::vector<Price>& bars, int shownRow);
  // The mask of `bars` with a known factor (a blind run resumed).
  static BlindMask WithFactor(const std::vector<Price>& bars, double factor);

  // Disguises bars in place (prices scaled, dates made up).
  void Apply(std::vector<Price>& bars) const;
  double factor() const { return factor_; }
  double RealPrice(double shown) const { return shown / factor_; }
  // The made-up date of a real trading day, and back (0 for a date it does not know).
  std::int32_t ShownDate(std::int32_t realDate) const;
  std::int32_t RealDate(std::int32_t shownDate) const;

  // The factor as text kept with a blind archive, and back.
  std::string EncodeFactor() const;
  static std::optional<double> DecodeFactor(const std::string& text);

 private:
  double factor_ = 1;
  std::vector<std::int32_t> realDates_;  // the distinct trading days, ascending
};

// The k-th weekday from Monday 1900-01-01 as YYYYMMDD (k = 0 is 19000101).
std::int32_t MadeUpWeekday(int k);

// Text kept where a blind run must not show it: hex of its bytes, and back.
std::string HideText(const std::string& text);
std::optional<std::string> UnhideText(const std::string& hidden);

}  // namespace corvane
