// Colouring of formula text: the comment stripper's modes, the compiler's rule
// for skipped statements and the words of the function table.
#include "formula/syntax.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "common/paths.h"
#include "formula/builtins/builtins.h"
#include "formula/compiler.h"

namespace corvane {
namespace {

// Statement and logic words, and the drawing attributes the chart reads.
const char* const kKeywords[] = {
    "TECHNAME",  "TECHTITLE",      "DRAWK",      "TRUE",      "FALSE",     "AND",        "OR",
    "NODRAW",    "LINEDASH",       "DOTLINE",    "LINEDOT",   "LINEDASHDOT", "LINEDASHDOTDOT", "LINETHICK",
    "POINTDOT",  "CIRCLEDOT",      "CROSSDOT",   "COLORSTICK", "VOLSTICK", "FSSTICK",    "LINESTICK",
    "STICK",     "COLORBLACK",     "COLORBLUE",  "COLORGREEN", "COLORCYAN", "COLORRED",  "COLORMAGENTA",
    "COLORBROWN", "COLORYELLOW",   "COLORLIGRAY", "COLORGRAY", "COLORLIBLUE", "COLORLIGREEN", "COLORLICYAN",
    "COLORLIRED", "COLORLIMAGENTA", "COLORWHITE"};

// Names the runtime resolves without the function table knowing them.
const char* const kExtraDataNames[] = {"DATE",  "TIME",  "DRAWNULL", "DATETODAY", "PERIOD",
                                       "DOPEN", "DHIGH", "DLOW",     "DCLOSE",    "DVOL"};

struct Words {
  std::unordered_map<std::string, TokenKind> kinds;  // upper-case word -> kind
  std::vector<std::string> callable, table, keywords;
};

const Words& words() {
  static const Words w = [] {
    Words w;
    const TFunclist& table = builtinFunctions();
    for (const auto& lower : table.namelist) {
      std::string upper = toUpperAscii(lower);
      w.table.push_back(upper);
      if (table.getfunc(lower) != nullptr) {
        w.callable.push_back(upper);
        w.kinds[upper] = TokenKind::Function;
      } else {
        w.kinds[upper] = TokenKind::DataName;
      }
    }
    for (const char* k : kExtraDataNames) w.kinds.emplace(k, TokenKind::DataName);
    for (const char* k : kKeywords) {
      w.kinds[k] = TokenKind::Keyword;  // TECHNAME, DRAWK … are table words too
      w.keywords.emplace_back(k);
    }
    std::sort(w.callable.begin(), w.callable.end());
    std::sort(w.table.begin(), w.table.end());
    std::sort(w.keywords.begin(), w.keywords.end());
    return w;
  }();
  return w;
}

bool isWordByte(unsigned char c) { return std::isalnum(c) || c == '_' || c == '@' || c == '.' || c >= 0x80; }

bool isBlank(unsigned char c) { return c <= ' '; }

bool startsWith(std::string_view s, std::size_t i, std::string_view what) {
  return s.size() >= i + what.size() && s.compare(i, what.size(), what) == 0;
}

bool isFullWidthSemicolon(std::string_view s, std::size_t i) { return startsWith(s, i, "\xEF\xBC\x9B"); }

class LineLexer {
 public:
  LineLexer(std::string_view line, LexState st, std::vector<TokenSpan>& spans)
      : s_(line), st_(st), spans_(spans) {}

  LexState run() {
    while (i_ < s_.size()) {
      switch (st_.mode) {
        case 3: blockComment("}"); break;
        case 4: blockComment("*)"); break;
        case 5: emit(i_, s_.size() - i_, TokenKind::Comment); i_ = s_.size(); break;
        default: plainOrKept(); break;
      }
    }
    if (st_.mode == 5) st_.mode = 0;  // a line comment ends with its line
    return st_;
  }

 private:
  // Adjacent spans of the same region kind are joined; tokens stay apart.
  void emit(std::size_t start, std::size_t len, TokenKind kind) {
    if (len == 0) return;
    bool region = kind == TokenKind::Comment || kind == TokenKind::Note || kind == TokenKind::Skipped ||
                  kind == TokenKind::String || kind == TokenKind::Directive || kind == TokenKind::Operator;
    if (region && !spans_.empty()) {
      TokenSpan& last = spans_.back();
      if (last.kind == kind && static_cast<std::size_t>(last.start + last.length) == start) {
        last.length += static_cast<int>(len);
        return;
      }
    }
    spans_.push_back({static_cast<int>(start), static_cast<int>(len), kind});
  }

  void blockComment(std::string_view end) {
    std::size_t k = s_.find(end, i_);
    if (k == std::string_view::npos) {
      emit(i_, s_.size() - i_, TokenKind::Comment);
      i_ = s_.size();
      return;
    }
    emit(i_, k + end.size() - i_, TokenKind::Comment);
    i_ = k + end.size();
    st_.mode = 0;
  }

  // A character that counts for the statement: the first one decides whether
  // the compiler skips the statement.
  void significant(char c) {
    if (!st_.atStatementStart) return;
    st_.atStatementStart = false;
    if (c == '*')
      st_.skip = 1;
    else if (c == '#' || c == '/' || c == '{')
      st_.skip = 2;
  }

  void endStatement() {
    st_.atStatementStart = true;
    st_.skip = 0;
  }

