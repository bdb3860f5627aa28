// The strategy sweep: its grid, the timing it picks for a formula, and its runs
// against the very same runs stepped bar by bar through a TrainingSession.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <tuple>

#include "common/format.h"
#include "common/paths.h"
#include "common/text.h"
#include "formula/builtins/builtins.h"
#include "formula/editor_text.h"
#include "formula/formula_store.h"
#include "session/session.h"
#include "session/signals.h"
#include "session/sweep.h"
#include "session/sweep_archive.h"
#include "session/sweep_report.h"
#include "support/testsupport.h"
#include "trading/sxf.h"
#include "support/sweep_formulas.h"

namespace corvane {
namespace {

using ::testing::HasSubstr;

// --- formulas the runs trade ---

// Moving averages crossing, all lots the funds allow (CW) and closes at a loss or
// a gain in proportion to the margin (ZS, ZY).
constexpr const char* kMaCross =
    "FAST:=INPUT(2,50,3,3);\n"
    "SLOW:=INPUT(2,100,8,8);\n"
    "MF:=MA(CLOSE,FAST);\n"
    "MS:=MA(CLOSE,SLOW);\n"
    "B:=CROSS(MF,MS);\n"
    "S:=CROSS(MS,MF);\n"
    "CW:=0.8;\n"
    "ZS:=-3;\n"
    "ZY:=4;\n";

// EMAs count fewer bars while there are few: the first bars settle late.
constexpr const char* kMacdCross =
    "SHORT:=INPUT(2,200,12,12);\n"
    "LONG:=INPUT(2,200,26,26);\n"
    "MID:=INPUT(2,200,9,9);\n"
    "DIF:=EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);\n"
    "DEA:=EMA(DIF,MID);\n"
    "B:=CROSS(DIF,DEA);\n"
    "S:=CROSS(DEA,DIF);\n";

// SAR fails while there are fewer bars than N: the chart's run stops at its
// line and the signals after it are not there (a run over more bars left them
// on the last of its bars, and every bar the close is above or below SAR).
constexpr const char* kSarSide =
    "N:=INPUT(1,50,10,10);\n"
    "SR:=SAR(N,2,20);\n"
    "B:=C>SR;\n"
    "S:=C<SR;\n";

using testing::kExistN;
using testing::kZigTurns;

// --- the grid ---

TEST(SweepGrid, ReadsRangesSingleValuesAndFullWidthPunctuation) {
  // Spaces around names and values are trimmed, and a name keeps its case. The step defaults to 1,
  // values may be negative, and full-width '＝', '：' and '，' count as their ASCII forms. Empty text
  // gives no axes.
  struct Case {
    const char* text;
    std::vector<SweepAxis> axes;
  };
  const Case cases[] = {
      {"N1=5:30:5,N2=20:120:10", {{"N1", 5, 30, 5}, {"N2", 20, 120, 10}}},
      {" n = 7 ", {{"n", 7, 7, 1}}},
      {"A=1:3", {{"A", 1, 3, 1}}},
      {"X=-3:3:3", {{"X", -3, 3, 3}}},
      {"N1＝5：10：5，N2=1", {{"N1", 5, 10, 5}, {"N2", 1, 1, 1}}},
      {"", {}},
  };
  // Every case must parse; then names and value lists are compared axis by axis.
  for (const Case& c : cases) {
    std::string error;
    const auto grid = ParseSweepGrid(c.text, &error);
    ASSERT_TRUE(grid) << c.text << ": " << error;
    ASSERT_EQ(grid->size(), c.axes.size()) << c.text;
    for (std::size_t i = 0; i < c.axes.size(); ++i) {
      EXPECT_EQ((*grid)[i].name, c.axes[i].name) << c.text;
      EXPECT_EQ((*grid)[i].values(), c.axes[i].values()) << c.text;
    }
  }
}

// N1 has 6 values and N2 has 11, giving 66 sets. The last axis changes fastest, so sets[11] is the
// first with N1 = 10.
TEST(SweepGrid, SetsRunFirstParameterSlowest) {
  const auto grid = ParseSweepGrid("N1=5:30:5,N2=20:120:10", nullptr);
  const auto sets = SweepSets(*grid);
  ASSERT_EQ(sets.size(), 66u);
  EXPECT_EQ(sets[0], (std::vector<int>{5, 20}));
  EXPECT_EQ(sets[1], (std::vector<int>{5, 30}));
  EXPECT_EQ(sets[11], (std::vector<int>{10, 20}));
  EXPECT_EQ(sets.back(), (std::vector<int>{30, 120}));
  // An empty grid still yields one set, which runs the formula with its own values.
  EXPECT_EQ(SweepSets({}).size(), 1u);  // the formula's own values
}

// Each malformed text is refused, and the error names the item and the reason. 1:1000 on two axes
// gives 1,000,000 sets, above the 100000 limit.
TEST(SweepGrid, RefusesMalformedTextsSayingWhy) {
  const std::pair<const char*, const char*> cases[] = {
      {"N1", "参数网格第1项“N1”缺少“=”"},
      {"=5", "参数网格第1项缺少参数名"},
      {"N 1=5", "参数名“N 1”不合法"},
      {"N1=5:1", "参数N1的起始值5大于终止值1"},
      {"N1=1:5:0", "参数N1的步长必须大于0"},
      {"N1=1:5:-2", "参数N1的步长必须大于0"},
      {"N1=a:5", "参数N1的取值“a”不是整数"},
      {"N1=2.5", "参数N1的取值“2.5”不是整数"},
      {"N1=99999999999", "不是整数"},
      {"N1=1:2:3:4", "参数N1的取值“1:2:3:4”格式不对"},
      {"N1=", "格式不对"},
      {"N1=1,,N2=2", "参数网格第2项为空"},
      {"N1=1,n1=2", "参数n1在参数网格中出现了两次"},
      {"A=1:1000,B=1:1000", "参数组合太多：最多100000组"},
  };
  for (const auto& [text, why] : cases) {
    std::string error;
    EXPECT_FALSE(ParseSweepGrid(text, &error)) << text;
    EXPECT_THAT(error, HasSubstr(why)) << text;
  }
}

// For example, FAST's default of 3 gives 1.5..6, cut to its lower bound 2, so 2:6:1. SHORT runs
// 6..24 by 4 and ends at 22, the last value on the step. When the span holds one value, the text
// shows it alone.
TEST(SweepGrid, DefaultGridSpansHalfToTwiceTheDefaultsWithinTheirBounds) {
  struct Case {
    const char* formula;
    const char* grid;
  };
  const Case cases[] = {
      {kMaCross, "FAST=2:6:1,SLOW=4:16:3"},
      {kMacdCross, "SHORT=6:22:4,LONG=13:49:9,MID=5:17:3"},
      {"N:=INPUT(1,100,1,1);B:=C>O;", "N=1:2:1"},
      {"N:=INPUT(-10,10,0,0);B:=C>O;", "N=-4:4:2"},
      {"N:=INPUT(3,5,4,4);B:=C>O;", "N=3:5:1"},      // cut to the statement's bounds
      {"N:=INPUT(5,5,5,5);B:=C>O;", "N=5"},
      {"B:=C>O;", ""},
  };
  for (const Case& c : cases) {
    const SweepGrid grid = DefaultSweepGrid(c.formula);
    EXPECT_EQ(SweepGridText(grid), c.grid) << c.formula;
    std::string error;
    // Each default grid must pass the formula check against its own formula.
    EXPECT_TRUE(CheckSweepFormula(c.formula, grid, nullptr, &error)) << c.formula << ": " << error;
  }
  // Many parameters: those that would make too many sets keep their default.
  std::string many;
  for (char i = '1'; i <= '8'; ++i) many += std::string("P") + i + ":=INPUT(1,100,10,10);";
  const SweepGrid grid = DefaultSweepGrid(many + "B:=C>O;");
  ASSERT_EQ(grid.size(), 8u);
  EXPECT_LE(SweepSets(grid).size(), kDefaultSweepSets);
  EXPECT_EQ(grid[4].values(), (std::vector<int>{5, 8, 11, 14, 17, 20}));
  EXPECT_EQ(grid[5].values(), std::vector<int>{10});
  EXPECT_EQ(grid[7].values(), std::vector<int>{10});
}

// Printing a parsed grid gives back the text it was read from, including single values and the
// empty grid.
TEST(SweepGrid, TextReadsBackAsTheSameGrid) {
  for (const char* text : {"N1=5:30:5,N2=20:120:10", "A=7", "X=-3:3:3,Y=1,Z=2:9:7", ""}) {
    const auto grid = ParseSweepGrid(text, nullptr);
    ASSERT_TRUE(grid) << text;
    EXPECT_EQ(SweepGridText(*grid), text);
  }
}

// Codes are split on commas, full-width commas and semicolons, spaces and tabs. Their case is kept
// and empty pieces are dropped.
TEST(SweepGrid, CodesAsTyped) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"RBL8,CUL8", {"RBL8", "CUL8"}},
      {" rbl8 ， CUL8；AL8  ZN8\t", {"rbl8", "CUL8", "AL8", "ZN8"}},
      {",, ", {}},
      {"", {}},
  };
  for (const auto& [text, codes] : cases) EXPECT_EQ(ParseSweepCodes(text), codes) << text;
}

