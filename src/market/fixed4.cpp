#include "market/fixed4.h"

#include <cmath>

#include "common/format.h"

namespace corvane {
namespace {

void appendDigits(std::string& out, std::uint64_t v) {
  char buf[24];
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  while (n) out += buf[--n];
}

}  // namespace

void appendFixed4(std::string& out, float value) {
  const double v = value;
  // A float times 10^4 is exact in a double, so rounding it once is what printf does
  // (ties to even, as the default rounding mode).
  const double scaled = std::nearbyint(std::fabs(v) * 10000.0);
  if (!std::isfinite(v) || scaled >= 9.0e18) {
    out += formatFixed(v, 4);
    return;
  }
  if (std::signbit(v)) out += '-';
  const auto units = static_cast<std::uint64_t>(scaled);
  appendDigits(out, units / 10000);
  out += '.';
  appendPadded(out, static_cast<std::int64_t>(units % 10000), 4);
}

void appendFixed4(std::string& out, std::int64_t v) {
  if (v < 0) {
    out += '-';
    appendDigits(out, static_cast<std::uint64_t>(-(v + 1)) + 1);
  } else {
    appendDigits(out, static_cast<std::uint64_t>(v));
  }
  out += ".0000";
}

void appendPadded(std::string& out, std::int64_t v, int width) {
  std::string digits;
  appendDigits(digits, static_cast<std::uint64_t>(v < 0 ? 0 : v));
  for (int i = static_cast<int>(digits.size()); i < width; ++i) out += '0';
  out += digits;
}

}  // namespace corvane
