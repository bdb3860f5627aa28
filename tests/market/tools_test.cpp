// Runs the built market tools on small fixtures.
#include <gtest/gtest.h>

#include <bit>

#include "common/sqlite.h"
#include "common/text.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

using corvane::testing::TempDir;
using corvane::testing::binDir;
using corvane::testing::runCommand;
namespace fs = std::filesystem;

// Single quotes keep a build path with spaces as one shell word.
std::string tool(const std::string& name) { return "'" + (binDir() / name).string() + "'"; }

class MarketTools : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(binDir() / "corvane-bars")) GTEST_SKIP() << "tools not built";
    std::string text;
    for (int i = 0; i < 8; ++i)  // 10:01 .. 10:08, close 100 + i
      text += "20230915,10" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) + "," + std::to_string(100 + i) +
              "," + std::to_string(101 + i) + "," + std::to_string(99 + i) + "," + std::to_string(100 + i) + ",1,2\r\n";
    file = dir.write("T.txt", text).string();
  }
  std::string run(const std::string& args, int expectedStatus = 0) {
    std::string out;
    // Stderr is discarded; only stdout and the exit status are checked.
    EXPECT_EQ(runCommand(args + " 2>/dev/null", &out), expectedStatus) << args;
    return out;
  }
  TempDir dir;
  std::string file;
};

TEST_F(MarketTools, InfoCountsEveryPeriod) {
  const std::string out = run(tool("corvane-bars") + " info " + file);
  // Eight minute bars make 3 three-minute bars (to 10:03, 10:06 and 10:09) and 2 five-minute bars
  // (to 10:05 and 10:10).
  EXPECT_EQ(out.substr(0, out.find("\n3 ")),
            "bars 8\n0 wsmin1 8\n1 wsMin3 3\n2 wsMin5 2");
  EXPECT_NE(out.find("\n16 wsFenBi 1\nfirst 20230915\nlast 20230915\n"), std::string::npos);
}

TEST_F(MarketTools, ResampleWithARange) {
  // The period name is matched regardless of case. The 10:05 bar takes the open 100 of 10:01, the
  // high 105, the low 99 and the close 104 of 10:05, and sums to 5*1 and 5*2.
  EXPECT_EQ(run(tool("corvane-bars") + " resample " + file + " --period WSMIN5"),
            "20230915,1005,100.0000,105.0000,99.0000,104.0000,5.0000,10.0000\n"
            "20230915,1010,105.0000,108.0000,104.0000,107.0000,3.0000,6.0000\n");
  // Period 0 is wsmin1, and rows 6 and 7 are the 10:07 and 10:08 bars.
  EXPECT_EQ(run(tool("corvane-bars") + " resample " + file + " --period 0 --start 6 --last 7"),
            "20230915,1007,106.0000,107.0000,105.0000,106.0000,1.0000,2.0000\n"
            "20230915,1008,107.0000,108.0000,106.0000,107.0000,1.0000,2.0000\n");
  EXPECT_EQ(run(tool("corvane-bars") + " resample " + file + " --period 2 --start 3 --last 99"), "");
}

TEST_F(MarketTools, ReplayRunsOperationsInOrder) {
  // Cursor trace: the last row starts at 3, next goes to 4, back to 3, back to 2, next to 3, and
  // the wsMin5 step to 4, where the 10:05 bar closes.
  EXPECT_EQ(run(tool("corvane-bars") + " replay " + file + " --start 0 --last 3 --period wsMin5 --ops next,back,back,next,step:wsMin5"),
            "nIndex 4\nstartrow 0\nlastrow 4\n"
            // Stepped back twice and forward again, 10:04 joins the 10:05 bar again and the
            // step completes it: the same bar as stepping forward alone.
            "20230915,1005,100.0000,105.0000,99.0000,104.0000,5.0000,10.0000\n");
  const std::string out = run(tool("corvane-bars") + " replay " + file + " --start 0 --last 7 --period 0 --ops date:20230915,recal:wsDay");
  // All rows share the date: the bisection meets row 3 first, the cursor goes to row 2.
  EXPECT_EQ(out, "nIndex 2\nstartrow 0\nlastrow 7\n"
                 "20230915,1001,100.0000,101.0000,99.0000,100.0000,1.0000,2.0000\n"
                 "20230915,1002,101.0000,102.0000,100.0000,101.0000,1.0000,2.0000\n"
                 "20230915,1003,102.0000,103.0000,101.0000,102.0000,1.0000,2.0000\n");
}

TEST_F(MarketTools, UsageErrorsAreClear) {
  // Usage errors (an unknown period name, operation or command) exit with 2; an unreadable input
  // file exits with 1.
  run(tool("corvane-bars") + " resample " + file + " --period wsHour", 2);
  run(tool("corvane-bars") + " replay " + file + " --start 0 --last 1 --period 0 --ops jump", 2);
  run(tool("corvane-bars") + " info " + (dir / "missing.txt").string(), 1);
  run(tool("corvane-bars") + " frobnicate " + file, 2);
  for (const char* t : {"corvane-bars", "corvane-import", "corvane-demo"})
    EXPECT_NE(run(tool(t) + " --help").find("Usage:"), std::string::npos) << t;
}

