// The tokenizer and the character-level helpers shared by the compiler and the runtime.
#include "formula/lexer.h"

#include <cctype>
#include <charconv>
#include <cstring>

#include "formula/compiler.h"

namespace corvane {
namespace {

bool startsWith(std::string_view s, std::size_t i, std::string_view what) {
  // The length is checked first, so an opening can be tested near the end of the text without
  // reading past it.
  return s.size() >= i + what.size() && s.compare(i, what.size(), what) == 0;
}

// The full-width semicolon taken as its three UTF-8 bytes.
bool isFullWidthSemicolon(std::string_view s, std::size_t i) { return startsWith(s, i, "\xEF\xBC\x9B"); }

}  // namespace

// The c != 0 test is needed because strchr would otherwise match the terminating zero of the set.
bool isOperatorChar(char c) { return c != 0 && std::strchr("!&*+-/<=>^|", c) != nullptr; }

bool isFormulaWordByte(unsigned char c) {
  return std::isalnum(c) || c == '_' || c == '@' || c == '.' || c >= 0x80;
}

std::size_t operatorLengthAt(std::string_view text, std::size_t i) {
  if (i >= text.size() || !isOperatorChar(text[i])) return 0;
  char c = text[i];
  // Only '!', '<' and '>' join a following '='; "==" or "<>" come out as two one-byte operators.
  return (c == '!' || c == '<' || c == '>') && i + 1 < text.size() && text[i + 1] == '=' ? 2 : 1;
}

// A region from `from` to its end mark (included); to the end of the text, and
// left open, when the mark is missing. A line comment ends before its CR LF.
void FormulaTokenizer::region(LexToken& t, std::size_t from, std::string_view end, LexKind kind,
                              std::uint8_t mode) {
  t.kind = kind;
  // The search starts at `from`, past the opening mark: for "'a'" the quote at 0 gives from 1, the
  // close is found at 2, and the token length is 3.
  std::size_t k = s_.find(end, from);
  if (k == std::string_view::npos) {
    // Unclosed: the rest of the text becomes one token, and the mode is kept so the next line
    // continues inside the region.
    t.length = s_.size() - t.start;
    t.closed = false;
    mode_ = mode;
    i_ = s_.size();
    return;
  }
  // A line comment stops before its CR LF, so the break becomes a Blank token of its own.
  std::size_t stop = mode == kLexInLineComment ? k : k + end.size();
  t.length = stop - t.start;
  mode_ = kLexPlain;
  i_ = stop;
}

bool FormulaTokenizer::next(LexToken& t) {
  if (i_ >= s_.size()) return false;
  t = LexToken{};
  t.start = i_;
  switch (mode_) {  // a region carried in from the text before
    // A walk that starts inside a region first finishes that region from its current position,
    // with no opening mark to skip.
    case kLexInString: region(t, i_, "'", LexKind::String, mode_); return true;
    case kLexInDirective: region(t, i_, "}", LexKind::Directive, mode_); return true;
    case kLexInBraceComment: region(t, i_, "}", LexKind::Comment, mode_); return true;
    case kLexInStarComment: region(t, i_, "*)", LexKind::Comment, mode_); return true;
    case kLexInLineComment: region(t, i_, "\r\n", LexKind::Comment, mode_); return true;
    default: break;
  }
  const unsigned char c = static_cast<unsigned char>(s_[i_]);
  // The openings in the comment stripper's order: quote, "{$", '{', "(*", "//".
  if (c == '\'') {
    region(t, i_ + 1, "'", LexKind::String, kLexInString);
    return true;
  }
  if (rules_.comments) {
    // "{$" is tested before '{', otherwise a directive would be read as a brace comment.
    if (startsWith(s_, i_, "{$")) return region(t, i_ + 2, "}", LexKind::Directive, kLexInDirective), true;
    if (c == '{') return region(t, i_ + 1, "}", LexKind::Comment, kLexInBraceComment), true;
    if (startsWith(s_, i_, "(*")) return region(t, i_ + 2, "*)", LexKind::Comment, kLexInStarComment), true;
    if (startsWith(s_, i_, "//")) return region(t, i_ + 2, "\r\n", LexKind::Comment, kLexInLineComment), true;
  }
  std::size_t j = i_ + 1;
  if (c <= ' ') {
    while (j < s_.size() && static_cast<unsigned char>(s_[j]) <= ' ') ++j;
    t.kind = LexKind::Blank;
  } else if (c == ';') {
    t.kind = LexKind::Semicolon;
  } else if (isFullWidthSemicolon(s_, i_)) {
    t.kind = LexKind::Punctuation;
    // All three bytes are taken together, so they are never split into word bytes.
    j = i_ + 3;
  } else if (c == '"' && rules_.delimitedNames) {
    std::size_t k = s_.find('"', i_ + 1);
    t.kind = LexKind::Delimited;
    t.closed = k != std::string_view::npos;
    j = t.closed ? k + 1 : s_.size();
  } else if (isFormulaWordByte(c)) {
    while (j < s_.size() && isFormulaWordByte(static_cast<unsigned char>(s_[j])) && !isFullWidthSemicolon(s_, j)) ++j;
    double ignored = 0;
    // A word also stops before a full-width semicolon, whose bytes are >= 0x80. Only a word
    // starting with a digit or point can be a number, and it must parse whole: "5", ".5" and "1e3"
    // are numbers, while "5a" and "1.2.3" are words.
    bool numeric = (std::isdigit(c) || c == '.') && parseFormulaNumber(s_.substr(i_, j - i_), ignored);
    t.kind = numeric ? LexKind::Number : LexKind::Word;
  } else if (std::size_t len = operatorLengthAt(s_, i_); len > 0) {
    t.kind = LexKind::Operator;
    j = i_ + len;
  } else if (c == ':' || c == ',' || c == '(' || c == ')') {
    t.kind = LexKind::Punctuation;
  } else {
    t.kind = LexKind::Other;
  }
  t.length = j - i_;
  i_ = j;
  return true;
}

std::vector<LexToken> formulaTokens(std::string_view text, LexRules rules) {
  std::vector<LexToken> out;
  FormulaTokenizer lex(text, kLexPlain, rules);
  for (LexToken t; lex.next(t);) out.push_back(t);
  return out;
}

bool parseFormulaNumber(std::string_view text, double& out) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  // A leading '+' is dropped because from_chars does not accept it; a '-' is passed on to
  // from_chars.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  // Only digits, sign, point and exponent: "nan" and "inf" are names here.
  for (char c : text)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' ||
          c == 'E'))
      return false;
  double v = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole trimmed text must be consumed: "1-2" reads as 1 and fails here.
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return false;
  out = v;
  return true;
}

int operatorCount(std::string_view text) {
  double ignored;
  // A plain number, even "-5", counts no operators.
  if (text.empty() || parseFormulaNumber(text, ignored)) return 0;
  int count = 0;
  FormulaTokenizer lex(text, kLexPlain, kStatementRules);
  for (LexToken t; lex.next(t);) {
    if (t.kind != LexKind::Operator) continue;
    // A '-' right after '(' or ',' is a sign and is not counted: "MA(-C,5)" counts 0, "A-B" counts
    // 1.
    bool sign = text[t.start] == '-' && t.start > 0 && (text[t.start - 1] == '(' || text[t.start - 1] == ',');
    if (!sign) ++count;
  }
  return count;
}

}  // namespace corvane
