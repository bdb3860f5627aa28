// Statement compilation: nested calls and parenthesised parts are moved out into
// temporaries (innermost first), then the flat rest is reduced by operator passes.
#include "formula/compiler.h"

#include <algorithm>
#include <cstring>

#include "formula/funclist.h"
#include "formula/lexer.h"

namespace corvane {
namespace {

// The statement's first quoted string is swapped for this mark so its parentheses, colons and
// commas are not read as syntax; the quoted text is put back before flat.
constexpr std::string_view kStringMark = "@@@@_s";  // the statement's first quoted string
constexpr std::string_view kArgStringMark = "@@_f";  // a quoted string while arguments are cut
// A source line yields at most this many ';' pieces and a call at most kMaxArgs arguments; in both
// cases the last piece keeps the rest.
constexpr int kMaxPieces = 100;
constexpr int kMaxArgs = 101;
// Nested temporaries deeper than this are refused with the parenthesis message.
constexpr int kMaxDepth = 16;

std::string trimmed(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return std::string(s);
}

// Replaces non-overlapping hits left to right: replaceAll("aaa", "aa", "b") gives "ba"; an empty
// pattern returns the text unchanged instead of looping.
std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
  if (from.empty()) return s;
  std::string out;
  std::size_t pos = 0;
  while (true) {
    std::size_t hit = s.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(s, pos, hit - pos);
    out += to;
    pos = hit + from.size();
  }
  out.append(s, pos, std::string::npos);
  return out;
}

// The first quoted string: from the first quote to the next one, or to the end.
std::string firstQuoted(const std::string& s, std::size_t maxLen = std::string::npos) {
  std::size_t q1 = s.find('\'');
  if (q1 == std::string::npos) return {};
  std::size_t q2 = s.find('\'', q1 + 1);
  // An unclosed quote runs to the end: in "X:'ab" the result is "'ab"; maxLen then shortens the
  // result.
  std::size_t len = q2 == std::string::npos ? s.size() - q1 : q2 - q1 + 1;
  return s.substr(q1, std::min(len, maxLen));
}

// Cuts at `sep` outside the first quoted string into at most `limit` pieces
// (the last piece keeps the rest).
std::vector<std::string> cutOutsideFirstQuote(const std::string& s, char sep, int limit,
                                              std::string_view mark) {
  // Only while arguments are cut is the quoted text capped at 1000 characters; the mark then
  // replaces every occurrence of that capped text.
  std::string quoted = firstQuoted(s, mark == kArgStringMark ? 1000 : std::string::npos);
  std::string work = quoted.empty() ? s : replaceAll(s, quoted, mark);
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    // After limit - 1 cuts no further separator is sought: limit 3 on "a;b;c;d" gives "a", "b",
    // "c;d".
    std::size_t hit = static_cast<int>(pieces.size()) + 1 < limit ? work.find(sep, start) : std::string::npos;
    pieces.push_back(work.substr(start, hit == std::string::npos ? std::string::npos : hit - start));
    if (hit == std::string::npos) break;
    start = hit + 1;
  }
  if (!quoted.empty())
    for (auto& p : pieces) p = replaceAll(p, mark, quoted);
  return pieces;
}

