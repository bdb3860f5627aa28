// Blind training through the session: the disguise, what it must never leak into
// the files the run writes, a restart that stays blind, and the reveal with its
// score card.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "chart/cursor.h"
#include "common/format.h"
#include "common/sqlite.h"
#include "session_fixture.h"
#include "trading/sxf.h"

namespace corvane::sessiontest {
namespace {

using ::testing::HasSubstr;

constexpr const char* kCode = "QZX7";

// Three weeks of 30-minute days in 2023, prices around 6,000.
std::vector<Bar> threeWeeks() {
  std::vector<Bar> bars;
  const int dates[] = {20230904, 20230905, 20230906, 20230907, 20230908, 20230911, 20230912, 20230913,
                       20230914, 20230915, 20230918, 20230919, 20230920, 20230921, 20230922};
  int i = 0;
  for (int d : dates) {
    std::vector<double> closes(30);
    for (double& c : closes) c = 6000 + (i++ % 17) * 3;
    const auto day = dayBars(d, closes);
    bars.insert(bars.end(), day.begin(), day.end());
  }
  return bars;
}

// Forty weekdays from 2023-09-04, the same saw-tooth as above: room for a long run.
std::vector<Bar> eightWeeks() {
  using namespace std::chrono;
  std::vector<Bar> bars;
  int i = 0;
  sys_days day = year{2023} / September / 4;
  for (int n = 0; n < 40; day += days{1}) {
    if (weekday{day} == Saturday || weekday{day} == Sunday) continue;
    const year_month_day ymd{day};
    std::vector<double> closes(30);
    for (double& c : closes) c = 6000 + (i++ % 17) * 3;
    const auto one = dayBars(int(ymd.year()) * 10000 + int(unsigned(ymd.month())) * 100 + int(unsigned(ymd.day())), closes);
    bars.insert(bars.end(), one.begin(), one.end());
    ++n;
  }
  return bars;
}

std::string fileText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Every file under the home except the bar files themselves.
std::vector<std::pair<std::string, std::string>> writtenFiles(const std::filesystem::path& home) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(home)) {
    if (!e.is_regular_file()) continue;
    const std::string rel = std::filesystem::relative(e.path(), home).string();
    if (rel.rfind("mindata", 0) == 0 || rel.rfind("daydata", 0) == 0) continue;
    out.emplace_back(rel, fileText(e.path()));
  }
  return out;
}

TEST(BlindTraining, NothingTheRunWritesOrShowsNamesTheInstrumentOrARealDate) {
  Harness h;
  h.writeBars(kCode, threeWeeks());
  h.s().settings().initialBars = "100";
  h.s().settings().quantity = "1";
  ASSERT_TRUE(h.s().lifeCycle().StartBlindTraining("1000000", "盲训", [](const std::string&) { return false; }));
  TrainingSession& s = h.s();
  EXPECT_TRUE(s.blind());
  EXPECT_EQ(s.account().scode, "？？？");
  EXPECT_EQ(s.chart().Options().instrumentCode, "？？？");
  EXPECT_NEAR(s.account().jsj(), 1000.0, 0.01);  // the first close the trader sees

  // Trade, step, place an order, try to leave the instrument.
  s.orderDesk().KeyB();
  for (int i = 0; i < 5; ++i) s.replay().NextBar();
  ASSERT_TRUE(s.orderDesk().PlaceOrder({.kind = OrderKind::SellLimit, .price = 1500, .lots = 1}));
  s.instrumentLoader().EnterCode(kCode);
  EXPECT_TRUE(h.saw("盲训中不能更换品种，结束训练后即可揭晓！"));
  EXPECT_TRUE(s.blind());
  s.orderDesk().PressCloseAll();
  s.lifeCycle().SaveSettings();

  const std::vector<std::string> secrets = {kCode, "202309"};  // the bars are of September 2023
  for (const auto& [name, text] : writtenFiles(h.home.path()))
    for (const std::string& secret : secrets) EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << name;
  for (const std::string& t : h.texts())
    for (const std::string& secret : secrets) EXPECT_EQ(t.find(secret), std::string::npos) << t;
  for (const Price& b : s.stock().Bars(s.chart().Options().period)) EXPECT_LT(b.Srq, 19010101);
  EXPECT_EQ(s.chart().Data().LastDate().find("202309"), std::string::npos);
}

