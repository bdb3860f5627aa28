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
#include "session_fixture.h"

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
  EXPECT_THAT(*card, HasSubstr("买入持有收益率："));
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
  const TqhAcount& a = plain.s().account();
  const double equity = a.kyzj + (a.ddcc + a.kdcc) * a.jsj() * a.sxf.nhycs * a.sxf.fBzjbl;
  int closes = 0;
  for (const auto& t : plain.trades()) closes += t.direction.find("平") != std::string::npos;
  ASSERT_GT(closes, 1) << "the bars give the formula nothing to trade";
  EXPECT_THAT(*card, HasSubstr("自动测试信号：收益率 " + formatFixed((equity - 1000000) / 1000000 * 100, 2) + "%"));
  EXPECT_THAT(*card, HasSubstr("交易 " + std::to_string(closes) + " 次"));
}

}  // namespace
}  // namespace corvane::sessiontest