// Characters a call name may hold when read backwards from its '(': upper-case letters, digits,
// '_', '.' and '"'; a lower-case letter ends the name.
bool isCallNameChar(char c) {
  return c == '"' || c == '.' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

// Adds '@' of temporary names, lower-case letters and every byte from 0x80, so non-ASCII names
// count as one identifier.
bool isIdentChar(char c) {
  return isCallNameChar(c) || c == '@' || (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80;
}

// Parentheses outside quotes must close in order and balance.
bool parenthesesBalance(const std::string& s) {
  int depth = 0;
  FormulaTokenizer lex(s, kLexPlain, kStatementRules);
  for (LexToken t; lex.next(t);) {
    // Only punctuation tokens of the statement tokenizer are counted; ")(" fails at once because
    // the depth drops below zero.
    if (t.kind != LexKind::Punctuation) continue;
    if (s[t.start] == '(') ++depth;
    if (s[t.start] == ')' && --depth < 0) return false;
  }
  return depth == 0;
}

// The target of a compiled line: the text before ":=" or ':'.
std::string lineTarget(const std::string& line) {
  std::size_t p = line.find(":=");
  if (p == std::string::npos) p = line.find(':');
  return p == std::string::npos ? std::string() : line.substr(0, p);
}

bool containsToken(const std::string& text, const std::string& token) {
  if (token.empty()) return false;
  // A hit counts only with no identifier character on either side: "K" is found in "K-D", "MA" is
  // not found in "EMA".
  for (std::size_t p = text.find(token); p != std::string::npos; p = text.find(token, p + 1)) {
    bool leftOk = p == 0 || !isIdentChar(text[p - 1]);
    std::size_t end = p + token.size();
    bool rightOk = end >= text.size() || !isIdentChar(text[end]);
    if (leftOk && rightOk) return true;
  }
  return false;
}

struct Token {
  std::string text;
  bool op;
};

// operand, operator, operand, ... with "!=", "<=", ">=" as one token and
// negative numbers joined to their operand. Quoted text belongs to operands.
std::vector<Token> tokenize(const std::string& e) {
  std::vector<Token> toks;
  std::size_t i = 0, n = e.size();
  auto digitOrPoint = [&](std::size_t k) { return k < n && ((e[k] >= '0' && e[k] <= '9') || e[k] == '.'); };
  // An operand runs up to the next operator outside quotes.
  FormulaTokenizer lex(e, kLexPlain, kStatementRules);
  auto readOperandRest = [&](std::size_t j) {
    lex.seek(j);
    for (LexToken t; lex.next(t);)
      if (t.kind == LexKind::Operator) return t.start;
    return n;
  };
  // A leading '-' not before a digit or point gets a "0" operand in front, so "-C" reads as a
  // subtraction from 0.
  if (n > 0 && e[0] == '-' && !digitOrPoint(1)) toks.push_back({"0", false});
  while (i < n) {
    bool afterOperator = toks.empty() || toks.back().op;
    // A '-' where an operand is due starts a negative operand: "A*-5" gives A, *, -5 and "-5+C"
    // gives -5, +, C.
    if (e[i] == '-' && afterOperator) {
      std::size_t j = i + 1;
      while (digitOrPoint(j)) ++j;
      j = readOperandRest(j);
      toks.push_back({e.substr(i, j - i), false});
      i = j;
    } else if (std::size_t len = operatorLengthAt(e, i); len > 0) {
      toks.push_back({e.substr(i, len), true});
      i += len;
    } else {
      std::size_t j = readOperandRest(i);
      toks.push_back({e.substr(i, j - i), false});
      i = j;
    }
  }
  return toks;
}

bool alternates(const std::vector<Token>& toks) {
  // A well-formed list is operand, operator, operand and so on: an odd length with operators only
  // at odd positions.
  if (toks.size() % 2 == 0) return false;
  for (std::size_t i = 0; i < toks.size(); ++i)
    if (toks[i].op != (i % 2 == 1)) return false;
  return true;
}

// One instance serves a whole Compile call, so temporaries and reuse span all its statements;
// lines_ and error_ belong to the caller.
class StatementCompiler {
 public:
  StatementCompiler(const TFunclist& funcs, std::vector<CompiledLine>& lines, std::string& error)
      : funcs_(funcs), lines_(lines), error_(error) {}

  bool compile(const std::string& statement, int n, int depth = 0);
  // The first message of a failure (that of the innermost part that failed).
  const std::string& firstError() const { return firstError_; }

 private:
  bool moveOutCalls(std::string& expr, bool hasTarget, const std::string& quoted, int n, int depth);
  bool flat(const std::string& prefix, const std::string& expr, const std::string& attrs, int n);
  bool temporary(char letter, const std::string& text, int n, int depth, std::string& name);
  std::string reusable(const std::string& text) const;
  // Adds a compiled line; its text is kept for finding lines to reuse.
  void emit(const std::string& text) {
    lines_.push_back(CompiledLine::FromText(text));
    // The text kept is that of the line as read back, so reusable compares the same form the
    // compiled texts hold.
    dst_.push_back(lines_.back().Text());
  }
  void fail(std::string message) {
    // error_ ends with the last message set, the outermost, while firstError_ keeps the innermost;
    // temporary overwrites an inner message with its generic one.
    if (firstError_.empty()) firstError_ = message;
    error_ = std::move(message);
  }

  const TFunclist& funcs_;
  std::vector<CompiledLine>& lines_;
  std::vector<std::string> dst_;  // texts of lines_
  std::string& error_;
  std::string firstError_;
};

std::string parenMessage(int n) { return "第 " + std::to_string(n) + " 行:" + "括号不配匹"; }

bool StatementCompiler::compile(const std::string& statement, int n, int depth) {
  // Each temporary compiles one level deeper, so runaway nesting is refused here.
  if (depth > kMaxDepth) {
    fail(parenMessage(n));
    return false;
  }
  std::string quoted = firstQuoted(statement);
  std::string s = quoted.empty() ? statement : replaceAll(statement, quoted, kStringMark);

  // The target and its operator: ":=", else ':', else a plain '=' (not part of a
  // comparison and with no '(' before it).
  std::string prefix;
  if (std::size_t p = s.find(":="); p != std::string::npos) {
    prefix = s.substr(0, p + 2);
  } else if (std::size_t p = s.find(':'); p != std::string::npos) {
    prefix = s.substr(0, p + 1);
  } else if (std::size_t p = s.find('='); p != std::string::npos) {
    // A '=' after '<', '>' or '!' is a comparison and one after a '(' lies in a call, so "X>=1"
    // and "MA(C,5)=C" get no target.
    bool comparison = p > 0 && std::strchr("<>!", s[p - 1]) != nullptr;
    bool inCall = s.find('(') < p;
    if (!comparison && !inCall) prefix = s.substr(0, p + 1);
  }
  std::string expr = s.substr(prefix.size());

  if (!parenthesesBalance(expr)) {
    fail(parenMessage(n));
    return false;
  }
  std::size_t lastClose = expr.rfind(')');
  // As in CompiledLine::FromText, attributes start at the first ',' after the last ')' and keep
  // that comma.
  std::size_t attrPos = expr.find(',', lastClose == std::string::npos ? 0 : lastClose);
  std::string attrs;
  if (attrPos != std::string::npos) {
    attrs = expr.substr(attrPos);
    expr.resize(attrPos);
  }
  if (!moveOutCalls(expr, !prefix.empty(), quoted, n, depth)) return false;

  // Redundant outer parentheses are stripped while no operator remains: "((C))" becomes "C".
  while (expr.size() > 2 && expr.front() == '(' && expr.back() == ')' && operatorCount(expr) == 0) {
    std::string inner = expr.substr(1, expr.size() - 2);
    if (!parenthesesBalance(inner)) break;  // "(A)(B)" is not one outer pair
    expr = inner;
  }
  if (!quoted.empty()) {
    prefix = replaceAll(prefix, kStringMark, quoted);
    expr = replaceAll(expr, kStringMark, quoted);
    attrs = replaceAll(attrs, kStringMark, quoted);
  }
  return flat(prefix, expr, attrs, n);
}

bool StatementCompiler::moveOutCalls(std::string& expr, bool hasTarget, const std::string& quoted, int n,
                                     int depth) {
  auto restore = [&](const std::string& t) { return quoted.empty() ? t : replaceAll(t, kStringMark, quoted); };
  while (true) {
    // The first ')' and the nearest '(' before it form an innermost pair, so the leftmost
    // innermost group is handled on each turn.
    std::size_t close = expr.find(')');
    if (close == std::string::npos) return true;
    std::size_t open = expr.rfind('(', close);
    if (open == std::string::npos) {
      fail(parenMessage(n));
      return false;
    }
    std::size_t nameStart = open;
    while (nameStart > 0 && isCallNameChar(expr[nameStart - 1])) --nameStart;
    std::string name = expr.substr(nameStart, open - nameStart);
    std::string inner = expr.substr(open + 1, close - open - 1);
    bool atStart = nameStart == 0;
    bool spansWhole = atStart && close + 1 == expr.size();
    int ops = operatorCount(inner);
    // A whole expression that is already a call with plain arguments is left for flat as one line.
    if (ops == 0 && spansWhole) return true;

    // Names holding '"' are catalogue references and are not checked against the function table.
    if (!name.empty() && name.find('"') == std::string::npos && !funcs_.getfunc(name)) {
      fail("第" + std::to_string(n) + "行 函数:" + name + " 尚不支持!");
      return false;
    }
    // Each argument with an operator becomes a temporary, 'T' for a call opening a statement
    // without target, else 'M'; plain arguments stay as written.
    if (ops > 0 && !name.empty()) {
      auto args = cutOutsideFirstQuote(inner, ',', kMaxArgs, kArgStringMark);
      char letter = (atStart && !hasTarget) ? 'T' : 'M';
      for (auto& arg : args) {
        if (operatorCount(arg) == 0) continue;
        std::string temp;
        if (!temporary(letter, restore(arg), n, depth, temp)) return false;
        arg = temp;
      }
      inner.clear();
      for (std::size_t i = 0; i < args.size(); ++i) inner += (i ? "," : "") + args[i];
    }
    std::string replacement = name.empty() ? inner : name + "(" + inner + ")";
    std::string after = expr.substr(close + 1);
    if (spansWhole) {
      expr = replacement;
      return true;
    }
    bool followedByComma = !after.empty() && after.front() == ',';
    // 'K' marks a part that opens a target-less statement or is followed by a ',', 'P' any other;
    // the temporary is spliced in place of the part and the loop goes on with the shorter text.
    char letter = (!hasTarget && (atStart || followedByComma)) ? 'K' : 'P';
    std::string temp;
    if (!temporary(letter, restore(replacement), n, depth, temp)) return false;
    expr = expr.substr(0, nameStart) + temp + after;
  }
}

// Reuses an earlier line that already computes `text` into a name, or compiles
// "name:=text" under a new temporary.
bool StatementCompiler::temporary(char letter, const std::string& text, int n, int depth, std::string& name) {
  name = reusable(text);
  if (!name.empty()) return true;
  // New names join "@", the letter, the statement number and the count of lines emitted so far, as
  // in "@M_3_7".
  name = std::string("@") + letter + "_" + std::to_string(n) + "_" + std::to_string(dst_.size());
  // The part compiles as a statement of its own, so it may emit further temporaries before its own
  // line.
  if (!compile(name + ":=" + text, n, depth + 1)) {
    fail("第" + std::to_string(n) + "行错误!");
    return false;
  }
  return true;
}

// The first line computing exactly `text` with ":=" whose name and inputs have
// not been assigned again since; empty when there is none. Only a plain name is
// reused: a target such as "K-D" or "MA(C,5)" put in place of the text would be
// read as an expression again (and one with a call in it would never finish).
std::string StatementCompiler::reusable(const std::string& text) const {
  // The text must end the right-hand side or be followed by ';' or ',': text "C" matches
  // "@L_1_2:=C;" but not "X:=C+1".
  const std::string key = ":=" + text;
  for (std::size_t k = 0; k < dst_.size(); ++k) {
    const std::string& line = dst_[k];
    std::size_t p = line.find(key);
    if (p == std::string::npos) continue;
    std::size_t end = p + key.size();
    if (end < line.size() && line[end] != ';' && line[end] != ',') continue;
    std::string name = line.substr(0, line.find(":="));
    if (!std::all_of(name.begin(), name.end(), isIdentChar)) continue;
    bool stale = false;
    // A later line assigning the name, or any name the text uses as a whole token, makes the
    // earlier result out of date, so it is not reused.
    for (std::size_t j = k + 1; j < dst_.size() && !stale; ++j) {
      std::string t = lineTarget(dst_[j]);
      stale = !t.empty() && (t == name || containsToken(text, t));
    }
    if (!stale && !name.empty()) return name;
  }
  return {};
}

bool StatementCompiler::flat(const std::string& prefix, const std::string& expr, const std::string& attrs,
                             int n) {
  if (operatorCount(expr) == 0) {
    emit(prefix + expr + attrs);
    return true;
  }
  std::vector<Token> toks = tokenize(expr);
  if (toks.size() == 1) {  // a single operand such as "-5E"
    emit(prefix + expr + attrs);
    return true;
  }
  if (!alternates(toks)) {
    fail("第 " + std::to_string(n) + " 行:" + "运算符不配匹!");
    return false;
  }
  // Folds operand, operator, operand at i-1..i+1 into BIAO(A,op,B) under a reused or new @L name
  // and leaves that name as one operand.
  auto reduceAt = [&](std::size_t i) {
    std::string call = "BIAO(" + toks[i - 1].text + "," + toks[i].text + "," + toks[i + 1].text + ")";
    std::string name = reusable(call);
    if (name.empty()) {
      name = "@L_" + std::to_string(n) + "_" + std::to_string(dst_.size() + 1);
      emit(name + ":=" + call + ";");
    }
    toks.erase(toks.begin() + i, toks.begin() + i + 2);
    toks[i - 1] = {name, false};
  };
  auto pass = [&](std::initializer_list<std::string_view> ops) {
    std::size_t i = 1;
    // Passes stop at three tokens, leaving the last operation for the line's own target; each pass
    // scans left to right, so "A-B+C" emits BIAO(A,-,B) and ends with BIAO(@L...,+,C).
    while (toks.size() > 3 && i < toks.size()) {
      bool hit = false;
      for (auto op : ops) hit = hit || toks[i].text == op;
      if (hit)
        reduceAt(i);
      else
        i += 2;
    }
  };
  pass({"*", "/"});
  pass({"+", "-"});
  // After the arithmetic passes, each operator gets its own pass in this order; "A<B&C>D" reduces
  // the '<', then the '>', and the '&' joins the two results.
  for (std::string_view op : {"*", "/", "+", "-", "<", ">", "<=", ">=", "=", "!=", "&", "|", "^"}) pass({op});
  emit(prefix + "BIAO(" + toks[0].text + "," + toks[1].text + "," + toks[2].text + ")" + attrs);
  return true;
}

}  // namespace

bool FormulaCompiler::Compile(std::vector<std::string>& src, std::vector<std::string>& dst, std::string& error,
                              CompileTrace* trace) {
  std::vector<CompiledLine> lines;
  bool ok = Compile(src, lines, error, trace);
  // dst receives the texts of whatever lines were compiled, also after a failure.
  dst = CompiledTexts(lines);
  return ok;
}

bool FormulaCompiler::Compile(std::vector<std::string>& src, std::vector<CompiledLine>& dst, std::string& error,
                              CompileTrace* trace) {
  error.clear();
  dst.clear();
  if (trace) *trace = {};
  auto traced = [&](int n) {
    // Lines emitted since the last call are given statement number n, so each line maps to the
    // statement that produced it.
    if (trace) trace->statementOfLine.resize(dst.size(), n);
  };
  std::string text;
  // The source lines are joined with CRLF and cut anew into statements, replacing the caller's
  // src.
  for (const auto& line : src) text += line + "\r\n";
  src = splitStatements(text);
  StatementCompiler statements(funcs_, dst, error);
  int n = 0;
  for (const auto& raw : src) {
    std::string line = trimmed(raw);
    // Unlike CompiledLine::FromText, a leading '/' also marks a comment here; skipped statements
    // still take a number.
    if (line.empty() || std::strchr("#*/{", line[0]) != nullptr) {
      ++n;
      continue;
    }
    // Each ';' piece is numbered on its own, so n counts pieces rather than source lines; an empty
    // piece still takes a number.
    for (const auto& piece : cutOutsideFirstQuote(normalizeStatement(line), ';', kMaxPieces, "@@@@_q")) {
      ++n;
      if (!piece.empty() && !statements.compile(piece, n)) {
        // On failure the lines emitted so far are mapped too, and dst keeps them.
        traced(n);
        if (trace) {
          trace->failedStatement = n;
          trace->cause = statements.firstError();
        }
        return false;
      }
      traced(n);
    }
  }
  return true;
}

}  // namespace corvane
