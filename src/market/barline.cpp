#include "market/barline.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace corvane {
namespace {

constexpr int kDefaultDate = 2020;
constexpr int kDefaultTime = 930;

inline bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Walks the fields of a line; onField(view, temporary) gets each field, temporary is
// true when the view points into a buffer that dies after the call (quoted fields).
template <class OnField>
void scanFields(std::string_view s, OnField&& onField) {
  std::size_t i = 0, n = s.size();
  while (i < n && isBlank(s[i])) ++i;
  while (i < n) {
    if (s[i] == '"') {
      std::string text;
      ++i;
      while (i < n) {
        if (s[i] == '"') {
          if (i + 1 < n && s[i + 1] == '"') { text += '"'; i += 2; continue; }
          ++i;
          break;
        }
        text += s[i++];
      }
      onField(std::string_view(text), true);
    } else {
      std::size_t start = i;
      while (i < n && !isBlank(s[i]) && s[i] != ',') ++i;
      onField(s.substr(start, i - start), false);
    }
    while (i < n && isBlank(s[i])) ++i;
    if (i < n && s[i] == ',') {
      if (i + 1 == n) onField(std::string_view{}, false);
      do ++i; while (i < n && isBlank(s[i]));
    }
  }
}

int toInt(std::string_view f, int def) {
  if (!f.empty() && f[0] == '+') f.remove_prefix(1);
  if (f.empty() || f[0] == '+') return def;
  int v = 0;
  auto [p, ec] = std::from_chars(f.data(), f.data() + f.size(), v);
  return (ec == std::errc() && p == f.data() + f.size()) ? v : def;
}

constexpr std::array<double, 19> kPow10{1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                        1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};

// Plain "123.4500" forms: exact mantissa divided by a power of ten (correctly rounded).
bool parseSimpleDecimal(std::string_view f, double& out) {
  std::size_t i = 0, n = f.size();
  bool neg = false;
  if (i < n && (f[i] == '-' || f[i] == '+')) neg = f[i++] == '-';
  std::uint64_t mant = 0;
  int digits = 0, fraction = 0;
  bool point = false;
  for (; i < n; ++i) {
    char c = f[i];
    if (c >= '0' && c <= '9') {
      if (++digits > 18) return false;
      mant = mant * 10 + static_cast<unsigned>(c - '0');
      if (point) ++fraction;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (digits == 0) return false;
  double v = static_cast<double>(mant) / kPow10[fraction];
  out = neg ? -v : v;
  return true;
}

float toFloat(std::string_view f) {
  double v = 0;
  if (!parseSimpleDecimal(f, v)) {
    std::string_view g = f;
    if (!g.empty() && g[0] == '+') g.remove_prefix(1);
    if (g.empty() || g[0] == '+' || (g[0] == '-' && g.size() > 1 && g[1] == '+')) return 0;
    // Only digits, point, sign and exponent: no "inf", "nan" or hex forms.
    for (char c : g)
      if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
        return 0;
    auto [p, ec] = std::from_chars(g.data(), g.data() + g.size(), v);
    if (ec != std::errc() || p != g.data() + g.size()) return 0;
  }
  // A value a 32-bit float cannot hold is not a number for a bar.
  if (!(std::fabs(v) <= std::numeric_limits<float>::max())) return 0;
  return static_cast<float>(v);
}

}  // namespace

bool ParseBarLine(std::string_view line, int lineNo, Price& bar) {
  std::array<std::string, 9> owned;
  std::array<std::string_view, 9> fields;
  int count = 0;
  scanFields(line, [&](std::string_view f, bool temporary) {
    if (count < 9) {
      if (temporary) {
        owned[count] = std::string(f);
        f = owned[count];
      }
      fields[count] = f;
    }
    ++count;
  });

  bar = Price{};
  bar.rIndex = lineNo;
  if (count < 7 || count > 9) {
    bar.Srq = kDefaultDate;
    bar.Ssj = kDefaultTime;
    return false;
  }
  int k = 0;
  bar.Srq = toInt(fields[k++], kDefaultDate);
  bar.Ssj = count == 7 ? kDefaultTime : toInt(fields[k++], kDefaultTime);
  bar.Spk = toFloat(fields[k++]);
  bar.Spg = toFloat(fields[k++]);
  bar.Spd = toFloat(fields[k++]);
  bar.Sps = toFloat(fields[k++]);
  bar.Scjl = toFloat(fields[k++]);
  bar.Scje = toFloat(fields[k++]);
  return true;
}

std::vector<std::string> SplitCommaText(std::string_view text) {
  std::vector<std::string> out;
  scanFields(text, [&](std::string_view f, bool) { out.emplace_back(f); });
  return out;
}

}  // namespace corvane
