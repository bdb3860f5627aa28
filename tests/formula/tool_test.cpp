/*
 * Runs the built corvane-formula command-line program as a child process and checks its exit codes
 * and printed text for the compile and run commands. Standard error is merged into the captured
 * output. Each test is skipped when the program is not built. SetUp also writes a four-bar daily
 * file whose closes are 10, 11, 12 and 10.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "formula/formulafile.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

using testing::runCommand;
using testing::TempDir;

class Tool : public ::testing::Test {
 protected:
  void SetUp() override {
    tool = testing::binDir() / "corvane-formula";
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "corvane-formula is built with the market area";
    bars = dir.write("IFL8.txt",
                     "20240102,10,11,9,10,100,1000\r\n20240103,10,12,10,11,110,1100\r\n"
                     "20240104,11,13,10,12,120,1200\r\n20240105,12,12,9,10,130,1300\r\n");
  }
  int run(const std::string& args, std::string* out) {
    // Redirecting standard error to standard output lets error messages be compared in out.
    return runCommand(tool.string() + " " + args + " 2>&1", out);
  }
  TempDir dir;
  std::filesystem::path tool, bars;
};

TEST_F(Tool, CompilePrintsLinesOrTheError) {
  std::string out;
  // Exit 0 prints the compiled lines; C+O is first computed into the temporary @M_1_0, which MA
  // then uses. A compile error exits 1, and a missing program exits 2.
  EXPECT_EQ(run("compile -e 'X:MA(C+O,5);'", &out), 0);
  EXPECT_EQ(out, "@M_1_0:=BIAO(C,+,O)\nX:MA(@M_1_0,5)\n");
  EXPECT_EQ(run("compile -e 'X:C+;'", &out), 1);
  EXPECT_EQ(out, "第 1 行:运算符不配匹!\n");
  auto file = dir.write("f.txt", encodeFormulaFile("X:C*2;"));
  EXPECT_EQ(run("compile " + file.string(), &out), 0);
  EXPECT_EQ(out, "X:BIAO(C,*,2)\n");
  EXPECT_EQ(run("compile", &out), 2);
}

TEST_F(Tool, RunPrintsEntriesScalarsAndTable) {
  std::string out;
  ASSERT_EQ(run("run --bars " + bars.string() + " -e 'N:=INPUT(1,9,2,2);M:MA(C,N);A:AMOUNT;V:VOL;5;'", &out), 0)
      << out;
  // One #line per output and one #ls per scalar, then a CSV table of date, time and the outputs. M
  // with N=2 is empty on the first bar, then (10+11)/2 = 10.5, then 11.5 and 11.
  EXPECT_EQ(out,
            "#line syline=m::colorwhite,\n#line syline=a::coloryellow,\n#line syline=v::colormagenta,\n"
            "#line syline=5::colorgreen,\n#ls n=2\n"
            "date,time,m,a,v\n"
            "20240102,0,,100.000000,1000.000000\n"
            "20240103,0,10.500000,110.000000,1100.000000\n"
            "20240104,0,11.500000,120.000000,1200.000000\n"
            "20240105,0,11.000000,130.000000,1300.000000\n");
  ASSERT_EQ(run("run --bars " + bars.string() + " --params 3 --all -e 'N:=INPUT(1,9,2,2);M:MA(C,N)*2;'", &out), 0);
  // --params 3 overrides N, and --all also lists the scalar and the hidden temporary @p_2_1.
  EXPECT_NE(out.find("#ls n=3\ndate,time,n,@p_2_1,m\n"), std::string::npos) << out;
  ASSERT_EQ(run("run --bars " + bars.string() + " --period wsWeek -e 'X:C;'", &out), 0);
  // The first weekly row after the header carries the fourth bar's date.
  EXPECT_NE(out.find("date,time,x\n20240105,"), std::string::npos) << out;
  EXPECT_EQ(run("run --bars " + bars.string() + " -e 'X:XYZ;'", &out), 1);
  EXPECT_NE(out.find("第1行发现错误:X:XYZ"), std::string::npos);
}

TEST_F(Tool, RepeatQuietPrintsTheMedianOnly) {
  std::string out;
  ASSERT_EQ(run("run --bars " + bars.string() + " --repeat 5 --quiet -e 'X:MA(C,2);'", &out), 0);
  // Only the timing line starting with "run_us " is printed, as a single line.
  EXPECT_EQ(out.rfind("run_us ", 0), 0u) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
}

TEST_F(Tool, CatalogueIndicatorsOnARealDailyFile) {
  auto data = testing::realDayDataDir();
  if (data.empty()) GTEST_SKIP() << "no real daily data";
  const char* texts[] = {
      "SHORT:=INPUT(2,200,12,12,'Param');LONG:=INPUT(2,200,26,26);MID:=INPUT(2,200,9,9);"
      "DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);DEA:EMA(DIF,MID);MACD:(DIF-DEA)*2,COLORSTICK;",
      "N:=INPUT(2,90,9,9);M1:=INPUT(2,30,3,3);M2:=INPUT(2,30,3,3);"
      "RSV:=(CLOSE-LLV(LOW,N))/(HHV(HIGH,N)-LLV(LOW,N))*100;K:SMA(RSV,M1,1);D:SMA(K,M2,1);J:3*K-2*D;",
      "N:=INPUT(5,100,20,20);MID :MA(CLOSE,N);UPPER:MID+2*STD(CLOSE,N);LOWER:MID-2*STD(CLOSE,N);",
  };
  for (const char* text : texts) {
    auto file = dir.write("f.txt", text);
    std::string out;
    ASSERT_EQ(run("run --bars " + (data / "CUL8.txt").string() + " " + file.string(), &out), 0) << out;
    // Each indicator must print more than 1000 lines from the real file.
    EXPECT_GT(std::count(out.begin(), out.end(), '\n'), 1000) << text;
  }
}

}  // namespace
}  // namespace corvane
