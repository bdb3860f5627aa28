// Parameters, single values, information records, texts, index files and the
// recording of drawing directives.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "common/paths.h"
#include "formula/builtins/builtins.h"
#include "formula/tgs.h"
#include "formula_fixture.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

using testing::expectSeries;
using testing::feed;
using testing::kNone;
using testing::values;
using Lines = std::vector<std::string>;

// Six rising closes; with the opens {2,1,4,3,6,5} used alongside them, C>O holds on bars 1, 3 and
// 5.
const std::vector<double> kUp = {1, 2, 3, 4, 5, 6};

// Error texts can span several CRLF-separated lines, and the tests compare only the first, which
// holds the message.
std::string firstLine(const std::string& s) { return s.substr(0, s.find("\r\n")); }

// A formula object over six rising bars with every information record set.
struct Informed {
  TGS gs;
  Informed() {
    feed(gs, kUp, {2, 1, 4, 3, 6, 5});
    // SETCODE returns FMARK, hence x=47 below.
    gs.FStockInfo = std::make_shared<TStockInfo>();
    gs.FStockInfo->FMARK = 47;
    gs.FDYNAINFO = std::make_shared<TInfoRecord>();
    // DYNAINFO(N) prints value[N], so these two slots are what DYNAINFO(3) and DYNAINFO(64) show,
    // while 0 and 65 are refused further down.
    gs.FDYNAINFO->value[3] = 12.5f;
    gs.FDYNAINFO->value[64] = 1234.5f;
    gs.FFINANCE = std::make_shared<TInfoRecord>();
    // FINANCE(7) reads this 3.
    gs.FFINANCE->value[7] = 3;
  }
};

TEST(SingleValues, StoredAsTheirText) {
  struct Case {
    const char* text;
    const char* ls;  // the last text of ls
  } cases[] = {
      {"X:=RGB(255,0,0);", "x=255"},
      {"X:=RGB(0,0,255);", "x=16711680"},
      {"X:=RGB(1,2,3);", "x=197121"},
      {"X:=RGB(257,-1,0);", "x=65281"},  // each part cut to a byte
      {"X:=RGB(C,0,0);", "x=6"},           // a series counts with its last value
      {"X:=CONST(C);", "x=6.000"},
      {"X:=CONST(2.5);", "x=2.500"},
      {"X:=REFDATE(C,20240103);", "x=3.000"},
      {"X:=REFDATE(7,20240103);", "x=7.000"},
      {"X:=DYNAINFO(3);", "x= 12.500"},
      {"X:=DYNAINFO(64);", "x=1234.500"},
      {"X:=FINANCE(7);", "x=  3.000"},
      {"X:=SETCODE();", "x=47"},
      {"X:=STRCMP('a','a');", "x=1"},
      {"X:=STRCMP('a','ab');", "x=0"},
      {"X:=FINDSTR('abc','b');", "x=1"},
      {"X:=FINDSTR('abc','d');", "x=0"},
      {"X:=FINDSTR('abc','');", "x=1"},
      {"X:=STRCAT('ab','cd');", "x=abcd"},
      {"X:=CON2STR(C,2);", "x=6.00"},
      {"X:=CON2STR(1.23456,3);", "x=1.235"},
      {"X:=CON2STR(1.5,-2);", "x=2"},  // negative decimals print none
      {"N:=INPUT(1.5,9.9,2.7,3.2);", "n=3"},  // fractions are truncated
  };
  Informed f;
  for (const auto& c : cases) {
    // Worked RGB values: R + G·256 + B·65536, so (0,0,255) gives 16711680 and (1,2,3) gives
    // 197121. Each part is first cut to a byte, so 257 becomes 1 and -1 becomes 255, giving 1 +
    // 255·256 = 65281. DYNAINFO and FINANCE print right-aligned in seven characters, and longer
    // texts such as 1234.500 are not cut. INPUT uses its fourth argument, truncated from 3.2 to 3.
    ASSERT_TRUE(f.gs.SetProgText(c.text)) << c.text << ": " << f.gs.FErrorString;
    EXPECT_EQ(f.gs.ls.texts().back(), c.ls) << c.text;
  }
}