// The third figure acts as elapsed seconds. 50 of 200 in 2 seconds gives 25 per second and 150 /
// 25 = 6 seconds left. 10 of 100000 in 1 second leaves 99990 seconds, shown as 2:46:39. When
// nothing has been timed the rate is 0 and the time left is "--:--", and 0 of 0 counts as done.
// Only the two further figures are set in the last case, and it shows the start preparation
// instead.
TEST(SweepProgress, PercentRateAndTimeLeft) {
  const std::pair<SweepProgress, const char*> cases[] = {
      {{0, 200, 0}, "0%  0 次/秒  剩余 --:--"},
      {{50, 200, 2}, "25%  25 次/秒  剩余 0:06"},
      {{10, 100000, 1}, "0%  10 次/秒  剩余 2:46:39"},
      {{200, 200, 8}, "100%  25 次/秒  剩余 0:00"},
      {{0, 0, 0}, "100%  0 次/秒  剩余 0:00"},
      {{0, 600, 0, 1200, 5000}, "准备起点 1200/5000"},  // the runs have not begun
  };
  for (const auto& [p, text] : cases) EXPECT_EQ(SweepProgressText(p), text);
}

// --- the formula ---

TEST(SweepFormula, ChoicesAreTheStoresAndTheCataloguesFormulasWithSignals) {
  // The store gets one formula with signals, one without, one that does not compile, and one named
  // like a catalogue formula. Only those with B or S signals that compile are offered.
  testing::TempDir dir;
  FormulaStore store(dir.path() / "Stock.Bin");
  ASSERT_TRUE(store.Create());
  ASSERT_TRUE(store.AddCategory("常用指标", 1, 1));
  ASSERT_TRUE(store.Save("常用指标", "MYCROSS", "均线交叉", kMaCross));
  ASSERT_TRUE(store.Save("常用指标", "NOSIGNAL", "无信号", "A:MA(C,5);"));
  ASSERT_TRUE(store.Save("常用指标", "BROKEN", "坏公式", "B:=CROSS(C,;"));
  // The store's own text of a catalogue name comes first and only once.
  ASSERT_TRUE(store.Save("常用指标", "自动测试", "改过的", kMacdCross));
  // The store's formulas come first, so MYCROSS heads the list, and the store's own text of "自动测试"
  // replaces the catalogue's.
  const auto choices = SweepFormulaChoices(dir.path() / "Stock.Bin", nullptr);
  std::vector<std::string> names;
  for (const auto& c : choices) names.push_back(c.name);
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[0], "MYCROSS");
  EXPECT_EQ(choices[0].description, "均线交叉");
  EXPECT_EQ(choices[0].text, kMaCross);
  EXPECT_EQ(names[1], "自动测试");
  EXPECT_EQ(choices[1].text, kMacdCross);
  EXPECT_EQ(std::count(names.begin(), names.end(), "自动测试"), 1);
  // Neither refused store formulas nor catalogue formulas without signals (MA, MACD, VOL) appear.
  for (const char* refused : {"NOSIGNAL", "BROKEN", "MA", "MACD", "VOL"})
    EXPECT_EQ(std::count(names.begin(), names.end(), refused), 0) << refused;
  // Without a store: the catalogue's formulas with signals.
  const auto builtin = SweepFormulaChoices(dir.path() / "none.bin", nullptr);
  ASSERT_FALSE(builtin.empty());
  EXPECT_EQ(builtin[0].name, "自动测试");
  for (const auto& c : builtin) EXPECT_TRUE(CheckSweepFormula(c.text, {}, nullptr, nullptr)) << c.name;
  // By name, as the command line and the score card take them: the store's text first.
  setProgramDir(dir.path());
  EXPECT_EQ(SweepFormulaSource("mycross", nullptr, nullptr).value_or(""), kMaCross);
  EXPECT_EQ(SweepFormulaSource("自动测试", nullptr, nullptr).value_or(""), kMacdCross);
  setProgramDir(dir.path() / "elsewhere");
  EXPECT_NE(SweepFormulaSource("自动测试", nullptr, nullptr).value_or(""), kMacdCross);
  EXPECT_FALSE(SweepFormulaSource("MYCROSS", nullptr, nullptr));
  setProgramDir(executableDir());
}

// --- the formula ---

TEST(SweepFormula, GridMustNameInputParametersWithinTheirRange) {
  // The range in each message comes from the INPUT statement's bounds, for example 2..100 for
  // SLOW.
  const std::pair<const char*, const char*> refused[] = {
      {"SLOW=1:9", "参数SLOW的取值1超出公式允许的范围2～100"},
      {"FAST=3:60:3", "参数FAST的取值60超出公式允许的范围2～50"},
      {"X=1", "公式中没有参数X（公式的参数：FAST、SLOW）"},
  };
  for (const auto& [text, why] : refused) {
    std::string error;
    EXPECT_FALSE(CheckSweepFormula(kMaCross, *ParseSweepGrid(text, nullptr), nullptr, &error)) << text;
    EXPECT_THAT(error, HasSubstr(why)) << text;
  }
  std::string error;
  // Names match whatever their case. SLOW=10:100:30 gives 10, 40, 70 and 100, all inside the
  // bounds.
  EXPECT_TRUE(CheckSweepFormula(kMaCross, *ParseSweepGrid("fast=2:5,SLOW=10:100:30", nullptr), nullptr, &error))
      << error;
  // A formula without B or S, one that does not compile, and one without INPUT statements are each
  // refused with their own message.
  EXPECT_FALSE(CheckSweepFormula("A:MA(C,5);", {}, nullptr, &error));
  EXPECT_THAT(error, HasSubstr("公式没有定义买卖信号B或S"));
  EXPECT_FALSE(CheckSweepFormula("B:=CROSS(C,;", {}, nullptr, &error));
  EXPECT_THAT(error, HasSubstr("公式编译出错"));
  EXPECT_FALSE(CheckSweepFormula("B:=C>O;", *ParseSweepGrid("N=1", nullptr), nullptr, &error));
  EXPECT_THAT(error, HasSubstr("公式中没有参数N（公式没有INPUT参数）"));
}

// The set's values follow the grid's order (SLOW, FAST), but each lands in its own INPUT
// statement. FAST gets 4 and SLOW gets 20, and the bounds stay as written.
TEST(SweepFormula, SetValuesGoIntoTheInputStatements) {
  const auto grid = *ParseSweepGrid("slow=20,FAST=4", nullptr);
  const auto inputs = findInputStatements(SweepFormulaText(kMaCross, grid, {20, 4}));
  ASSERT_EQ(inputs.size(), 2u);
  EXPECT_EQ(inputs[0].name, "FAST");
  EXPECT_EQ(inputs[0].value, 4);
  EXPECT_EQ(inputs[1].value, 20);
  EXPECT_EQ(inputs[1].min, 2);
  EXPECT_EQ(inputs[1].max, 100);
}

