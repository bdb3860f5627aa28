// "corvane-sim sweep" on a small home: the files it writes, the same bytes for
// the same seed, the refusals, and a run of its report replayed by corvane-sim.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>

#include "common/format.h"
#include "common/messages.h"
#include "common/text.h"
#include "support/testsupport.h"
#include "trading/archive.h"

namespace corvane {
namespace {

using ::testing::HasSubstr;

// FAST lies within 2..50 with default 3, and SLOW within 2..100 with default 8. The lines end in
// "\r\n", as a saved formula file would.
constexpr const char* kFormula =
    "FAST:=INPUT(2,50,3,3);\r\n"
    "SLOW:=INPUT(2,100,8,8);\r\n"
    "B:=CROSS(MA(CLOSE,FAST),MA(CLOSE,SLOW));\r\n"
    "S:=CROSS(MA(CLOSE,SLOW),MA(CLOSE,FAST));\r\n";

// SetUp writes two daily files, AAA and BBB, each with 260 weekdays from 2015-01-05, and the
// formula file into the scripts directory.
class SweepTool : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(home.path() / "daydata");
    for (const char* code : {"AAA", "BBB"}) {
      std::ofstream out(home.path() / "daydata" / (std::string(code) + ".txt"), std::ios::binary);
      // The generator is seeded with the code's first character, so the two files differ but come
      // out the same on every run.
      std::mt19937 rng(code[0]);
      std::normal_distribution<double> move(0, 25);
      using namespace std::chrono;
      sys_days day = year{2015} / January / 5;
      double close = 3000;
      // i counts only the days written; a weekend day is skipped by continue, and the date still
      // advances in the loop's step.
      for (int i = 0; i < 260; day += days{1}) {
        if (weekday{day} == Saturday || weekday{day} == Sunday) continue;
        const year_month_day ymd{day};
        const double open = close;
        // The close is rounded and never falls below 500.
        close = std::round(std::max(500.0, close + move(rng)));
        // The date is written as yyyymmdd, so 2015-01-05 gives 20150105. High and low lie 3 above
        // and 3 below the larger and smaller of open and close.
        out << int(ymd.year()) * 10000 + int(unsigned(ymd.month())) * 100 + int(unsigned(ymd.day())) << ","
            << formatNum(open) << "," << formatNum(std::max(open, close) + 3) << ","
            << formatNum(std::min(open, close) - 3) << "," << formatNum(close) << ",1000.0000,5000.0000\r\n";
        ++i;
      }
    }
    formula = scripts.write("macross.txt", kFormula);
  }

  // Runs corvane-sim with `args`; standard error goes to err.
  int tool(const std::string& args, std::string* out = nullptr, std::string* err = nullptr) {
    // Standard error is redirected by the shell into a file in the scripts directory and read back
    // after the run, while standard output goes to out. The function returns the command's exit
    // code.
    const auto errFile = scripts.path() / "stderr.txt";
    const int rc = testing::runCommand((testing::binDir() / "corvane-sim").string() + " " + args + " 2>" +
                                           errFile.string(),
                                       out);
    if (err) readFileBytes(errFile, *err);
    return rc;
  }

  // FAST=2:4:2 gives 2 and 4, and SLOW=6:12:3 gives 6, 9 and 12, so there are 6 sets. With 3
  // starts of 60 bars each, that makes 6 × 3 × 60 = 1080 bar steps, the figure the progress line
  // reports.
  std::string sweep(const std::filesystem::path& out, const std::string& jobs) {
    return "sweep --home " + home.path().string() + " --formula " + formula.string() +
           " --params 'FAST=2:4:2,SLOW=6:12:3' --starts 3 --bars 60 --seed 7 --base day --jobs " + jobs + " --out " +
           out.string();
  }

  // Maps each file name to its bytes. The map keeps names sorted, so two directories compare equal
  // whatever order they are listed in.
  static std::map<std::string, std::string> filesOf(const std::filesystem::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      std::string bytes;
      readFileBytes(e.path(), bytes);
      files[e.path().filename().string()] = bytes;
    }
    return files;
  }

  // The home holds the data, scripts holds the formula and the captured standard error, and
  // outputs holds the report directories.
  testing::TempDir home, scripts, outputs;
  std::filesystem::path formula;
};

