// The settings page: each control's change handler, the funds of the archive and
// of the next initialisation, and "账户初始化".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/format.h"
#include "common/ini.h"
#include "session_fixture.h"

namespace corvane::sessiontest {
namespace {

const TrainingSession::Confirm kYes = [](const std::string&) { return true; };
const TrainingSession::Confirm kNo = [](const std::string&) { return false; };

TEST(Settings, InitialBarsChangeWritesTheFundsKey) {
  Harness h;
  h.s().settingsEditor().SetInitialFunds("50000");
  h.s().settingsEditor().SetInitialBars("500");
  IniFile ini(h.home.path() / "config.ini");
  EXPECT_EQ(ini.readString("kvtalice", "初始资金"), "50000");
  EXPECT_FALSE(ini.valueExists("kvtalice", "初始K"));
}

TEST(Settings, BasePeriodSwitchesTheChartButNotTheBars) {
  Harness h;
  h.writeBars("TST", dayBars(20240102, {100, 101, 102}));
  h.load("TST", 0, 2);
  h.s().settingsEditor().SetBasePeriod(BasePeriod::Day);
  EXPECT_EQ(h.s().chart().Options().period, wsDay);
  EXPECT_EQ(h.s().stock().Fp.size(), 3u);
}

struct InitCase {
  const char* funds;
  double expected;
};

class InitialiseTest : public ::testing::TestWithParam<InitCase> {};

TEST_P(InitialiseTest, ResetsAccountArchiveAndLoadsARandomStart) {
  const InitCase& c = GetParam();
  Harness h;
  std::vector<double> closes(40, 100);
  h.writeBars("TST", dayBars(20240102, closes));
  h.load("TST", 0, 1);
  h.s().settingsEditor().SetTips(true);
  h.s().settings().quantity = "1";
  h.s().orderDesk().KeyB();
  h.s().lifeCycle().StopTraining();
  h.s().settings().initialFunds = c.funds;
  h.s().settings().initialBars = "10";

  h.s().settingsEditor().InitialiseAccount(kNo);
  EXPECT_EQ(h.s().account().ddcc, 1);

  h.s().settingsEditor().InitialiseAccount(kYes);
  EXPECT_TRUE(h.saw("账户初始化成功！"));
  EXPECT_EQ(h.s().account().zcc(), 0);
  EXPECT_DOUBLE_EQ(h.s().account().kyzj, c.expected);
  EXPECT_TRUE(h.s().active());
  EXPECT_EQ(h.s().settings().barNumber, "1");
  EXPECT_EQ(h.s().settings().quantity, "");
  EXPECT_EQ(h.s().stock().lastrow() - h.s().stock().startrow, 10);
  EXPECT_TRUE(h.trades().empty());
  ASSERT_EQ(h.equity().size(), 1u);
  EXPECT_DOUBLE_EQ(strToFloatDef(h.equity()[0], -1), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Funds, InitialiseTest,
                         ::testing::Values(InitCase{"100000", 100000}, InitCase{"lots", 0}));

TEST(Initialise, WithoutDataFilesResetsAllTheSame) {
  Harness h;
  h.s().settings().code = "OLD";
  h.s().instrumentLoader().DataFilePath();
  h.s().chart().SetOption(&ChartOptions::period, wsMin5);
  h.s().settingsEditor().InitialiseAccount(kYes);
  EXPECT_THAT(h.texts()[0], ::testing::StartsWith("路径'"));
  EXPECT_THAT(h.texts()[0], ::testing::EndsWith("'没有数据文件，请先导入数据文件！"));
  EXPECT_EQ(h.s().settings().code, "");
  // The empty code still becomes the current one and the chart follows the base period.
  EXPECT_EQ(h.s().instrumentLoader().CurCode(), "");
  EXPECT_EQ(h.s().chart().Options().period, wsmin1);
  EXPECT_EQ(h.s().chart().Data().BarCount(), 0);
  EXPECT_TRUE(h.s().active());
}

// "滑点" and "皮肤" are kept like the other settings: after "保存设置" and a restart
// the slippage box reads what was saved and the orders pay it.
TEST(Settings, SlippageAndSkinSurviveARestart) {
  Harness h;
  h.writeBars("RBL8", dayBars(20240102, {100, 101, 102}));
  h.s().lifeCycle().Startup();
  h.s().settingsEditor().SetSlippage("1");
  EXPECT_EQ(h.s().account().huaPoint, 1);  // at once, not only at the next instrument
  h.s().settings().quantity = "1";
  h.s().orderDesk().KeyS();
  const double price = h.s().account().jsj();
  EXPECT_NEAR(h.s().account().kdccj, price - 0.0001, 1e-9);
  h.s().orderDesk().KeyZ();
  h.s().settingsEditor().SetSkin(2);
  h.s().lifeCycle().SaveSettings();
  IniFile ini(h.home.path() / "config.ini");
  EXPECT_EQ(ini.readString("kvtalice", "滑点"), "1");
  EXPECT_EQ(ini.readString("kvtalice", "皮肤"), "2");

  CollectingSink sink;
  TrainingSession again(sink);
  ASSERT_TRUE(again.lifeCycle().LoginWithoutService("alice"));
  again.lifeCycle().Startup();
  EXPECT_EQ(again.settings().slippage, "1");
  EXPECT_EQ(again.settings().skin, 2);
  EXPECT_EQ(again.account().huaPoint, 1);
  again.settings().quantity = "1";
  again.orderDesk().KeyS();
  EXPECT_NEAR(again.account().kdccj, again.account().jsj() - 0.0001, 1e-9);
  // "重置" reads the settings again: the slippage stays applied.
  again.lifeCycle().xtcsh();
  EXPECT_EQ(again.account().huaPoint, 1);
}

TEST(Settings, SkinIsKeptWhenChosenAndBadValuesFallBack) {
  Harness h;
  h.s().settingsEditor().SetSkin(1);
  h.s().settingsEditor().SetSkin(7);  // not a skin: nothing changes
  EXPECT_EQ(h.s().settings().skin, 1);
  EXPECT_EQ(IniFile(h.home.path() / "config.ini").readString("kvtalice", "皮肤"), "1");
  {
    CollectingSink sink;
    TrainingSession again(sink);
    ASSERT_TRUE(again.lifeCycle().LoginWithoutService("alice"));
    again.lifeCycle().xtcsh();  // no "保存设置" and no exit in between
    EXPECT_EQ(again.settings().skin, 1);
  }
  IniFile ini(h.home.path() / "config.ini");
  ini.writeString("kvtalice", "皮肤", "9");
  ini.writeString("kvtalice", "滑点", "x");
  std::string error;
  ASSERT_TRUE(ini.saveAs(h.home.path() / "config.ini", &error)) << error;
  h.s().lifeCycle().xtcsh();
  EXPECT_EQ(h.s().settings().skin, 0);
  EXPECT_EQ(h.s().account().huaPoint, 0);
}

// The funds box is for the next account initialisation; the archive keeps the
// funds its run started with. The page shows both, and initialising makes them one.
TEST(Settings, FundsOfTheArchiveAndOfTheNextInitialisation) {
  Harness h;
  h.writeBars("TST", dayBars(20240102, std::vector<double>(40, 100)));
  h.load("TST", 0, 1, "1000000");
  h.s().settingsEditor().SetInitialFunds("50000");
  EXPECT_EQ(h.s().settingsEditor().ArchiveInitialFunds(), "1000000");
  EXPECT_EQ(h.s().settings().initialFunds, "50000");
  h.s().settings().barNumber = "25";
  h.s().settings().initialBars = "10";
  h.s().settingsEditor().InitialiseAccount(kYes);
  EXPECT_EQ(h.s().settingsEditor().ArchiveInitialFunds(), "50000");
  EXPECT_DOUBLE_EQ(h.s().account().kyzj, 50000);
  EXPECT_EQ(h.s().settings().barNumber, "1");
  h.s().context().currentArchive.clear();
  EXPECT_EQ(h.s().settingsEditor().ArchiveInitialFunds(), "");
}

}  // namespace
}  // namespace corvane::sessiontest
