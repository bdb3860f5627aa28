// Colouring of formula text for the editor, without any window code: a line is
// cut into spans of token kinds, given the state left at the end of the line
// before it (strings and block comments run over line ends). An editor keeps
// the packed state per line and re-classifies from the first changed line only
// until a line ends in the same state as before.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

enum class TokenKind : std::uint8_t {
  Default,     // blanks and anything unrecognised
  Comment,     // {…}, (*…*), // to the line end
  Note,        // a statement starting with '*': the usage notes, skipped by the compiler
  Skipped,     // any other statement the compiler skips (starting with '#', '/' or "{$")
  Directive,   // a "{$…}" block inside a statement (kept by the compiler)
  String,      // '…'
  Delimited,   // "…": the name of another formula
  Number,
  Function,    // a callable name of the function table
  DataName,    // bar fields and information names (CLOSE, H, CAPITAL, DATE …)
  Keyword,     // TECHNAME, DRAWK, TRUE, AND, drawing attributes (COLORRED, LINETHICK2 …)
  Operator,    // + - * / < > = ! & | ^ : ; , ( )
  Identifier,  // the formula's own names
};

// State between lines. `mode` is that of the comment stripper: 0 plain,
// 1 string, 2 "{$" block, 3 brace comment, 4 "(*" comment (a "//" comment
// never passes a line end).
struct LexState {
  std::uint8_t mode = 0;
  bool atStatementStart = true;  // nothing significant since the last ';'
  std::uint8_t skip = 0;         // 0, or the statement is skipped: 1 note, 2 other
  int pack() const { return mode | (atStatementStart ? 8 : 0) | (skip << 4); }
  static LexState unpack(int v) {
    return {static_cast<std::uint8_t>(v & 7), (v & 8) != 0, static_cast<std::uint8_t>((v >> 4) & 3)};
  }
  bool operator==(const LexState&) const = default;
};

struct TokenSpan {
  int start = 0;   // byte offset in the line (UTF-8)
  int length = 0;  // bytes
  TokenKind kind = TokenKind::Default;
  bool operator==(const TokenSpan&) const = default;
};

// Cuts one line (without its line break) into spans, in order, not
// overlapping; blanks between spans are Default and not listed. Returns the
// state at the end of the line.
LexState classifyLine(std::string_view line, LexState in, std::vector<TokenSpan>& spans);

// The kind of one word as the colouring sees it (any case).
TokenKind classifyWord(std::string_view word);

// Word lists for completion and the function list: upper case, sorted.
const std::vector<std::string>& callableFunctionNames();  // the table's names with an implementation
const std::vector<std::string>& functionTableNames();     // every name of the function table
const std::vector<std::string>& keywordNames();           // keywords and drawing attributes

// The editor's colours as 0x00BBGGRR numbers: comments and notes green,
// delimited names blue, functions magenta, keywords blue, strings red,
// numbers 12649978; -1 for the editor's default text colour.
std::int32_t tokenColour(TokenKind kind);

// Walks a whole text line by line (CR LF, CR or LF) from the start state and
// calls f(lineIndex, lineStartOffset, line, spans) for each line.
template <class F>
void classifyText(std::string_view text, F&& f) {
  LexState st;
  std::vector<TokenSpan> spans;
  std::size_t i = 0, n = text.size();
  int index = 0;
  while (i <= n) {
    std::size_t j = i;
    while (j < n && text[j] != '\r' && text[j] != '\n') ++j;
    spans.clear();
    st = classifyLine(text.substr(i, j - i), st, spans);
    f(index++, i, text.substr(i, j - i), spans);
    if (j >= n) break;
    if (text[j] == '\r' && j + 1 < n && text[j + 1] == '\n') ++j;
    i = j + 1;
  }
}

}  // namespace corvane
