// The archive and the replay in step: every way of moving the replay and every
// order leaves the archive so that a restart resumes exactly where the run was;
// moving the replay with a position open is refused; a new archive and "结束训练"
// never drop an open position without asking.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "common/format.h"
#include "session_fixture.h"

namespace corvane::sessiontest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr const char* kReplayLocked = "当前未清仓，请清仓后再调整进度！";
constexpr const char* kCloseBeforeNew = "当前还有持仓，新建存档前将按现价平仓，是否继续？";
constexpr const char* kCloseBeforeStop = "当前还有持仓，结束训练前将按现价平仓，是否继续？";

// Eight days of 60 minute bars each (2024-01-02 .. 2024-01-09), prices rising
// day by day so that a bar of another day is marked at another price.
std::vector<Bar> eightDays(double base) {
  std::vector<Bar> bars;
  for (int d = 0; d < 8; ++d) {
    std::vector<double> closes(60);
    for (int i = 0; i < 60; ++i) closes[i] = base + d * 100 + i % 7;
    auto day = dayBars(20240102 + d, closes);
    bars.insert(bars.end(), day.begin(), day.end());
  }
  return bars;
}

// What a restart must give back.
struct RunState {
  std::string file, code, newestBar;
  int startrow = 0, lastrow = 0, cursor = 0;
  double kyzj = 0, ddcc = 0, kdcc = 0, ddccj = 0, kdccj = 0;

  static RunState of(TrainingSession& s) {
    RunState r;
    r.file = s.stock().fileName.string();
    r.code = s.account().scode;
    r.newestBar = s.chart().Data().LastDate();
    r.startrow = s.stock().startrow;
    r.lastrow = s.stock().lastrow();
    r.cursor = s.stock().nIndex;
    const TqhAcount& a = s.account();
    r.kyzj = a.kyzj, r.ddcc = a.ddcc, r.kdcc = a.kdcc, r.ddccj = a.ddccj, r.kdccj = a.kdccj;
    return r;
  }
  // Money to the archive's four decimals.
  bool operator==(const RunState& o) const {
    auto same = [](double a, double b) { return std::fabs(a - b) < 1e-3; };
    return file == o.file && code == o.code && newestBar == o.newestBar && startrow == o.startrow &&
           lastrow == o.lastrow && cursor == o.cursor && same(kyzj, o.kyzj) && same(ddcc, o.ddcc) &&
           same(kdcc, o.kdcc) && same(ddccj, o.ddccj) && same(kdccj, o.kdccj);
  }
};

void PrintTo(const RunState& r, std::ostream* os) {
  *os << std::fixed << r.code << " " << r.file << " rows " << r.startrow << ".." << r.lastrow << " cursor " << r.cursor
      << " newest " << r.newestBar << " cash " << r.kyzj << " long " << r.ddcc << "@" << r.ddccj << " short "
      << r.kdcc << "@" << r.kdccj;
}

// The instrument Startup did not pick.
std::string otherCode(TrainingSession& s) { return s.instrumentLoader().CurCode() == "AAA" ? "BBB" : "AAA"; }

struct RouteCase {
  const char* name;
  std::function<void(TrainingSession&)> move;
};

class RestartTest : public ::testing::TestWithParam<std::tuple<RouteCase, bool>> {};

// Start-up, one route, then the program ends (orderly, or killed without a word)
// and a second session over the same home logs in and starts: it must stand where
// the first one stood, and closing there must not date a close before its opening.
TEST_P(RestartTest, ResumesExactlyWhereTheRunWas) {
  const auto& [route, orderlyExit] = GetParam();
  Harness h;
  h.writeBars("AAA", eightDays(1000));
  h.writeBars("BBB", eightDays(5000));
  h.s().lifeCycle().Startup();
  ASSERT_TRUE(h.s().lifeCycle().startedFresh());
  h.s().settings().quantity = "1";
  route.move(h.s());
  const RunState before = RunState::of(h.s());
  const double price = h.s().account().jsj();
  if (orderlyExit) {
    h.s().lifeCycle().xttc();
    h.s().lifeCycle().Shutdown();
  }

  CollectingSink sink;
  const auto next = h.nextProgram(sink);
  ASSERT_TRUE(next);
  TrainingSession& again = *next;
  ASSERT_EQ(again.context().currentArchive, h.s().context().currentArchive);
  again.lifeCycle().Startup();
  EXPECT_FALSE(again.lifeCycle().startedFresh());
  EXPECT_EQ(RunState::of(again), before);
  EXPECT_EQ(again.instrumentLoader().CurCode(), before.code);
  EXPECT_DOUBLE_EQ(again.account().jsj(), price);
  EXPECT_EQ(again.replay().wholeBar(), h.s().replay().wholeBar());

  again.orderDesk().PressCloseAll();
  std::vector<TradeListLine> lines;
  again.archive().LoadArchiveTrades(again.context().currentArchive, lines);
  for (std::size_t i = 1; i < lines.size(); ++i)
    EXPECT_LE(lines[i - 1].value("sDate"), lines[i].value("sDate")) << "trade " << i;
}