TEST(BlindTraining, ARestartStaysBlindAndTheEndRevealsWithAScoreCard) {
  Harness h;
  h.writeBars(kCode, threeWeeks());
  h.s().settings().initialBars = "100";
  ASSERT_TRUE(h.s().lifeCycle().StartBlindTraining("1000000", "盲训", [](const std::string&) { return false; }));
  h.s().settings().quantity = "2";
  h.s().orderDesk().KeyB();
  for (int i = 0; i < 3; ++i) h.s().replay().NextBar();
  const double price = h.s().account().jsj();
  const int cursor = h.s().stock().nIndex;

  CollectingSink sink;
  SessionOptions options;
  options.catalogue = &h.catalogue;
  TrainingSession again(sink, options);
  ASSERT_TRUE(again.lifeCycle().LoginWithoutService("alice"));
  again.context().currentArchive = h.s().context().currentArchive;  // the run the program was in
  const auto row = again.archive().LoadArchiveRow(again.context().currentArchive);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->gpdm.rfind("盲训:", 0), 0u) << row->gpdm;
  again.lifeCycle().Startup();
  EXPECT_TRUE(again.blind());
  EXPECT_EQ(again.account().scode, "？？？");
  EXPECT_EQ(again.stock().nIndex, cursor);
  EXPECT_NEAR(again.account().jsj(), price, 1e-3);
  EXPECT_EQ(again.account().ddcc, 2);

  again.lifeCycle().StopTraining([](const std::string&) { return true; });
  EXPECT_FALSE(again.blind());
  EXPECT_EQ(again.account().scode, kCode);
  EXPECT_EQ(again.chart().Options().instrumentCode, kCode);
  EXPECT_EQ(again.chart().Data().LastDate().rfind("2023", 0), 0u) << again.chart().Data().LastDate();
  const auto card = again.lifeCycle().BlindScore(again.context().currentArchive);
  ASSERT_TRUE(card);
  EXPECT_THAT(*card, HasSubstr(std::string("品种：") + kCode));
  EXPECT_THAT(*card, HasSubstr("日期：202309"));
  EXPECT_THAT(*card, HasSubstr("交易次数：1"));
  EXPECT_THAT(*card, HasSubstr("买入持有收益率（按平均持仓 "));
  EXPECT_THAT(*card, HasSubstr("自动测试信号：无法计算"));  // this catalogue has no such formula
  EXPECT_FALSE(again.lifeCycle().BlindScore("no such archive"));
  // Its bars are known now: it is not trained again.
  const std::string ended = again.context().currentArchive;
  EXPECT_FALSE(again.lifeCycle().TrainAgain(ended, [](const std::string&) { return true; }));
  EXPECT_THAT(sink.texts(), ::testing::Contains("盲训存档不能重新训练：品种与日期已揭晓，再练就不是盲训了！"));
  EXPECT_EQ(again.context().currentArchive, ended);
}

