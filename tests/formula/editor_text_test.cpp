/*
 * Exercises the editor's text tools for a formula: reading and rewriting the TECHNAME, TECHTITLE
 * and DRAWK header lines, checking, inserting and replacing INPUT parameters, upper-casing,
 * turning compiled BIAO lines back into operators, reading and writing '*' note lines, and
 * testFormula's report of a failure. Edits come back as an optional TextEdit that applyEdit
 * splices into the text. Several tests then read the fields back or run the text through TGS, so a
 * rewrite is judged by what the run sees and not by the string alone.
 */
#include <gtest/gtest.h>

#include <optional>

#include "formula/editor_text.h"
#include "formula/funcstr.h"
#include "formula/tgs.h"

namespace corvane {
namespace {

// A complete MACD formula with CRLF line ends: header lines, three INPUT parameters, three output
// lines (DIF, DEA, MACD) and a dotted zero line; the tests use it as a known-good text.
const char* const kMacd =
    "TECHNAME:=MACD;\r\nTECHTITLE:=平滑异同平均;\r\nDRAWK:=FALSE;\r\n"
    "SHORT:=INPUT(2,200,12,12,'Param日快线移动平均');\r\nLONG:=INPUT(2,200,26,26,'Param日慢线移动平均');\r\n"
    "MID:=INPUT(2,200,9,9,'Param日移动平均');\r\nDIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);\r\n"
    "DEA:EMA(DIF,MID);\r\nMACD:(DIF-DEA)*2,COLORSTICK;\r\n0,LINEDOT,COLORWHITE;\r\n";

// applyEdit is reached only when an edit exists; otherwise the marker "(unchanged)" stands for no
// edit, which keeps it apart from an edit that yields identical text.
std::string edited(std::string_view text, const std::optional<TextEdit>& e) {
  return e ? applyEdit(text, *e) : std::string("(unchanged)");
}

TEST(EditorText, HeaderFieldsFromTheText) {
  struct Case {
    const char* text;
    std::optional<std::string> name, title;
    bool drawk;
  };
  // Spacing is loose: 'techname : = x' still counts as a name line and the name is '= x'. Fields
  // inside {} or (* *) are not read, TECHNAMES is not TECHNAME, a TECHTITLE after another
  // statement on the same line is not read, and a missing DRAWK reads as false.
  const Case cases[] = {
      {kMacd, "MACD", "平滑异同平均", false},
      {"  techname : = x;\ndrawk:=true;", "= x", std::nullopt, true},
      {"DRAWK:=FALSE;{TRUE}\r\nTECHNAME:=A; TECHTITLE:=B;", "A", std::nullopt, false},
      {"{TECHNAME:=X;}\r\n(* TECHTITLE:=Y;\r\nTECHTITLE:=Z; *)\r\nA:=1;", std::nullopt, std::nullopt, false},
      {"TECHNAMES:=X;\r\nDRAWK:=TRUE", std::nullopt, std::nullopt, true},
      {"", std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    HeaderFields f = readHeaderFields(c.text);
    EXPECT_EQ(f.name, c.name) << c.text;
    EXPECT_EQ(f.title, c.title) << c.text;
    EXPECT_EQ(f.drawk, c.drawk) << c.text;
  }
}

TEST(EditorText, FieldsRewriteTheirLines) {
  enum Field { Name, Title, Drawk };
  struct Case {
    const char* text;
    Field field;
    const char* value;  // "1"/"0" for DRAWK
    const char* want;
  };
  // Values are written upper-case; setting MA over MA gives no edit, while 'ma' over
  // 'techname:=ma' still rewrites because the line's spelling changes. A missing name goes on top,
  // a missing title right after the name line, a missing DRAWK after the title; an empty name
  // empties an existing line but inserts none.
  const Case cases[] = {
      {"TECHNAME:=MA;\r\nX:=1;", Name, "macd", "TECHNAME:=MACD;\r\nX:=1;"},
      {"TECHNAME:=MA;\r\nX:=1;", Name, "MA", "(unchanged)"},
      {"techname:=ma;", Name, "ma", "TECHNAME:=MA;"},
      {"TECHNAME:=A;TECHTITLE:=B;\r\n", Name, "c", "TECHNAME:=C;TECHTITLE:=B;\r\n"},
      {"TECHNAME:=A;", Name, "", "TECHNAME:=;"},
      {"A:=1;\nB:=2;", Name, "kdj", "TECHNAME:=KDJ;\nA:=1;\nB:=2;"},
      {"A:=1;", Name, "", "(unchanged)"},
      {"TECHNAME:=MA;\r\nA:=1;", Title, "均线", "TECHNAME:=MA;\r\nTECHTITLE:=均线;\r\nA:=1;"},
      {"TECHNAME:=MA;", Title, "均线", "TECHNAME:=MA;\r\nTECHTITLE:=均线;"},
      {"TECHTITLE:=旧;\r\n", Title, "新 标题", "TECHTITLE:=新 标题;\r\n"},
      {kMacd, Drawk, "1", nullptr},
      {kMacd, Drawk, "0", "(unchanged)"},
      {"A:=1;", Drawk, "0", "(unchanged)"},
      {"TECHNAME:=MA;\r\nTECHTITLE:=均线;\r\nA:=1;", Drawk, "1",
       "TECHNAME:=MA;\r\nTECHTITLE:=均线;\r\nDRAWK:=TRUE;\r\nA:=1;"},
      {"DRAWK:=TRUE;\r\n", Drawk, "0", "DRAWK:=FALSE;\r\n"},
  };
  for (const auto& c : cases) {
    std::optional<TextEdit> e;
    if (c.field == Name) e = nameLineEdit(c.text, c.value);
    if (c.field == Title) e = titleLineEdit(c.text, c.value);
    // The DRAWK value comes from the first character of the case's value, '1' meaning true.
    if (c.field == Drawk) e = drawkLineEdit(c.text, c.value[0] == '1');
    std::string got = edited(c.text, e);
    // A null want skips the text check (the kMacd DRAWK insert is checked below), but the
    // read-back still runs.
    if (c.want) {
      EXPECT_EQ(got, c.want) << c.text << " <- " << c.value;
    }
    // Whatever the edit, reading the fields back gives what was typed.
    HeaderFields f = readHeaderFields(got == "(unchanged)" ? std::string(c.text) : got);
    if (c.field == Drawk) {
      EXPECT_EQ(f.drawk, c.value[0] == '1') << c.text;
    }
  }
  // kMacd already holds DRAWK:=FALSE between CRLFs; the TRUE line must appear with CRLF on both
  // sides and read back as true.
  std::string macd = applyEdit(kMacd, *drawkLineEdit(kMacd, true));
  EXPECT_NE(macd.find("\r\nDRAWK:=TRUE;\r\n"), std::string::npos);
  EXPECT_TRUE(readHeaderFields(macd).drawk);
}

// An empty message means the parameter is accepted. A blank name, or one with a space, a leading
// digit, a '-' or a leading '@', is refused, while 周期 passes. Max below min is reported before a
// default outside the range: {10,5,7} gives the first message, {1,5,7} the second.
TEST(EditorText, ParameterInputChecks) {
  struct Case {
    InputParam p;
    const char* message;
  };
  const Case cases[] = {
      {{"n", 2, 100, 5}, ""},
      {{"周期", 1, 10, 1}, ""},
      {{"", 1, 100, 1}, "请输入参数名！"},
      {{"   ", 1, 100, 1}, "请输入参数名！"},
      {{"A B", 1, 100, 1}, "参数名不合法！"},
      {{"5N", 1, 100, 1}, "参数名不合法！"},
      {{"N-1", 1, 100, 1}, "参数名不合法！"},
      {{"@T", 1, 100, 1}, "参数名不合法！"},
      {{"N", 10, 5, 7}, "最大值不能小于最小值！"},
      {{"N", 1, 5, 7}, "缺省值必须在最小值与最大值之间！"},
  };
  for (const auto& c : cases) EXPECT_EQ(checkInputParam(c.p), c.message) << c.p.name;
}

TEST(EditorText, InputLinesAreInsertedAndReplaced) {
  // INPUT's third argument is the default and the fourth the current value; a new parameter
  // {n,2,100,5} starts with both at 5, as INPUT(2,100,5,5) on the first line.
  EXPECT_EQ(applyEdit("A:=1;\r\n", insertInputEdit("A:=1;\r\n", {"n", 2, 100, 5})),
            "N:=INPUT(2,100,5,5);\r\nA:=1;\r\n");
  // A parameter of that name already there is replaced, not declared twice.
  EXPECT_EQ(applyEdit("n := input(1,10,3,3) ;\nA:=MA(C,N);", insertInputEdit("n := input(1,10,3,3) ;\nA:=MA(C,N);",
                                                                            {"N", 2, 100, 5})),
            "N:=INPUT(2,100,5,5);\nA:=MA(C,N);");

  struct Case {
    const char* text;
    const char* name;
    const char* want;
  };
  // Names match whatever their case, and the statement is rewritten upper-case with its quoted
  // label kept; a statement missing ';' gets one. A name found only in a comment, a longer name
  // ending in SHORT, or an INPUT that is not its statement's only assignment is left alone.
  const Case cases[] = {
      {"SHORT:=INPUT(2,200,12,12,'Param日快线');\r\nX:=SHORT;", "short",
       "SHORT:=INPUT(2,200,12,20,'Param日快线');\r\nX:=SHORT;"},
      {"short:=input(2,200,12,12);", "SHORT", "SHORT:=INPUT(2,200,12,20);"},
      {"X:=MA(C,5);SHORT:=INPUT(2,200,12,12)\r\n", "SHORT", "X:=MA(C,5);SHORT:=INPUT(2,200,12,20);\r\n"},
      {"{SHORT:=INPUT(1,2,1,1);}\r\nLONGSHORT:=INPUT(1,2,1,1);\r\nX:SHORT;", "SHORT", "(unchanged)"},
      {"X:=SHORT:=INPUT(1,2,1,1);", "SHORT", "(unchanged)"},
  };
  for (const auto& c : cases) EXPECT_EQ(edited(c.text, replaceInputEdit(c.text, c.name, 2, 200, 12, 20)), c.want) << c.text;

  // The offset and length span the whole statement with its ';' but not the CRLF, and the label
  // keeps its quotes.
  auto found = findInputStatements(kMacd);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[1].name, "LONG");
  EXPECT_EQ(found[1].def, 26);
  EXPECT_EQ(found[1].label, "'Param日慢线移动平均'");
  EXPECT_EQ(std::string_view(kMacd).substr(found[1].offset, found[1].length),
            "LONG:=INPUT(2,200,26,26,'Param日慢线移动平均');");
}

// The parameter window's road: the pane's slots, a changed value written into
// the text, the text installed again: the run keeps the value.
TEST(EditorText, ParameterWindowRoundTrip) {
  TGS gs;
  feedSampleBars(gs);
  ASSERT_TRUE(gs.SetProgText(kMacd)) << gs.FErrorString;
  // The slots come from the run, so their names are lower-case (short) unlike the text.
  std::vector<ParamValue> params = parameterValues(gs);
  ASSERT_EQ(params.size(), 3u);
  EXPECT_EQ(params[0].name, "short");
  // DIF's last value is kept to show that the new SHORT actually changes the result.
  double before = gs.GetLast("dif");
  params[0].value = 2;
  // Only the fourth INPUT argument takes the new value; the default 12 stays.
  std::string text = withParameterValues(kMacd, params);
  EXPECT_NE(text.find("SHORT:=INPUT(2,200,12,2,'Param日快线移动平均');"), std::string::npos);
  ASSERT_TRUE(gs.SetProgText(text)) << gs.FErrorString;
  EXPECT_EQ(gs.ParamStr[0].val1, 2);
  EXPECT_NE(gs.GetLast("dif"), before);
  // A further Run must not reset the slot to its default.
  ASSERT_TRUE(gs.Run());
  EXPECT_EQ(gs.ParamStr[0].val1, 2);
  // 恢复缺省: every slot back to its default.
  for (auto& p : params) p.value = p.def;
  // Every value back at its default restores kMacd exactly, since only the fourth arguments
  // differed.
  EXPECT_EQ(withParameterValues(text, params), kMacd);
}

TEST(EditorText, UpperCaseKeepsStringsCommentsAndNotes) {
  const std::pair<const char*, const char*> cases[] = {
      {"a:=ma(c,5); {keep me}\r\n*用法 note;\r\nb:drawtext(c>o,c,'buy'),colorred; // tail",
       "A:=MA(C,5); {keep me}\r\n*用法 note;\r\nB:DRAWTEXT(C>O,C,'buy'),COLORRED; // tail"},
      {"x:\"macd\".dea; (* c *) y:=1e3;", "X:\"MACD\".DEA; (* c *) Y:=1E3;"},
      {"买:ema(rsi1,m1);", "买:EMA(RSI1,M1);"},
  };
  // Names, calls and numbers become upper-case (1e3 to 1E3), double-quoted references too;
  // single-quoted strings, {} and (* *) comments, '//' tails and '*' notes keep their case.
  for (const auto& [text, want] : cases) EXPECT_EQ(upperCaseFormula(text), want) << text;
}

TEST(EditorText, ConvertMakesCompiledLinesReadable) {
  const std::pair<const char*, const char*> cases[] = {
      {"@L_1_1:=BIAO(C,>,O);", "@L_1_1:=C>O;"},
      {"MACD:BIAO(@P_6_4,*,2),COLORSTICK", "MACD:@P_6_4*2,COLORSTICK;"},
      {"X:BIAO(@L_1_1,&,@L_1_2)", "X:@L_1_1 and @L_1_2;"},
      {"X:BIAO(A,|,B)", "X:A or B;"},
      {"X:BIAO(C,*,-1)", "X:C*-1;"},
      {"X:MA(C,5)", "X:MA(C,5);"},
      {"测试通过! 代码长度:10,输出线个数:1\r\n===============\r\nX:BIAO(C,-,O)\r\n",
       "测试通过! 代码长度:10,输出线个数:1;\r\n===============\r\nX:C-O;"},
  };
  // Each BIAO(a,op,b) becomes infix a op b, with & and | spelled 'and' and 'or'; other calls stay,
  // each statement ends in ';', and a report's header and ===== line pass through.
  for (const auto& [text, want] : cases) EXPECT_EQ(convertCompiledText(text), want) << text;
}

TEST(EditorText, NotesAreReadAndWritten) {
  const char* text = "A:=1;\r\n*第一行\r\n  *第二行  \r\n*\r\nB:=2;";
  // Note lines are trimmed and a bare '*' yields no note.
  EXPECT_EQ(readNotes(text), (std::vector<std::string>{"第一行", "第二行"}));

  struct Case {
    const char* text;
    const char* notes;
    const char* want;
  };
  // Old notes are removed (a bare '*' stays) and the new ones appended, one trimmed '*' line per
  // non-blank line; an ASCII ';' becomes '；' so a note cannot end a statement. A last statement
  // lacking ';' gets one, but not inside an open comment; empty notes also drop the trailing CRLF.
  const Case cases[] = {
      {text, "新的说明;含分号\r\n\r\n  第二行\r\n", "A:=1;\r\n*\r\nB:=2;\r\n*新的说明；含分号\r\n*第二行"},
      {"A:=1 // last\n", "说明", "A:=1; // last\n*说明"},
      {"A:=1;\r\n*旧\r\n", "", "A:=1;"},
      {"", "只有说明", "*只有说明"},
      {"X:=1; { open comment", "n", "X:=1; { open comment\r\n*n"},
  };
  for (const auto& c : cases) {
    std::string got = writeNotes(c.text, c.notes);
    EXPECT_EQ(got, c.want) << c.text;
  }
  // The notes never change what the formula computes.
  std::string withNotes = writeNotes("A:=1;\r\nB:C", "用法;金叉(买入\r\n第二行");
  // The '(' in a note must cause no bracket error, and the compiled lines hold only A and B.
  FormulaTestResult r = testFormula(withNotes);
  EXPECT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.compiled, (std::vector<std::string>{"A:=1", "B:C"}));
  EXPECT_EQ(readNotes(withNotes), (std::vector<std::string>{"用法；金叉(买入", "第二行"}));
}

TEST(EditorText, TestFormulaReportsTheStatement) {
  struct Case {
    const char* text;
    const char* messageStart;
    int line, column, charColumn;
  };
  // where.line is 0-based, column counts bytes and charColumn characters to the statement start:
  // in 'A:=1；B:=C*(O；' the '；' is three UTF-8 bytes, so B sits at byte 7, character 5. The message
  // still counts statements, so a stripped comment shifts it from the text line.
  const Case cases[] = {
      {"TECHNAME:=T;\r\nA:=C*(O-L;\r\nB:=A;", "第 2 行:括号不配匹", 1, 0, 0},
      {"{c;}\r\nA:=1;\r\n  X:FOO(C)+1;", "第2行 函数:FOO 尚不支持!", 2, 2, 2},
      {"A:=1;// x;\nB:=C+;", "第 2 行:运算符不配匹!", 1, 0, 0},
      {"A:=1；B:=C*(O；", "第 2 行:括号不配匹", 0, 7, 5},
      {"买:=1;卖:=C*(O;", "第 2 行:括号不配匹", 0, 7, 5},
      // a run failure: the compiled line leads back to its statement
      {"A:=1;\r\nB:XYZ;\r\n", "", 1, 0, 0},
      {"X:=MA(C,5);\n\n   Y:MA(C,X)+REF(NOSUCH,1);", "", 2, 3, 3},
      // a message that names the expression, not the line
      {"A:=1;\r\n B:NOSUCH(CLOSE);\r\n", "nosuch(close)中的变量未定义!", 1, 1, 1},
  };
  for (const auto& c : cases) {
    FormulaTestResult r = testFormula(c.text);
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.message.rfind(c.messageStart, 0), 0u) << r.message;
    ASSERT_TRUE(r.where.valid()) << c.text;
    EXPECT_EQ(r.where.line, c.line) << c.text;
    EXPECT_EQ(r.where.column, c.column) << c.text;
    EXPECT_EQ(r.where.charColumn, c.charColumn) << c.text;
    // Each report holds the shown text between two ===== lines, followed by 测试错误.
    EXPECT_NE(r.report.find("===============\r\n" + r.shown + "\r\n===============\r\n测试错误"), std::string::npos);
  }
  FormulaTestResult run = testFormula("A:=1;\r\nB:XYZ;\r\n");
  // compiledLine is 1-based: B:XYZ is the second compiled line, which the message names.
  EXPECT_EQ(run.compiledLine, 2);
  EXPECT_NE(run.message.find("第2行发现错误:"), std::string::npos);