// The timing is the strongest that any called function needs, and because names that function. A
// quoted text is not a call. A formula from the catalogue brings in what it uses, reported with
// its name in brackets.
TEST(SweepTiming, FollowsTheFunctionTable) {
  struct Case {
    const char* text;
    SweepTiming timing;
    const char* because;
  };
  const Case cases[] = {
      {kMaCross, SweepTiming::Once, ""},
      {"B:=CROSS(C,LLV(L,5)) AND COUNT(C>O,3)=3 AND STD(C,9)>0;", SweepTiming::Once, ""},
      {"DRAWTEXT(C>O,C,'ZIG');B:=C>O;", SweepTiming::Once, ""},  // a quoted text is no call
      {kMacdCross, SweepTiming::AfterCount, "EMA"},
      {"B:=CROSS(C,SAR(10,2,20));", SweepTiming::AfterCount, "SAR"},
      {kZigTurns, SweepTiming::EveryBar, "ZIG"},
      {"B:=C>REFX(C,1);", SweepTiming::EveryBar, "REFX"},
      {"B:=BACKSET(C>O,2);", SweepTiming::EveryBar, "BACKSET"},
      {"B:=PEAK(1,5,1)<C;", SweepTiming::EveryBar, "PEAK"},
      {"B:=C>CAPITAL;", SweepTiming::EveryBar, "CAPITAL"},
      {"B:=CROSS(C,DCLOSE);", SweepTiming::EveryBar, "DCLOSE"},
      {"B:=CURRBARSCOUNT=1;", SweepTiming::EveryBar, "CURRBARSCOUNT"},
      {"X:=CONST(C);B:=C>X;", SweepTiming::EveryBar, "CONST"},
      {"B:=CROSS(EMA(C,5),ZIG(3,5));", SweepTiming::EveryBar, "ZIG"},
      // A formula of the catalogue counts with what it uses.
      {"B:=CROSS(C,MACD.DEA);", SweepTiming::EveryBar, "EMA（MACD）"},
      {"B:=CROSS(C,MA.MA1);", SweepTiming::Once, ""},
  };
  for (const Case& c : cases) {
    const SweepTimingInfo info = SweepTimingOf(c.text, nullptr);
    EXPECT_EQ(info.timing, c.timing) << c.text;
    EXPECT_EQ(info.because, c.because) << c.text;
  }
  // The function table is looked up by name whatever its case, and an unknown name never changes
  // past bars.
  EXPECT_EQ(builtinFunctions().laterBars("zig"), LaterBars::Change);
  EXPECT_EQ(builtinFunctions().laterBars("EXPMA"), LaterBars::UntilCounted);
  EXPECT_EQ(builtinFunctions().laterBars("ma"), LaterBars::Never);
  EXPECT_EQ(builtinFunctions().laterBars("nosuchname"), LaterBars::Never);
}

// --- runs against stepped runs ---

// A home with generated bar files: random walks, minute files with a few rows
// that share their minute (the replay merges them into one bar).
class SweepRuns : public ::testing::Test {
 protected:
  // Sessions and sweeps read their files from the temporary home until TearDown points the program
  // directory back at the executable's.
  void SetUp() override { setProgramDir(home.path()); }
  void TearDown() override { setProgramDir(executableDir()); }

  // Writes days of 120 minute bars from 09:01, with dates counting up from 20240102 and closes
  // rounded and kept from 100 upward.
  void writeMinutes(const std::string& code, int days, unsigned seed) {
    std::filesystem::create_directories(home.path() / "mindata");
    std::ofstream out(home.path() / "mindata" / (code + ".txt"), std::ios::binary);
    std::mt19937 rng(seed);
    std::normal_distribution<double> move(0, 2.5);
    double close = 3000;
    int row = 0;
    for (int d = 0; d < days; ++d) {
      const int date = 20240102 + d;
      for (int m = 0; m < 120; ++m) {
        const int minutes = 9 * 60 + 1 + m;
        // For example, minute 541 of the day gives 9 * 100 + 1 = 901, which is written "0901"
        // because it is below 1000.
        const int time = minutes / 60 * 100 + minutes % 60;
        for (int twice = 0; twice < (++row % 37 == 0 ? 2 : 1); ++twice) {
          const double open = close;
          close = std::round(std::max(100.0, close + move(rng)));
          out << date << "," << (time < 1000 ? "0" : "") << time << "," << formatNum(open) << ","
              << formatNum(std::max(open, close) + 1) << "," << formatNum(std::min(open, close) - 1) << ","
              << formatNum(close) << ",1000.0000,50.0000\r\n";
        }
      }
    }
  }

  // Writes n weekday bars from 2010-01-04. Closes never fall below 500, and high and low lie 5
  // beyond the larger and smaller of open and close.
  void writeDays(const std::string& code, int n, unsigned seed) {
    std::filesystem::create_directories(home.path() / "daydata");
    std::ofstream out(home.path() / "daydata" / (code + ".txt"), std::ios::binary);
    std::mt19937 rng(seed);
    std::normal_distribution<double> move(0, 30);
    using namespace std::chrono;
    sys_days day = year{2010} / January / 4;
    double close = 4000;
    for (int i = 0; i < n; day += days{1}) {
      if (weekday{day} == Saturday || weekday{day} == Sunday) continue;
      const year_month_day ymd{day};
      const double open = close;
      close = std::round(std::max(500.0, close + move(rng)));
      out << int(ymd.year()) * 10000 + int(unsigned(ymd.month())) * 100 + int(unsigned(ymd.day())) << ","
          << formatNum(open) << "," << formatNum(std::max(open, close) + 5) << ","
          << formatNum(std::min(open, close) - 5) << "," << formatNum(close) << ",20000.0000,100000.0000\r\n";
      ++i;
    }
  }

  // A contract with 10% margin: losses can eat the funds (the margin call).
  void writeContract(const std::string& code) {
    NullSink sink;
    ASSERT_TRUE(createSxfDatabase(defaultSxfPath(), sink));
    TSxf sxf(10, 0.2, 0.003, 0.003, sink);
    ASSERT_TRUE(sxf.writeRows({code}, SxfTexts{"10", "10", "1", "1"}));
  }

  // Run (set, start) as corvane-sim steps it: the trade rows of the archive and
  // the equity at the end, in the words SweepRun's rows are compared in.
  std::vector<std::string> stepped(const SweepRequest& rq, const SweepResult& r, std::size_t set,
                                   std::size_t start) {
    CollectingSink sink;
    SessionOptions options;
    options.seed = 1;
    using Clock = std::chrono::system_clock;
    // The clock starts at a fixed instant and adds one second per call. The shared pointer lets
    // every copy of the lambda advance the same time.
    auto t = std::make_shared<Clock::time_point>(Clock::from_time_t(1700000000));
    options.clock = [t] { return *t += std::chrono::seconds(1); };
    TrainingSession s(sink, options);
    EXPECT_TRUE(s.lifeCycle().LoginWithoutService("stepper"));
    s.settingsEditor().SetTips(false);
    s.settingsEditor().SetFeeMode(rq.feeMode);
    s.settingsEditor().SetBasePeriod(rq.base);
    // The run gets the request's funds; the callback returns false.
    s.lifeCycle().NewTraining(formatNum(rq.funds), "sweep", [](const std::string&) { return false; });
    // The start row alone is loaded, as a sweep run begins with it.
    s.instrumentLoader().LoadAtRange(r.starts[start].code, r.starts[start].row, r.starts[start].row);
    s.settings().quantity = formatNum(rq.lots);
    // The set's values are written into the formula's INPUT statements, and the result is
    // installed on the main chart.
    s.chart().Formulas().Install(s.chart().K_Main(), SweepFormulaText(rq.formulaText, rq.grid, r.sets[set].values));
    // Automatic play's tick with the quantity box's lots at every opening (a
    // sweep does not size by the formula's CW).
    for (int i = 0; i < rq.bars && s.active(); ++i) {
      s.replay().NextBar();
      s.orderDesk().SignalTrade(rq.lots);
    }
    std::vector<std::string> rows = archiveRows(s.archive(), s.context().currentArchive);
    const TqhAcount& a = s.account();
    // The equity adds kyzj to the long and short lots valued at jsj() times nhycs times fBzjbl.
    rows.push_back("权益 " + formatNum(a.kyzj + (a.ddcc + a.kdcc) * a.jsj() * a.sxf.nhycs * a.sxf.fBzjbl));
    return rows;
  }

