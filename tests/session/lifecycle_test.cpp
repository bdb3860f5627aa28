// Start-up and shut-down settings and the archives of a run: new, resume, stop,
// delete.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/format.h"
#include "common/ini.h"
#include "common/paths.h"
#include "session_fixture.h"

namespace corvane::sessiontest {
namespace {

const TrainingSession::Confirm kYes = [](const std::string&) { return true; };
const TrainingSession::Confirm kNo = [](const std::string&) { return false; };

TEST(Settings, FirstStartOfANewUser) {
  Harness h;
  h.writeBars("RBL8", dayBars(20240102, {100, 101}));
  h.s().lifeCycle().Startup();
  const SessionSettings& s = h.s().settings();
  EXPECT_EQ(s.basePeriod, BasePeriod::Minute);
  EXPECT_EQ(s.step, StepMode::Current);
  EXPECT_EQ(s.mode, TrainingMode::ClosePrice);
  EXPECT_FALSE(s.tips);
  EXPECT_EQ(h.s().replay().intervalMs(), 1000);
  EXPECT_EQ(s.initialFunds, "10000");
  EXPECT_EQ(s.initialBars, "300");
  EXPECT_EQ(s.feeMode, FeeModel::pze);
  EXPECT_EQ(formatNum(s.stopDistance), "100.0000");
  EXPECT_EQ(h.s().chart().TechWindows(), 3);
  EXPECT_EQ(s.code, "RBL8");  // the only data file
  EXPECT_TRUE(h.s().active());
  // The new archive holds no range: it starts like "随机训练" on the only file.
  EXPECT_TRUE(h.s().lifeCycle().startedFresh());
  EXPECT_EQ(h.s().chart().Data().BarCount(), 2);
}

TEST(Settings, SaveWritesTheUserSectionAndTheHeldCode) {
  Harness h;
  h.writeBars("RBL8", dayBars(20240102, {100, 101}));
  h.writeBars("CUL8", dayBars(20240102, {200, 201}));
  h.s().lifeCycle().Startup();
  h.s().instrumentLoader().EnterCode("CUL8");
  h.s().settings().quantity = "1";
  h.s().orderDesk().KeyB();
  h.s().settings().code = "RBL8";  // the code box shows another code
  h.s().settingsEditor().SetTips(true);
  h.s().settingsEditor().SetMode(TrainingMode::TwoStep);
  h.s().settingsEditor().SetStopMode(StopMode::Percent);
  h.s().settingsEditor().SetStopDistance("2.5");
  h.s().lifeCycle().SaveSettings();
  EXPECT_TRUE(h.saw("设置保存成功！"));

  IniFile ini(h.home.path() / "config.ini");
  EXPECT_EQ(ini.readString("系统设置", "账户名称"), "kvtalice");
  EXPECT_EQ(ini.readString("kvtalice", "股票代码"), "CUL8");
  EXPECT_EQ(ini.readString("kvtalice", "tips"), "0");
  EXPECT_EQ(ini.readString("kvtalice", "etj"), "0");
  EXPECT_EQ(ini.readString("kvtalice", "nSetzs"), "2.5000");
  EXPECT_FALSE(ini.valueExists("kvtalice", "当前行"));

  // A new process of the same user reads them back and resumes its archive.
  const std::string archive = h.s().context().currentArchive;
  CollectingSink sink;
  TrainingSession again(sink);
  again.lifeCycle().LoginWithoutService("alice");
  again.context().currentArchive = archive;  // the archive the login window chose
  again.lifeCycle().Startup();
  EXPECT_EQ(again.context().currentArchive, archive);
  EXPECT_TRUE(again.settings().tips);
  EXPECT_EQ(again.settings().mode, TrainingMode::TwoStep);
  EXPECT_DOUBLE_EQ(again.settings().stopDistance, 2.5);
  EXPECT_EQ(again.account().ddcc, 1);
  EXPECT_EQ(again.lifeCycle().CloseQuestion(), "您还未清仓,确定要退出吗？ ");
}

TEST(Archive, NewRunResumeStopAndDelete) {
  Harness h;
  h.writeBars("TST", dayBars(20240102, {100, 101, 102}));
  h.load("TST", 0, 1);
  h.s().settingsEditor().SetTips(true);
  const std::string first = h.s().context().currentArchive;
  h.s().lifeCycle().NewTraining("50000", "plan", kNo);  // the unfinished archive is not continued
  const std::string second = h.s().context().currentArchive;
  EXPECT_NE(first, second);
  EXPECT_TRUE(h.saw("新建存档  " + second + "  成功！"));
  EXPECT_DOUBLE_EQ(h.s().account().kyzj, 50000);

  h.s().lifeCycle().StopTraining();
  EXPECT_FALSE(h.s().active());
  EXPECT_TRUE(h.s().lifeCycle().newEnabled());

  h.s().lifeCycle().NewTraining("70000", "", kYes);  // continues the first one (still open)
  EXPECT_EQ(h.s().context().currentArchive, first);
  EXPECT_TRUE(h.s().active());
  EXPECT_TRUE(h.s().lifeCycle().DeleteArchive(second));
}

TEST(Archive, RunningArchiveCannotBeDeleted) {
  Harness h;
  h.s().lifeCycle().StopTraining();
  EXPECT_FALSE(h.s().lifeCycle().DeleteArchive(h.s().context().currentArchive));
  EXPECT_TRUE(h.saw("不能删除正在进行的训练存档！"));
}

TEST(Archive, ResumeRestoresAccountAndRange) {
  Harness h;
  h.writeBars("TST", dayBars(20240102, {100, 101, 102, 103}));
  h.load("TST", 1, 2);
  h.s().settings().quantity = "2";
  h.s().orderDesk().KeyS();
  h.s().replay().NextBar();
  const double funds = h.s().account().kyzj;
  const std::string id = h.s().context().currentArchive;

  h.s().account().csh(1);
  h.s().lifeCycle().ResumeArchive(id);
  EXPECT_DOUBLE_EQ(h.s().account().kyzj, funds);
  EXPECT_EQ(h.s().account().kdcc, 2);
  EXPECT_EQ(h.s().account().scode, "TST");
  EXPECT_EQ(h.s().stock().startrow, 1);
  EXPECT_EQ(h.s().stock().lastrow(), 3);
  // The range comes from the archive, not from what the session held before.
  CollectingSink sink;
  const auto again = h.nextProgram(sink);
  ASSERT_TRUE(again);
  again->lifeCycle().ResumeArchive(id);
  EXPECT_EQ(again->stock().startrow, 1);
  EXPECT_EQ(again->stock().lastrow(), 3);
}

// "重新训练": a new archive over the bars an archive was trained on, from the rows
// it was loaded at, with its initial funds; the old archive keeps its trades.
TEST(Archive, TrainAgainStartsANewArchiveOnTheSameStretch) {
  Harness h;
  h.writeBars("TST", dayBars(20240102, {100, 101, 102, 103, 104, 105}));
  h.writeBars("DAY", calendarBars(40), true);
  h.load("TST", 1, 2, "80000");
  const std::string old = h.s().context().currentArchive;
  h.s().settings().quantity = "1";
  h.s().orderDesk().KeyB();
  for (int i = 0; i < 3; ++i) h.s().replay().NextBar();
  h.s().instrumentLoader().LoadAtRange("NONE", 0, 1);  // refused: nothing of it is kept
  ASSERT_EQ(h.trades().size(), 1u);

  // With the position open a declined question changes nothing.
  EXPECT_FALSE(h.s().lifeCycle().TrainAgain(old, kNo));
  EXPECT_EQ(h.s().context().currentArchive, old);
  EXPECT_EQ(h.s().account().ddcc, 1);

  ASSERT_TRUE(h.s().lifeCycle().TrainAgain(old, kYes));
  const std::string again = h.s().context().currentArchive;
  EXPECT_NE(again, old);
  EXPECT_EQ(h.s().statusNote().text, "重新训练：新存档 " + again + "，行情同存档 " + old);
  // With the initial bars before the shown row, as far as the file reaches back.
  EXPECT_EQ(h.s().stock().startrow, 0);
  EXPECT_EQ(h.s().stock().lastrow(), 2);
  EXPECT_DOUBLE_EQ(h.s().account().kyzj, 80000);
  EXPECT_EQ(h.s().account().zcc(), 0);
  EXPECT_TRUE(h.trades().empty());
  std::vector<TradeListLine> kept;
  h.s().archive().LoadArchiveTrades(old, kept);
  EXPECT_EQ(kept.size(), 2u);  // the open and the close of "按现价平仓"

  // A daily archive comes back on the daily base, whatever the base is now.
  h.s().settingsEditor().SetBasePeriod(BasePeriod::Day);
  h.s().instrumentLoader().LoadAtRange("DAY", 5, 20);
  const std::string daily = h.s().context().currentArchive;
  h.s().settingsEditor().SetBasePeriod(BasePeriod::Minute);
  ASSERT_TRUE(h.s().lifeCycle().TrainAgain(daily, kYes));
  EXPECT_EQ(h.s().settings().basePeriod, BasePeriod::Day);
  EXPECT_EQ(h.s().instrumentLoader().CurCode(), "DAY");
  EXPECT_EQ(h.s().stock().startrow, 0);
  EXPECT_EQ(h.s().stock().lastrow(), 20);
  // More bars than the initial ones before the shown row stay as they were loaded.
  h.s().settings().initialBars = "10";
  ASSERT_TRUE(h.s().lifeCycle().TrainAgain(daily, kYes));
  EXPECT_EQ(h.s().stock().startrow, 5);
  EXPECT_EQ(h.s().stock().lastrow(), 20);
}

TEST(Archive, TrainAgainRefusesWhatHasNoStretchToTrain) {
  Harness h;
  h.writeBars("TST", dayBars(20240102, {100, 101, 102}));
  h.s().lifeCycle().NewTraining("50000", "", kNo);
  const std::string empty = h.s().context().currentArchive;  // never loaded any bars
  struct Case {
    std::string archive, message;
  } cases[] = {
      {"no such archive", "找不到存档no such archive！"},
      {empty, "存档" + empty + "没有可以重新训练的行情！"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(h.s().lifeCycle().TrainAgain(c.archive, kYes)) << c.archive;
    EXPECT_TRUE(h.saw(c.message)) << c.message;
    EXPECT_EQ(h.s().context().currentArchive, empty);
  }
}

TEST(Archive, SavedRangePastTheEndOfTheFileShowsUpToTheLastBar) {
  Harness h;
  h.writeBars("TST", dayBars(20240102, {100, 101, 102, 103}));
  h.load("TST", 1, 2);
  // A date search moved the cursor back; the steps after it pushed the last row beyond the file.
  ASSERT_TRUE(h.s().archive().SaveArchiveState(h.s().account(), 9, 1, h.s().stock().fileName.string()));
  h.s().lifeCycle().ResumeArchive(h.s().context().currentArchive);
  h.s().instrumentLoader().LoadCurrent();
  EXPECT_EQ(h.s().stock().lastrow(), 3);
  EXPECT_EQ(h.s().stock().nIndex, 3);
  EXPECT_EQ(h.s().chart().Data().BarCount(), 3);
}

// Both exits of an open position come back after a restart, not the stop alone.
TEST(Settings, AnOpenPositionsStopAndTargetSurviveARestart) {
  for (const bool orderlyExit : {true, false}) {
    SCOPED_TRACE(orderlyExit ? "orderly exit" : "killed without an exit");
    Harness h;
    h.writeBars("RBL8", dayBars(20240102, {100, 101, 102}));
    h.s().lifeCycle().Startup();
    {  // exits left over from an earlier run
      IniFile ini(h.home.path() / "config.ini");
      ini.writeString("kvtalice", "止损价", "1.0000");
      ini.writeString("kvtalice", "止盈价", "999.0000");
      ASSERT_TRUE(ini.saveAs(h.home.path() / "config.ini"));
    }
    h.s().settings().quantity = "1";
    h.s().orderDesk().KeyB();
    const std::string stop = h.s().settings().stopPrice, target = h.s().settings().targetPrice;
    ASSERT_NE(target, "0.0000");
    if (orderlyExit) h.s().lifeCycle().xttc();

    CollectingSink sink;
    TrainingSession again(sink);
    ASSERT_TRUE(again.lifeCycle().LoginWithoutService("alice"));
    again.lifeCycle().Startup();
    ASSERT_EQ(again.account().ddcc, 1);
    EXPECT_EQ(again.settings().stopPrice, stop);
    EXPECT_EQ(again.settings().targetPrice, target);
  }
}

}  // namespace
}  // namespace corvane::sessiontest
