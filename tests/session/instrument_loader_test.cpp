// The instrument of a run: the code box, the lookup list, "随机训练" and loading
// at a range with their refusals, the contract's defaults and the data file listing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "session_fixture.h"

namespace corvane::sessiontest {
namespace {

const TrainingSession::Confirm kNo = [](const std::string&) { return false; };

TEST(Instrument, ChangeRefusals) {
  Harness h;
  h.writeBars("TST", dayBars(20240102, {100, 101, 102}));
  h.writeBars("OTHER", dayBars(20240102, {200, 201, 202}));
  h.load("TST", 0, 1);
  h.s().settingsEditor().SetTips(true);

  h.s().instrumentLoader().EnterCode("NOPE");
  EXPECT_THAT(h.texts().back(), ::testing::StartsWith("文件："));
  EXPECT_THAT(h.texts().back(), ::testing::EndsWith("NOPE.TXT不存在"));
  EXPECT_EQ(h.s().settings().code, "TST");  // the box shows the instrument again

  h.s().settings().quantity = "1";
  h.s().orderDesk().KeyB();
  for (auto change : {+[](TrainingSession& s) { s.instrumentLoader().EnterCode("OTHER"); },
                      +[](TrainingSession& s) { s.instrumentLoader().PickListEntry("OTHER=OTHER=9"); },
                      +[](TrainingSession& s) { s.instrumentLoader().RandomTraining(); },
                      +[](TrainingSession& s) { s.instrumentLoader().LoadAtRange("OTHER", 0, 1); }}) {
    h.sink.messages.clear();
    change(h.s());
    EXPECT_THAT(h.texts(), ::testing::ElementsAre("当前未清仓，请清仓后更换！"));
    EXPECT_EQ(h.s().account().scode, "TST");
    EXPECT_DOUBLE_EQ(h.s().chart().Data().LastValue("close"), 100);  // 09:02 at its open
  }

  h.s().orderDesk().KeyZ();
  h.s().instrumentLoader().EnterCode("other");  // file names match without regard to case
  EXPECT_TRUE(h.saw("数据载入成功！"));
  EXPECT_EQ(h.s().account().scode, "other");
}

TEST(Instrument, ContractDefaultsAndSlippage) {
  Harness h;
  h.writeBars("TST", dayBars(20240102, {100, 101}));
  h.s().settings().slippage = "10";
  h.s().settingsEditor().SetFeeMode(FeeModel::phd);
  h.load("TST", 0, 1);
  EXPECT_DOUBLE_EQ(h.s().account().sxf.nhycs, 10);
  EXPECT_DOUBLE_EQ(h.s().account().sxf.fBzjbl, 1.0);
  EXPECT_DOUBLE_EQ(h.s().account().sxf.fmrf, 0.0006);
  EXPECT_EQ(h.s().account().huaPoint, 10);
  EXPECT_EQ(h.s().account().nmode, FeeModel::phd);
  EXPECT_EQ(h.s().account().sxf.sCode, "TST");
}

TEST(Instrument, RandomTrainingRepeatsItselfUnderTheSameSeed) {
  // Code and start row of a random training run, in a fresh session with the given seed.
  auto randomRun = [](std::uint64_t seed) {
    Harness h(seed);
    std::vector<double> closes(400);
    for (std::size_t i = 0; i < closes.size(); ++i) closes[i] = 100 + static_cast<double>(i % 17);
    for (const char* code : {"AA", "BB", "CC", "DD"}) h.writeBars(code, dayBars(20240102, closes));
    h.s().settings().initialBars = "20";
    h.s().lifeCycle().NewTraining("100000", "test", kNo);
    h.s().instrumentLoader().RandomTraining();
    EXPECT_EQ(h.s().stock().lastrow() - h.s().stock().startrow, 20);
    return h.s().instrumentLoader().CurCode() + "@" + std::to_string(h.s().stock().startrow);
  };
  std::set<std::string> runs;
  for (std::uint64_t seed : {1, 2, 3, 4}) {
    const std::string first = randomRun(seed);
    EXPECT_EQ(randomRun(seed), first) << "seed " << seed;
    runs.insert(first);
  }
  EXPECT_GT(runs.size(), 1u);  // the seed decides, not a constant
  // Without a seed a run still starts somewhere in the file.
  Harness h(std::nullopt);
  h.writeBars("AA", dayBars(20240102, std::vector<double>(100, 100)));
  h.s().settings().initialBars = "20";
  h.s().instrumentLoader().RandomTraining();
  EXPECT_EQ(h.s().instrumentLoader().CurCode(), "AA");
  EXPECT_EQ(h.s().stock().lastrow() - h.s().stock().startrow, 20);
}

TEST(Instrument, PickRandomCodeListsEveryFileBreadthFirst) {
  Harness h;
  h.writeBars("B1", dayBars(20240102, {1}));
  h.writeBars("A1", dayBars(20240102, {1}));
  std::filesystem::create_directories(h.home.path() / "mindata" / "sub");
  std::filesystem::copy_file(h.home.path() / "mindata" / "A1.txt", h.home.path() / "mindata" / "sub" / "C1.txt");
  const std::string code = h.s().instrumentLoader().PickRandomCode();
  EXPECT_THAT(h.s().instrumentLoader().codeList(), ::testing::ElementsAre("A1", "B1", "C1"));
  EXPECT_THAT(h.s().instrumentLoader().funclist(), ::testing::ElementsAre("A1=A1=9", "B1=B1=9", "C1=C1=9"));
  EXPECT_THAT(h.s().instrumentLoader().codeList(), ::testing::Contains(code));
}

}  // namespace
}  // namespace corvane::sessiontest