const RouteCase kRoutes[] = {
    {"barNumber",
     [](TrainingSession& s) {
       s.settings().barNumber = "250";
       s.replay().PositionToBar();
     }},
    {"dateLater", [](TrainingSession& s) { s.replay().PositionToDate("20240108"); }},
    {"dateEarlier", [](TrainingSession& s) { s.replay().PositionToDate("20240102"); }},
    {"stepBack",
     [](TrainingSession& s) {
       for (int i = 0; i < 3; ++i) s.replay().NextBar();
       s.replay().StepBack();
       s.replay().StepBack();
     }},
    {"nextBar",
     [](TrainingSession& s) {
       for (int i = 0; i < 5; ++i) s.replay().NextBar();
     }},
    {"enterCode", [](TrainingSession& s) { s.instrumentLoader().EnterCode(otherCode(s)); }},
    {"pickListEntry",
     [](TrainingSession& s) {
       const std::string code = otherCode(s);
       s.instrumentLoader().PickListEntry(code + "=" + code + "=9");
     }},
    {"randomTraining",
     [](TrainingSession& s) {
       for (int i = 0; i < 3; ++i) s.instrumentLoader().RandomTraining();
     }},
    // The reported case: a jump to a later date, then orders there.
    {"dateThenOrder",
     [](TrainingSession& s) {
       s.replay().PositionToDate("20240108");
       s.orderDesk().PressLongOpen();
       s.orderDesk().PressShortOpen();
     }},
    // Two-step mode: a restart shows the newest bar as the run last drew it
    // (whole, or its open only) and values the position there.
    {"twoStepWhole",
     [](TrainingSession& s) {
       s.settingsEditor().SetMode(TrainingMode::TwoStep);
       for (int i = 0; i < 3; ++i) s.replay().NextBar();
       s.orderDesk().PressShortOpen();
     }},
    {"twoStepOpenOnly",
     [](TrainingSession& s) {
       s.settingsEditor().SetMode(TrainingMode::TwoStep);
       for (int i = 0; i < 4; ++i) s.replay().NextBar();
       s.orderDesk().PressShortOpen();
       s.replay().NextBar();
     }},
    {"orderStepsAndPartClose",
     [](TrainingSession& s) {
       s.settings().quantity = "3";
       s.orderDesk().PressShortOpen();
       s.replay().NextBar();
       s.replay().NextBar();
       s.settings().quantity = "1";
       s.orderDesk().PressShortClose();
     }},
    {"positionThenOrderThenStep",
     [](TrainingSession& s) {
       s.settings().barNumber = "400";
       s.replay().PositionToBar();
       s.orderDesk().KeyB();
       s.replay().NextBar();
     }},
};

INSTANTIATE_TEST_SUITE_P(Routes, RestartTest, ::testing::Combine(::testing::ValuesIn(kRoutes), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_exit" : "_killed");
                         });

