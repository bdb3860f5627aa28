/*
 * Tests the line-by-line syntax classifier used for highlighting. classifyLine turns one line into
 * ordered TokenSpans and takes and returns a LexState, so a block comment, an open string or an
 * unfinished note carries into the next line. classifyText runs the same classification over a
 * whole text, and the tests check that both give the same spans. classifyWord and tokenColour are
 * checked against the builtin function table and fixed word rules.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "formula/builtins/builtins.h"
#include "formula/syntax.h"

namespace corvane {
namespace {

// Short labels keep the expected span strings in the case table compact.
const char* kindName(TokenKind k) {
  switch (k) {
    case TokenKind::Default: return "def";
    case TokenKind::Comment: return "com";
    case TokenKind::Note: return "note";
    case TokenKind::Skipped: return "skip";
    case TokenKind::Directive: return "dir";
    case TokenKind::String: return "str";
    case TokenKind::Delimited: return "dlm";
    case TokenKind::Number: return "num";
    case TokenKind::Function: return "fn";
    case TokenKind::DataName: return "data";
    case TokenKind::Keyword: return "kw";
    case TokenKind::Operator: return "op";
    case TokenKind::Identifier: return "id";
  }
  return "?";
}

// "kind:text" for every span, separated by blanks.
std::string describe(std::string_view line, const std::vector<TokenSpan>& spans) {
  std::string out;
  for (const auto& s : spans) {
    if (!out.empty()) out += ' ';
    out += kindName(s.kind);
    out += ':';
    out += line.substr(s.start, s.length);
  }
  return out;
}

// modeIn and modeOut are the LexState modes before and after the line. The cases show 0 for plain
// text, 1 inside an open quoted string, 3 inside an open brace comment and 4 inside an open (*
// comment.
struct LineCase {
  const char* line;
  int modeIn;
  const char* spans;
  int modeOut;
};

TEST(Syntax, ClassifiesOneLine) {
  // Blanks form no span, and adjacent operator characters merge into one span such as ":=", "),"
  // or ")-". A {$ directive and a line starting with # are skipped to the line end.
  const LineCase cases[] = {
      {"MA5:MA(CLOSE,5),COLORRED;", 0, "id:MA5 op:: fn:MA op:( data:CLOSE op:, num:5 op:), kw:COLORRED op:;", 0},
      {"ma5 : ma( c , 5 ) , linethick2", 0, "id:ma5 op:: fn:ma op:( data:c op:, num:5 op:) op:, kw:linethick2", 0},
      {"DIF:EMA(C,12)-EMA(C,26);", 0, "id:DIF op:: fn:EMA op:( data:C op:, num:12 op:)- fn:EMA op:( data:C op:, num:26 op:);", 0},
      {"X:=0.015*C,COLORFF00FF;", 0, "id:X op::= num:0.015 op:* data:C op:, kw:COLORFF00FF op:;", 0},
      {"TECHNAME:=MACD; DRAWK:=TRUE;", 0, "kw:TECHNAME op::= id:MACD op:; kw:DRAWK op::= kw:TRUE op:;", 0},
      {"A:=C>O AND C>REF(C,1);", 0, "id:A op::= data:C op:> data:O kw:AND data:C op:> fn:REF op:( data:C op:, num:1 op:);", 0},
      {"X:\"MACD\".DEA+MACD.DEA;", 0, "id:X op:: dlm:\"MACD\" id:.DEA op:+ id:MACD.DEA op:;", 0},
      {"S:=INPUT(2,200,12,12,'Param日快线');", 0, "id:S op::= fn:INPUT op:( num:2 op:, num:200 op:, num:12 op:, num:12 op:, str:'Param日快线' op:);", 0},
      {"买:EMA(RSI1,M1);", 0, "id:买 op:: fn:EMA op:( id:RSI1 op:, id:M1 op:);", 0},
      {"A:=1; // rest {not a block", 0, "id:A op::= num:1 op:; com:// rest {not a block", 0},
      // block comments and strings run over the line end
      {"A:=1; { starts here", 0, "id:A op::= num:1 op:; com:{ starts here", 3},
      {"still } B:=2;", 3, "com:still } id:B op::= num:2 op:;", 0},
      {"(* one *) C:=3; (* two", 0, "com:(* one *) data:C op::= num:3 op:; com:(* two", 4},
      {"*) D:=4;", 4, "com:*) id:D op::= num:4 op:;", 0},
      {"T:='open", 0, "id:T op::= str:'open", 1},
      {"ended';", 1, "str:ended' op:;", 0},
      {"{$R+} X:=1;", 0, "skip:{$R+} X:=1;", 0},
      // usage notes: a statement beginning with '*' is skipped up to its ';'
      {"*MACD 平滑异同平均", 0, "note:*MACD 平滑异同平均", 0},
      {"  *用法: 金叉买入; A:=1;", 0, "note:*用法: 金叉买入; id:A op::= num:1 op:;", 0},
      {"#help", 0, "skip:#help", 0},
      {"X:=1*", 0, "id:X op::= num:1 op:*", 0},
  };
  for (const auto& c : cases) {
    std::vector<TokenSpan> spans;
    LexState in;
    in.mode = static_cast<std::uint8_t>(c.modeIn);
    LexState out = classifyLine(c.line, in, spans);
    EXPECT_EQ(describe(c.line, spans), c.spans) << c.line;
    EXPECT_EQ(out.mode, c.modeOut) << c.line;
    // Spans come in text order without overlap: each ends at or before the next one begins.
    for (std::size_t i = 1; i < spans.size(); ++i)
      EXPECT_LE(spans[i - 1].start + spans[i - 1].length, spans[i].start) << c.line;
  }
}

// A note that lacks its ';' swallows the next line's statement, as the compiler does;
// a '*' that continues a statement is a product.
TEST(Syntax, StatementStateCarriesOver) {
  std::vector<TokenSpan> spans;
  LexState st = classifyLine("*note without end", {}, spans);
  // skip stays 1 while a note is still waiting for its semicolon.
  EXPECT_EQ(st.skip, 1);
  spans.clear();
  st = classifyLine("A:=1; B:=2;", st, spans);
  EXPECT_EQ(describe("A:=1; B:=2;", spans), "note:A:=1; id:B op::= num:2 op:;");
  spans.clear();
  st = classifyLine("X:=C", {}, spans);
  // After "X:=C" the statement is still open, so a leading '*' on the next line is read as an
  // operator, not as a note.
  EXPECT_FALSE(st.atStatementStart);
  spans.clear();
  classifyLine("*2;", st, spans);
  EXPECT_EQ(describe("*2;", spans), "op:* num:2 op:;");
  // pack and unpack must round-trip every field, including uncommon combinations, so a kept packed
  // state restores the lexer exactly.
  EXPECT_EQ(LexState::unpack(st.pack()), st);
  LexState odd{4, false, 2};
  EXPECT_EQ(LexState::unpack(odd.pack()), odd);
}

// Line by line from the carried state gives the same spans as a fresh pass
// over the text, so an editor may restart at any line whose state it kept.
TEST(Syntax, IncrementalEqualsWhole) {
  const std::string text =
      "TECHNAME:=T; {a block\r\nover lines} X:=C;\r\n*note\r\nY:='str\r\ning'; (* c\r\n*) Z:X+Y;\r\n";
  std::vector<int> states;
  std::vector<std::string> whole;
  // The callback gets each line without its CRLF. Because the text ends with CRLF, a seventh,
  // empty line is reported too.
  classifyText(text, [&](int, std::size_t, std::string_view line, const std::vector<TokenSpan>& spans) {
    whole.push_back(describe(line, spans));
  });
  LexState st;
  std::vector<std::string> lines = {"TECHNAME:=T; {a block", "over lines} X:=C;", "*note", "Y:='str",
                                    "ing'; (* c", "*) Z:X+Y;", ""};
  ASSERT_EQ(whole.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::vector<TokenSpan> spans;
    // Each step goes through pack and unpack the way a stored state would, so this also checks
    // that packing keeps all the lexer needs.
    st = LexState::unpack(classifyLine(lines[i], st, spans).pack());
    EXPECT_EQ(describe(lines[i], spans), whole[i]) << i;
  }
  EXPECT_EQ(whole[2], "note:*note");
  EXPECT_EQ(whole[3], "note:Y:='str");  // the note has no ';' yet: it runs on
}

TEST(Syntax, WordListsFollowTheFunctionTable) {
  const TFunclist& table = builtinFunctions();
  // The name list and the table agree in size, and the callable names are kept sorted.
  EXPECT_EQ(static_cast<int>(functionTableNames().size()), table.count());
  EXPECT_TRUE(std::is_sorted(callableFunctionNames().begin(), callableFunctionNames().end()));
  for (const auto& lower : table.namelist) {
    TokenKind k = classifyWord(lower);
    // Three setting words are keywords. Every other table name is a function if getfunc finds it,
    // and a data name otherwise.
    if (lower == "drawk" || lower == "techname" || lower == "techtitle")
      EXPECT_EQ(k, TokenKind::Keyword) << lower;
    else
      EXPECT_EQ(k, table.getfunc(lower) ? TokenKind::Function : TokenKind::DataName) << lower;
  }
  for (const char* w : {"DATE", "time", "DRAWNULL"}) EXPECT_EQ(classifyWord(w), TokenKind::DataName) << w;
  for (const char* w : {"COLORLIRED", "linethick9", "COLOR00ff00", "NODRAW", "or"})
    EXPECT_EQ(classifyWord(w), TokenKind::Keyword) << w;
  // LINETHICK0 is not a keyword, though LINETHICK9 is. A colour needs six hex digits, and words
  // that merely look like names, or that start with a digit, stay identifiers.
  for (const char* w : {"LINETHICK0", "COLOR00FF0", "COLORXYZXYZ", "MA5", "5DAY", "SHORT"})
    EXPECT_EQ(classifyWord(w), TokenKind::Identifier) << w;
  EXPECT_EQ(classifyWord("1e3"), TokenKind::Number);
  EXPECT_EQ(tokenColour(TokenKind::Number), 12649978);
  EXPECT_EQ(tokenColour(TokenKind::String), 0x0000FF);
  EXPECT_EQ(tokenColour(TokenKind::Function), 0xFF00FF);
  // Identifiers get -1 instead of a colour value.
  EXPECT_EQ(tokenColour(TokenKind::Identifier), -1);
}

}  // namespace
}  // namespace corvane
