/*
 * Exercises the formula runtime TGS end to end. SetUp points the object at a test catalogue and a
 * message sink and feeds eight close and open bars. Each test then compiles and runs formula text
 * through SetProgText, reruns it with other parameter text through Run, or feeds bars through
 * AddOne and AddAll. Results are read back from ls (the scalar texts), LineName (one style line
 * per output), the series fetched by values, pg1 (the compiled lines), and FErrorString or the
 * sink's messages.
 */
#include <gtest/gtest.h>

#include "common/messages.h"
#include "formula/catalogue.h"
#include "formula/formulafile.h"
#include "formula_fixture.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

using testing::expectSeries;
using testing::feed;
using testing::kNone;
using testing::values;
using Lines = std::vector<std::string>;

const std::vector<double> kClose = {10, 11, 12, 11, 13, 14, 12, 15};
const std::vector<double> kOpen = {9, 12, 11, 12, 12, 13, 13, 14};

// A complete formula with CRLF line ends, three INPUT parameters, the technique settings and a
// bare constant line. The catalogue serves it under the name MACD, and tests also compile it
// directly to compare against.
const char* const kMacd =
    "TECHNAME:=MACD;\r\nTECHTITLE:=平滑异同平均;\r\nDRAWK:=FALSE;\r\n"
    "SHORT:=INPUT(2,200,12,12,'Param日快线移动平均');\r\nLONG:=INPUT(2,200,26,26,'Param日慢线移动平均');\r\n"
    "MID:=INPUT(2,200,9,9,'Param日移动平均');\r\nDIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);\r\n"
    "DEA:EMA(DIF,MID);\r\nMACD:(DIF-DEA)*2,COLORSTICK;\r\n0,LINEDOT,COLORWHITE;\r\n";