// With a position open the replay does not move (refused in words), the chart and
// the archive stay, and once flat the same move works again.
TEST(ReplayLock, MovesAreRefusedWhileAPositionIsOpen) {
  const std::pair<const char*, std::function<void(TrainingSession&)>> moves[] = {
      {"barNumber",
       [](TrainingSession& s) {
         s.settings().barNumber = "30";
         s.replay().PositionToBar();
       }},
      {"dateEarlier", [](TrainingSession& s) { s.replay().PositionToDate("20240102"); }},
      {"dateLater", [](TrainingSession& s) { s.replay().PositionToDate("20240108"); }},
      {"stepBack", [](TrainingSession& s) { s.replay().StepBack(); }},
  };
  for (const auto& [name, move] : moves) {
    SCOPED_TRACE(name);
    for (bool isLong : {true, false}) {
      Harness h;
      h.writeBars("AAA", eightDays(1000));
      h.load("AAA", 100, 200);
      h.s().replay().NextBar();
      h.s().settings().quantity = "2";
      isLong ? h.s().orderDesk().PressLongOpen() : h.s().orderDesk().PressShortOpen();
      const RunState before = RunState::of(h.s());
      const double price = h.s().account().jsj();
      h.sink.messages.clear();

      move(h.s());
      EXPECT_THAT(h.texts(), ElementsAre(kReplayLocked));
      EXPECT_EQ(RunState::of(h.s()), before);
      EXPECT_DOUBLE_EQ(h.s().account().jsj(), price);
      auto row = h.s().archive().LoadArchiveRow(h.s().context().currentArchive);
      ASSERT_TRUE(row);
      EXPECT_EQ(strToIntDef(row->dqh, -1), before.lastrow);
      EXPECT_EQ(strToFloatDef(isLong ? row->ddcc : row->kdcc, -1), 2);

      // Stepping forward still works; flat, the move is made and saved at once.
      h.s().replay().NextBar();
      EXPECT_EQ(h.s().stock().lastrow(), before.lastrow + 1);
      h.s().orderDesk().PressCloseAll();
      h.sink.messages.clear();
      move(h.s());
      EXPECT_THAT(h.texts(), ::testing::Not(::testing::Contains(kReplayLocked)));
      row = h.s().archive().LoadArchiveRow(h.s().context().currentArchive);
      ASSERT_TRUE(row);
      EXPECT_EQ(strToIntDef(row->dqh, -1), h.s().stock().lastrow());
      EXPECT_EQ(strToIntDef(row->ksh, -1), h.s().stock().startrow);
    }
  }
}

// A date search shows the bars before the bar found and the range follows, so the
// next step reveals that date; when the bar found is the file's first, that bar is
// shown (not the whole file).
TEST(ReplayLock, DatePositioningMovesTheRevealedRange) {
  Harness h;
  auto bars = dayBars(20240102, {100});
  auto more = eightDays(1000);
  bars.insert(bars.end(), more.begin() + 60, more.end());  // 2024-01-03 onwards
  h.writeBars("AAA", bars);
  h.load("AAA", 100, 130);
  h.s().replay().PositionToDate("20240105");
  EXPECT_EQ(h.s().stock().startrow, 0);
  EXPECT_EQ(h.s().stock().lastrow(), h.s().stock().nIndex);
  // Up to the day before: the next step reveals the date's first bar.
  EXPECT_LT(h.s().stock().CurValue().Srq, 20240105);
  EXPECT_EQ(h.s().stock().PNext()->Srq, 20240105);
  EXPECT_EQ(h.s().chart().Data().BarCount(), h.s().stock().lastrow() + 1);
  h.s().replay().NextBar();
  EXPECT_THAT(h.s().chart().Data().LastDate(), ::testing::StartsWith("20240105"));

  h.s().replay().PositionToDate("20240102");
  EXPECT_EQ(h.s().stock().lastrow(), 0);
  EXPECT_EQ(h.s().stock().nIndex, 0);
  EXPECT_EQ(h.s().chart().Data().BarCount(), 1);
  EXPECT_FALSE(h.s().stock().Blast());
}