// The card sets "自动测试" against the trader: its signals traded by automatic
// play over the very bars the blind run went through, in an ordinary run.
TEST(BlindTraining, ScoreCardTradesTheAutoTestSignalsOverTheSameBars) {
  const char* autoTest = "MA1:EMA(CLOSE,4);MA2:EMA(CLOSE,25);S:=CROSS(MA2,MA1);B:=CROSS(MA1,MA2);CW:=0.5;ZS:=-2;ZY:=200;";
  Harness h;
  h.catalogue.texts["自动测试"] = autoTest;
  h.writeBars(kCode, eightWeeks());
  h.s().settings().initialBars = "100";
  ASSERT_TRUE(h.s().lifeCycle().StartBlindTraining("1000000", "盲训", [](const std::string&) { return false; }));
  const int first = h.s().stock().startrow, shown = h.s().stock().lastrow();
  for (int i = 0; i < 120; ++i) h.s().replay().NextBar();
  const int ticks = h.s().stock().nIndex - shown;
  ASSERT_GT(ticks, 50);
  h.s().lifeCycle().StopTraining([](const std::string&) { return true; });
  const auto card = h.s().lifeCycle().BlindScore(h.s().context().currentArchive);
  ASSERT_TRUE(card);

  Harness plain;
  plain.writeBars(kCode, eightWeeks());
  plain.load(kCode, first, shown);
  plain.s().settingsEditor().SetTips(false);
  ASSERT_TRUE(plain.s().chart().Formulas().Install(plain.s().chart().K_Main(), autoTest));
  plain.s().replay().TogglePlay();
  for (int i = 0; i < ticks && plain.s().replay().autoPlayOn(); ++i) plain.s().replay().AutoPlayTick();
  if (plain.s().replay().autoPlayOn()) plain.s().replay().TogglePlay();
  // A position still open at the end is closed at the last price, as the trader's is.
  const TqhAcount& a = plain.s().account();
  EXPECT_GT(a.ddcc + a.kdcc, 0) << "these bars should end with the formula's position open";
  plain.s().orderDesk().PressCloseAll();
  ASSERT_EQ(a.ddcc + a.kdcc, 0);
  const double equity = a.kyzj;
  int closes = 0;
  for (const auto& t : plain.trades()) closes += t.direction.find("平") != std::string::npos;
  ASSERT_GT(closes, 1) << "the bars give the formula nothing to trade";
  EXPECT_THAT(*card, HasSubstr("自动测试信号：收益率 " + formatFixed((equity - 1000000) / 1000000 * 100, 2) + "%"));
  EXPECT_THAT(*card, HasSubstr("交易 " + std::to_string(closes) + " 次"));
}

// What one lot costs at the first price of a blind run: nothing in it may tell
// one instrument from another.
struct OneLot {
  double margin = 0, openFee = 0, closeFee = 0, contractSize = 0, marginRate = 0;
  std::vector<std::string> panelLines;  // 保证金占用, 最大可开仓 and the fee lines of the account text
  bool operator==(const OneLot&) const = default;
  friend void PrintTo(const OneLot& l, std::ostream* os) {
    *os << "margin " << l.margin << ", fees " << l.openFee << "/" << l.closeFee << ", size " << l.contractSize
        << ", margin rate " << l.marginRate;
    for (const auto& line : l.panelLines) *os << " | " << line;
  }
};

std::vector<std::string> linesWith(const std::string& text, const std::vector<std::string>& labels) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);)
    for (const std::string& label : labels)
      if (line.find(label) != std::string::npos) out.push_back(line);
  return out;
}

// Every real instrument, each with a contract of its own in sxf.db and either
// fee mode: a blind run trades them all on the same neutral contract.
TEST(BlindTraining, EveryRealInstrumentTradesOneNeutralContract) {
  const std::filesystem::path dir = corvane::testing::realDayDataDir();
  if (dir.empty()) GTEST_SKIP() << "no real daily data";
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".txt") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  std::optional<OneLot> first;
  int i = 0;
  for (const auto& file : files) {
    const std::string code = file.stem().string();
    SCOPED_TRACE(code);
    Harness h;
    std::filesystem::create_directories(h.home.path() / "daydata");
    std::filesystem::create_symlink(file, h.home.path() / "daydata" / file.filename());
    TSxf(10, 0.2, 0.003, 0.003, h.sink, h.home.path() / kSxfFileName)
        .writeRows({code}, {std::to_string(5 + i), std::to_string(5 + i % 9), formatNum(1 + i * 0.5), formatNum(2 + i)});
    TrainingSession& s = h.s();
    s.settings().basePeriod = BasePeriod::Day;
    s.settings().feeMode = i % 2 ? FeeModel::pze : FeeModel::phd;
    s.settings().initialBars = "100";
    s.settings().quantity = "1";
    ASSERT_TRUE(s.lifeCycle().StartBlindTraining("1000000", "盲训", [](const std::string&) { return false; }));
    ASSERT_TRUE(s.blind());
    ASSERT_EQ(s.account().jsj(), 1000.0);
    s.orderDesk().KeyB();
    ASSERT_EQ(s.account().ddcc, 1);
    OneLot lot;
    lot.openFee = s.account().lastFee;
    lot.margin = s.account().marginInUse;
    lot.contractSize = s.account().sxf.nhycs;
    lot.marginRate = s.account().sxf.fBzjbl;
    lot.panelLines = linesWith(s.positionText(), {"最大可开仓", "保证金", "合约乘数", "手续费", "滑点"});
    s.orderDesk().PressCloseAll();
    lot.closeFee = s.account().lastFee;
    EXPECT_GT(lot.margin, 0);
    EXPECT_GT(lot.openFee, 0);
    if (!first)
      first = lot;
    else
      EXPECT_EQ(lot, *first) << "margin " << lot.margin << " fee " << lot.openFee << "/" << lot.closeFee;
    ++i;
  }
}

