#include "market/fixed4.h"

#include <cmath>
#include <cstring>

#include "common/format.h"

namespace corvane {
namespace {

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the digits of v ending just before `end`; returns the first digit's position.
char* digitsBefore(char* end, std::uint64_t v) {
  while (v >= 100) {
    end -= 2;
    std::memcpy(end, kPairs + 2 * (v % 100), 2);
    v /= 100;
  }
  if (v >= 10) {
    end -= 2;
    std::memcpy(end, kPairs + 2 * v, 2);
  } else {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}

// Appends [sign]whole.ffff for a count of ten-thousandths.
void appendUnits(std::string& out, bool negative, std::uint64_t units) {
  char buf[32];
  char* const end = buf + sizeof buf;
  const auto frac = static_cast<unsigned>(units % 10000);
  std::memcpy(end - 4, kPairs + 2 * (frac / 100), 2);
  std::memcpy(end - 2, kPairs + 2 * (frac % 100), 2);
  end[-5] = '.';
  char* p = digitsBefore(end - 5, units / 10000);
  if (negative) *--p = '-';
  out.append(p, static_cast<std::size_t>(end - p));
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
  appendUnits(out, std::signbit(v), static_cast<std::uint64_t>(scaled));
}

void appendFixed4(std::string& out, std::int64_t v) {
  const std::uint64_t magnitude = v < 0 ? static_cast<std::uint64_t>(-(v + 1)) + 1 : static_cast<std::uint64_t>(v);
  char buf[32];
  char* const end = buf + sizeof buf;
  std::memcpy(end - 5, ".0000", 5);
  char* p = digitsBefore(end - 5, magnitude);
  if (v < 0) *--p = '-';
  out.append(p, static_cast<std::size_t>(end - p));
}

void appendPadded(std::string& out, std::int64_t v, int width) {
  char buf[32];
  char* const end = buf + sizeof buf;
  char* p = digitsBefore(end, static_cast<std::uint64_t>(v < 0 ? 0 : v));
  while (end - p < width && p > buf) *--p = '0';
  out.append(p, static_cast<std::size_t>(end - p));
}

}  // namespace corvane