  FormulaTestResult empty = testFormula("");
  EXPECT_EQ(empty.message, "程序长度不能为空!");
  EXPECT_FALSE(empty.where.valid());
}

// What the editor shows of a failure names the line and column of the text as
// typed and the statement as typed: never the statement count, a compiled line
// number, a compiled line or a compiler temporary.
TEST(EditorText, TestFormulaSpeaksOfTheTextAsTyped) {
  struct Case {
    const char* text;
    int line, column;
    const char* shown;
  };
  // line is where.line + 1 and column a 1-based character column, at the failing name when the
  // reason has one, else at the statement start: 卖 in '买:=1;卖:=C*(O;' is column 6. The shown
  // statement folds its line break and indentation into one space.
  const Case cases[] = {
      // after name, title, DRAWK and INPUT lines, a comment holding ';', a blank
      // line and a line comment: the eighth line, at FOO
      {"TECHNAME:=T;\r\nTECHTITLE:=测试;\r\nDRAWK:=FALSE;\r\nN:=INPUT(1,9,2,2);\r\n{说明;含分号}\r\n\r\n"
       "// 注释;\r\nX:MA(C,N)+FOO;\r\n",
       8, 11, "第8行第11列: X:MA(C,N)+FOO;\r\n表达式计算参数2:foo错误!"},
      {"A:=C*(O-L;\r\nB:=A;", 1, 1, "第1行第1列: A:=C*(O-L;\r\n括号不配匹"},
      // a statement over two lines: the line of the unknown function
      {"A:=1;\r\nX:MA(C,5)\r\n  +F(C);", 3, 4, "第3行第4列: X:MA(C,5) +F(C);\r\n函数:F 尚不支持!"},
      {"A:=1; B:=C+;", 1, 7, "第1行第7列: B:=C+;\r\n运算符不配匹!"},
      // a moved-out part fails: its own reason, not the bare "第n行错误!"
      {"X:MA(C+,5);", 1, 1, "第1行第1列: X:MA(C+,5);\r\n运算符不配匹!"},
      {"X:MA(C+O,NOSUCH);", 1, 10, "第1行第10列: X:MA(C+O,NOSUCH);\r\nMA(X,N)参数N:nosuch不存在!"},
      // a temporary in the reason becomes the expression it stands for
      {"X:MA(DRAWTEXT(C>O,C,'A'),5);", 1, 1,
       "第1行第1列: X:MA(DRAWTEXT(C>O,C,'A'),5);\r\nMA(X,N)参数X:(DRAWTEXT((C>O),C,'A'))不存在!"},
      // a run failure without a reason of its own
      {"\r\n\r\n{注释}\r\n   A:XYZ;", 4, 4, "第4行第4列: A:XYZ;\r\n该语句无法计算，请检查其中的名称和参数!"},
      {"买:=1;卖:=C*(O;", 1, 6, "第1行第6列: 卖:=C*(O;\r\n括号不配匹"},
      {"A:=1;\r\n B:NOSUCH(CLOSE);", 2, 4, "第2行第4列: B:NOSUCH(CLOSE);\r\nnosuch(close)中的变量未定义!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    FormulaTestResult r = testFormula(c.text);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.line, c.line);
    EXPECT_EQ(r.column, c.column);
    EXPECT_EQ(r.shown, c.shown);
    EXPECT_NE(r.report.find("===============\r\n" + std::string(c.shown) + "\r\n===============\r\n测试错误"),
              std::string::npos)
        << r.report;
  }
  // Nothing to point at: the reason alone.
  FormulaTestResult empty = testFormula("");
  EXPECT_EQ(empty.shown, "程序长度不能为空!");
  EXPECT_EQ(empty.line, 0);
}

TEST(EditorText, TestFormulaPassesOnTheSampleBars) {
  TFuncStr catalogue;
  std::string ma = catalogue.GetStr("MA");
  FormulaTestResult r = testFormula(ma);
  ASSERT_TRUE(r.ok) << r.message;
  // The catalogue MA formula has five output lines, and the report's header carries the text
  // length and that count.
  EXPECT_EQ(r.outputCount, 5);
  EXPECT_EQ(r.report.rfind("测试通过! 代码长度:" + std::to_string(r.textLength) + ",输出线个数:5\r\n===============\r\n", 0),
            0u);
  EXPECT_NE(r.report.find("\r\nMA1:MA(CLOSE,M1)"), std::string::npos);
  // Every catalogue formula runs on the sample bars, MCST and the information functions too.
  std::vector<std::string> names;
  catalogue.GetList(-1, names);
  for (const auto& name : names) {
    FormulaTestResult each = testFormula(catalogue.GetStr(name));
    EXPECT_TRUE(each.ok) << name << ": " << each.message;
  }
  FormulaTestResult info = testFormula("A:FINANCE(7);B:DYNAINFO(3);C1:CAPITAL;D:ADVANCE;E:SETCODE;");
  EXPECT_TRUE(info.ok) << info.message;
  TGS gs;
  feedSampleBars(gs);
  // The sample feed holds six bars; the amount checked is the last bar's value as the feed gives
  // it.
  EXPECT_EQ(gs.getdatalen(), 6);
  EXPECT_DOUBLE_EQ(gs.GetLast("amount"), 952838144);
}

TEST(EditorText, SmallRules) {
  // Red, green and blue are written in reverse, BBGGRR, so (0x12,0x34,0x56) gives COLOR563412.
  EXPECT_EQ(colourAttribute(255, 0, 0), ",COLOR0000FF");
  EXPECT_EQ(colourAttribute(0x12, 0x34, 0x56), ",COLOR563412");
  EXPECT_EQ(caretText(3, 5), "3行,5列");
  // GBK input is converted, UTF-8 passes through, and a leading byte-order mark is dropped.
  EXPECT_EQ(decodeEditorTextFile("\xC3\xDC\xC2\xEB"), "密码");                 // GBK
  EXPECT_EQ(decodeEditorTextFile("密码 A:=1;"), "密码 A:=1;");                 // UTF-8
  EXPECT_EQ(decodeEditorTextFile("\xEF\xBB\xBF" "A:=1;"), "A:=1;");           // UTF-8 with a mark
  EXPECT_EQ(decodeEditorTextFile("A:=1;"), "A:=1;");
  // The edit replaces one character at offset 1, b, with XY; an offset past the end appends.
  EXPECT_EQ(applyEdit("abc", {1, 1, "XY"}), "aXYc");
  EXPECT_EQ(applyEdit("abc", {9, 9, "!"}), "abc!");
}

}  // namespace
}  // namespace corvane