// The days a blind run shows start at its own first day, whatever the season:
// September 2023 does not show as 1900's September, and a restart keeps the days.
TEST(BlindTraining, MadeUpDaysStartAtTheRunsFirstDay) {
  Harness h;
  h.writeBars(kCode, eightWeeks());
  h.s().settings().initialBars = "100";
  ASSERT_TRUE(h.s().lifeCycle().StartBlindTraining("1000000", "盲训", [](const std::string&) { return false; }));
  const Tstock& st = h.s().stock();
  ASSERT_GT(st.startrow, 30) << "the run should not start on the file's first day";
  EXPECT_EQ(st.Fp[static_cast<std::size_t>(st.startrow)].Srq, 19000101);
  for (int i = 0; i < 6; ++i) h.s().replay().NextBar();
  const std::int32_t shownNow = st.Fp[static_cast<std::size_t>(st.nIndex)].Srq;

  CollectingSink sink;
  SessionOptions options;
  options.catalogue = &h.catalogue;
  TrainingSession again(sink, options);
  ASSERT_TRUE(again.lifeCycle().LoginWithoutService("alice"));
  again.context().currentArchive = h.s().context().currentArchive;
  again.lifeCycle().Startup();
  ASSERT_TRUE(again.blind());
  EXPECT_EQ(again.stock().Fp[static_cast<std::size_t>(again.stock().startrow)].Srq, 19000101);
  EXPECT_EQ(again.stock().Fp[static_cast<std::size_t>(again.stock().nIndex)].Srq, shownNow);

  // An archive from before the first day was kept counts its days from the
  // file's first day, as it did when it was made, and still resumes blind.
  sql::Database::open(again.archive().path(), sql::OpenMode::ReadWrite).exec("delete from [tblConfig] where [sName]='盲训首日'");
  CollectingSink olderSink;
  TrainingSession older(olderSink, options);
  ASSERT_TRUE(older.lifeCycle().LoginWithoutService("alice"));
  older.context().currentArchive = h.s().context().currentArchive;
  older.lifeCycle().Startup();
  ASSERT_TRUE(older.blind());
  const int daysBefore = older.stock().startrow / 30;  // 30 bars a day
  EXPECT_EQ(older.stock().Fp[static_cast<std::size_t>(older.stock().startrow)].Srq, MadeUpWeekday(daysBefore));
  EXPECT_NEAR(older.account().jsj(), again.account().jsj(), 1e-9);
}

// A run traded by hand, recorded as the trader sees it: the bar and the field of
// it each order was made at, and the lots held at each bar's close.
struct Recorded {
  struct Fill {
    int row;
    bool atClose;  // else at the bar's open
    bool open, longSide;
    double lots;
  };
  std::vector<Fill> fills;
  std::map<int, double> heldAtClose;  // row -> lots held once its orders are made
};

void record(Recorded& r, TrainingSession& s, bool open, bool longSide, double lots) {
  const Price& bar = s.stock().Fp[static_cast<std::size_t>(s.stock().nIndex)];
  ASSERT_TRUE(s.account().jsj() == bar.Sps || s.account().jsj() == bar.Spk);
  r.fills.push_back({s.stock().nIndex, s.account().jsj() == bar.Sps, open, longSide, lots});
  r.heldAtClose[s.stock().nIndex] = s.account().ddcc + s.account().kdcc;
}

