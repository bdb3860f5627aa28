/*
 * Locale-free number formatting and parsing built on std::to_chars and std::from_chars, which
 * never consult the locale. formatFixed is the base that formatShown and formatShort post-process,
 * and both parsers share trimBlanks and the rule that the whole trimmed text must be the number.
 */
#include "common/format.h"

#include <charconv>
#include <cmath>

namespace corvane {

std::string_view trimBlanks(std::string_view s) {
  // Any byte up to space counts as blank, tabs and CR LF included; UTF-8 bytes are above 0x7F as
  // unsigned and are kept.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::string formatFixed(double value, int decimals) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  // Returns "0" when the digits do not fit the buffer.
  if (res.ec != std::errc()) return "0";
  std::string out(buf, res.ptr);
  // printf prints "-0.0000" for tiny negatives too; keep that behaviour.
  return out;
}

std::optional<double> parseDouble(std::string_view text) {
  text = trimBlanks(text);
  // from_chars rejects a leading '+', so it is stripped first: " +2.5 " parses as 2.5.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double v = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  // Trailing characters fail the parse: "2.5x" gives nullopt rather than 2.5.
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<std::int64_t> parseInt(std::string_view text) {
  text = trimBlanks(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::int64_t v = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

double strToFloatDef(std::string_view text, double def) {
  auto v = parseDouble(text);
  return v ? *v : def;
}

int strToIntDef(std::string_view text, int def) {
  auto v = parseInt(text);
  // A value outside the 32-bit range gives def rather than a truncated number.
  if (!v || *v < INT32_MIN || *v > INT32_MAX) return def;
  return static_cast<int>(*v);
}

std::string formatShown(double value, int decimals) {
  std::string text = formatFixed(value, decimals);
  // Drops the sign only when every other character is a zero or the point: "-0.00" becomes "0.00",
  // while "-0.01" stays.
  if (!text.empty() && text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

std::string formatShort(double value) {
  std::string text = formatNum(value);
  // Trims trailing zeros and then a bare point: "3500.5000" becomes "3500.5", "3500.0000" becomes
  // "3500"; "-0.0000" ends as "-0" and is mapped to "0".
  text.erase(text.find_last_not_of('0') + 1);
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text == "-0" ? "0" : text;
}

}  // namespace corvane