// Resolves formula names for references such as MACD.DEA or MACD(12,26,9). The name is upper-cased
// first, so lookups ignore case, and any name other than MACD and LOOP yields an empty string.
// LOOP's text calls LOOP itself, which feeds the recursion check.
struct TestCatalogue : FormulaCatalogue {
  std::string GetStr(std::string_view name) const override {
    std::string n(name);
    // The cast through unsigned char keeps std::toupper defined for the bytes of multi-byte UTF-8
    // text, which are negative as plain char.
    for (auto& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (n == "MACD") return kMacd;
    if (n == "LOOP") return "X:LOOP(1);";
    return {};
  }
};

class Runtime : public ::testing::Test {
 protected:
  void SetUp() override {
    gs.catalogue = &catalogue;
    gs.sink = &sink;
    feed(gs, kClose, kOpen);
  }
  bool run(const std::string& text, const std::string& params = {}) { return gs.SetProgText(text, params); }
  // Declared before gs, so the catalogue and sink that gs points at are built before gs and
  // destroyed after it.
  TestCatalogue catalogue;
  CollectingSink sink;
  TGS gs;
};

TEST_F(Runtime, ConstantOutputsAndDefaultColours) {
  ASSERT_TRUE(run("X:5;")) << gs.FErrorString;
  EXPECT_EQ(gs.ls.texts(), Lines{"x=5.000000"});
  EXPECT_EQ(gs.LineName, Lines{"syline=x::colorwhite,"});

  ASSERT_TRUE(run("A:C;B:C;D:C;E:C;F:C;G:C;H:C;I:C,COLORRED;J:C;"));
  EXPECT_EQ(gs.LineName[5], "syline=g::colorblue,");
  EXPECT_EQ(gs.LineName[6], "syline=h::colorwhite,");
  EXPECT_EQ(gs.LineName[7], "syline=i::colorred");
  EXPECT_EQ(gs.LineName[8], "syline=j::coloryellow,");

  ASSERT_TRUE(run("0,LINEDOT,COLORWHITE;100,LINEDOT;"));
  // Styles keep their written order. A line without a colour gets the next default put in front of
  // its styles: white here, because the first line's explicit colour took no place in the cycle.
  EXPECT_EQ(gs.LineName, (Lines{"syline=0::linedot,colorwhite", "syline=100::colorwhite,linedot"}));
}

TEST_F(Runtime, UnnamedStatements) {
  ASSERT_TRUE(run("A:=1;MA(C,5);"));
  EXPECT_EQ(gs.LineName, Lines{"syline=@TT_1::"});
  // The generated name is fetched in lower case. MA(C,5) at the fifth bar is (10+11+12+11+13)/5 =
  // 11.4, and the first four bars have no value.
  expectSeries(values(gs, "@tt_1"), {kNone, kNone, kNone, kNone, 11.4, 12.2, 12.4, 13}, "@tt_1");
  ASSERT_TRUE(run("A:=1; // comment to the line end\r\nB:=2;"));
  EXPECT_TRUE(gs.ls.find("b"));
  // A statement with no output name that holds only a data name or a comparison produces no output
  // line.
  ASSERT_TRUE(run("C;"));
  EXPECT_TRUE(gs.LineName.empty());
  ASSERT_TRUE(run("C=O;"));
  EXPECT_TRUE(gs.LineName.empty());
}

TEST_F(Runtime, ScalarsKeepSixDecimals) {
  ASSERT_TRUE(run("A:=SQRT(2);B:=A*A;"));
  EXPECT_EQ(gs.ls.find("a")->text, "1.414214");
  // A is read back from its text: 1.414214² is not 2
  EXPECT_NEAR(values(gs, "b")[0], 1.414214 * 1.414214, 1e-12);
  // |, ^ and & act on whole numbers as bitwise or, xor and and: 3|4 is 7, 7^2 is 5, and 0.5
  // becomes 0, so 1&0.5 is 0.
  ASSERT_TRUE(run("X:=5/0;Y:=3|4;Z:=7^2;W:=1&0.5;"));
  EXPECT_EQ(gs.ls.texts(), (Lines{"x=-10000000.000000", "y=7.000000", "z=5.000000", "w=0.000000"}));
}

TEST_F(Runtime, ParametersTakeTheRunsTextOrTheirWrittenValue) {
  const std::string text = "N1:=INPUT(1,100,5,5);N2:=INPUT(1,100,10,10);";
  // Parameter text fills the INPUTs in order. The 0 leaves N1 at its written value 5, and 30
  // replaces N2's 10. INPUT scalars print without decimals.
  ASSERT_TRUE(run(text, "0,30"));
  EXPECT_EQ(gs.ls.texts(), (Lines{"n1=5", "n2=30"}));
  // ParamStr keeps the written name and default even while a run uses another value.
  EXPECT_EQ(gs.ParamStr[1].Name, "n2");
  EXPECT_EQ(gs.ParamStr[1].def1, 10);
  // A rerun takes only its own parameter text, so N2 goes back to 10 instead of keeping the
  // earlier run's 30.
  ASSERT_TRUE(gs.Run("20"));
  EXPECT_EQ(gs.ls.texts(), (Lines{"n1=20", "n2=10"}));
  ASSERT_TRUE(gs.Run());
  EXPECT_EQ(gs.ls.texts(), (Lines{"n1=5", "n2=10"}));
  // a parameter used as a count follows the new value on the next run
  ASSERT_TRUE(run("N:=INPUT(1,10,2,2);X:MA(C,N);"));
  expectSeries(values(gs, "x"), {kNone, 10.5, 11.5, 11.5, 12, 13.5, 13, 13.5}, "N=2");
  ASSERT_TRUE(gs.Run("3"));
  // With N = 3 the first full window ends at the third bar: (10+11+12)/3 = 11.
  expectSeries(values(gs, "x"), {kNone, kNone, 11, 11.3333, 12, 12.6667, 13, 13.6667}, "N=3");
}

TEST_F(Runtime, LimitsGiveMessages) {
  std::string many;
  for (int i = 0; i < 41; ++i) many += "1,";
  EXPECT_FALSE(run("X:C;", many));
  EXPECT_EQ(gs.FErrorString, "参数个数不能超过40个!");

  std::string inputs;
  for (int i = 0; i < 52; ++i) inputs += "P" + std::to_string(i) + ":=INPUT(1,9,1,1);";
  EXPECT_TRUE(run(inputs + "X:P40+P50;"));  // 51 slots
  EXPECT_FALSE(run(inputs + "X:P51+1;"));  // the 52nd parameter has no slot

  std::string call = "X:MAX(C";
  // MAX gets C plus 38 more, 39 arguments in all, and fails. Only the message before the first
  // CRLF is compared, because the line report follows it.
  for (int i = 0; i < 38; ++i) call += ",C";
  EXPECT_FALSE(run(call + ");"));
  EXPECT_EQ(gs.FErrorString.substr(0, gs.FErrorString.find("\r\n")), "MAX的参数个数超过38个!");
}

TEST_F(Runtime, FailingLineReportsItsNumberAndLine) {
  EXPECT_FALSE(run("A:=1;A:XYZ;"));
  EXPECT_EQ(gs.FErrorString, "\r\n:\r\n第2行发现错误:A:XYZ");
  gs.StkName = "IFL8";
  EXPECT_FALSE(run("X:FOO(5);"));
  EXPECT_EQ(gs.FErrorString, "不存在函数:foo !\r\nIFL8:\r\n第1行发现错误:X:FOO(5)");
  EXPECT_FALSE(run("X:MA(C);"));
  EXPECT_EQ(gs.FErrorString.substr(0, gs.FErrorString.find("\r\n")), "MA(X,N)参数N:::colorwhite,不存在!");
}

TEST_F(Runtime, ProgramAndDataChecks) {
  EXPECT_FALSE(run(""));
  EXPECT_EQ(gs.FErrorString, "程序长度不能为空!");
  TGS empty;
  EXPECT_FALSE(empty.SetProgText("X:C;"));
  EXPECT_EQ(empty.FErrorString, "公式长度为零或原始数据为零!");
  // a failed compilation keeps the program in force
  ASSERT_TRUE(run("X:C*2;"));
  EXPECT_FALSE(run("X:C+;"));
  // GetProgText returns the rejected text. pg1 still holds the previous compiled program, with the
  // product rewritten as BIAO(C,*,2), and Run executes that program.
  EXPECT_EQ(gs.GetProgText(), "X:C+;");
  EXPECT_EQ(gs.pg1, Lines{"X:BIAO(C,*,2)"});
  EXPECT_TRUE(gs.Run());
}

TEST_F(Runtime, TechNameTitleAndDrawk) {
  ASSERT_TRUE(run(kMacd));
  // The name is kept lower-cased and the title as written. DRAWK:=FALSE leaves showk at 0.
  EXPECT_EQ(gs.Ftechname, "macd");
  EXPECT_EQ(gs.Ftechtitle, "平滑异同平均");
  EXPECT_EQ(gs.showk, 0);
  // "colorstick" already holds "color": MACD gets no default colour
  EXPECT_EQ(gs.LineName, (Lines{"syline=dif::colorwhite,", "syline=dea::coloryellow,", "syline=macd::colorstick",
                                "syline=0::linedot,colorwhite"}));
}

TEST_F(Runtime, FormulaReferences) {
  // MACD.DEA takes the DEA output of the catalogue formula. MACD(12,26,9) passes parameter text
  // and takes the first output, DIF.
  ASSERT_TRUE(run("X:MACD.DEA*1;Y:MACD(12,26,9);"));
  TGS direct;
  direct.mainbian = gs.mainbian;
  ASSERT_TRUE(direct.SetProgText(kMacd));
  expectSeries(values(gs, "x"), values(direct, "dea"), "MACD.DEA");
  expectSeries(values(gs, "y"), values(direct, "dif"), "MACD(12,26,9)");

  // Arguments of a formula call must be numbers, so the data name C fails.
  EXPECT_FALSE(run("Y:MACD(C,26,9);"));
  EXPECT_EQ(gs.FErrorString, "macd(c,26,9)中的变量未定义!");
  EXPECT_FALSE(run("Y:LOOP(1);"));  // refers to itself: stopped, not a stack overflow
  // Get returns one output of a referenced formula; only its first len values are filled.
  auto copy = gs.Get("MACD", "MACD");
  ASSERT_TRUE(copy);
  expectSeries(std::vector<double>(copy->value.begin(), copy->value.begin() + copy->len), values(direct, "macd"),
               "Get");
}

TEST_F(Runtime, DateNamesFollowTheBars) {
  ASSERT_TRUE(run("D:DAY;W:WEEK;Y:YEAR;T:DATETODAY;"));
  EXPECT_EQ(values(gs, "d")[2], 3);
  EXPECT_EQ(values(gs, "w")[0], 2);  // 2024-01-01 was a Monday
  EXPECT_EQ(values(gs, "y")[0], 2024);
  EXPECT_EQ(values(gs, "t")[0], 12066);  // days from 1990-12-19
  // With false, AddOne replaces the last bar's date instead of appending, so only the final bar
  // changes. getlastdate joins the last date and time with a dash.
  ASSERT_TRUE(gs.AddOne("date", 20240301, false));
  ASSERT_TRUE(run("D:DAY;"));
  EXPECT_EQ(values(gs, "d").back(), 1);
  EXPECT_EQ(gs.getlastdate(), "20240301-1500");
}

TEST_F(Runtime, FeedingBars) {
  // false replaces the last close and leaves the length at 8; true appends a ninth bar.
  ASSERT_TRUE(gs.AddOne("close", 99, false));
  EXPECT_EQ(gs.getdatalen(), 8);
  EXPECT_EQ(gs.GetLast("c"), 99);
  ASSERT_TRUE(gs.AddOne("close", 100, true));
  EXPECT_EQ(gs.getdatalen(), 9);
  EXPECT_TRUE(gs.AddOne("fresh", 1, false));  // an empty series takes the first value
  EXPECT_EQ(gs.mainbian->find("fresh")->len, 1);

  TGS full;
  std::vector<double> bars(kMaxBars, 1.0);
  ASSERT_TRUE(full.AddAll("close", bars.data(), kMaxBars));
  // At kMaxBars, appending is refused with a message while replacing the last bar still works.
  // AddAll refuses any length that would pass the limit, even on an empty object.
  EXPECT_FALSE(full.AddOne("close", 2, true));
  EXPECT_EQ(full.FErrorString, "数据长度大于10002溢出!");
  EXPECT_TRUE(full.AddOne("close", 2, false));  // replacing the forming bar never grows it
  EXPECT_FALSE(full.AddAll("close", bars.data(), 1));
  EXPECT_EQ(full.FErrorString, "数据长度大于 15000 溢出!");
  TGS other;
  std::vector<double> tooMany(kMaxBars + 1, 1.0);
  EXPECT_FALSE(other.AddAll("close", tooMany.data(), kMaxBars + 1));
}

TEST_F(Runtime, ShortNamesAndMissingPrices) {
  ASSERT_TRUE(run("X:H;Y:O;"));
  EXPECT_EQ(values(gs, "x"), kClose);  // no high given: close stands in
  EXPECT_EQ(values(gs, "y"), kOpen);
  ASSERT_TRUE(run("X:DRAWNULL;"));
  EXPECT_EQ(values(gs, "x")[0], kNone);
}

TEST_F(Runtime, FormulaFiles) {
  testing::TempDir dir;
  auto file = dir.write("f.txt", encodeFormulaFile("X:C*2;// note\r\nY:C;Z:=1;"));
  // loadprogram decodes the file written by encodeFormulaFile, records its path and compiles it.
  // check then sees the output x, and ls holds the scalar z.
  ASSERT_TRUE(gs.loadprogram(file.string()));
  EXPECT_EQ(gs.FFileName, file.string());
  EXPECT_TRUE(gs.check("x"));
  EXPECT_FALSE(gs.namebian.find("y"));  // the "//" comment swallowed "Y:C;"
  EXPECT_TRUE(gs.ls.find("z"));

  EXPECT_FALSE(gs.loadprogram((dir.path() / "none.txt").string()));
  EXPECT_EQ(gs.FErrorString, "公式文件: " + (dir.path() / "none.txt").string() + " 不存在!");

  auto bad = dir.write("bad.txt", encodeFormulaFile("X:C+;"));
  // A compile error from a file is reported to the sink as a line-numbered message.
  EXPECT_FALSE(gs.loadprogram(bad.string()));
  EXPECT_EQ(sink.texts().back(), "第 1 行:运算符不配匹!");
  // characters outside the alphabet are skipped
  auto noisy = dir.write("noisy.txt", "WDpD\r\nKjI7*");
  ASSERT_TRUE(gs.loadprogram(noisy.string()));
  EXPECT_EQ(gs.pg1, Lines{"X:BIAO(C,*,2)"});
  // unused bits set in the last character ("X:C;" is WDpDOw==) do not lose the text
  auto loose = dir.write("loose.txt", "WDpDOx==");
  ASSERT_TRUE(gs.loadprogram(loose.string())) << gs.FErrorString;
  EXPECT_EQ(gs.pg1, Lines{"X:C"});
}

TEST_F(Runtime, PriceAdjustmentBefore) {
  TGS adj;
  feed(adj, {10, 10, 5, 5}, {10, 10, 5, 5}, {10, 10, 5, 5}, {10, 10, 5, 5});
  adj.FQuan[0] = {1, 20240103, 0, 0, 10, 0};  // one bonus share per share on the third bar
  ASSERT_TRUE(adj.SetProgText("X:C;"));
  // SetQuanStyle recomputes the compiled program's outputs without another SetProgText. Before
  // brings the bars ahead of the event down to the later level, 10 to 5. Back raises the later
  // bars, 5 to 10. None restores the fed prices.
  ASSERT_TRUE(adj.SetQuanStyle(qsBefore));
  expectSeries(values(adj, "x"), {5, 5, 5, 5}, "qsBefore");
  ASSERT_TRUE(adj.SetQuanStyle(qsBack));
  expectSeries(values(adj, "x"), {10, 10, 10, 10}, "qsBack");
  ASSERT_TRUE(adj.SetQuanStyle(qsNone));
  expectSeries(values(adj, "x"), {10, 10, 5, 5}, "qsNone");
}

}  // namespace
}  // namespace corvane