TEST(SingleValues, UsableInLaterLines) {
  Informed f;
  // K is 1 + 256 = 257, so X = C + 257 runs from 258 to 263; CONST(C) takes the last close, 6, so
  // Y is 12 on every bar.
  ASSERT_TRUE(f.gs.SetProgText("K:=RGB(1,1,0);X:C+K;Y:CONST(C)*2;")) << f.gs.FErrorString;
  expectSeries(values(f.gs, "x"), {258, 259, 260, 261, 262, 263}, "K");
  expectSeries(values(f.gs, "y"), std::vector<double>(6, 12), "CONST");
}

TEST(SingleValues, ParameterSlots) {
  Informed f;
  const std::string text = "A:=INPUT(1,50,5,5,'Label');B:=INPUT(1,50,10,10);";
  // The second argument gives parameter text: "20" overrides A's value of 5, while B, with nothing
  // supplied, keeps 10; names are stored lowercased and the slot after the last declared one stays
  // empty.
  ASSERT_TRUE(f.gs.SetProgText(text, "20"));
  EXPECT_EQ(f.gs.ls.texts(), (Lines{"a=20", "b=10"}));
  EXPECT_EQ(f.gs.ParamStr[0].Name, "a");
  EXPECT_EQ(f.gs.ParamStr[1].Name, "b");
  EXPECT_EQ(f.gs.ParamStr[1].min1, 1);
  EXPECT_EQ(f.gs.ParamStr[1].max1, 50);
  EXPECT_TRUE(f.gs.ParamStr[2].Name.empty());
}

TEST(SingleValues, MessagesAndMissingData) {
  struct Case {
    const char* text;
    const char* message;
    // Selects the object with information records or a bare one that has only the six bars.
    bool informed;
  } cases[] = {
      {"X:=RGB(Q,0,0);", "RGB(R,G,B)参数R:q未定义!", true},
      {"X:=RGB(0,Q,0);", "RGB(R,G,B)参数G:q未定义!", true},
      {"X:=RGB(0,0,Q);", "", true},
      {"X:=CONST(Q);", "CONST(N)参数N:q未定义!", true},
      {"X:=REFDATE(Q,20240103);", "REFDATE(X,A)参数X:q未定义!", true},
      {"X:=REFDATE(C,Q);", "REFDATE(X,A)参数A:q未定义!", true},
      {"X:=REFDATE(C,20230101);", "", true},  // no bar of that date
      {"X:=DYNAINFO(Q);", "DYNAINFO(N)参数N:q未定义!", true},
      {"X:=DYNAINFO(65);", "", true},
      {"X:=DYNAINFO(0);", "", true},
      {"X:=FINANCE(Q);", "", true},
      {"X:=CON2STR(Q,2);", "CON2STR(X,N)参数X:[q]未定义!", true},
      {"X:=CON2STR(C,Q);", "CON2STR(X,N)参数N:[q]未定义!", true},
      {"X:=DYNAINFO(3);", "没有设置DYNAINFO原始数据!", false},
      {"X:=FINANCE(7);", "", false},
      {"X:=SETCODE();", "SETCODE 需要提供STOCKINFO数据!", false},
      {"X:LFS;", "LFS需要提供FINANCE原始数据!", false},
  };
  for (const auto& c : cases) {
    // A fresh pair of objects for each case, so no program or record left by one case affects the
    // next.
    Informed f;
    TGS bare;
    feed(bare, kUp);
    TGS& gs = c.informed ? f.gs : bare;
    EXPECT_FALSE(gs.SetProgText(c.text)) << c.text;
    EXPECT_EQ(firstLine(gs.FErrorString), c.message) << c.text;
    // Cases with an empty expected message still fail: their first line is empty, and only this
    // line marker is checked.
    EXPECT_NE(gs.FErrorString.find("行发现错误:"), std::string::npos) << c.text;
  }
  TGS noDate;
  std::vector<double> close = {1, 2};
  // Only a close series is added, with no dates, so both date-based functions below fail.
  noDate.AddAll("close", close.data(), 2);
  EXPECT_FALSE(noDate.SetProgText("X:=REFDATE(C,1);"));
  EXPECT_EQ(firstLine(noDate.FErrorString), "没有Date原始数据,不能使用:REFDATE!");
  EXPECT_FALSE(noDate.SetProgText("X:TFILT(C,1,0,2,0);"));
  EXPECT_EQ(firstLine(noDate.FErrorString), "没有为TFLIT提供日期原始数据!");
}