// The same seed run with 1 job and with 2 jobs must write the same set of files, byte for byte.
TEST_F(SweepTool, WritesTheReportAndTheSameBytesWhateverTheThreads) {
  std::string out, err;
  ASSERT_EQ(tool(sweep(outputs / "one", "1"), &out, &err), 0) << err;
  EXPECT_THAT(out, HasSubstr("index.html"));
  EXPECT_THAT(err, HasSubstr("随机种子 7"));
  EXPECT_THAT(err, HasSubstr("100%"));
  EXPECT_THAT(err, HasSubstr("次/秒"));
  EXPECT_THAT(err, HasSubstr("6 组参数 × 3 个起点，1080 根K线步"));
  ASSERT_EQ(tool(sweep(outputs / "two", "2"), nullptr, &err), 0) << err;
  const auto one = filesOf(outputs / "one"), two = filesOf(outputs / "two");
  ASSERT_TRUE(one.count("sweep.csv") && one.count("trades.csv") && one.count("index.html"));
  EXPECT_EQ(one, two);
  // sweep.csv has one header line plus one line per set: 1 + 6 = 7.
  EXPECT_EQ(splitLines(one.at("sweep.csv")).size(), 7u);
  // With Qt the best sets are drawn, and the page shows them; without, neither.
  EXPECT_EQ(one.count("best1.png") == 1, one.at("index.html").find("best1.png") != std::string::npos);
  if (one.count("best1.png")) {
    // A PNG file starts with one byte followed by "PNG".
    EXPECT_EQ(one.at("best1.png").substr(1, 3), "PNG");
  }
}

// Usage errors exit with 2. Errors found in the formula or the data exit with 1. No refused run
// may create the output directory.
TEST_F(SweepTool, RefusesBadOptions) {
  struct Case {
    std::string args;
    int code;
    const char* says;
  };
  // This local string shadows the fixture's member, so the member is reached through this.
  const std::string home = " --home " + this->home.path().string();
  const std::string base = "sweep" + home + " --formula " + formula.string() + " --out " + (outputs / "x").string();
  const Case cases[] = {
      {base + " --params FAST=3 --starts 2 --colour red", 2, "unexpected argument '--colour'"},
      {base + " --params FAST=3", 2, "--starts K is required"},
      {base + " --starts 2", 2, "--params GRID is required"},
      {"sweep" + home + " --formula " + formula.string() + " --params FAST=3 --starts 2", 2, "--out DIR is required"},
      {base + " --params FAST=3 --starts 0", 2, "--starts needs a whole number from 1 to 100000"},
      {base + " --params FAST=3 --starts 2 --bars 10001", 2, "--bars needs a whole number from 1 to 10000"},
      {base + " --params FAST=3 --starts 2 --base week", 2, "--base is min or day"},
      {base + " --params FAST=3 --starts 2 --qty 1.5", 2, "--qty needs whole lots above 0"},
      {base + " --params FAST=3 --starts 2 --jobs", 2, "--jobs needs a value"},
      {base + " --params FAST=5:3 --starts 2", 2, "参数FAST的起始值5大于终止值3"},
      {base + " --params X=1 --starts 2 --base day", 1, "公式中没有参数X（公式的参数：FAST、SLOW）"},
      {base + " --params FAST=3 --starts 2 --base day --codes CCC", 1, "CCC.TXT不存在"},
      {"sweep" + home + " --formula NOSUCH --params '' --starts 2 --out " + (outputs / "x").string(), 1,
       "没有找到公式：NOSUCH"},
  };
  // Each case checks the exit code and a piece of the standard-error text.
  for (const Case& c : cases) {
    std::string err;
    EXPECT_EQ(tool(c.args, nullptr, &err), c.code) << c.args;
    EXPECT_THAT(err, HasSubstr(c.says)) << c.args;
  }
  EXPECT_FALSE(std::filesystem::exists(outputs / "x"));
  std::string help;
  // Help exits with 0 and describes the --params option on standard output.
  EXPECT_EQ(tool("sweep --help", &help), 0);
  EXPECT_THAT(help, HasSubstr("--params GRID"));
}

