// The one tokenizer of formula text, what each reader of it needs from it, and
// the agreement of the compiler's reading with the editor's colouring.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "formula/builtins/builtins.h"
#include "common/paths.h"
#include "formula/compiler.h"
#include "formula/lexer.h"
#include "formula/modalstr.h"
#include "formula/syntax.h"

namespace corvane {
namespace {

const char* lexName(LexKind k) {
  switch (k) {
    case LexKind::Blank: return "blank";
    case LexKind::Word: return "word";
    case LexKind::Number: return "num";
    case LexKind::String: return "str";
    case LexKind::Directive: return "dir";
    case LexKind::Comment: return "com";
    case LexKind::Delimited: return "dlm";
    case LexKind::Operator: return "op";
    case LexKind::Punctuation: return "punct";
    case LexKind::Semicolon: return "semi";
    case LexKind::Other: return "other";
  }
  return "?";
}

// "kind:text" for every token, separated by '|'; an unclosed region ends in '…'.
std::string describeTokens(std::string_view text, LexRules rules, std::uint8_t* endMode = nullptr) {
  std::string out;
  FormulaTokenizer lex(text, kLexPlain, rules);
  for (LexToken t; lex.next(t);) {
    if (!out.empty()) out += '|';
    out += lexName(t.kind);
    out += ':';
    out += t.text(text);
    if (!t.closed) out += "\xE2\x80\xA6";
  }
  if (endMode) *endMode = lex.mode();
  return out;
}

TEST(Tokenizer, CutsTrickyTexts) {
  struct Case {
    std::string text;
    LexRules rules;
    std::string tokens;
    int endMode;
  } cases[] = {
      {"X:='a+b;c'+1e3", {}, "word:X|punct::|op:=|str:'a+b;c'|op:+|num:1e3", 0},
      {".5*A1>=B!=C<=D", {}, "num:.5|op:*|word:A1|op:>=|word:B|op:!=|word:C|op:<=|word:D", 0},
      // "<>" is two operators here; the statement normaliser spells it "!=" before the compiler cuts.
      {"买入:=C<>O AND 卖出 OR 1E-3", {},
       "word:买入|punct::|op:=|word:C|op:<|op:>|word:O|blank: |word:AND|blank: |word:卖出|blank: |word:OR|blank: "
       "|word:1E|op:-|num:3",
       0},
      {"A{c}B//x\r\nC(*y*)", {}, "word:A|com:{c}|word:B|com://x|blank:\r\n|word:C|com:(*y*)", 0},
      {"{$R+}X;Y", {}, "dir:{$R+}|word:X|semi:;|word:Y", 0},
      {"\"MACD\".DIF+F(C,-5)", {}, "dlm:\"MACD\"|word:.DIF|op:+|word:F|punct:(|word:C|punct:,|op:-|num:5|punct:)", 0},
      {"A\xEF\xBC\x9B" "B", {}, "word:A|punct:\xEF\xBC\x9B|word:B", 0},
      // hostile: regions without their end, and lone bytes of a GBK text
      {"T:='open", {}, "word:T|punct::|op:=|str:'open\xE2\x80\xA6", kLexInString},
      {"A{open", {}, "word:A|com:{open\xE2\x80\xA6", kLexInBraceComment},
      {"(*)", {}, "com:(*)\xE2\x80\xA6", kLexInStarComment},
      {"{$x", {}, "dir:{$x\xE2\x80\xA6", kLexInDirective},
      {"A//x", {}, "word:A|com://x\xE2\x80\xA6", kLexInLineComment},
      {"\"no end", {}, "dlm:\"no end\xE2\x80\xA6", 0},
      {"\xB2\xE2:\xC2", {}, "word:\xB2\xE2|punct::|word:\xC2", 0},
      {std::string("A\0B", 3), {}, std::string("word:A|blank:\0|word:B", 21), 0},
      {"#$`~?", {}, "other:#|other:$|other:`|other:~|other:?", 0},
      // The compiler's statements: comments are gone, '{' and '"' are bytes of operands.
      {"{$A+B}", kStatementRules, "other:{|other:$|word:A|op:+|word:B|other:}", 0},
      {"A//B", kStatementRules, "word:A|op:/|op:/|word:B", 0},
      {"\"A-B\"", kStatementRules, "other:\"|word:A|op:-|word:B|other:\"", 0},
      {"'x{y}'+1", kStatementRules, "str:'x{y}'|op:+|num:1", 0},
      // The comment stripper: a quote shields a comment opening, a '"' does not.
      {"\"a{b}\"'{c}'", kSourceRules, "other:\"|word:a|com:{b}|other:\"|str:'{c}'", 0},
  };
  for (const auto& c : cases) {
    std::uint8_t mode = 99;
    EXPECT_EQ(describeTokens(c.text, c.rules, &mode), c.tokens) << c.text;
    EXPECT_EQ(mode, c.endMode) << c.text;
  }
}

// A region carried in from the line before ends where its own end mark is.
TEST(Tokenizer, ContinuesARegionFromTheLineBefore) {
  struct Case {
    const char* text;
    std::uint8_t mode;
    const char* first;
  } cases[] = {
      {"ing';X", kLexInString, "ing'"},
      {"R+}X", kLexInDirective, "R+}"},
      {"c}X", kLexInBraceComment, "c}"},
      {"c*)X", kLexInStarComment, "c*)"},
      {"c\r\nX", kLexInLineComment, "c"},
  };
  for (const auto& c : cases) {
    FormulaTokenizer lex(c.text, c.mode);
    LexToken t;
    ASSERT_TRUE(lex.next(t)) << c.text;
    EXPECT_EQ(t.text(c.text), c.first) << c.text;
    EXPECT_TRUE(t.closed) << c.text;
    EXPECT_EQ(lex.mode(), kLexPlain) << c.text;
  }
}

// What each former walk of its own needs, through the shared one.
TEST(Tokenizer, ServesEachReader) {
  struct StripCase {
    const char* in;
    const char* out;
  } strips[] = {
      {"A:='{x}'{y}//z\r\nB", "A:='{x}'\r\nB"},
      {"X:='//'(*(*a*)Y{$K}", "X:='//'Y{$K}"},
      {"A:=1;'open{", "A:=1;'open{"},
      {"A:=1;(*open'", "A:=1;"},
  };
  for (const auto& c : strips) EXPECT_EQ(GetModalStr(c.in), c.out) << c.in;

  struct CountCase {
    const char* text;
    int operators;
  } counts[] = {
      {"'a;b'+C-(-1)", 2}, {"F(C,-5)", 0}, {"-C", 1}, {"A!==B", 2}, {"'x-y", 0}, {"1E3", 0}, {"买<=卖", 1},
  };
  for (const auto& c : counts) EXPECT_EQ(operatorCount(c.text), c.operators) << c.text;

  struct NormalCase {
    const char* in;
    const char* out;
  } normals[] = {
      {"x : = ma( c , 5 ) ;", "X:=MA(C,5)"},
      {"t:='a b' and c<>o", "T:='a b'&C!=O"},
      {"s:='open b c", "S:='open b c"},
  };
  for (const auto& c : normals) EXPECT_EQ(normalizeStatement(c.in), c.out) << c.in;
}

// Texts of any shape: tokens cover the text in order without gaps or empty
// tokens, and no reader crashes.
TEST(Tokenizer, HostileTextsAreCoveredAndNothingCrashes) {
  std::vector<std::string> texts = {
      "", "'", "{", "(*", "//", "{$", "\"", "\xEF", "\xEF\xBC", "\xFF\xFE",
      std::string(100000, '\''), std::string(50000, '{') + "}", "A:=" + std::string(200000, 'x'),
      "X:='" + std::string(100000, '+'), "(*" + std::string(100000, '*'),
  };
  std::mt19937 rng(28);
  const std::string alphabet = "'\"{}$(*)/;:=<>!+-.,eE05 \r\n\t#@_AZaz\xB2\xC2\xEF\xBC\x9B\x80";
  for (int k = 0; k < 300; ++k) {
    std::string s(rng() % 80, ' ');
    for (char& c : s) c = rng() % 4 == 0 ? static_cast<char>(rng() % 256) : alphabet[rng() % alphabet.size()];
    texts.push_back(s);
  }
  for (const auto& text : texts) {
    for (LexRules rules : {LexRules{}, kSourceRules, kStatementRules}) {
      std::size_t at = 0;
      for (const LexToken& t : formulaTokens(text, rules)) {
        ASSERT_EQ(t.start, at);
        ASSERT_GT(t.length, 0u);
        at += t.length;
      }
      ASSERT_EQ(at, text.size());
    }
    std::size_t lines = 0;
    classifyText(text, [&](int, std::size_t, std::string_view line, const std::vector<TokenSpan>& spans) {
      ++lines;
      int end = 0;
      for (const TokenSpan& s : spans) {
        ASSERT_GE(s.start, end);
        ASSERT_GT(s.length, 0);
        end = s.start + s.length;
      }
      ASSERT_LE(static_cast<std::size_t>(end), line.size());
    });
    EXPECT_GE(lines, 1u);
    GetModalStr(text);
    if (text.size() <= 2000) {
      std::vector<std::string> src = {text};
      std::vector<std::string> compiled;
      std::string error;
      FormulaCompiler(builtinFunctions()).Compile(src, compiled, error);
    }
  }
}

// The compiler and the colouring read the same text alike: what the comment
// stripper drops is exactly what is coloured as comment, and the names,
// numbers and strings the compiler's statements are cut into are the spans
// the colouring shows as such, in the same order.
TEST(Tokenizer, CompilerAndColouringAgree) {
  const std::string texts[] = {
      "DIF:EMA(CLOSE,12)-EMA(CLOSE,26);{平滑}\r\nDEA:EMA(DIF,9);// 信号线\r\nMACD:(DIF-DEA)*2,COLORSTICK;",
      "买入:=C>REF(C,1) AND C<>O;(* 多\r\n行 *)卖出:=.5*H+1e3>=L;",
      "S:=INPUT(2,200,12,12,'快线{x}//y');X:S+0.015,LINETHICK2;",
      "A:='over\r\nlines';{open\r\ncomment} B:=A;",
      "X:=1; // 到行尾 {not a block\r\nY:=X*2;",
  };
  for (const std::string& text : texts) {
    std::string uncommented;
    std::vector<std::string> coloured;  // names, numbers and strings (a string over lines joined by a blank)
    bool openString = false;
    LexState st;
    std::size_t from = 0;
    while (from <= text.size()) {
      std::size_t brk = std::min(text.find("\r\n", from), text.size());
      std::string_view line = std::string_view(text).substr(from, brk - from);
      std::vector<TokenSpan> spans;
      st = classifyLine(line, st, spans);
      std::size_t k = 0;
      for (const TokenSpan& s : spans) {
        std::string piece(line.substr(s.start, s.length));
        if (s.kind == TokenKind::Comment) {
          uncommented += line.substr(k, s.start - k);
          k = s.start + s.length;
        } else if (s.kind == TokenKind::String) {
          bool closes = piece.back() == '\'' && (openString || piece.size() >= 2);
          if (openString)
            coloured.back() += " " + piece;
          else
            coloured.push_back(piece);
          openString = !closes;
        } else if (s.kind == TokenKind::Number || s.kind == TokenKind::Function || s.kind == TokenKind::DataName ||
                   s.kind == TokenKind::Keyword || s.kind == TokenKind::Identifier) {
          // AND and OR reach the compiler as the operators '&' and '|'
          std::string upper = toUpperAscii(piece);
          if (upper != "AND" && upper != "OR") coloured.push_back(piece);
        }
      }
      uncommented += line.substr(k);
      if (brk == text.size()) break;
      // A block comment running on swallows the line break; a line comment keeps it.
      if (st.mode != kLexInBraceComment && st.mode != kLexInStarComment) uncommented += "\r\n";
      from = brk + 2;
    }
    EXPECT_EQ(GetModalStr(text), uncommented) << text;

    std::vector<std::string> read;
    // As a pane installs its program: comments off with the line breaks in place, then statements.
    std::vector<std::string> statements = splitStatements(GetModalStr(text));
    for (const std::string& st : statements) {
      std::string flat = normalizeStatement(st);
      for (const LexToken& t : formulaTokens(flat, kStatementRules))
        if (t.kind == LexKind::Word || t.kind == LexKind::Number || t.kind == LexKind::String)
          read.emplace_back(t.text(flat));
    }
    auto joined = [](const std::vector<std::string>& v) {
      std::string out;
      for (const auto& w : v) out += w + "|";
      return out;
    };
    ASSERT_EQ(read.size(), coloured.size()) << text << "\n" << joined(read) << "\n" << joined(coloured);
    for (std::size_t i = 0; i < read.size(); ++i) {
      std::string upper = read[i].front() == '\'' ? coloured[i] : toUpperAscii(coloured[i]);
      EXPECT_EQ(read[i], upper) << text << " #" << i;
    }
  }
}

}  // namespace
}  // namespace corvane