// The card of a blind run: the neutral contract named, the result on the real
// contract recomputed from the trades at the real prices, buy-and-hold at the
// lots the trader held on average.
TEST(BlindTraining, ScoreCardShowsTheRealContractAndBuyAndHoldAtTheTradersExposure) {
  Harness h;
  h.writeBars(kCode, threeWeeks());
  const double size = 5, marginRate = 0.12, feePerLot = 3;
  TSxf(10, 0.2, 0.003, 0.003, h.sink, h.home.path() / kSxfFileName).writeRows({kCode}, {"5", "12", "3", "3"});
  TrainingSession& s = h.s();
  s.settings().initialBars = "100";
  s.settings().feeMode = FeeModel::phd;
  const double funds = 100000;
  ASSERT_TRUE(s.lifeCycle().StartBlindTraining("100000", "盲训", [](const std::string&) { return false; }));
  const int shownRow = s.stock().nIndex;
  const double startPrice = s.stock().Fp[static_cast<std::size_t>(shownRow)].Sps;
  Recorded r;
  auto step = [&](int n) {
    for (int i = 0; i < n; ++i) s.replay().NextBar();
  };
  step(1);
  s.settings().quantity = "10";
  s.orderDesk().KeyB();
  record(r, s, true, true, 10);
  step(7);
  s.orderDesk().PressCloseAll();
  record(r, s, false, true, 10);
  step(3);
  s.settings().quantity = "4";
  s.orderDesk().KeyS();
  record(r, s, true, false, 4);
  step(6);
  s.orderDesk().PressCloseAll();
  record(r, s, false, false, 4);
  step(4);
  const int lastRow = s.stock().nIndex;
  const double lastPrice = s.stock().Fp[static_cast<std::size_t>(lastRow)].Sps;
  s.lifeCycle().StopTraining([](const std::string&) { return true; });
  ASSERT_FALSE(s.blind());
  const auto card = s.lifeCycle().BlindScore(s.context().currentArchive);
  ASSERT_TRUE(card);

  // The real prices: the same field of the same bar in the file itself.
  const std::vector<Price>& real = s.stock().Fp;
  double profit = 0, longPrice = 0, shortPrice = 0;
  for (const auto& f : r.fills) {
    const Price& bar = real[static_cast<std::size_t>(f.row)];
    const double p = f.atClose ? bar.Sps : bar.Spk;
    profit -= feePerLot * f.lots;
    if (f.open)
      (f.longSide ? longPrice : shortPrice) = p;
    else
      profit += f.lots * size * (f.longSide ? p - longPrice : shortPrice - p);
  }
  (void)marginRate;
  EXPECT_THAT(*card, HasSubstr("盲训统一合约"));
  EXPECT_THAT(*card, HasSubstr("真实合约"));
  EXPECT_THAT(*card, HasSubstr("盈亏 " + formatFixed(profit, 2)));
  EXPECT_THAT(*card, HasSubstr("收益率 " + formatFixed(profit / funds * 100, 2) + "%"));

  // Lots held over each step of the run: those held at the close it starts from.
  double held = 0, sum = 0;
  for (int row = shownRow; row < lastRow; ++row) {
    if (auto it = r.heldAtClose.find(row); it != r.heldAtClose.end()) held = it->second;
    sum += held;
  }
  const double average = sum / (lastRow - shownRow);
  ASSERT_GT(average, 0);
  const double hold = average * 10 * (lastPrice - startPrice) / funds * 100;
  EXPECT_THAT(*card, HasSubstr("买入持有收益率（按平均持仓 " + formatFixed(average, 2) + " 手）：" +
                               formatFixed(hold, 2) + "%"));
}

// A loss of a few yuan of fees on a million is a return of 0.00%, never "-0.00%".
TEST(BlindTraining, ScoreCardNeverShowsMinusZero) {
  Harness h;
  h.writeBars(kCode, threeWeeks());
  TrainingSession& s = h.s();
  s.settings().initialBars = "100";
  s.settings().quantity = "1";
  ASSERT_TRUE(s.lifeCycle().StartBlindTraining("1000000", "盲训", [](const std::string&) { return false; }));
  s.replay().NextBar();
  s.orderDesk().KeyB();
  s.orderDesk().PressCloseAll();
  for (int i = 0; i < 9; ++i) s.replay().NextBar();
  s.lifeCycle().StopTraining([](const std::string&) { return true; });
  const auto card = s.lifeCycle().BlindScore(s.context().currentArchive);
  ASSERT_TRUE(card);
  EXPECT_THAT(*card, HasSubstr("收益率：0.00%"));
  EXPECT_THAT(*card, ::testing::Not(HasSubstr("-0.00")));
}

}  // namespace
}  // namespace corvane::sessiontest
