// corvane-sim over a real daily file: messages, status, archive rows, equity
// points and the settings file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "common/format.h"
#include "common/ini.h"
#include "common/paths.h"
#include "support/testsupport.h"
#include "trading/archive.h"

namespace corvane {
namespace {

using ::testing::HasSubstr;

// Writes the script to a separate temporary directory, runs corvane-sim over the given home as
// user sim, and returns what the tool printed; rc, when given, receives the exit code.
std::string sim(const std::filesystem::path& home, const std::string& script, int* rc = nullptr,
                const std::string& seed = "1") {
  testing::TempDir scripts;
  const auto file = scripts.write("run.txt", script);
  std::string out;
  const int code = testing::runCommand((testing::binDir() / "corvane-sim").string() + " --home " + home.string() +
                                           " --user sim --seed " + seed + " --script " + file.string(),
                                       &out);
  if (rc) *rc = code;
  return out;
}

TEST(SimTool, HelpNamesEveryCommand) {
  std::string out;
  ASSERT_EQ(testing::runCommand((testing::binDir() / "corvane-sim").string() + " --help", &out), 0);
  // Each entry must appear in the help text as a usage string.
  for (const char* c : {"load CODE", "new FUNDS", "resume", "next [N]", "back", "bar N", "date YYYYMMDD",
                        "period NAME", "long-open Q", "reverse", "flatten", "key-b", "qty Q", "sl PRICE",
                        "auto on|off", "set KEY VALUE", "formula PANE NAME", "play N", "stop", "reset",
                        "delete ARCHIVE", "picture FILE", "show", "status"})
    EXPECT_THAT(out, HasSubstr(c));
  EXPECT_THAT(out, HasSubstr("--seed N"));
  // A home without a script must fail; the tool's error output is discarded.
  EXPECT_NE(testing::runCommand((testing::binDir() / "corvane-sim").string() + " --home /tmp 2>/dev/null"), 0);
}

TEST(SimTool, RowsOutsideTheFileRangeAreRefused) {
  testing::TempDir home;
  int rc = 0;
  // All three bad loads are reported, each with its script line, so the tool goes on after an
  // error and then exits with 1.
  const std::string out = sim(home.path(),
                              "load X start=0 last=99999999999\n"
                              "load X start=-5 last=10\n"
                              "load X random=-1\n",
                              &rc);
  EXPECT_EQ(rc, 1);
  EXPECT_THAT(out, HasSubstr("error: line 1: load: bad option 'last=99999999999'\n"));
  EXPECT_THAT(out, HasSubstr("error: line 2: load: bad option 'start=-5'\n"));
  EXPECT_THAT(out, HasSubstr("error: line 3: load: bad option 'random=-1'\n"));
}

// Whole lots from the script as from the windows: the buttons' refusals are
// messages, the keys' are status-bar notes.
TEST(SimTool, PartsOfLotsAreRefusedOnEveryOrderCommand) {
  testing::TempDir home;
  std::filesystem::create_directories(home.path() / "mindata");
  // Two flat one-minute bars at 100; with last=1 both are revealed.
  std::ofstream(home.path() / "mindata" / "TST.txt")
      << "20240102,0901,100.0000,101.0000,99.0000,100.0000,100.0000,50.0000\r\n"
         "20240102,0902,100.0000,101.0000,99.0000,100.0000,100.0000,50.0000\r\n";
  const std::string out = sim(home.path(),
                              "load TST start=0 last=1\n"
                              "set tips on\n"
                              "long-open 1.5\n"
                              "short-open 0.5\n"
                              "qty 2.5\n"
                              "key-b\n"
                              "key-s\n"
                              "long-open 2\n"
                              "long-close 1.5\n");
  // The two refused button orders, 1.5 and 0.5, print back to back.
  EXPECT_THAT(out, HasSubstr("MSG: 期货按整手交易，买卖数量必须是整数！\nMSG: 期货按整手交易，买卖数量必须是整数！\n"));
  // key-b and key-s after qty 2.5 give their refusals as status notes rather than as messages.
  EXPECT_THAT(out, HasSubstr("NOTE: 期货按整手交易，买卖数量必须是整数！\nNOTE: 期货按整手交易，买卖数量必须是整数！\n"));
  // A whole quantity of 2 opens, and the close of 1.5 that follows is refused just as an open
  // would be.
  EXPECT_THAT(out, HasSubstr("MSG: 开多仓成功！\nMSG: 期货按整手交易，买卖数量必须是整数！\n"));
}

TEST(SimTool, TheSameSeedGivesTheSameRandomRun) {
  std::string bars;
  for (int i = 0; i < 600; ++i) {
    // Minutes since midnight from 09:01: i = 0 is 0901, and i = 59 is 600 minutes, written 1000.
    const int minute = 9 * 60 + 1 + i;
    char line[120];
    // Prices repeat every 13 bars; the last two columns are constant.
    std::snprintf(line, sizeof line, "20240102,%02d%02d,%d,%d,%d,%d,10,20\r\n", minute / 60, minute % 60, 100 + i % 13,
                  102 + i % 13, 99 + i % 13, 101 + i % 13);
    bars += line;
  }
  // Loading twice draws a second random start within one seeded run, so the comparison covers more
  // than the first draw.
  const std::string script = "load XL8 random=40\nnext 3\nstatus\nload XL8 random=40\nstatus\n";
  // A run in a fresh home; its output without the archive's name (it carries the time of day).
  auto run = [&](const std::string& seed) {
    testing::TempDir home;
    // The directory and the file are cased differently from the other tests; the run must still
    // reach a startrow line.
    std::filesystem::create_directories(home / "MinData");
    home.write("MinData/XL8.TXT", bars);
    std::string kept;
    std::istringstream lines(sim(home.path(), script, nullptr, seed));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("archive ", 0) != 0) kept += line + "\n";
    return kept;
  };
  std::set<std::string> runs;
  // Each seed must reproduce its own output exactly, and the three seeds together must give at
  // least two different outputs.
  for (const char* seed : {"0", "5", "6"}) {
    const std::string first = run(seed);
    EXPECT_THAT(first, HasSubstr("startrow "));
    EXPECT_EQ(run(seed), first) << "--seed " << seed;
    runs.insert(first);
  }
  EXPECT_GT(runs.size(), 1u);
}

TEST(SimTool, ScriptedRunOverARealDailyFile) {
  const auto data = testing::realDayDataDir();
  // Skipped where no real daily data is available.
  if (data.empty()) GTEST_SKIP() << "no real daily files";
  std::filesystem::path source;
  for (const auto& e : std::filesystem::directory_iterator(data))
    if (equalsIgnoreCase(e.path().extension().string(), ".txt")) {
      source = e.path();
      break;
    }
  if (source.empty()) GTEST_SKIP() << "no real daily files";
  testing::TempDir home;
  std::filesystem::create_directories(home.path() / "daydata");
  // Copied under daydata as REAL so the script can load it by that code.
  std::filesystem::copy_file(source, home.path() / "daydata" / "REAL.txt");

  int rc = 0;
  const std::string out = sim(home.path(),
                              "# a scripted run\n"
                              "set tips on\n"
                              "set fee lot\n"
                              "load REAL base=day start=100 last=200\n"
                              "new 100000 backtest plan\n"
                              "long-open 2\n"
                              "next 3\n"
                              "status\n"
                              "long-close 2   # flat again: an equity point\n"
                              "short-open 1\n"
                              "flatten\n"
                              "show\n"
                              "bogus command\n"
                              "period week\n"
                              "back\n"
                              "period day\n"
                              "back\n"
                              "status\n",
                              &rc);
  EXPECT_EQ(rc, 1);  // the unknown command
  EXPECT_THAT(out, HasSubstr("MSG: 开多仓成功！\n"));
  EXPECT_THAT(out, HasSubstr("MSG: 平多仓成功\n"));
  EXPECT_THAT(out, HasSubstr("MSG: 开空仓成功\n"));
  EXPECT_THAT(out, HasSubstr("  成功！\n"));
  EXPECT_THAT(out, HasSubstr("error: line 13: unknown command 'bogus'\n"));
  // back is refused while the chart shows week; after period day it succeeds.
  EXPECT_THAT(out, HasSubstr("MSG: 请切换到基础周期再回退！\n"));
  // last=200 plus next 3 gives row 203 for both lastrow and nIndex.
  EXPECT_THAT(out, HasSubstr("lastrow 203\nnIndex 203\n"));
  // The final status after the successful back shows one row fewer, 202, with the start still at
  // 100.
  EXPECT_THAT(out, HasSubstr("startrow 100\nlastrow 202\n"));
  EXPECT_THAT(out, HasSubstr("空仓运行中……"));
  // 103 bars is 203 minus the start row 100.
  EXPECT_THAT(out, HasSubstr("bars 103\n"));

  // The archive the program would read back.
  setProgramDir(home.path());
  ArchiveContext context;
  NullSink sink;
  ArchiveStore store(context, sink);
  auto archives = store.ListArchives("kvtsim");  // as the program logs "sim" in
  ASSERT_TRUE(archives && !archives->empty());
  const ArchiveRow& row = archives->back();
  EXPECT_EQ(row.sMemo, "backtest plan");
  std::vector<TradeListLine> trades;
  ASSERT_TRUE(store.LoadArchiveTrades(row.sSaveID, trades));
  // The rows are the long open, the long close, the short open and the trade from flatten; the
  // third row is not checked.
  ASSERT_EQ(trades.size(), 4u);
  EXPECT_EQ(trades[0].value("sTradeDirect"), "多开");
  EXPECT_EQ(trades[1].value("sTradeDirect"), "多平");
  EXPECT_EQ(trades[3].value("sTradeDirect"), "空平");
  auto equity = store.LoadEquityCurve(row.sSaveID);
  ASSERT_TRUE(equity);
  ASSERT_EQ(equity->size(), 3u);  // the new archive's funds and two flat moments
  // Each point is the funds after the close, closing fee included.
  EXPECT_DOUBLE_EQ((*equity)[1].value, strToFloatDef(trades[1].value("sRemain"), -1));
  EXPECT_DOUBLE_EQ((*equity)[2].value, strToFloatDef(trades[3].value("sRemain"), -1));
  // The archive's total equals the last equity point, and its start and current rows match the 100
  // and 202 seen in the status output.
  EXPECT_DOUBLE_EQ(strToFloatDef(row.Zzc, -1), (*equity)[2].value);
  EXPECT_EQ(strToIntDef(row.ksh, -1), 100);
  EXPECT_EQ(strToIntDef(row.dqh, -1), 202);

  IniFile ini(home.path() / "config.ini");
  // These are values the run left in the user's section of the settings file.
  EXPECT_EQ(ini.readString("kvtsim", "周期"), "1");
  EXPECT_EQ(ini.readString("kvtsim", "计费方式"), "0");
  EXPECT_EQ(ini.readString("kvtsim", "股票代码"), "REAL");
  // These are files the run creates in the home.
  EXPECT_TRUE(std::filesystem::exists(home.path() / "sxf.db"));
  EXPECT_TRUE(std::filesystem::exists(home.path() / "set" / "Main.zb"));
  setProgramDir(executableDir());
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// Orders waiting at a price from a script: placed, listed, refused, filled with
// their bracket, the trailing stop and the quantity from the risk.
TEST(SimTool, PendingOrdersFromAScript) {
  testing::TempDir home;
  std::filesystem::create_directories(home.path() / "mindata");
  // Four bars with highs 101, 106, 112 and 111 and lows 99, 99, 104 and 104; the load reveals only
  // the first, which closes at 100.
  std::ofstream(home.path() / "mindata" / "TST.txt")
      << "20240102,0901,100.0000,101.0000,99.0000,100.0000,100.0000,50.0000\r\n"
         "20240102,0902,100.0000,106.0000,99.0000,105.0000,100.0000,50.0000\r\n"
         "20240102,0903,105.0000,112.0000,104.0000,111.0000,100.0000,50.0000\r\n"
         "20240102,0904,111.0000,111.0000,104.0000,105.0000,100.0000,50.0000\r\n";
  int rc = 0;
  const std::string out = sim(home.path(),
                              "load TST start=0 last=0\n"
                              "buy-stop 103 2 sl=95 tp=130\n"
                              "sell-limit 150 1 bars=5\n"
                              "buy-limit 120 1\n"
                              "buy-stop 1.5 x\n"
                              "orders\n"
                              "cancel 2\n"
                              "cancel 9\n"
                              "trail 4\n"
                              "next 3\n"
                              "status\n"
                              "risk 1\n",
                              &rc);
  EXPECT_EQ(rc, 1);
  // The buy stop at 103 and the sell limit at 150 become orders 1 and 2; a buy limit at 120, above
  // the current 100, is refused.
  EXPECT_THAT(out, HasSubstr("order 1\norder 2\nMSG: 买入限价单的价格须低于当前价！\n"));
  EXPECT_THAT(out, HasSubstr("error: line 5: usage: buy-stop PRICE QTY"));
  // The listing comes before cancel 2, so order 2 still shows with its five bars left.
  EXPECT_THAT(out, HasSubstr("#1 突破买入 2手 @103 损95 盈130\n#2 卖出限价 1手 @150 余5根\n"));
  // Cancelling an order number that was never placed gives a message.
  EXPECT_THAT(out, HasSubstr("MSG: 没有这个挂单：9\n"));
  // The high of 106 on the 0902 bar crosses 103, so the buy stop fills at its own price for 2
  // lots.
  EXPECT_THAT(out, HasSubstr("NOTE: 突破买入单成交：2手，价格 103\n"));
  // The stop trails the highs by 4: 108 after the bar to 112, hit on the way down.
  EXPECT_THAT(out, HasSubstr("NOTE: 止损平仓 多单 2 手，价格 108"));
  EXPECT_THAT(out, HasSubstr("active 1\n"));
  // risk 1 prints a quantity; only the key is checked.
  EXPECT_THAT(out, HasSubstr("qty "));

  // The status output names the archive; 8 is the length of the archive prefix with its space.
  const auto at = out.find("archive ");
  ASSERT_NE(at, std::string::npos);
  const std::string archive = out.substr(at + 8, out.find('\n', at) - at - 8);
  std::string listing;
  // corvane-archive lists the archive's orders, and both the filled buy stop and the cancelled
  // sell limit must appear.
  ASSERT_EQ(testing::runCommand((testing::binDir() / "corvane-archive").string() + " --home " +
                                    home.path().string() + " orders --archive " + archive,
                                &listing),
            0)
      << listing;
  EXPECT_THAT(listing, HasSubstr("成交"));
  EXPECT_THAT(listing, HasSubstr("撤单"));
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// Two runs of the tool over one home: the second resumes the run the first one
// started with "new", with its open position and where it stood.
TEST(SimTool, ASecondRunResumesTheFirstRunsArchive) {
  testing::TempDir home;
  std::filesystem::create_directories(home.path() / "mindata");
  std::ofstream bars(home.path() / "mindata" / "TST.txt");
  // Thirty bars from 0901 to 0930 whose close is 100 + m, so prices climb a point a minute.
  for (int m = 1; m <= 30; ++m)
    bars << "20240102," << 900 + m << "," << 100 + m << ".0000," << 101 + m << ".0000," << 99 + m << ".0000," << 100 + m
         << ".0000,100.0000,50.0000\r\n";
  bars.close();
  // Returns the whole last line that starts with the key and a space, or an empty string when
  // there is none.
  const auto line = [](const std::string& out, const std::string& key) {
    const auto at = out.rfind("\n" + key + " ");
    return at == std::string::npos ? std::string() : out.substr(at + 1, out.find('\n', at + 1) - at - 1);
  };
  const std::string first = sim(home.path(),
                                "load TST start=0 last=10\n"
                                "new 100000 first run\n"
                                "long-open 2\n"
                                "next 3\n"
                                "status\n");
  ASSERT_FALSE(line(first, "archive").empty()) << first;
  // The second script has no load or new, so what status reports comes from resuming the first
  // run's archive in the same home.
  const std::string second = sim(home.path(), "status\nshow\n");
  EXPECT_EQ(line(second, "archive"), line(first, "archive"));
  // Resuming restores the row index the first run reached.
  EXPECT_EQ(line(second, "nIndex"), line(first, "nIndex"));
  // The two lots opened in the first run are still held.
  EXPECT_THAT(second, HasSubstr("多单持仓：2.0000"));
}

}  // namespace
}  // namespace corvane
