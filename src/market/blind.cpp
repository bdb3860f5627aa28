/*
 * Puts the BlindMask disguise into effect. For derives the price factor from one close and the
 * origin day from one row; WithFactor builds the ascending, distinct real dates, and Apply
 * rewrites bars through ShownDate and ShownPrice. A real date maps to its index in that list, less
 * originDay_, as a made-up weekday; RealDate inverts this by bisection. Only the factor is kept as
 * text, and HideText turns text into lowercase hex.
 */
#include "market/blind.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace corvane {

std::int32_t MadeUpWeekday(int k) {
  using namespace std::chrono;
  const sys_days monday = year{1900} / January / 1;  // a Monday
  // Floor division by 5: k = -1 gives weeks -1 and offset 4, so day -3 is Friday 1899-12-29; k = 7
  // gives 1900-01-10, a Wednesday.
  const int weeks = k >= 0 ? k / 5 : -((-k + 4) / 5);  // rounded down
  const sys_days day = monday + days{weeks * 7 + (k - weeks * 5)};
  const year_month_day ymd{day};
  return static_cast<std::int32_t>(int(ymd.year()) * 10000 + int(unsigned(ymd.month())) * 100 +
                                   int(unsigned(ymd.day())));
}

std::optional<BlindMask> BlindMask::For(const std::vector<Price>& bars, int shownRow, int firstRow) {
  const int n = static_cast<int>(bars.size());
  if (shownRow < 0 || shownRow >= n || firstRow < 0 || firstRow >= n) return std::nullopt;
  const double close = bars[static_cast<std::size_t>(shownRow)].Sps;
  // NaN fails this test too; a close of 3800 gives a factor of about 0.263.
  if (!(close > 0) || !std::isfinite(close)) return std::nullopt;
  return WithFactor(bars, kBlindFirstPrice / close, DayIndex(bars, firstRow));
}

// Counts distinct dates strictly below the row's date, whatever the row order: for days 20240102,
// 20240102 and 20240103, the last row gives 1. An out-of-range row gives 0.
int BlindMask::DayIndex(const std::vector<Price>& bars, int row) {
  if (row < 0 || row >= static_cast<int>(bars.size())) return 0;
  std::vector<std::int32_t> before;
  const std::int32_t day = bars[static_cast<std::size_t>(row)].Srq;
  for (const Price& b : bars)
    if (b.Srq < day) before.push_back(b.Srq);
  std::sort(before.begin(), before.end());
  return static_cast<int>(std::unique(before.begin(), before.end()) - before.begin());
}

BlindMask BlindMask::WithFactor(const std::vector<Price>& bars, double factor, int originDay) {
  BlindMask mask;
  mask.factor_ = factor;
  mask.originDay_ = originDay;
  mask.realDates_.reserve(bars.size() / 200 + 1);
  for (const Price& b : bars)
    if (mask.realDates_.empty() || mask.realDates_.back() != b.Srq) mask.realDates_.push_back(b.Srq);
  std::sort(mask.realDates_.begin(), mask.realDates_.end());
  mask.realDates_.erase(std::unique(mask.realDates_.begin(), mask.realDates_.end()), mask.realDates_.end());
  return mask;
}

std::int32_t BlindMask::ShownDate(std::int32_t realDate) const {
  const auto it = std::lower_bound(realDates_.begin(), realDates_.end(), realDate);
  // An unknown date gives 0; the origin day itself gives k = 0, 19000101.
  if (it == realDates_.end() || *it != realDate) return 0;
  return MadeUpWeekday(static_cast<int>(it - realDates_.begin()) - originDay_);
}

std::int32_t BlindMask::RealDate(std::int32_t shownDate) const {
  // Made-up weekdays ascend with k: bisect over the index of the real day.
  int lo = 0, hi = static_cast<int>(realDates_.size());
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (MadeUpWeekday(mid - originDay_) < shownDate)
      lo = mid + 1;
    else
      hi = mid;
  }
  // lo is the first index whose made-up day is not below shownDate; it matches only if that day is
  // exactly equal.
  if (lo < static_cast<int>(realDates_.size()) && MadeUpWeekday(lo - originDay_) == shownDate)
    return realDates_[static_cast<std::size_t>(lo)];
  return 0;
}

double BlindMask::ShownPrice(double real) const {
  // Rounds to the nearest whole step: 3812 at a factor of 1000/3800 is 1003.16, /2 = 501.58,
  // rounds to 502, shown as 1004.
  return std::round(real * factor_ / kBlindPriceStep) * kBlindPriceStep;
}

void BlindMask::Apply(std::vector<Price>& bars) const {
  std::int32_t lastReal = -1, lastShown = 0;
  for (Price& b : bars) {
    // Consecutive bars share a day, so the date lookup runs once per run of a day. Volume and
    // turnover stay as they are.
    if (b.Srq != lastReal) {
      lastReal = b.Srq;
      lastShown = ShownDate(b.Srq);
    }
    b.Srq = lastShown;
    b.Spk = static_cast<float>(ShownPrice(b.Spk));
    b.Spg = static_cast<float>(ShownPrice(b.Spg));
    b.Spd = static_cast<float>(ShownPrice(b.Spd));
    b.Sps = static_cast<float>(ShownPrice(b.Sps));
  }
}

// Only the factor is kept: the days come back from the data file when the run resumes.
std::string BlindMask::EncodeFactor() const {
  char buf[64];
  // 17 significant digits bring the same double back through strtod.
  std::snprintf(buf, sizeof buf, "%.17g", factor_);
  return buf;
}

std::optional<double> BlindMask::DecodeFactor(const std::string& text) {
  char* end = nullptr;
  const double f = std::strtod(text.c_str(), &end);
  // Rejects empty text, trailing characters, and factors that are not positive and finite.
  if (end == text.c_str() || *end != '\0' || !(f > 0) || !std::isfinite(f)) return std::nullopt;
  return f;
}

std::string HideText(const std::string& text) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() * 2);
  for (unsigned char c : text) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::optional<std::string> UnhideText(const std::string& hidden) {
  if (hidden.size() % 2) return std::nullopt;
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    // Only lowercase digits are accepted, as HideText writes them.
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < hidden.size(); i += 2) {
    const int hi = value(hidden[i]), lo = value(hidden[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

}  // namespace corvane