  // The trade rows of an archive in the words SweepRun's rows are compared in.
  static std::vector<std::string> archiveRows(ArchiveStore& store, const std::string& archive) {
    std::vector<TradeListLine> lines;
    store.LoadArchiveTrades(archive, lines);
    std::vector<std::string> rows;
    // The archive keeps numbers without their trailing zeros.
    auto num = [](const std::string& text) { return formatNum(strToFloatDef(text, -1)); };
    for (const auto& l : lines)
      rows.push_back(l.value("sDate") + " " + l.value("sTradeDirect") + " " + num(l.value("sQuantity")) + " @" +
                     num(l.value("sPrice")) + " 盈亏" + num(l.value("sProfit")) + " 余" + num(l.value("sRemain")));
    return rows;
  }

  // Like rowsOf, but without the equity line, for comparison with an archive's trade rows alone.
  static std::vector<std::string> tradeRowsOf(const SweepRun& run) {
    std::vector<std::string> rows = rowsOf(run);
    rows.pop_back();  // the equity at the end
    return rows;
  }

  // An opening trade (its direction holds "开") shows a profit of 0 whatever t.profit holds,
  // matching how its archive row is compared.
  static std::vector<std::string> rowsOf(const SweepRun& run) {
    std::vector<std::string> rows;
    for (const SweepTrade& t : run.trades)
      rows.push_back(std::to_string(t.date) + "-" + std::to_string(t.time) + " " + t.direction + " " +
                     formatNum(t.lots) + " @" + formatNum(t.price) + " 盈亏" +
                     formatNum(t.direction.find("开") != std::string::npos ? 0 : t.profit) + " 余" +
                     formatNum(t.remain));
    rows.push_back("权益 " + formatNum(run.equity.back()));
    return rows;
  }

  // A few (set, start) pairs, the busiest run among them, each equal to its stepped run.
  void expectStepped(const SweepRequest& rq, const SweepResult& r) {
    const std::size_t S = r.sets.size(), K = r.starts.size();
    std::size_t busiest = 0;
    for (std::size_t i = 0; i < r.runs.size(); ++i)
      if (r.runs[i].trades.size() > r.runs[busiest].trades.size()) busiest = i;
    // Fewer than three trades in the busiest run would make the comparison say little.
    ASSERT_GT(r.runs[busiest].trades.size(), 2u) << "the data give the formula nothing to trade";
    const std::pair<std::size_t, std::size_t> pairs[] = {
        {0, 0}, {S - 1, K - 1}, {S / 2, 1 % K}, {busiest / K, busiest % K}};
    for (const auto& [set, start] : pairs) {
      SCOPED_TRACE("set " + std::to_string(set) + ", start " + r.starts[start].code + " row " +
                   std::to_string(r.starts[start].row));
      EXPECT_EQ(rowsOf(r.runs[set * K + start]), stepped(rq, r, set, start));
    }
  }

  // Builds a request with seed 11 and 2 jobs. The grid text is assumed to parse.
  SweepRequest request(const char* formula, const char* grid, BasePeriod base, int starts, int bars) {
    SweepRequest rq;
    rq.formulaText = formula;
    rq.grid = *ParseSweepGrid(grid, nullptr);
    rq.base = base;
    rq.starts = starts;
    rq.bars = bars;
    rq.seed = 11;
    rq.jobs = 2;
    return rq;
  }

  // A failed sweep is recorded as a failure and gives an empty result, so the checks that follow
  // fail rather than crash.
  SweepResult run(const SweepRequest& rq) {
    std::string error;
    auto r = RunSweep(rq, &error);
    EXPECT_TRUE(r) << error;
    return r ? *r : SweepResult{};
  }

  testing::TempDir home;
};

// Two minute files, one with a 10% margin contract and 200000 in funds, and 6 sets of the
// moving-average cross.
TEST_F(SweepRuns, FormulaReadOnceTradesAsTheSteppedReplay) {
  writeMinutes("TSTM", 6, 1);
  writeMinutes("TSTN", 5, 2);
  writeContract("TSTM");
  SweepRequest rq = request(kMaCross, "FAST=2:4:2,SLOW=6:12:3", BasePeriod::Minute, 4, 150);
  rq.funds = 200000;
  const SweepResult r = run(rq);
  ASSERT_EQ(r.sets.size(), 6u);
  // Moving averages never change past bars, so each run computes the formula once.
  EXPECT_EQ(r.timing.timing, SweepTiming::Once);
  // Only the loaded bar (shown at its open) and the rows merged into the bar
  // before them are rerun.
  for (const SweepRun& run : r.runs) EXPECT_LT(run.rerunBars, 10);
  EXPECT_TRUE(std::any_of(r.runs.begin(), r.runs.end(), [](const SweepRun& x) { return x.rerunBars > 1; }));
  expectStepped(rq, r);
}

// The MACD cross is run on both minute and daily data.
TEST_F(SweepRuns, FormulaSettlingAfterItsCountTradesAsTheSteppedReplay) {
  writeMinutes("TSTM", 6, 3);
  writeDays("TSTD", 400, 4);
  for (BasePeriod base : {BasePeriod::Minute, BasePeriod::Day}) {
    const SweepRequest rq = request(kMacdCross, "SHORT=4:8:4,LONG=12:20:8", base, 3, 140);
    const SweepResult r = run(rq);
    EXPECT_EQ(r.timing.timing, SweepTiming::AfterCount);
    EXPECT_EQ(r.timing.because, "EMA");
    // The longest EMA counts fewer bars than it asks for on its first LONG bars.
    EXPECT_GE(r.runs.back().rerunBars, 20);
    EXPECT_LT(r.runs.back().rerunBars, 40);
    expectStepped(rq, r);
  }
}

// N takes 1, 14 and 27.
TEST_F(SweepRuns, FormulaFailingOnItsFirstBarsTradesAsTheSteppedReplay) {
  writeDays("TSTD", 300, 14);
  // N=1 runs from the first bar on; 14 and 27 fail until there are N bars.
  const SweepRequest rq = request(kSarSide, "N=1:27:13", BasePeriod::Day, 3, 120);
  const SweepResult r = run(rq);
  EXPECT_EQ(r.timing.timing, SweepTiming::AfterCount);
  // The SAR failure is kept as the sweep's formula error, and the runs must still match the
  // stepped replay.
  EXPECT_THAT(r.formulaError, HasSubstr("SAR"));
  expectStepped(rq, r);
}