TEST(Directives, RecordedWithTheirArgumentTexts) {
  struct Case {
    const char* text;
    Lines lines;
  } cases[] = {
      {"DRAWTEXT(C>O,L,'Buy'),COLORRED;", {"drawtext=@t_1_0,l,'buy',::colorred"}},
      {"DRAWKLINE(H,O,L,C);", {"drawkline=h,o,l,c,::"}},
      {"STICKLINE(C>O,3.3,4,2,0),COLORGREEN,LINETHICK2;", {"stickline=@t_1_0,3.3,4,2,0,::colorgreen,linethick2"}},
      {"DRAWNUMBER_FIX(1,0.5,0.5,1,C);", {"drawnumber_fix=1,0.5,0.5,1,c,::"}},
      {"PLOYLINE(C>O,C);BTX(C);", {"ployline=@t_1_0,c,::", "btx=c,::"}},
  };
  for (const auto& c : cases) {
    TGS gs;
    feed(gs, kUp, {2, 1, 4, 3, 6, 5});
    ASSERT_TRUE(gs.SetProgText(c.text)) << c.text << ": " << gs.FErrorString;
    // Each directive gives one entry: its lowercase name, '=', the argument texts lowercased and
    // comma-separated, then '::' followed by any color and style words. A condition such as C>O is
    // replaced by a generated name like @t_1_0.
    EXPECT_EQ(gs.LineName, c.lines) << c.text;
  }
  TGS gs;
  feed(gs, kUp);
  // The condition Q is undefined, and STICKLINE refuses it.
  EXPECT_FALSE(gs.SetProgText("S:STICKLINE(Q,1,2,3,0);"));
  EXPECT_EQ(firstLine(gs.FErrorString), "STICKLINE参数X 不存在!");
}

// Market index records of 32 bytes: date, open/high/low/close times 100,
// amount, volume, advancing and declining counts.
std::string indexRecord(int date, int close100, float amount, int volume, short adv, short dec) {
  // The string starts zero-filled and each field is copied byte for byte in host order; open, high
  // and low are close100 minus 100, plus 200 and minus 300.
  std::string r(32, '\0');
  auto put = [&r](int at, const void* p, int n) { std::memcpy(r.data() + at, p, n); };
  int open = close100 - 100, high = close100 + 200, low = close100 - 300;
  put(0, &date, 4);
  put(4, &open, 4);
  put(8, &high, 4);
  put(12, &low, 4);
  put(16, &close100, 4);
  put(20, &amount, 4);
  put(24, &volume, 4);
  put(28, &adv, 2);
  put(30, &dec, 2);
  return r;
}

// Points programDir at the temp directory so the .bin files written there are found, and restores
// the saved directory after each test.
class IndexFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = programDir();
    setProgramDir(dir_.path());
  }
  void TearDown() override { setProgramDir(saved_); }
  testing::TempDir dir_;
  std::filesystem::path saved_;
};

TEST_F(IndexFiles, LastRecordsAlignWithTheLastBar) {
  // Three records but two bars: the last two records line up with the bars. Close 110000 and
  // 120050 divided by 100 give 1100 and 1200.5; open is 100 lower before dividing, giving 1099 and
  // 1199.5.
  dir_.write("399001.bin", indexRecord(1, 100000, 1.5f, 700, 10, 20) + indexRecord(2, 110000, 2.5f, 800, 11, 21) +
                               indexRecord(3, 120050, 3.5f, 900, 12, 22));
  dir_.write("999999.bin", indexRecord(1, 5000, 0, 0, 0, 0) + indexRecord(2, 6000, 0, 0, 0, 0));
  TGS gs;
  feed(gs, {1, 2});
  gs.StkLabel = "IFL8";  // not a number: below 600000
  ASSERT_TRUE(gs.SetProgText("A:INDEXC;B:INDEXO;D:INDEXH;E:INDEXL;F:INDEXA;G:INDEXV;J:INDEXADV;K:INDEXDEC;"))
      << gs.FErrorString;
  expectSeries(values(gs, "a"), {1100, 1200.5}, "close");
  expectSeries(values(gs, "b"), {1099, 1199.5}, "open");
  expectSeries(values(gs, "d"), {1102, 1202.5}, "high");
  expectSeries(values(gs, "e"), {1097, 1197.5}, "low");
  expectSeries(values(gs, "f"), {2.5, 3.5}, "amount");
  // Volumes 800 and 900 come out as 8 and 9, while amount is used as stored.
  expectSeries(values(gs, "g"), {8, 9}, "volume");
  expectSeries(values(gs, "j"), {11, 12}, "advancing");
  expectSeries(values(gs, "k"), {21, 22}, "declining");

  gs.StkLabel = "600000";
  ASSERT_TRUE(gs.SetProgText("A:INDEXC;")) << gs.FErrorString;
  // With a label of 600000 the other file is read: 5000/100 = 50 and 6000/100 = 60.
  expectSeries(values(gs, "a"), {50, 60}, "the other market");
}

