// Character-level helpers shared by the compiler and the runtime.
#include <cctype>
#include <charconv>
#include <cstring>

#include "formula/compiler.h"

namespace corvane {

bool isOperatorChar(char c) { return c != 0 && std::strchr("!&*+-/<=>^|", c) != nullptr; }

bool parseFormulaNumber(std::string_view text, double& out) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  // Only digits, sign, point and exponent: "nan" and "inf" are names here.
  for (char c : text)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' ||
          c == 'E'))
      return false;
  double v = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return false;
  out = v;
  return true;
}

int operatorCount(std::string_view text) {
  double ignored;
  if (text.empty() || parseFormulaNumber(text, ignored)) return 0;
  int count = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\'') quoted = !quoted;
    if (quoted || !isOperatorChar(c)) continue;
    if ((c == '!' || c == '<' || c == '>') && i + 1 < text.size() && text[i + 1] == '=') {
      ++count;
      ++i;
    } else if (c == '-' && i > 0 && (text[i - 1] == '(' || text[i - 1] == ',')) {
      // a sign, not an operator
    } else {
      ++count;
    }
  }
  return count;
}

}  // namespace corvane