// A set whose formula failed in one of its runs shows the failure, not figures
// that would pass for a result; the other sets are summed up as ever.
TEST_F(SweepRuns, SetWhoseFormulaFailsShowsItsErrorAndNoFigures) {
  // For N = 0, 1 and 2, only N = 0 fails EXIST. For N = 1, 14 and 27, SAR fails for 14 and 27.
  writeDays("TSTD", 300, 16);
  struct Case {
    const char* formula;
    const char* grid;
    std::vector<bool> failed;
    const char* says;
  };
  const Case cases[] = {
      {kExistN, "N=0:2", {true, false, false}, "EXIST(X,N)参数N不能小于1!"},
      {kSarSide, "N=1:27:13", {false, true, true}, "SAR 参数N小于1 或 数据长度小于N!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grid);
    SweepRequest rq = request(c.formula, c.grid, BasePeriod::Day, 3, 80);
    std::vector<std::string> reported(c.failed.size());
    // Each set's reported error is kept so it can be compared with the result.
    rq.setDone = [&](std::size_t set, const SweepSetResult& figures) { reported[set] = figures.error; };
    const SweepResult r = run(rq);
    ASSERT_EQ(r.sets.size(), c.failed.size());
    std::size_t good = 0;
    for (std::size_t i = 0; i < r.sets.size(); ++i) {
      const SweepSetResult& s = r.sets[i];
      // A set failed when one of its runs met a failure of the formula.
      const bool anyRunFailed = std::any_of(r.runs.begin() + i * r.starts.size(),
                                            r.runs.begin() + (i + 1) * r.starts.size(),
                                            [](const SweepRun& x) { return !x.formulaError.empty(); });
      EXPECT_EQ(anyRunFailed, c.failed[i]) << i;
      EXPECT_EQ(!s.error.empty(), c.failed[i]) << i;
      EXPECT_EQ(reported[i], s.error) << i;
      const auto cells = SweepSetCells(s);
      // A failed set has every figure cell empty; a good set has every cell filled.
      for (const std::string& cell : cells) EXPECT_EQ(cell.empty(), c.failed[i]) << i;
      if (c.failed[i]) {
        // One line: the failure itself, without the pane's file and line.
        EXPECT_THAT(s.error, HasSubstr(c.says)) << i;
        EXPECT_EQ(s.error.find_first_of("\r\n"), std::string::npos) << s.error;
        const std::string csvText = SweepCsv(r);
        // sweep.csv: no figures, the failure last (quoted: it holds a comma).
        const std::string line(splitLines(csvText)[i + 1]);
        // One parameter value, then eight commas: seven empty figure cells before the error
        // column.
        EXPECT_THAT(line, ::testing::StartsWith(std::to_string(s.values[0]) + ",,,,,,,,"));
        EXPECT_THAT(line, HasSubstr(s.error));
      } else {
        ++good;
      }
    }
    // The header gains an error column as soon as any set failed.
    const std::string csvText = SweepCsv(r);
    EXPECT_THAT(std::string(splitLines(csvText)[0]), ::testing::EndsWith(",公式出错"));
    // The best sets are among those with figures only.
    const auto best = BestSweepSets(r, 10);
    EXPECT_EQ(best.size(), good);
    for (std::size_t set : best) EXPECT_TRUE(r.sets[set].error.empty()) << set;
  }
  // Without a failure sweep.csv has no column for one.
  const SweepResult clean = run(request(kExistN, "N=1:2", BasePeriod::Day, 3, 80));
  const std::string cleanCsv = SweepCsv(clean);
  EXPECT_THAT(std::string(splitLines(cleanCsv)[0]), ::testing::EndsWith(",盈利起点占比%"));
}

// A formula that fails for every parameter set cannot be swept: the sweep stops
// with its message. The catalogue's "SAR" fails until it has N bars, and a run
// starts with one.
TEST_F(SweepRuns, FormulaFailingForEverySetStopsTheSweepWithItsMessage) {
  writeDays("TSTD", 300, 17);
  // The catalogue's SAR text is fetched by name, and its default grid is swept as well.
  const std::string sar = SweepFormulaSource("SAR", nullptr, nullptr).value_or("");
  ASSERT_FALSE(sar.empty());
  struct Case {
    std::string formula;
    SweepGrid grid;
    const char* says;
  };
  const Case cases[] = {
      {kSarSide, *ParseSweepGrid("N=4:30:13", nullptr), "SAR 参数N小于1 或 数据长度小于N!"},
      {sar, DefaultSweepGrid(sar), "SAR 参数N小于1 或 数据长度小于N!"},
      {kExistN, *ParseSweepGrid("N=0", nullptr), "EXIST(X,N)参数N不能小于1!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SweepGridText(c.grid));
    // The request is built with any formula and then given the case's formula and grid.
    SweepRequest rq = request(kExistN, "", BasePeriod::Day, 2, 60);
    rq.formulaText = c.formula;
    rq.grid = c.grid;
    std::string error;
    EXPECT_FALSE(RunSweep(rq, &error));
    EXPECT_THAT(error, HasSubstr("每组参数都出错"));
    EXPECT_THAT(error, HasSubstr(c.says));
  }
}

// ZIG can change past bars, so each run reruns at every bar: 90 steps plus the loaded bar, 91.
TEST_F(SweepRuns, FormulaLookingAheadIsRerunAtEveryBar) {
  writeDays("TSTD", 300, 5);
  writeDays("TSTE", 250, 6);
  const SweepRequest rq = request(kZigTurns, "N=2:6:2", BasePeriod::Day, 3, 90);
  const SweepResult r = run(rq);
  EXPECT_EQ(r.timing.timing, SweepTiming::EveryBar);
  for (const SweepRun& run : r.runs) EXPECT_EQ(run.rerunBars, rq.bars + 1);
  expectStepped(rq, r);
}

// Starts, trades, equity, figures and both CSV texts must match between 1 and 3 jobs.
TEST_F(SweepRuns, SameSeedSameResultsWhateverTheThreads) {
  writeMinutes("TSTM", 5, 7);
  writeMinutes("TSTN", 5, 8);
  SweepRequest rq = request(kMacdCross, "SHORT=3:9:3,LONG=15:25:10", BasePeriod::Minute, 5, 100);
  rq.jobs = 1;
  const SweepResult one = run(rq);
  rq.jobs = 3;
  const SweepResult three = run(rq);
  ASSERT_EQ(one.starts.size(), three.starts.size());
  for (std::size_t i = 0; i < one.starts.size(); ++i) {
    EXPECT_EQ(one.starts[i].code, three.starts[i].code);
    EXPECT_EQ(one.starts[i].row, three.starts[i].row);
  }
  ASSERT_EQ(one.runs.size(), three.runs.size());
  for (std::size_t i = 0; i < one.runs.size(); ++i) {
    EXPECT_EQ(rowsOf(one.runs[i]), rowsOf(three.runs[i]));
    EXPECT_EQ(one.runs[i].equity, three.runs[i].equity);
  }
  ASSERT_EQ(one.sets.size(), three.sets.size());
  for (std::size_t i = 0; i < one.sets.size(); ++i)
    EXPECT_EQ(std::memcmp(&one.sets[i].meanReturn, &three.sets[i].meanReturn, sizeof(double)), 0);
  EXPECT_EQ(SweepCsv(one), SweepCsv(three));
  EXPECT_EQ(SweepTradesCsv(one), SweepTradesCsv(three));
  // Another seed draws other starts.
  rq.seed = 12;
  const SweepResult other = run(rq);
  EXPECT_NE(SweepTradesCsv(one), SweepTradesCsv(other));
}

// A run of 80 bars needs 81, the start bar included, so a 50-bar file cannot hold one.
TEST_F(SweepRuns, RefusesDataThatCannotTakeARun) {
  writeDays("SHORT", 50, 9);
  SweepRequest rq = request(kMaCross, "FAST=3", BasePeriod::Day, 2, 80);
  std::string error;
  EXPECT_FALSE(RunSweep(rq, &error));
  EXPECT_THAT(error, HasSubstr("没有足够长的数据文件：每段需要81根K线"));
  // A named code without a file is refused.
  rq.codes = {"NONE"};
  EXPECT_FALSE(RunSweep(rq, &error));
  EXPECT_THAT(error, HasSubstr("不存在"));
  // The home has no minute files at all.
  rq.base = BasePeriod::Minute;
  rq.codes.clear();
  EXPECT_FALSE(RunSweep(rq, &error));
  EXPECT_THAT(error, HasSubstr("没有数据文件，请先导入数据文件！"));
  // A short file beside a long one is left out of the draw, and said so.
  writeDays("LONG", 200, 10);
  rq.base = BasePeriod::Day;
  rq.starts = 8;
  const SweepResult r = run(rq);
  for (const SweepStart& st : r.starts) EXPECT_EQ(st.code, "LONG");
  EXPECT_THAT(r.warnings, ::testing::Contains(HasSubstr("SHORT只有50根K线，不够一段")));
}

TEST_F(SweepRuns, RefusesRequestsBeyondItsBounds) {
  writeDays("TSTD", 300, 15);
  struct Case {
    std::function<void(SweepRequest&)> change;
    const char* says;
  };
  // The last two cases use 49 × 99 = 4851 sets. With 500 starts that makes 2,425,500 runs, over
  // the 2,000,000 limit. With 300 starts the count passes, but 100-bar equity curves are refused
  // as too long to keep.
  const Case cases[] = {
      {[](SweepRequest& rq) { rq.starts = 0; }, "起点数须为1到100000"},
      {[](SweepRequest& rq) { rq.bars = 10001; }, "每段K线数须为1到10000"},
      {[](SweepRequest& rq) { rq.funds = 0; }, "初始资金须大于0"},
      {[](SweepRequest& rq) { rq.jobs = 0; }, "线程数须大于0"},
      {[](SweepRequest& rq) {
         rq.grid = *ParseSweepGrid("FAST=2:50,SLOW=2:100", nullptr);
         rq.starts = 500;
       },
       "运行次数太多：参数组数乘起点数为2425500，最多2000000"},
      {[](SweepRequest& rq) {
         rq.grid = *ParseSweepGrid("FAST=2:50,SLOW=2:100", nullptr);
         rq.starts = 300;
         rq.bars = 100;
       },
       "要保存的权益曲线太长"},
  };
  for (const Case& c : cases) {
    SweepRequest rq = request(kMaCross, "FAST=3", BasePeriod::Day, 2, 50);
    c.change(rq);
    std::string error;
    EXPECT_FALSE(RunSweep(rq, &error)) << c.says;
    EXPECT_THAT(error, HasSubstr(c.says));
  }
}

// --- the sets as they finish, and the cancel ---

// Threads of this process.
std::size_t threadCount() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// Compares values, trade counts and the bits of each figure.
bool sameFigures(const SweepSetResult& a, const SweepSetResult& b) {
  const double x[] = {a.meanReturn, a.medianReturn, a.worstDrawdown, a.profitFactor, a.winRate, a.profitableShare};
  const double y[] = {b.meanReturn, b.medianReturn, b.worstDrawdown, b.profitFactor, b.winRate, b.profitableShare};
  return a.values == b.values && a.trades == b.trades && std::memcmp(x, y, sizeof x) == 0;
}

// Each of the 6 sets must be reported exactly once, with the figures the result holds, never two
// at a time and never on the calling thread, with 1 job as with 3.
TEST_F(SweepRuns, EachSetIsReportedOnceWithTheFiguresOfTheResult) {
  writeMinutes("TSTM", 5, 21);
  writeMinutes("TSTN", 5, 22);
  for (int jobs : {1, 3}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    SweepRequest rq = request(kMacdCross, "SHORT=3:9:3,LONG=15:25:10", BasePeriod::Minute, 4, 80);
    rq.jobs = jobs;
    rq.keepDetail = false;
    std::vector<int> calls(6, 0);
    std::vector<SweepSetResult> reported(6);
    std::atomic<int> inside{0}, most{0}, onCaller{0};
    const auto caller = std::this_thread::get_id();
    rq.setDone = [&](std::size_t set, const SweepSetResult& figures) {
      const int now = ++inside;
      most = std::max(most.load(), now);
      if (std::this_thread::get_id() == caller) ++onCaller;
      if (set < calls.size()) {
        ++calls[set];
        reported[set] = figures;
      }
      // The pause leaves time for a second report to overlap, which would show up as most > 1.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));  // room for a second call to overlap
      --inside;
    };
    const SweepResult r = run(rq);
    ASSERT_EQ(r.sets.size(), 6u);
    EXPECT_EQ(calls, std::vector<int>(6, 1));
    for (std::size_t i = 0; i < r.sets.size(); ++i) EXPECT_TRUE(sameFigures(reported[i], r.sets[i])) << i;
    EXPECT_EQ(most, 1);
    EXPECT_EQ(onCaller, 0);
  }
}

// The first set's report raises the cancel flag. The sweep must fail with kSweepCancelled after at
// most 3 reports, and must leave as many threads as were running before it.
TEST_F(SweepRuns, CancelStopsSoonAndLeavesNoThreadRunning) {
  writeDays("TSTD", 400, 23);
  writeDays("TSTE", 300, 24);
  const std::size_t before = threadCount();
  struct Case {
    const char* formula;
    const char* grid;
  };
  // Read once, and rerun at every bar (a run going on is cut short).
  for (const Case& c : {Case{kMaCross, "FAST=2:20,SLOW=20:40"}, Case{kZigTurns, "N=1:40"}}) {
    SCOPED_TRACE(c.grid);
    SweepRequest rq = request(c.formula, c.grid, BasePeriod::Day, 6, 200);
    rq.jobs = 3;
    std::atomic<bool> cancel{false};
    rq.cancel = &cancel;
    std::atomic<int> reported{0};
    rq.setDone = [&](std::size_t, const SweepSetResult&) {
      ++reported;
      cancel = true;
    };
    std::string error;
    EXPECT_FALSE(RunSweep(rq, &error));
    EXPECT_EQ(error, kSweepCancelled);
    EXPECT_GE(reported, 1);
    EXPECT_LE(reported, 3);  // the first set, and at most one a worker was finishing
    EXPECT_EQ(threadCount(), before);
  }
  // Cancelled before it begins: nothing runs.
  SweepRequest rq = request(kMaCross, "FAST=2:5", BasePeriod::Day, 3, 100);
  std::atomic<bool> cancel{true};
  rq.cancel = &cancel;
  int reported = 0;
  rq.setDone = [&](std::size_t, const SweepSetResult&) { ++reported; };
  std::string error;
  EXPECT_FALSE(RunSweep(rq, &error));
  EXPECT_EQ(error, kSweepCancelled);
  EXPECT_EQ(reported, 0);
  EXPECT_EQ(threadCount(), before);
}

// --- runs played into archives ---

std::string fileText(const std::filesystem::path& file) {
  std::string bytes;
  return readFileBytes(file, bytes) ? bytes : std::string("（没有文件）");
}

// The trader's own run, open with a position, while the archives are made.
struct OpenRun {
  OpenRun() : session(sink, options()) {
    EXPECT_TRUE(session.lifeCycle().LoginWithoutService("trader"));
    session.settingsEditor().SetTips(false);
    session.lifeCycle().NewTraining("1000000", "我的训练", [](const std::string&) { return false; });
    session.instrumentLoader().LoadAtRange("TSTN", 100, 200);
    session.settings().quantity = "1";
    session.orderDesk().PressLongOpen();
    EXPECT_GT(session.account().zcc(), 0);
    archive = session.context().currentArchive;
  }
  static SessionOptions options() {
    SessionOptions o;
    o.seed = 3;
    return o;
  }
  // The sink is declared before the session, so it exists when the session's constructor receives
  // it.
  CollectingSink sink;
  TrainingSession session;
  std::string archive;
};

// Runs are played into archives while the trader's own run stays open. The picture writer must get
// a chart other than the trader's, and each trade must leave a picture.
TEST_F(SweepRuns, RunPlayedIntoAnArchiveTradesAsTheSweepWithPictures) {
  writeMinutes("TSTM", 6, 31);
  writeMinutes("TSTN", 5, 32);
  writeContract("TSTM");
  SweepRequest rq = request(kMaCross, "FAST=2:4:2,SLOW=6:12:3", BasePeriod::Minute, 3, 150);
  rq.funds = 200000;
  const SweepResult r = run(rq);
  OpenRun mine;
  const std::string config = fileText(home.path() / "config.ini");
  int pictures = 0;
  // For each chart it is given, the owner returns a writer that creates the file and counts it.
  SweepArchiveOwner owner{"trader", [&](TGP& chart) -> TrainingSession::Snapshot {
                            EXPECT_NE(&chart, &mine.session.chart());
                            return [&](const std::filesystem::path& file) {
                              std::filesystem::create_directories(file.parent_path());
                              std::ofstream(file) << "picture";
                              ++pictures;
                              return true;
                            };
                          }};
  const std::size_t S = r.sets.size(), K = r.starts.size();
  std::size_t busiest = 0;
  for (std::size_t i = 0; i < r.runs.size(); ++i)
    if (r.runs[i].trades.size() > r.runs[busiest].trades.size()) busiest = i;
  ASSERT_GT(r.runs[busiest].trades.size(), 2u);
  std::size_t rows = 0;
  // The first run, the last run and the busiest run.
  const std::pair<std::size_t, std::size_t> pairs[] = {{0, 0}, {S - 1, K - 1}, {busiest / K, busiest % K}};
  for (const auto& [set, start] : pairs) {
    SCOPED_TRACE("set " + std::to_string(set) + ", start " + std::to_string(start));
    std::string error;
    const auto name = PlaySweepRunIntoArchive(rq, r.sets[set].values, r.starts[start], "扫描回放", owner, &error);
    ASSERT_TRUE(name) << error;
    EXPECT_NE(*name, mine.archive);
    ArchiveStore& store = mine.session.archive();
    EXPECT_EQ(archiveRows(store, *name), tradeRowsOf(r.runs[set * K + start]));
    std::vector<TradeListLine> lines;
    store.LoadArchiveTrades(*name, lines);
    // A picture path stored with a trade must name a file that exists under the home.
    for (const auto& l : lines) EXPECT_TRUE(std::filesystem::exists(homePath(l.value("sPicPath")))) << l.value("sPicPath");
    rows += lines.size();
    const auto row = store.LoadArchiveRow(*name);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->sUserName, "trader");
    // A played run is stored as stopped, so a login never takes it up as the run to go on with.
    EXPECT_EQ(row->bStop, "Y");  // finished: never taken for the run to go on with
    EXPECT_EQ(row->sMemo, "扫描回放");
  }
  // One picture per trade row.
  EXPECT_EQ(pictures, static_cast<int>(rows));

  // The trader's run is as it was and goes on in its own archive.
  EXPECT_EQ(mine.session.context().currentArchive, mine.archive);
  // The open archive for the trader is still the trader's own, and config.ini is unchanged byte
  // for byte.
  EXPECT_EQ(mine.session.archive().GetOpenArchive("kvttrader")->sSaveID, mine.archive);
  EXPECT_EQ(fileText(home.path() / "config.ini"), config);
  // Closing on the next bar adds a second trade to the trader's own archive only.
  mine.session.replay().NextBar();
  mine.session.orderDesk().PressLongClose();
  std::vector<TradeListLine> own;
  mine.session.archive().LoadArchiveTrades(mine.archive, own);
  EXPECT_EQ(own.size(), 2u);

  // Refusals leave no archive behind.
  const std::size_t archives = mine.session.archive().ListArchives("trader")->size();
  struct Refused {
    SweepArchiveOwner owner;
    std::vector<int> values;
    SweepStart start;
    const char* says;
  };
  const Refused refused[] = {
      {owner, r.sets[0].values, {"NONE", 5}, "不能载入NONE第5行"},
      {SweepArchiveOwner{}, r.sets[0].values, r.starts[0], "没有登录的用户"},
      {owner, {3}, r.starts[0], "参数个数与参数网格不符"},
  };
  for (const Refused& c : refused) {
    std::string error;
    EXPECT_FALSE(PlaySweepRunIntoArchive(rq, c.values, c.start, "x", c.owner, &error)) << c.says;
    EXPECT_THAT(error, HasSubstr(c.says));
  }
  EXPECT_EQ(mine.session.archive().ListArchives("trader")->size(), archives);
}

TEST_F(SweepRuns, BestAndWorstStartsOfASetBecomeArchives) {
  writeDays("TSTD", 300, 41);
  writeDays("TSTE", 300, 42);
  SweepRequest rq = request(kMaCross, "FAST=2:4:2,SLOW=6:12:3", BasePeriod::Day, 5, 120);
  const SweepResult r = run(rq);
  // Only set 3 is used.
  const std::size_t K = r.starts.size(), set = 3;
  std::size_t best = 0, worst = 0;
  // The best and worst starts are picked by returnPct; with ties, the first found is kept.
  for (std::size_t k = 1; k < K; ++k) {
    if (r.runs[set * K + k].returnPct > r.runs[set * K + best].returnPct) best = k;
    if (r.runs[set * K + k].returnPct < r.runs[set * K + worst].returnPct) worst = k;
  }
  ASSERT_NE(best, worst) << "the data give every start the same return";
  const SweepArchiveOwner owner{"trader", {}};
  std::string error;
  const auto made = MakeSweepArchives(rq, r.sets[set].values, "MACROSS", owner, &error);
  ASSERT_TRUE(made) << error;
  EXPECT_FALSE(made->oneArchive());
  CollectingSink sink;
  ArchiveContext context;
  ArchiveStore store(context, sink);
  const std::string label = "MACROSS FAST=" + std::to_string(r.sets[set].values[0]) +
                            " SLOW=" + std::to_string(r.sets[set].values[1]);
  // Each archive must hold the runs of its start, and its memo must begin with the label, the code
  // and which of the two it is.
  for (const auto& [picked, k, which] : {std::tuple{made->best, best, "最好"}, std::tuple{made->worst, worst, "最差"}}) {
    SCOPED_TRACE(which);
    EXPECT_EQ(picked.start.code, r.starts[k].code);
    EXPECT_EQ(picked.start.row, r.starts[k].row);
    EXPECT_EQ(picked.returnPct, r.runs[set * K + k].returnPct);
    EXPECT_EQ(archiveRows(store, picked.archive), tradeRowsOf(r.runs[set * K + k]));
    EXPECT_THAT(store.LoadArchiveRow(picked.archive)->sMemo,
                ::testing::StartsWith(std::string("策略扫描（") + which + "）" + label + "，" + r.starts[k].code));
  }
  // One start: one archive, the best and the worst at once.
  rq.starts = 1;
  const auto one = MakeSweepArchives(rq, r.sets[set].values, "MACROSS", owner, &error);
  ASSERT_TRUE(one) << error;
  EXPECT_TRUE(one->oneArchive());
  EXPECT_THAT(store.LoadArchiveRow(one->best.archive)->sMemo, HasSubstr("最好即最差"));
}

// Every opening trades the lots asked for (每次手数, --qty), in the sweep and in
// the archives made from its sets, also where the formula would size by CW.
TEST_F(SweepRuns, EveryOpeningTradesTheRequestedLots) {
  // Opening trades use the requested lots even though kMaCross sets CW.
  writeDays("TSTD", 300, 43);
  writeDays("TSTE", 300, 44);
  for (const double lots : {1.0, 3.0}) {
    SCOPED_TRACE("lots " + formatNum(lots));
    SweepRequest rq = request(kMaCross, "FAST=2:4:2,SLOW=6:12:3", BasePeriod::Day, 4, 120);
    rq.lots = lots;
    const SweepResult r = run(rq);
    std::size_t trades = 0;
    for (const SweepRun& x : r.runs)
      for (const SweepTrade& t : x.trades) {
        EXPECT_EQ(t.lots, lots) << t.date << " " << t.direction;
        ++trades;
      }
    ASSERT_GT(trades, 0u);
    std::string error;
    const auto made = MakeSweepArchives(rq, r.sets[3].values, "MACROSS", {"trader", {}}, &error);
    ASSERT_TRUE(made) << error;
    CollectingSink sink;
    ArchiveContext context;
    ArchiveStore store(context, sink);
    for (const std::string& archive : {made->best.archive, made->worst.archive}) {
      std::vector<TradeListLine> lines;
      store.LoadArchiveTrades(archive, lines);
      // Quantities that are not numbers read as -1 and fail the comparison.
      for (const auto& l : lines) EXPECT_EQ(strToFloatDef(l.value("sQuantity"), -1), lots) << archive;
    }
  }
}

// "重新训练" of a sweep's archive (loaded at its start row alone): the new run
// shows the bars a new run loads before the start (the settings' initial bars),
// so the indicators have their history, and the trader's 下一K线 goes on from
// the same bar as the sweep's run did.
TEST_F(SweepRuns, SweepArchiveTrainedAgainHasHistoryBeforeItsStart) {
  // A 600-bar daily file. Each sweep archive is loaded at its start row alone.
  writeDays("TSTD", 600, 46);
  const SweepRequest rq = request(kMaCross, "FAST=3,SLOW=8", BasePeriod::Day, 1, 60);
  struct Case {
    int row;
    const char* initialBars;
    int firstRow;  // of the run trained again
  };
  // The first row is the start row minus the initial bars, kept from 0 upward. For example, 400 -
  // 300 = 100, and 120 - 300 is held at 0.
  const Case cases[] = {{400, "300", 100}, {450, "100", 350}, {120, "300", 0}, {0, "300", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row) + ", initial bars " + c.initialBars);
    std::string error;
    const auto archive = PlaySweepRunIntoArchive(rq, {3, 8}, {"TSTD", c.row}, "扫描", {"trader", {}}, &error);
    ASSERT_TRUE(archive) << error;
    // The bar the archive's run showed first after its load, and the one after it.
    auto firstSteps = [](TrainingSession& s) {
      std::vector<std::string> seen;
      for (int i = 0; i < 2; ++i) {
        s.replay().NextBar();
        const Price& bar = s.stock().Bars(s.chart().Options().period).back();
        seen.push_back(std::to_string(s.stock().nIndex) + " " + std::to_string(bar.Srq) + " " + formatNum(bar.Sps));
      }
      return seen;
    };
    // A plain session loaded at the start row alone, stepped twice, gives what training again must
    // reproduce.
    CollectingSink sink;
    TrainingSession original(sink, SessionOptions{});
    ASSERT_TRUE(original.lifeCycle().LoginWithoutService("trader"));
    original.settingsEditor().SetBasePeriod(BasePeriod::Day);
    original.lifeCycle().NewTraining("1000000", "", [](const std::string&) { return false; });
    original.instrumentLoader().LoadAtRange("TSTD", c.row, c.row);
    const auto expected = firstSteps(original);

    TrainingSession s(sink, SessionOptions{});
    ASSERT_TRUE(s.lifeCycle().LoginWithoutService("trader"));
    s.settings().initialBars = c.initialBars;
    // The callback returns true for training again.
    ASSERT_TRUE(s.lifeCycle().TrainAgain(*archive, [](const std::string&) { return true; }));
    EXPECT_EQ(s.stock().startrow, c.firstRow);
    EXPECT_EQ(s.stock().lastrow(), c.row);
    // For example, 400 - 100 + 1 = 301 bars.
    EXPECT_EQ(s.chart().Data().BarCount(), c.row - c.firstRow + 1);
    // The set's moving averages have values at the start bar when there is history for them.
    s.chart().Formulas().Install(s.chart().K_Main(), SweepFormulaText(kMaCross, rq.grid, {3, 8}));
    // SLOW is 8, so "ms" has a value at the start bar only if at least 7 bars come before it.
    EXPECT_EQ(formulaValue(s.chart().K_Main(), "ms").has_value(), c.row - c.firstRow >= 7);
    EXPECT_EQ(firstSteps(s), expected);
  }
}