  TokenKind skippedKind() const { return st_.skip == 1 ? TokenKind::Note : TokenKind::Skipped; }

  void plainOrKept() {
    const unsigned char c = static_cast<unsigned char>(s_[i_]);
    if (st_.mode == 1 || st_.mode == 2) {  // inside a string or a "{$" block: kept text
      TokenKind kind = st_.skip ? skippedKind() : (st_.mode == 1 ? TokenKind::String : TokenKind::Directive);
      if (!isBlank(c)) significant(static_cast<char>(c));
      if (st_.skip) kind = skippedKind();
      emit(i_, 1, kind);
      if ((st_.mode == 1 && c == '\'') || (st_.mode == 2 && c == '}')) st_.mode = 0;
      if (c == ';') endStatement();
      ++i_;
      return;
    }
    // Plain text: the stripper's openings first, in its order.
    if (c == '\'') {
      significant('\'');
      emit(i_, 1, st_.skip ? skippedKind() : TokenKind::String);
      st_.mode = 1;
      ++i_;
      return;
    }
    if (startsWith(s_, i_, "{$")) {
      significant('{');
      emit(i_, 2, st_.skip ? skippedKind() : TokenKind::Directive);
      st_.mode = 2;
      i_ += 2;
      return;
    }
    if (c == '{' || startsWith(s_, i_, "(*") || startsWith(s_, i_, "//")) {
      std::size_t len = c == '{' ? 1 : 2;
      emit(i_, len, TokenKind::Comment);
      st_.mode = c == '{' ? 3 : (s_[i_] == '(' ? 4 : 5);
      i_ += len;
      return;
    }
    if (isBlank(c)) {
      if (st_.skip) emit(i_, 1, skippedKind());  // a note stays one span
      ++i_;
      return;
    }
    significant(static_cast<char>(c));
    if (st_.skip) {
      emit(i_, 1, skippedKind());
      if (c == ';') endStatement();
      ++i_;
      return;
    }
    if (c == ';') {
      emit(i_, 1, TokenKind::Operator);
      endStatement();
      ++i_;
      return;
    }
    if (isFullWidthSemicolon(s_, i_)) {
      emit(i_, 3, TokenKind::Operator);
      i_ += 3;
      return;
    }
    if (c == '"') {
      std::size_t k = s_.find('"', i_ + 1);
      std::size_t end = k == std::string_view::npos ? s_.size() : k + 1;
      emit(i_, end - i_, TokenKind::Delimited);
      i_ = end;
      return;
    }
    if (isWordByte(c)) {
      std::size_t j = i_;
      while (j < s_.size() && isWordByte(static_cast<unsigned char>(s_[j])) && !isFullWidthSemicolon(s_, j)) ++j;
      emit(i_, j - i_, classifyWord(s_.substr(i_, j - i_)));
      i_ = j;
      return;
    }
    if (isOperatorChar(static_cast<char>(c)) || c == ':' || c == ',' || c == '(' || c == ')') {
      emit(i_, 1, TokenKind::Operator);
      ++i_;
      return;
    }
    emit(i_, 1, TokenKind::Default);
    ++i_;
  }

  std::string_view s_;
  LexState st_;
  std::vector<TokenSpan>& spans_;
  std::size_t i_ = 0;
};

}  // namespace

TokenKind classifyWord(std::string_view word) {
  if (word.empty()) return TokenKind::Default;
  double ignored = 0;
  if ((std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '.') && parseFormulaNumber(word, ignored))
    return TokenKind::Number;
  std::string upper = toUpperAscii(word);
  const Words& w = words();
  if (auto it = w.kinds.find(upper); it != w.kinds.end()) return it->second;
  auto allOf = [](std::string_view s, auto pred) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [&](char ch) { return pred(static_cast<unsigned char>(ch)); });
  };
  std::string_view u = upper;
  // LINETHICK1 … LINETHICK9 and COLOR followed by six hexadecimal digits (BBGGRR).
  if (u.size() == 10 && u.substr(0, 9) == "LINETHICK" && u[9] >= '1' && u[9] <= '9') return TokenKind::Keyword;
  if (u.size() == 11 && u.substr(0, 5) == "COLOR" && allOf(u.substr(5), [](unsigned char ch) { return std::isxdigit(ch) != 0; }))
    return TokenKind::Keyword;
  return TokenKind::Identifier;
}

LexState classifyLine(std::string_view line, LexState in, std::vector<TokenSpan>& spans) {
  if (in.mode > 4) in.mode = 0;
  return LineLexer(line, in, spans).run();
}

const std::vector<std::string>& callableFunctionNames() { return words().callable; }
const std::vector<std::string>& functionTableNames() { return words().table; }
const std::vector<std::string>& keywordNames() { return words().keywords; }

std::int32_t tokenColour(TokenKind kind) {
  switch (kind) {
    case TokenKind::Comment:
    case TokenKind::Note:
    case TokenKind::Skipped: return 0x008000;  // green
    case TokenKind::Delimited:
    case TokenKind::Keyword:
    case TokenKind::Directive: return 0xFF0000;  // blue
    case TokenKind::Function:
    case TokenKind::DataName: return 0xFF00FF;  // magenta
    case TokenKind::String: return 0x0000FF;    // red
    case TokenKind::Number: return 12649978;
    default: return -1;
  }
}

}  // namespace corvane