// Resuming an unfinished archive from the new-training-run window loads that
// archive's instrument and range: its account is never marked on another chart.
TEST(ResumeFromNewRunWindow, LoadsTheArchiveReplayPosition) {
  const TrainingSession::Confirm kNo = [](const std::string&) { return false; };
  const TrainingSession::Confirm kYes = [](const std::string&) { return true; };
  Harness h;
  h.writeBars("AAA", eightDays(1000));
  h.load("AAA", 100, 200);
  h.s().settings().quantity = "1";
  h.s().replay().NextBar();
  h.s().orderDesk().PressLongOpen();
  h.s().replay().NextBar();
  const RunState first = RunState::of(h.s());
  const std::string firstId = h.s().context().currentArchive;
  h.s().settings().quantity = "1";

  // A second run, stopped (after closing), then the chart moved elsewhere.
  h.s().lifeCycle().NewTraining("50000", "", [](const std::string& q) { return q == kCloseBeforeNew; });
  ASSERT_NE(h.s().context().currentArchive, firstId);
  h.s().lifeCycle().StopTraining(kNo);
  h.s().settings().barNumber = "20";
  h.s().replay().PositionToBar();

  // The first archive (closed into, never finished) is continued where it stood.
  h.s().lifeCycle().NewTraining("70000", "", kYes);
  EXPECT_EQ(h.s().context().currentArchive, firstId);
  const RunState resumed = RunState::of(h.s());
  EXPECT_EQ(resumed.lastrow, first.lastrow);
  EXPECT_EQ(resumed.startrow, first.startrow);
  EXPECT_EQ(resumed.newestBar, first.newestBar);
  EXPECT_EQ(resumed.ddcc, 0);  // closed before the second run began
}

// --- an open position before a new archive and before "结束训练" ---

struct Asked {
  std::vector<std::string> questions;
  bool closeAnswer = false;
  TrainingSession::Confirm confirm() {
    return [this](const std::string& q) {
      questions.push_back(q);
      return q == kCloseBeforeNew || q == kCloseBeforeStop ? closeAnswer : false;
    };
  }
};

class LeavingTest : public ::testing::TestWithParam<std::tuple<bool, bool>> {};  // new archive?, accepted?

TEST_P(LeavingTest, AnOpenPositionIsClosedOnlyWhenTheTraderAgrees) {
  const auto [newArchive, accepted] = GetParam();
  Harness h;
  h.writeBars("AAA", eightDays(1000));
  h.load("AAA", 100, 200);
  h.s().replay().NextBar();
  h.s().settings().quantity = "2";
  h.s().orderDesk().PressShortOpen();
  h.s().replay().NextBar();
  const std::string oldId = h.s().context().currentArchive;
  const RunState before = RunState::of(h.s());
  const double price = h.s().account().jsj();

  Asked asked;
  asked.closeAnswer = accepted;
  if (newArchive)
    h.s().lifeCycle().NewTraining("50000", "next", asked.confirm());
  else
    h.s().lifeCycle().StopTraining(asked.confirm());
  ASSERT_FALSE(asked.questions.empty());
  EXPECT_EQ(asked.questions[0], newArchive ? kCloseBeforeNew : kCloseBeforeStop);

  auto oldRow = h.s().archive().LoadArchiveRow(oldId);
  ASSERT_TRUE(oldRow);
  if (!accepted) {
    EXPECT_EQ(asked.questions.size(), 1u);
    EXPECT_EQ(h.s().context().currentArchive, oldId);
    EXPECT_EQ(RunState::of(h.s()), before);
    EXPECT_TRUE(h.s().active());
    EXPECT_EQ(oldRow->bStop, "N");
    EXPECT_EQ(strToFloatDef(oldRow->kdcc, -1), 2);
    ASSERT_EQ(h.trades().size(), 1u);
    EXPECT_EQ(h.trades()[0].direction, "空开");
    return;
  }
  // Closed into the old archive at the price shown, through the ordinary close.
  std::vector<TradeListLine> lines;
  h.s().archive().LoadArchiveTrades(oldId, lines);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].value("sTradeDirect"), "空平");
  EXPECT_DOUBLE_EQ(strToFloatDef(lines[1].value("sQuantity"), -1), 2);
  EXPECT_DOUBLE_EQ(strToFloatDef(lines[1].value("sPrice"), -1), price);
  EXPECT_EQ(strToFloatDef(oldRow->kdcc, -1), 0);
  EXPECT_EQ(strToIntDef(oldRow->dqh, -1), before.lastrow);
  EXPECT_EQ(h.s().account().zcc(), 0);
  if (newArchive) {
    EXPECT_NE(h.s().context().currentArchive, oldId);
    EXPECT_DOUBLE_EQ(h.s().account().kyzj, 50000);
    EXPECT_TRUE(h.s().active());
    // The new archive starts where the chart stands.
    auto row = h.s().archive().LoadArchiveRow(h.s().context().currentArchive);
    ASSERT_TRUE(row);
    EXPECT_EQ(strToIntDef(row->dqh, -1), before.lastrow);
    EXPECT_THAT(row->gpdm, HasSubstr("AAA"));
  } else {
    EXPECT_FALSE(h.s().active());
    EXPECT_EQ(oldRow->bStop, "Y");
    // The finished archive keeps the final funds.
    EXPECT_DOUBLE_EQ(strToFloatDef(oldRow->kyzj, -1), h.s().account().kyzj);
    EXPECT_EQ(strToFloatDef(oldRow->Zzc, -1), strToFloatDef(formatNum(h.s().account().dynamicEquity), -2));
  }
}

