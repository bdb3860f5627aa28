#include <gtest/gtest.h>

#include "formula/compiler.h"
#include "formula_fixture.h"

namespace corvane {
namespace {

using testing::compiled;
using Lines = std::vector<std::string>;

struct CompileCase {
  const char* text;
  Lines lines;
};

// The statement of interest is placed after filler statements so that its
// number and the count of lines before it are as in the examples.
TEST(Compiler, WorkedExamples) {
  const CompileCase cases[] = {
      {"A:=C*(O-L)/2;", {"@P_1_0:=BIAO(O,-,L)", "@L_1_2:=BIAO(C,*,@P_1_0);", "A:=BIAO(@L_1_2,/,2)"}},
      {"A:=1;B:=2;C1:=3;;D:=4;MACD:(DIF-DEA)*2,COLORSTICK;",
       {"A:=1", "B:=2", "C1:=3", "D:=4", "@P_6_4:=BIAO(DIF,-,DEA)", "MACD:BIAO(@P_6_4,*,2),COLORSTICK"}},
      {"A:=1;B:=2;C1:=3;DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);",
       {"A:=1", "B:=2", "C1:=3", "@P_4_3:=EMA(CLOSE,SHORT)", "@P_4_4:=EMA(CLOSE,LONG)",
        "DIF:BIAO(@P_4_3,-,@P_4_4)"}},
      {";X:MA(C+O,5);", {"@M_2_0:=BIAO(C,+,O)", "X:MA(@M_2_0,5)"}},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(compiled(c.text, &error), c.lines) << c.text;
    EXPECT_EQ(error, "") << c.text;
  }
}

TEST(Compiler, SpellingCaseAndComments) {
  const CompileCase cases[] = {
      {"ma5 : ma( close , 5 ) , colorred;", {"MA5:MA(CLOSE,5),COLORRED"}},
      {"MA5:MA(CLOSE,5)COLORRED;", {"MA5:MA(CLOSE,5),COLORRED"}},
      {"A:=1; {gone} (* gone *) B:=2;", {"A:=1", "B:=2"}},
      // line breaks are gone before comments are stripped: "//" runs to the next ';'
      {"A:=1; // swallows B:=2;\r\nC1:=3;", {"A:=1", "C1:=3"}},
      {"X：Ｃ；", {"X:C"}},  // full-width colon, letter and semicolon
      {"x:c>o and c<>h;", {"@L_1_1:=BIAO(C,>,O);", "@L_1_2:=BIAO(C,!=,H);", "X:BIAO(@L_1_1,&,@L_1_2)"}},
      {"0,LINEDOT,COLORWHITE;", {"0,LINEDOT,COLORWHITE"}},
      {"SHORT:=INPUT(2,200,12,12,'Param日快线');", {"SHORT:=INPUT(2,200,12,12,'Param日快线')"}},
      {"C=O;", {"C=O"}},
      {"*help text\r\n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(compiled(c.text), c.lines) << c.text;
}

TEST(Compiler, OperatorOrderIsFixed) {
  const CompileCase cases[] = {
      // comparisons bind tighter than &, & tighter than |
      {"X:A>B|C<D&E;",
       {"@L_1_1:=BIAO(C,<,D);", "@L_1_2:=BIAO(A,>,B);", "@L_1_3:=BIAO(@L_1_1,&,E);",
        "X:BIAO(@L_1_2,|,@L_1_3)"}},
      // '<' is reduced before '>' wherever it stands
      {"X:A>B<C;", {"@L_1_1:=BIAO(B,<,C);", "X:BIAO(A,>,@L_1_1)"}},
      {"X:A-B-C;", {"@L_1_1:=BIAO(A,-,B);", "X:BIAO(@L_1_1,-,C)"}},
      {"X:A+B*C;", {"@L_1_1:=BIAO(B,*,C);", "X:BIAO(A,+,@L_1_1)"}},
      {"X:-C;", {"X:BIAO(0,-,C)"}},
      {"X:-5+C;", {"X:BIAO(-5,+,C)"}},
      {"X:C*-5;", {"X:BIAO(C,*,-5)"}},
      {"X:C>=O;", {"X:BIAO(C,>=,O)"}},
  };
  for (const auto& c : cases) EXPECT_EQ(compiled(c.text), c.lines) << c.text;
}

TEST(Compiler, SameCallIsComputedOnceUnlessItsInputsChanged) {
  EXPECT_EQ(compiled("A:=MA(C,5)*2;B:=MA(C,5)+1;"),
            (Lines{"@P_1_0:=MA(C,5)", "A:=BIAO(@P_1_0,*,2)", "B:=BIAO(@P_1_0,+,1)"}));
  // C is assigned between the two uses: the second MA must be computed again.
  EXPECT_EQ(compiled("A:=MA(C,5)*2;C:=O;B:=MA(C,5)+1;"),
            (Lines{"@P_1_0:=MA(C,5)", "A:=BIAO(@P_1_0,*,2)", "C:=O", "@P_3_3:=MA(C,5)", "B:=BIAO(@P_3_3,+,1)"}));
  // a name is reused only for exactly the same text ("C" is not "CLOSE")
  EXPECT_EQ(compiled("X:=CLOSE;Y:=(C)*2;"), (Lines{"X:=CLOSE", "@P_2_1:=C", "Y:=BIAO(@P_2_1,*,2)"}));
}

// A target that is no plain name is never put in place of a later equal text: it
// would be read as an expression (a call in it made the compiler loop for ever).
TEST(Compiler, OnlyPlainNamesAreReused) {
  EXPECT_EQ(compiled("K-D:=MA(C,5);Y:=MA(C,5)*2;"),
            (Lines{"K-D:=MA(C,5)", "@P_2_1:=MA(C,5)", "Y:=BIAO(@P_2_1,*,2)"}));
  EXPECT_EQ(compiled("MA(C,5):=MA(C,5);Y:=MA(C,5)*2;"),
            (Lines{"MA(C,5):=MA(C,5)", "@P_2_1:=MA(C,5)", "Y:=BIAO(@P_2_1,*,2)"}));
  // As the fuzzer found it: a quoted text with ':' in a target.
  std::string error;
  compiled(":}INPUT(2,30,3,3,'天数:Param天')1:=INPUT(2,30,3,3,'天数:Param天');"
           "M=INPUT(2,30,3,3,'天数:Param天')1;", &error);
  EXPECT_EQ(error, "");
}

TEST(Compiler, Messages) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"A:=1;X:MA(C,5;", "第 2 行:括号不配匹"},
      {"X:)C(;", "第 1 行:括号不配匹"},
      {"X:FOO(C)+1;", "第1行 函数:FOO 尚不支持!"},
      {"X:MA(FOO(C),5);", "第1行 函数:FOO 尚不支持!"},
      {"X:CLOSE(C)+1;", "第1行 函数:CLOSE 尚不支持!"},
      {"X:C+;", "第 1 行:运算符不配匹!"},
      {"X:MA(C+,5);", "第1行错误!"},
      {"DRAWTEXT(C>O,H,'up;down');", "第 1 行:括号不配匹"},  // the ';' in the string ends the statement
  };
  for (const auto& c : cases) {
    std::string error;
    compiled(c.text, &error);
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(Compiler, UnknownWholeCallCompilesAndFailsLater) {
  std::string error;
  EXPECT_EQ(compiled("X:FOO(5);", &error), Lines{"X:FOO(5)"});
  EXPECT_EQ(error, "");
  EXPECT_EQ(compiled("X:\"MACD\"(12,26,9)*2;"),
            (Lines{"@P_1_0:=\"MACD\"(12,26,9)", "X:BIAO(@P_1_0,*,2)"}));
}

TEST(Compiler, KeepsLinesCompiledBeforeAFailure) {
  std::string error;
  EXPECT_EQ(compiled("A:=1;B:=2;X:C+;", &error), (Lines{"A:=1", "B:=2"}));
  EXPECT_EQ(error, "第 3 行:运算符不配匹!");
}

TEST(Compiler, HostileTextsGiveMessagesNotCrashes) {
  std::string deep = "X:";
  for (int i = 0; i < 3000; ++i) deep += "(";
  deep += "C";
  for (int i = 0; i < 3000; ++i) deep += "+1)";
  std::string error;
  compiled(deep + ";", &error);
  EXPECT_EQ(error, "");
  std::string longLine = "X:C";
  while (longLine.size() < 10000) longLine += "+C";
  EXPECT_FALSE(compiled(longLine + ";").empty());
  compiled("X:='abc;Y:=MA('(,5);", &error);
  EXPECT_EQ(error, "第 2 行:括号不配匹");
  std::string args = "X:MA(C";
  for (int i = 0; i < 200; ++i) args += ",C+1";
  compiled(args + ");", &error);
  EXPECT_EQ(error, "");
}

TEST(OperatorCount, CountsOperatorsOutsideQuotesAndSigns) {
  EXPECT_EQ(operatorCount(""), 0);
  EXPECT_EQ(operatorCount("-5.5"), 0);
  EXPECT_EQ(operatorCount("A>=B"), 1);
  EXPECT_EQ(operatorCount("MA(C,-5)"), 0);
  EXPECT_EQ(operatorCount("'a+b'+C"), 1);
  EXPECT_EQ(operatorCount("-C*2"), 2);
}

}  // namespace
}  // namespace corvane