// The report's replay script, run by corvane-sim for a new user, makes the very
// trades trades.csv lists for that run.
TEST_F(SweepTool, ReportedRunReplaysTradeForTrade) {
  std::string err;
  ASSERT_EQ(tool(sweep(outputs / "r", "2"), nullptr, &err), 0) << err;
  std::string page, trades;
  ASSERT_TRUE(readFileBytes(outputs / "r" / "index.html", page));
  ASSERT_TRUE(readFileBytes(outputs / "r" / "trades.csv", trades));
  const auto from = page.find("<pre>"), to = page.find("</pre>");
  ASSERT_NE(from, std::string::npos);
  // 5 is the length of "<pre>", so the copy starts just after the tag.
  const std::string script = page.substr(from + 5, to - from - 5);
  // The set and start the script replays: "formula 0 FILE FAST=a SLOW=b", start 1.
  std::smatch m;
  // The values the script sets pick the rows of trades.csv for the same set at start 1.
  ASSERT_TRUE(std::regex_search(script, m, std::regex("FAST=(\\d+) SLOW=(\\d+)")));
  const std::string prefix = m[1].str() + "," + m[2].str() + ",1,";
  std::vector<std::string> expected;
  for (auto line : splitLines(trades)) {
    // 组号,FAST,SLOW,起点号,代码,起始行,第几根,日期,时间,方向,手数,价格,平仓盈亏,手续费,可用资金
    std::vector<std::string> f;
    std::stringstream in{std::string(line)};
    for (std::string cell; std::getline(in, cell, ',');) f.push_back(cell);
    // Only 15-cell rows whose FAST, SLOW and start columns match are kept. The header fails this
    // match, because its FAST column holds the name and not a number.
    if (f.size() != 15 || f[1] + "," + f[2] + "," + f[3] + "," != prefix) continue;
    // A trade is written as date-time, direction, lots, price and remaining funds, the same shape
    // the archive's rows are put into below.
    expected.push_back(f[7] + "-" + f[8] + " " + f[9] + " " + f[10] + " @" + f[11] + " 余" + f[14]);
  }
  ASSERT_FALSE(expected.empty()) << "the replayed run makes no trade";

  // "status" is appended so that corvane-sim prints a line "archive NAME". The seed and user
  // differ from the sweep's, and the trades must match all the same.
  const auto file = scripts.write("replay.txt", script + "status\n");
  std::string out;
  ASSERT_EQ(testing::runCommand((testing::binDir() / "corvane-sim").string() + " --home " + home.path().string() +
                                    " --user newcomer --seed 3 --script " + file.string(),
                                &out),
            0)
      << out;
  // 9 is the length of "\narchive ", so the name runs from there to the end of that line.
  const auto at = out.find("\narchive ");
  ASSERT_NE(at, std::string::npos) << out;
  const std::string archive = out.substr(at + 9, out.find('\n', at + 9) - at - 9);
  // The archive is read straight from the home's log.mt3 with a sink that discards messages.
  ArchiveContext context;
  NullSink sink;
  ArchiveStore store(context, sink, home.path() / "log.mt3");
  std::vector<TradeListLine> lines;
  store.LoadArchiveTrades(archive, lines);
  std::vector<std::string> replayed;
  // The archive keeps numbers without their trailing zeros.
  auto num = [](const std::string& text) { return formatNum(strToFloatDef(text, -1)); };
  // sDate holds the joined date-time that is compared with the report's date and time columns.
  for (const auto& l : lines)
    replayed.push_back(l.value("sDate") + " " + l.value("sTradeDirect") + " " + num(l.value("sQuantity")) + " @" +
                       num(l.value("sPrice")) + " 余" + num(l.value("sRemain")));
  EXPECT_EQ(replayed, expected);
}

}  // namespace
}  // namespace corvane
