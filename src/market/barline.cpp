/*
 * Parses bar-file lines into Price records by two routes. parsePlainLine reads the common
 * all-decimal, single-comma form straight from the characters. Anything it rejects goes to
 * detail::ParseBarLineGeneral, which splits fields with scanFields and converts them with toInt
 * and toFloat. ParseBarText runs the same two steps over a whole text, line by line, and adds one
 * bar per line. SplitCommaText reuses scanFields, so a list splits exactly as a bar line does.
 */
#include "market/barline.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace corvane {
namespace {

// Used when the date or time field is empty or unparsable; a 7-field daily line always takes time
// 930.
constexpr int kDefaultDate = 2020;
constexpr int kDefaultTime = 930;

// Any byte up to space counts as blank, so tab, CR, LF and NUL do too; bytes above 127 do not,
// because of the unsigned cast.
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
          // A doubled quote inside quotes yields one quote; an unclosed quote runs to the end of
          // the text.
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
      // An unquoted field ends at a blank or a comma, so "a b" gives two fields; ",," gives an
      // empty field here because the loop stops at once.
      onField(s.substr(start, i - start), false);
    }
    while (i < n && isBlank(s[i])) ++i;
    if (i < n && s[i] == ',') {
      // The empty field is added only when the comma is the very last byte: "a," gives two fields,
      // "a, " only one.
      if (i + 1 == n) onField(std::string_view{}, false);
      do ++i; while (i < n && isBlank(s[i]));
    }
  }
}

int toInt(std::string_view f, int def) {
  if (!f.empty() && f[0] == '+') f.remove_prefix(1);
  // Rejects a second sign such as "++5"; empty, partly numeric ("12x") or out-of-range text also
  // falls back to def.
  if (f.empty() || f[0] == '+') return def;
  int v = 0;
  auto [p, ec] = std::from_chars(f.data(), f.data() + f.size(), v);
  return (ec == std::errc() && p == f.data() + f.size()) ? v : def;
}

// Indexed by the count of fraction digits, which the 18-digit caps keep within 0..18.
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
      // Capping at 18 digits keeps mant below 10^18, so it cannot overflow 64 bits.
      if (++digits > 18) return false;
      mant = mant * 10 + static_cast<unsigned>(c - '0');
      if (point) ++fraction;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  // "", "-" and "." are not numbers; ".5" and "5." are accepted.
  if (digits == 0) return false;
  double v = static_cast<double>(mant) / kPow10[fraction];
  out = neg ? -v : v;
  return true;
}

float toFloat(std::string_view f) {
  double v = 0;
  // The fallback handles exponents and whatever else the simple form rejects; an empty or rejected
  // field reads 0.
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

// The common form of a line: plain decimal fields separated by single commas, no blanks,
// quotes, '+' signs or exponents. Parses from p up to the line's end (CR, LF or the end
// of the text) and returns where it stopped, or nullptr for anything else, which the
// general path then handles.
const char* parsePlainLine(const char* p, const char* const end, Price& bar) {
  double values[9];
  bool integral[9];
  int count = 0;
  for (;;) {
    // A tenth field, or a line that ends where a value is expected, leaves the line to the general
    // path.
    if (count == 9 || p == end) return nullptr;
    const bool neg = *p == '-';
    p += neg;
    const char* const first = p;
    std::uint64_t mant = 0;
    unsigned d;
    // The unsigned subtraction wraps characters below '0' to large values, so one test checks both
    // ends of the digit range.
    while (p < end && (d = static_cast<unsigned char>(*p) - '0') < 10) {
      mant = mant * 10 + d;
      ++p;
    }
    int fraction = -1;
    if (p < end && *p == '.') {
      const char* const point = ++p;
      while (p < end && (d = static_cast<unsigned char>(*p) - '0') < 10) {
        mant = mant * 10 + d;
        ++p;
      }
      fraction = static_cast<int>(p - point);
    }
    // The point is not a digit: "-." and "" give 0 digits and are rejected. A value longer than 18
    // digits may overflow mant, but it is rejected here before use.
    const auto digits = (p - first) - (fraction >= 0);
    if (digits <= 0 || digits > 18) return nullptr;
    const double v = fraction > 0 ? static_cast<double>(mant) / kPow10[fraction] : static_cast<double>(mant);
    values[count] = neg ? -v : v;
    // Only values without a point that fit in int32 may be a date or time: "20240105.0" sends the
    // line to the general path.
    integral[count] = fraction < 0 && mant <= 2147483647u;
    ++count;
    if (p == end || *p == '\r' || *p == '\n') break;
    // The comma must be followed by another field; a trailing comma is left to the general path,
    // which adds the empty field.
    if (*p != ',' || ++p == end || *p == '\r' || *p == '\n') return nullptr;
  }
  if (count < 7) return nullptr;
  // 7 values are daily, 8 or 9 are minute bars; a ninth value is parsed but not stored.
  const bool minute = count >= 8;
  if (!integral[0] || (minute && !integral[1])) return nullptr;
  bar.Srq = static_cast<std::int32_t>(values[0]);
  bar.Ssj = minute ? static_cast<std::int32_t>(values[1]) : kDefaultTime;
  const double* n = values + (minute ? 2 : 1);
  bar.Spk = static_cast<float>(n[0]);
  bar.Spg = static_cast<float>(n[1]);
  bar.Spd = static_cast<float>(n[2]);
  bar.Sps = static_cast<float>(n[3]);
  bar.Scjl = static_cast<float>(n[4]);
  bar.Scje = static_cast<float>(n[5]);
  // p is at the CR, LF or end, so the caller can see whether the whole line was used.
  return p;
}

}  // namespace