// The progress counts runs: one parameter set over many starts moves along
// while its runs go on, not only when the set is done.
TEST_F(SweepRuns, ProgressCountsRunsOfASingleSet) {
  // One set over 300 starts of 300 bars. Progress is reported at every look, so even a fast
  // machine shows steps in between.
  writeDays("TSTD", 400, 47);
  SweepRequest rq = request(kZigTurns, "N=3", BasePeriod::Day, 300, 300);  // rerun at every bar: slow enough
  rq.jobs = 1;
  rq.keepDetail = false;
  rq.progressEveryMs = 0;  // every look the sweep takes, so a fast machine shows steps too
  std::vector<SweepProgress> seen;
  rq.progress = [&](const SweepProgress& p) { seen.push_back(p); };
  const SweepResult r = run(rq);
  ASSERT_EQ(r.sets.size(), 1u);
  ASSERT_FALSE(seen.empty());
  // The last report has done every one of the 300 runs.
  EXPECT_EQ(seen.back().done, seen.back().total);
  EXPECT_EQ(seen.back().total, 300u);
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const SweepProgress& p) { return p.done > 0 && p.done < p.total; }))
      << "the progress only moved when the set was done";
  // The done count never goes back.
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i - 1].done, seen[i].done);
}

// The real daily files, when the machine has them.
TEST_F(SweepRuns, RealDailyFilesTradeAsTheSteppedReplay) {
  // When the environment gives no directory the test is skipped. Otherwise the first three daily
  // files in sorted order are copied in.
  const auto real = testing::realDayDataDir();
  if (real.empty()) GTEST_SKIP() << "CORVANE_DAYDATA is not set";
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(real))
    if (e.path().extension() == ".txt" || e.path().extension() == ".TXT") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  std::filesystem::create_directories(home.path() / "daydata");
  for (std::size_t i = 0; i < files.size() && i < 3; ++i)
    std::filesystem::copy_file(files[i], home.path() / "daydata" / files[i].filename());
  for (const char* formula : {kMaCross, kMacdCross, kZigTurns}) {
    const bool zig = formula == kZigTurns;
    // ZIG gets a smaller grid and 80 bars, the other formulas 200 bars.
    const SweepRequest rq = request(formula, zig ? "N=3:5:2" : formula == kMaCross ? "FAST=3:5:2,SLOW=10:20:10"
                                                                                   : "SHORT=6,LONG=20:30:10",
                                    BasePeriod::Day, 3, zig ? 80 : 200);
    SCOPED_TRACE(formula);
    expectStepped(rq, run(rq));
  }
}

