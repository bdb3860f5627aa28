// Preprocessing of formula text before statements are compiled.
#include <array>
#include <string>
#include <utility>

#include "common/paths.h"
#include "formula/compiler.h"
#include "formula/lexer.h"
#include "formula/modalstr.h"

namespace corvane {
namespace {

// Drops every byte up to and including space, control characters too, from both ends; an all-blank
// text gives an empty string.
std::string trimmed(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return std::string(s);
}

// Replaces every occurrence, comparing ASCII letters without case; replaced
// text is not looked at again.
std::string replaceIgnoreCase(const std::string& s, std::string_view from, std::string_view to) {
  // Lower-casing ASCII keeps byte offsets, so hits found in `lower` index the original `s`; e.g. "
  // AND " in "A AND B" matches " and " and yields "A&B".
  std::string lower = toLowerAscii(s), key = toLowerAscii(from), out;
  std::size_t pos = 0;
  while (true) {
    std::size_t hit = lower.find(key, pos);
    if (hit == std::string::npos) break;
    out.append(s, pos, hit - pos);
    out += to;
    pos = hit + key.size();
  }
  out.append(s, pos, std::string::npos);
  return out;
}

// U+3000 -> space, U+FF01..U+FF5E -> U+0021..U+007E (UTF-8 text).
std::string halfWidth(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    if (i + 2 < s.size() && b(i) == 0xE3 && b(i + 1) == 0x80 && b(i + 2) == 0x80) {
      out += ' ';
      i += 2;
    } else if (i + 2 < s.size() && b(i) == 0xEF && b(i + 1) == 0xBC && b(i + 2) >= 0x81 && b(i + 2) <= 0xBF) {
      // U+FF01..U+FF3F are EF BC 81..BF; e.g. the full-width comma EF BC 8C gives 0x21 + 0x0B =
      // ','.
      out += static_cast<char>(0x21 + (b(i + 2) - 0x81));
      i += 2;
    } else if (i + 2 < s.size() && b(i) == 0xEF && b(i + 1) == 0xBD && b(i + 2) >= 0x80 && b(i + 2) <= 0x9E) {
      // U+FF40..U+FF5E are EF BD 80..9E and map onto '`'..'~'.
      out += static_cast<char>(0x60 + (b(i + 2) - 0x80));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

// Each ';', even inside quotes, becomes ";" CR LF while line breaks and tabs become spaces, so
// after stripping each CR LF ends one statement and a "//" comment reaches to the next ';'; e.g.
// "a:=1;\r\nb:=2;" gives "a:=1;" and " b:=2;".
std::vector<std::string> splitStatements(std::string_view text) {
  std::string flat;
  flat.reserve(text.size() + 64);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      flat += ' ';
      ++i;
    } else if (c == '\r' || c == '\n' || c == '\t') {
      flat += ' ';
    } else if (c == ';') {
      flat += ";\r\n";
    } else {
      flat += c;
    }
  }
  std::string stripped = GetModalStr(flat);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < stripped.size()) {
    std::size_t end = stripped.find("\r\n", start);
    if (end == std::string::npos) end = stripped.size();
    lines.emplace_back(stripped, start, end - start);
    // Steps over the CR LF; a text ending in CR LF stops here without an empty last statement.
    start = end + 2;
  }
  return lines;
}

std::string normalizeStatement(std::string_view line) {
  static const std::array<std::pair<const char*, const char*>, 11> kSpellings = {{
      {")and ", ")&"}, {")and( ", ")&("}, {" and ", "&"}, {")or ", ")|"}, {")or(", ")|("},
      {" or ", "|"}, {"&&", "&"}, {" ,", ","}, {", ", ","}, {"<>", "!="}, {")COLOR", "),COLOR"},
  }};
  // Spellings are replaced in list order, so ")and " is rewritten before " and " can take its
  // space; e.g. "MA(C,5)COLORRED" becomes "MA(C,5),COLORRED".
  std::string s = trimmed(line);
  for (const auto& [from, to] : kSpellings) s = replaceIgnoreCase(s, from, to);
  // Full-width forms are narrowed over the whole text, quoted parts included.
  s = halfWidth(trimmed(s));
  std::string out;
  out.reserve(s.size());
  // Quoted text stays as written; elsewhere spaces go and letters become capitals.
  FormulaTokenizer lex(s, kLexPlain, kStatementRules);
  for (LexToken t; lex.next(t);) {
    if (t.kind == LexKind::String) {
      out += t.text(s);
      continue;
    }
    for (char c : t.text(s))
      if (c != ' ') out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  // Only one trailing ';' goes; e.g. "ma1 : ma(close,5);" ends as "MA1:MA(CLOSE,5)".
  if (!out.empty() && out.back() == ';') out.pop_back();
  return out;
}

}  // namespace corvane
