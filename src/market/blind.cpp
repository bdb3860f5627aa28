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
  const sys_days day = monday + days{(k / 5) * 7 + k % 5};
  const year_month_day ymd{day};
  return static_cast<std::int32_t>(int(ymd.year()) * 10000 + int(unsigned(ymd.month())) * 100 +
                                   int(unsigned(ymd.day())));
}

std::optional<BlindMask> BlindMask::For(const std::vector<Price>& bars, int shownRow) {
  if (shownRow < 0 || shownRow >= static_cast<int>(bars.size())) return std::nullopt;
  const double close = bars[static_cast<std::size_t>(shownRow)].Sps;
  if (!(close > 0) || !std::isfinite(close)) return std::nullopt;
  return WithFactor(bars, 1000.0 / close);
}

BlindMask BlindMask::WithFactor(const std::vector<Price>& bars, double factor) {
  BlindMask mask;
  mask.factor_ = factor;
  mask.realDates_.reserve(bars.size() / 200 + 1);
  for (const Price& b : bars)
    if (mask.realDates_.empty() || mask.realDates_.back() != b.Srq) mask.realDates_.push_back(b.Srq);
  std::sort(mask.realDates_.begin(), mask.realDates_.end());
  mask.realDates_.erase(std::unique(mask.realDates_.begin(), mask.realDates_.end()), mask.realDates_.end());
  return mask;
}

std::int32_t BlindMask::ShownDate(std::int32_t realDate) const {
  const auto it = std::lower_bound(realDates_.begin(), realDates_.end(), realDate);
  if (it == realDates_.end() || *it != realDate) return 0;
  return MadeUpWeekday(static_cast<int>(it - realDates_.begin()));
}

std::int32_t BlindMask::RealDate(std::int32_t shownDate) const {
  // Made-up weekdays ascend with k: bisect over k.
  int lo = 0, hi = static_cast<int>(realDates_.size());
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (MadeUpWeekday(mid) < shownDate)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo < static_cast<int>(realDates_.size()) && MadeUpWeekday(lo) == shownDate)
    return realDates_[static_cast<std::size_t>(lo)];
  return 0;
}

void BlindMask::Apply(std::vector<Price>& bars) const {
  const float f = static_cast<float>(factor_);
  std::int32_t lastReal = -1, lastShown = 0;
  for (Price& b : bars) {
    if (b.Srq != lastReal) {
      lastReal = b.Srq;
      lastShown = ShownDate(b.Srq);
    }
    b.Srq = lastShown;
    b.Spk *= f;
    b.Spg *= f;
    b.Spd *= f;
    b.Sps *= f;
  }
}

// Only the factor is kept: the days come back from the data file when the run resumes.
std::string BlindMask::EncodeFactor() const {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", factor_);
  return buf;
}

std::optional<double> BlindMask::DecodeFactor(const std::string& text) {
  char* end = nullptr;
  const double f = std::strtod(text.c_str(), &end);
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