TEST_F(IndexFiles, TooFewRecordsGiveNoSeries) {
  // The 31 trailing bytes do not make a whole record, so one record is left for two bars and
  // INDEXC fails.
  dir_.write("399001.bin", indexRecord(1, 100, 0, 0, 0, 0) + std::string(31, '\x7f'));  // one whole record
  TGS gs;
  feed(gs, {1, 2});
  EXPECT_FALSE(gs.SetProgText("A:INDEXC;"));
  // With the file gone, INDEXC fails as well.
  std::filesystem::remove(dir_ / "399001.bin");
  EXPECT_FALSE(gs.SetProgText("A:INDEXC;"));
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// Built-ins that declare their arguments in the function table: the shared
// prologue gives each the same checks and messages, read from the declaration.
TEST(DeclaredBuiltins, ArgumentsFollowTheirRow) {
  struct Case {
    const char* name;
    bool zeroCopiesX;  // F(X,0) is X itself
  } cases[] = {
      {"sum", false},     {"count", true}, {"sumbars", true}, {"hhv", true},  {"llv", true},
      {"hhvbars", true},  {"llvbars", true}, {"ref", true},   {"refx", true},
      {"ma", true},       {"wma", true},     {"xma", true},   {"forecast", true}, {"ema", true},
      {"expma", true},    {"mema", true},    {"expmema", true}, {"dma", false},  {"filter", false},
      {"filterx", true},  {"backset", true}, {"hod", true},   {"lod", true},  {"barssincen", true},
  };
  for (const auto& c : cases) {
    // declaredSignature returns the table row for a name, or null for an unknown name or one that
    // parses its own arguments.
    const fn::Signature* sig = declaredSignature(c.name);
    ASSERT_NE(sig, nullptr) << c.name;
    ASSERT_EQ(sig->arity, 2) << c.name;
    EXPECT_EQ(sig->kinds[0], fn::ArgKind::Series) << c.name;
    EXPECT_EQ(sig->kinds[1], fn::ArgKind::SeriesOrValue) << c.name;
    EXPECT_EQ(sig->zeroCountCopiesX, c.zeroCopiesX) << c.name;

    // The reference, from the rule's words: X must name a series, N a series or a value.
    const std::string F = toUpperAscii(c.name);
    struct Call {
      std::string args;
      std::string message;
    } refused[] = {
        {"5,3", F + "(X,N)参数X:5不存在!"},
        {"Q,3", F + "(X,N)参数X:q不存在!"},
        {"C,Q", F + "(X,N)参数N:q不存在!"},
    };
    TGS gs;
    testing::feed(gs, {3, 1, 4, 1, 5, 9});
    for (const auto& r : refused) {
      EXPECT_FALSE(gs.SetProgText("X:" + F + "(" + r.args + ");")) << c.name << r.args;
      EXPECT_EQ(firstLine(gs.FErrorString), r.message) << c.name << r.args;
    }
    // Every row accepts N=0. Where the flag is set, the result is C unchanged; for SUM, 0 means a
    // running total instead.
    ASSERT_TRUE(gs.SetProgText("X:" + F + "(C,0);")) << c.name << ": " << gs.FErrorString;
    if (c.zeroCopiesX) expectSeries(values(gs, "x"), {3, 1, 4, 1, 5, 9}, c.name);
  }
  EXPECT_EQ(declaredSignature("nosuch"), nullptr);
  EXPECT_EQ(declaredSignature("input"), nullptr);  // parses its own arguments
}

}  // namespace
}  // namespace corvane
