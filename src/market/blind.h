// The disguise of a blind training run ("盲训"): the bars keep their shape but
// not their identity.
//
// Prices: every price is multiplied by one factor, so the close the trader first
// sees reads 1000, and then rounded to whole steps of kBlindPriceStep. The step
// is the same for every instrument and coarser than one real tick of any of
// them after scaling (the coarsest, iron ore near its lowest, has a tick of about
// 0.18 % of the price, 1.8 at 1000), so every shown price moves in steps of 2 and
// the step, unlike a scaled real tick, says nothing of the real level. The price
// loses at most half a step (0.1 %) to the rounding; the score card's result on
// the real contract is recomputed from the real prices.
//
// Days: every trading day is replaced by a made-up weekday, counted from the
// run's own first day, which reads 1900-01-01 whatever its real date: the order
// of the days and their sessions stay, the season, the weekday and the holidays
// of the real calendar do not (one trading day after another, Monday to Friday).
//
// The end of the run takes the disguise off again with the same mask.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "market/price.h"

namespace corvane {

// The first price a blind run shows, and the step of every shown price.
inline constexpr double kBlindFirstPrice = 1000;
inline constexpr double kBlindPriceStep = 2;

class BlindMask {
 public:
  BlindMask() = default;
  // The mask of `bars` that makes the close of row `shownRow` read 1000 and the
  // day of row `firstRow` the first made-up day; none when that close is not
  // above 0 or a row is not in `bars`.
  static std::optional<BlindMask> For(const std::vector<Price>& bars, int shownRow, int firstRow);
  // The mask of `bars` with a known factor and first day (a blind run resumed):
  // `originDay` counts the distinct days of `bars` before the run's first day.
  // Archives from before the first day was kept use 0, the file's first day.
  static BlindMask WithFactor(const std::vector<Price>& bars, double factor, int originDay);
  // The number of distinct days of `bars` before the day of row `row`.
  static int DayIndex(const std::vector<Price>& bars, int row);
  int originDay() const { return originDay_; }

  // Disguises bars in place (prices scaled and rounded, dates made up).
  void Apply(std::vector<Price>& bars) const;
  // A real price as shown: scaled, in whole shown steps.
  double ShownPrice(double real) const;
  double factor() const { return factor_; }
  // A shown price back by the factor (a bar's price comes back within half a shown step).
  double RealPrice(double shown) const { return shown / factor_; }
  // The made-up date of a real trading day, and back (0 for a date it does not know).
  std::int32_t ShownDate(std::int32_t realDate) const;
  std::int32_t RealDate(std::int32_t shownDate) const;

  // The factor as text kept with a blind archive, and back.
  std::string EncodeFactor() const;
  static std::optional<double> DecodeFactor(const std::string& text);

 private:
  double factor_ = 1;
  int originDay_ = 0;                    // index in realDates_ of made-up day 0
  std::vector<std::int32_t> realDates_;  // the distinct trading days, ascending
};

// The k-th weekday from Monday 1900-01-01 as YYYYMMDD (k = 0 is 19000101; a
// negative k counts back into 1899).
std::int32_t MadeUpWeekday(int k);

// Text kept where a blind run must not show it: hex of its bytes, and back.
std::string HideText(const std::string& text);
std::optional<std::string> UnhideText(const std::string& hidden);

}  // namespace corvane
