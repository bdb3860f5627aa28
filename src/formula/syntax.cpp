// Colouring of formula text: the comment stripper's modes, the compiler's rule
// for skipped statements and the words of the function table.
#include "formula/syntax.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "common/paths.h"
#include "formula/builtins/builtins.h"
#include "formula/compiler.h"
#include "formula/lexer.h"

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

bool isBlank(unsigned char c) { return c <= ' '; }

// Spans of one line from the shared tokenizer's tokens, plus the statement
// state: a statement whose first significant character is '*' (a usage note),
// '#', '/' or '{' is skipped by the compiler, and shown so up to its ';'.
class LineLexer {
 public:
  LineLexer(std::string_view line, LexState st, std::vector<TokenSpan>& spans)
      : s_(line), st_(st), spans_(spans), lex_(line, st.mode) {}

  LexState run() {
    for (LexToken t; lex_.next(t);) {
      switch (t.kind) {
        case LexKind::Comment: emit(t.start, t.length, TokenKind::Comment); break;
        case LexKind::String:
        case LexKind::Directive: kept(t); break;
        case LexKind::Blank:
          if (st_.skip) emit(t.start, t.length, skippedKind());  // a note stays one span
          break;
        default: plain(t); break;
      }
    }
    st_.mode = lex_.mode();
    if (st_.mode == kLexInLineComment) st_.mode = kLexPlain;  // a line comment ends with its line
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

  // A string or "{$" block: kept by the compiler, which also cuts statements
  // at a ';' inside one, so the statement state is followed byte by byte.
  void kept(const LexToken& t) {
    const TokenKind own = t.kind == LexKind::String ? TokenKind::String : TokenKind::Directive;
    for (std::size_t k = t.start; k < t.start + t.length; ++k) {
      const unsigned char c = static_cast<unsigned char>(s_[k]);
      if (!isBlank(c)) significant(static_cast<char>(c));
      emit(k, 1, st_.skip ? skippedKind() : own);
      if (c == ';') endStatement();
    }
  }

  void plain(const LexToken& t) {
    significant(s_[t.start]);
    if (st_.skip) {
      if (t.kind == LexKind::Delimited) {
        // Inside a skipped statement '"' is one more skipped byte; what follows is read afresh.
        emit(t.start, 1, skippedKind());
        lex_.seek(t.start + 1);
        return;
      }
      emit(t.start, t.length, skippedKind());
      if (t.kind == LexKind::Semicolon) endStatement();
      return;
    }
    switch (t.kind) {
      case LexKind::Semicolon:
        emit(t.start, t.length, TokenKind::Operator);
        endStatement();
        break;
      case LexKind::Operator:
      case LexKind::Punctuation: emit(t.start, t.length, TokenKind::Operator); break;
      case LexKind::Delimited: emit(t.start, t.length, TokenKind::Delimited); break;
      case LexKind::Number: emit(t.start, t.length, TokenKind::Number); break;
      case LexKind::Word: emit(t.start, t.length, classifyWord(t.text(s_))); break;
      default: emit(t.start, t.length, TokenKind::Default); break;
    }
  }

  std::string_view s_;
  LexState st_;
  std::vector<TokenSpan>& spans_;
  FormulaTokenizer lex_;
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
