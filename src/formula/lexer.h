// The one walk over formula text. The comment stripper, the compiler's operand
// and operator cuts, the statement normaliser and the editor's colouring all
// read their text through FormulaTokenizer, so they agree on where strings,
// comments, words, numbers and operators begin and end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace corvane {

enum class LexKind : std::uint8_t {
  Blank,        // a run of bytes <= ' '
  Word,         // letters, digits, '_', '@', '.', and any byte >= 0x80 (Chinese names, stray GBK bytes)
  Number,       // a word that reads as a number: 5, .5, 0.015, 1e3
  String,       // '…' (to the end of the text when the closing quote is missing)
  Directive,    // {$…}
  Comment,      // {…}, (*…*), // up to a CR LF (the CR LF is not part of it)
  Delimited,    // "…": the name of another formula
  Operator,     // + - * / < > = ! & | ^, and "<=", ">=", "!=" as one
  Punctuation,  // : , ( ) and the full-width semicolon (three bytes)
  Semicolon,    // ;
  Other,        // one byte of anything else
};

// The region open at a position; kept between lines by the colouring. The
// numbers are those the editor stores per line.
enum : std::uint8_t {
  kLexPlain = 0,
  kLexInString = 1,
  kLexInDirective = 2,
  kLexInBraceComment = 3,
  kLexInStarComment = 4,
  kLexInLineComment = 5,
};

struct LexRules {
  // {…}, (*…*), // and {$…} are regions. Off for text whose comments are
  // already stripped: there a '{' or "//" is only bytes and operators.
  bool comments = true;
  // "…" is one token. Off for the compiler, to which '"' is a byte of an
  // operand (and the comment stripper looks inside it).
  bool delimitedNames = true;
};

struct LexToken {
  std::size_t start = 0;
  std::size_t length = 0;
  LexKind kind = LexKind::Other;
  bool closed = true;  // a region that reached its end mark inside the text
  std::string_view text(std::string_view source) const { return source.substr(start, length); }
  bool operator==(const LexToken&) const = default;
};

class FormulaTokenizer {
 public:
  // `mode` is the region open at the start of `text` (kLexPlain for a whole text).
  explicit FormulaTokenizer(std::string_view text, std::uint8_t mode = kLexPlain, LexRules rules = {})
      : s_(text), mode_(mode), rules_(rules) {}

  // The next token, in order, without gaps; false at the end of the text.
  bool next(LexToken& token);
  // Continues at `pos` in plain text (a consumer that cuts a token short).
  void seek(std::size_t pos) {
    i_ = pos < s_.size() ? pos : s_.size();
    mode_ = kLexPlain;
  }
  std::size_t position() const { return i_; }
  // The region still open where the walk stands (kLexPlain when none).
  std::uint8_t mode() const { return mode_; }

 private:
  void region(LexToken& t, std::size_t from, std::string_view end, LexKind kind, std::uint8_t mode);

  std::string_view s_;
  std::size_t i_ = 0;
  std::uint8_t mode_;
  LexRules rules_;
};

// Every token of `text` from plain text on.
std::vector<LexToken> formulaTokens(std::string_view text, LexRules rules = {});

// The rules the compiler reads a statement with: comments are already gone
// and '"' belongs to an operand.
inline constexpr LexRules kStatementRules{false, false};
// The rules the comment stripper reads source text with.
inline constexpr LexRules kSourceRules{true, false};

// A byte of a word (see LexKind::Word).
bool isFormulaWordByte(unsigned char c);
// The length of the operator at `i` (2 for "<=", ">=", "!="), 0 when none.
std::size_t operatorLengthAt(std::string_view text, std::size_t i);

}  // namespace corvane