INSTANTIATE_TEST_SUITE_P(NewOrStop, LeavingTest, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "newArchive" : "stop") +
                                  (std::get<1>(info.param) ? "_accepted" : "_declined");
                         });

TEST(Leaving, FlatOrWithoutAQuestionAskerNothingIsAskedOrLost) {
  Harness h;
  h.writeBars("AAA", eightDays(1000));
  h.load("AAA", 100, 200);
  h.s().settings().quantity = "1";
  h.s().orderDesk().PressLongOpen();
  h.s().lifeCycle().StopTraining();  // nobody to ask: the position stays, the run goes on
  EXPECT_TRUE(h.s().active());
  EXPECT_EQ(h.s().account().ddcc, 1);
  h.s().lifeCycle().NewTraining("50000", "", {});
  EXPECT_EQ(h.s().account().ddcc, 1);
  ASSERT_EQ(h.trades().size(), 1u);
  EXPECT_EQ(h.trades()[0].direction, "多开");

  h.s().orderDesk().PressCloseAll();
  Asked asked;
  h.s().lifeCycle().StopTraining(asked.confirm());
  EXPECT_TRUE(asked.questions.empty());
  EXPECT_FALSE(h.s().active());
}

// "重置" of the archive list resumes the current archive in place: the position
// keeps its value, in either reveal phase, and the next step moves money from there.
TEST(ArchiveListReset, ResumingInPlaceKeepsTheAccountsValue) {
  for (TrainingMode mode : {TrainingMode::ClosePrice, TrainingMode::TwoStep}) {
    Harness h;
    h.writeBars("AAA", eightDays(1000));
    h.load("AAA", 100, 200);
    h.s().settingsEditor().SetMode(mode);
    h.s().replay().NextBar();
    h.s().settings().quantity = "2";
    h.s().orderDesk().PressShortOpen();
    h.s().replay().NextBar();
    const double funds = h.s().account().kyzj, price = h.s().account().jsj();
    h.s().lifeCycle().xtcsh();
    h.s().settingsEditor().SetMode(mode);
    h.s().orderDesk().GetCondition();
    EXPECT_NEAR(h.s().account().kyzj, funds, 1e-3);
    EXPECT_DOUBLE_EQ(h.s().account().jsj(), price);
  }
}

}  // namespace
}  // namespace corvane::sessiontest

namespace corvane::sessiontest {
namespace {

// A tool or a test logs in as the program does: a second process over the same
// home resumes the run the first one started with "新建存档", with its position.
TEST(Restart, ASecondLoginResumesTheRunANewArchiveStarted) {
  Harness h;
  h.writeBars("TST", dayBars(20240102, {100, 101, 102, 103, 104, 105}));
  h.load("TST", 0, 2);
  h.s().settings().quantity = "2";
  h.s().orderDesk().PressLongOpen();
  h.s().replay().NextBar();
  const std::string archive = h.s().context().currentArchive;
  h.s().lifeCycle().xttc();
  h.s().lifeCycle().Shutdown();

  CollectingSink sink;
  const auto next = h.nextProgram(sink);
  ASSERT_TRUE(next);
  TrainingSession& again = *next;
  EXPECT_EQ(again.context().currentArchive, archive);
  again.lifeCycle().Startup();
  EXPECT_EQ(again.account().ddcc, 2);
  EXPECT_EQ(again.settings().quantity, "2");  // the quantity box as it was left
}

}  // namespace
}  // namespace corvane::sessiontest