// --- the report ---

TEST_F(SweepRuns, ReportFilesHoldEverySetAndTheBestCurves) {
  // 6 sets over 3 starts of 60 bars each.
  writeDays("TSTD", 300, 13);
  const SweepRequest rq = request(kMaCross, "FAST=2:4:2,SLOW=6:12:3", BasePeriod::Day, 3, 60);
  const SweepResult r = run(rq);
  std::vector<std::pair<std::string, std::size_t>> drawn;
  // The picture writer records each file and its curve count. Each curve has 61 points, the start
  // plus 60 bars, and begins at 0.
  const SweepPicture picture = [&](const std::filesystem::path& file, const std::vector<std::vector<double>>& curves,
                                   std::string*) {
    drawn.emplace_back(file.filename().string(), curves.size());
    for (const auto& c : curves) {
      EXPECT_EQ(c.size(), 61u);
      EXPECT_EQ(c.front(), 0);
    }
    std::ofstream(file) << "picture";
    return true;
  };
  testing::TempDir out;
  std::string error;
  ASSERT_TRUE(WriteSweepReport(out.path() / "report", rq, r, {"macross.txt", "FAST=2:4:2,SLOW=6:12:3"}, picture,
                               &error))
      << error;
  // The three best sets are drawn, each with one curve per start.
  const std::vector<std::pair<std::string, std::size_t>> best = {{"best1.png", 3}, {"best2.png", 3}, {"best3.png", 3}};
  EXPECT_EQ(drawn, best);

  std::string csv;
  ASSERT_TRUE(readFileBytes(out.path() / "report" / "sweep.csv", csv));
  const auto lines = splitLines(csv);
  // One header line plus 6 sets, in grid order from 2,6 to 4,12.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "\xEF\xBB\xBF" "FAST,SLOW,平均收益%,中位收益%,最大回撤%,盈亏比,胜率%,交易次数,盈利起点占比%");
  EXPECT_THAT(std::string(lines[1]), ::testing::StartsWith("2,6,"));
  EXPECT_THAT(std::string(lines[6]), ::testing::StartsWith("4,12,"));

  std::string page;
  ASSERT_TRUE(readFileBytes(out.path() / "report" / "index.html", page));
  EXPECT_THAT(page, HasSubstr("<table class=\"heat\">"));
  EXPECT_THAT(page, HasSubstr("<img src=\"best1.png\""));
  // The page's replay script loads a start and sets the formula's values.
  EXPECT_THAT(page, HasSubstr("load TSTD base=day start="));
  EXPECT_THAT(page, HasSubstr("formula 0 macross.txt FAST="));
  // Two rows of three grid cells.
  std::size_t cells = 0;
  // Two FAST rows of three SLOW cells each give 6 coloured cells.
  for (std::size_t at = page.find("<td style=\"background:"); at != std::string::npos;
       at = page.find("<td style=\"background:", at + 1))
    ++cells;
  EXPECT_EQ(cells, 6u);
}

}  // namespace
}  // namespace corvane