bool ParseBarLine(std::string_view line, int lineNo, Price& bar) {
  bar.rIndex = lineNo;
  const char* const end = line.data() + line.size();
  const char* const stop = parsePlainLine(line.data(), end, bar);
  // Stopping before the end means a CR or LF inside the line; the general path then takes the
  // whole line and treats the break as a blank.
  if (stop && stop == end) return true;
  return detail::ParseBarLineGeneral(line, lineNo, bar);
}

void ParseBarText(std::string_view text, std::vector<Price>& bars, const std::function<void(int)>& onMalformed) {
  const char* p = text.data();
  const char* const end = p + text.size();
  int lineNo = 0;
  while (p < end) {
    Price bar;
    bar.rIndex = lineNo;
    const char* stop = parsePlainLine(p, end, bar);
    if (!stop) {
      stop = p;
      while (stop < end && *stop != '\r' && *stop != '\n') ++stop;
      if (!detail::ParseBarLineGeneral(std::string_view(p, static_cast<std::size_t>(stop - p)), lineNo, bar) &&
          onMalformed)
        onMalformed(lineNo);
    }
    // A malformed line still adds its default bar, so bar i always comes from line i.
    bars.push_back(bar);
    ++lineNo;
    p = stop;
    // Takes one break: CR LF as a pair, a lone CR or LF alone. A final break leaves p at end, so
    // no empty line follows.
    if (p < end && *p++ == '\r' && p < end && *p == '\n') ++p;  // CR LF, CR or LF
  }
}

bool detail::ParseBarLineGeneral(std::string_view line, int lineNo, Price& bar) {
  // Quoted fields live in a buffer that scanFields frees, so they are copied here to keep the
  // views valid.
  std::array<std::string, 9> owned;
  std::array<std::string_view, 9> fields;
  int count = 0;
  scanFields(line, [&](std::string_view f, bool temporary) {
    // All fields are counted but only 9 are stored, so a 10-field line is still seen as too long.
    if (count < 9) {
      if (temporary) {
        owned[count] = std::string(f);
        f = owned[count];
      }
      fields[count] = f;
    }
    ++count;
  });

  // Resets whatever the fast path may have written.
  bar = Price{};
  bar.rIndex = lineNo;
  if (count < 7 || count > 9) {
    bar.Srq = kDefaultDate;
    bar.Ssj = kDefaultTime;
    return false;
  }
  int k = 0;
  bar.Srq = toInt(fields[k++], kDefaultDate);
  // With 8 or 9 fields the second is the time; a ninth field is ignored.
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
  // Each field is copied because a quoted field's view dies after the call; empty text gives an
  // empty list.
  scanFields(text, [&](std::string_view f, bool) { out.emplace_back(f); });
  return out;
}

}  // namespace corvane