TEST_F(MarketTools, MalformedLineIsReportedOnceAndLoadingGoesOn) {
  auto bad = dir.write("B.txt", "20230915,0931,1,2,3,4,5,6\r\nbad\r\nworse\r\n");
  std::string out;
  // Applied in this order, the redirections send stderr into the capture and stdout to /dev/null.
  runCommand(tool("corvane-bars") + " info " + bad.string() + " 2>&1 >/dev/null", &out);
  // Only the first bad line, row 1 counting from 0, is reported; "worse" brings no second message.
  EXPECT_EQ(out, "数据格式不合法，请检查数据文件格式！当前行：1\n");
}

TEST_F(MarketTools, ImportConvertsAndReportsTruncatedFiles) {
  auto rec = [](int date) {
    // A 32-byte record whose first seven words are little-endian; the last 4 bytes stay zero.
    std::string r(32, '\0');
    const std::uint32_t words[] = {static_cast<std::uint32_t>(date), std::bit_cast<std::uint32_t>(1.5f),
                                   std::bit_cast<std::uint32_t>(2.0f), std::bit_cast<std::uint32_t>(1.0f),
                                   std::bit_cast<std::uint32_t>(1.5f), 7, 8};
    for (int w = 0; w < 7; ++w)
      for (int b = 0; b < 4; ++b) r[w * 4 + b] = static_cast<char>((words[w] >> (8 * b)) & 0xFF);
    return r;
  };
  // The three extra bytes "xyz" leave the file truncated, and the layout is spelled Vipdoc/ds
  // here, unlike the lower-case vipdoc used elsewhere.
  dir.write("tdx/Vipdoc/ds/lday/47#IFL8.day", rec(20230915) + rec(20230918) + "xyz");
  dir.write("tdx/Vipdoc/ds/lday/30#RUL8.day", rec(20230915));
  std::string out;
  const std::string cmd = tool("corvane-import") + " --tdx " + (dir / "tdx").string() + " --kind day --codes IF --home " +
                          (dir / "home").string();
  EXPECT_EQ(runCommand(cmd + " 2>&1", &out), 0);
  EXPECT_NE(out.find("47#IFL8.day: 文件不完整：末尾 3 字节"), std::string::npos) << out;
  EXPECT_NE(out.find("数据导出完毕！"), std::string::npos);
  std::string text;
  ASSERT_TRUE(readFileBytes(dir / "home/daydata/IFL8.txt", text));
  EXPECT_EQ(text, "20230915,1.5000,2.0000,1.0000,1.5000,7.0000,8.0000\r\n"
                  "20230918,1.5000,2.0000,1.0000,1.5000,7.0000,8.0000\r\n");
  // --codes IF leaves RUL8 unconverted.
  EXPECT_FALSE(fs::exists(dir / "home/daydata/RUL8.txt"));
  // No TDX layout: a clear message and status 1.
  EXPECT_EQ(runCommand(tool("corvane-import") + " --tdx " + dir.path().string() + " --kind min --home " +
                           (dir / "home").string() + " 2>&1",
                       &out),
            1);
  EXPECT_NE(out.find("no *.lc1 files under"), std::string::npos);
}

TEST_F(MarketTools, DemoWritesAHome) {
  std::string out;
  // With two instruments the demo writes CUL8 and RBL8 but not IFL8.
  ASSERT_EQ(runCommand(tool("corvane-demo") + " --home " + (dir / "demo").string() + " --years 1 --instruments 2", &out), 0);
  EXPECT_TRUE(fs::exists(dir / "demo/qhwinbase.dat"));
  EXPECT_TRUE(fs::exists(dir / "demo/mindata/CUL8.txt"));
  EXPECT_TRUE(fs::exists(dir / "demo/daydata/RBL8.txt"));
  EXPECT_FALSE(fs::exists(dir / "demo/mindata/IFL8.txt"));
  // The demo's daily data starts in early January 2022.
  EXPECT_NE(run(tool("corvane-bars") + " info " + (dir / "demo/daydata/RBL8.txt").string()).find("first 2022010"),
            std::string::npos);

  // Complete: the program starts over it only with the formula store, and its own
  // account service hands out data/sxf.db for "下载配置".
  auto count = [](const fs::path& file, const std::string& table) {
    auto db = sql::Database::open(file, sql::OpenMode::ReadOnly);
    auto st = db.prepare("select count(*) from " + table);
    st.step();
    return std::stoi(st.text(0));
  };
  const fs::path store = dir / "demo/Stock.Bin";
  ASSERT_TRUE(fs::exists(store));
  EXPECT_EQ(count(store, "公式分类"), 2);
  const int formulas = count(store, "公式库");
  EXPECT_GT(formulas, 30);
  // The sample trading formula is there for the strategy sweep.
  EXPECT_EQ(count(store, "公式库 where 名称 = '均线交叉' and 内容 like '%FAST:=INPUT(%' and 内容 like '%B:=CROSS%'"), 1);
  // The fee table is written both under data/ and in the home itself, with 2 rows each.
  EXPECT_EQ(count(dir / "demo/data/sxf.db", "tblsxf"), 2);
  EXPECT_EQ(count(dir / "demo/sxf.db", "tblsxf"), 2);
  // Written again, the trader's formulas stay.
  sql::Database::open(store, sql::OpenMode::ReadWrite)
      .exec("insert into 公式库 (名称, 描述, 内容, 分类名称, 类型) values ('MINE', '', 'X:C;', '常用指标', 1)");
  ASSERT_EQ(runCommand(tool("corvane-demo") + " --home " + (dir / "demo").string() + " --years 1 --instruments 2", &out), 0);
  // Running the demo again keeps the formula added by hand, so the count grows by exactly one.
  EXPECT_EQ(count(store, "公式库"), formulas + 1);
}

}  // namespace
}  // namespace corvane
