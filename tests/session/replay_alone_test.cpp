// The replay on its own: a clock, a chart, an order desk, an account and settings
// of its own, no training session around it. Steps reveal the clock's next bars
// into the chart and mark the account at the clock's present; what the run forbids
// is refused through its calls; a timer's refusal goes to the status-bar route.
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chart/tgp.h"
#include "common/format.h"
#include "common/messages.h"
#include "common/paths.h"
#include "market/instruments.h"
#include "market/replay_clock.h"
#include "session/order_desk.h"
#include "session/replay_control.h"
#include "session/session_fixture.h"
#include "trading/account.h"
#include "trading/archive.h"

namespace corvane {
namespace {

using sessiontest::Bar;
using sessiontest::dayBars;
using sessiontest::TestCatalogue;

void writeMinuteFile(const std::filesystem::path& file, const std::vector<Bar>& bars) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  for (const Bar& b : bars)
    out << b.date << "," << (b.time < 1000 ? "0" : "") << b.time << "," << formatNum(b.open) << ","
        << formatNum(b.high) << "," << formatNum(b.low) << "," << formatNum(b.close) << ",100.0000,50.0000\r\n";
}

constexpr double kMultiplier = 10;  // the contract's value of one point

struct ReplayAlone {
  testing::TempDir home;
  CollectingSink sink;
  TestCatalogue catalogue;
  TqhAcount account{10000, 0, 0, 0, 0};
  SessionSettings settings;
  ReplayClock clock{&sink};
  TGP chart{&catalogue, {"MACD"}};
  ArchiveContext context;
  ArchiveStore store{context, sink};
  TInstrumentTable instruments;
  std::optional<BlindRun> blind;
  bool active = true;
  SessionCalls calls;
  std::vector<std::string> refusals;     // in a message box
  std::vector<std::string> statusNotes;  // said in the status bar while a timer's step runs
  bool inStatusBar = false;
  int viewsFollowed = 0;
  std::unique_ptr<OrderDesk> desk;
  std::unique_ptr<ReplayControl> replay;

  ReplayAlone(const std::vector<Bar>& bars, int shownRow) {
    setProgramDir(home.path());
    const auto file = home.path() / "mindata" / "TT.txt";
    writeMinuteFile(file, bars);
    clock.SetRange(0, shownRow);
    clock.Load(file);
    clock.SetWholeNewest(true);
    account.csh(1000000);
    account.sxf = Rsxf{"TT", kMultiplier, 0.1, 0, 0};  // no fees: the profit is the price move
    account.scode = "TT";
    context.loginKey = context.userName = "kvtbob";
    store.CreateArchiveDatabase();
    store.LoginArchive(context.loginKey);
    calls.onRefuse = [this](const std::string& t) { (inStatusBar ? statusNotes : refusals).push_back(t); };
    desk = std::make_unique<OrderDesk>(OrderDesk::Links{
        account, settings, clock, chart, context, store, active, calls,
        [this] { return std::pair{replay->signalProgram(), replay->signalPeriod()}; }});
    replay = std::make_unique<ReplayControl>(ReplayControl::Links{
        clock, chart, *desk, settings, account, active, blind, instruments, sink, calls,
        [this] { ++viewsFollowed; },
        [this](const std::function<void()>& step) {
          inStatusBar = true;
          step();
          inStatusBar = false;
        }});
    replay->ShowBasePeriod();
    replay->RedrawChart();
  }
  ~ReplayAlone() { setProgramDir(executableDir()); }

  double present() const { return clock.presentPrice().value_or(-1); }
};

TEST(ReplayAlone, StepsMarkTheAccountFromItsOwnClockAndRefuseWhatTheRunForbids) {
  const std::vector<double> closes{100, 101, 102, 103, 104, 105};
  ReplayAlone r(dayBars(20240102, closes), 2);
  ASSERT_EQ(r.present(), 102);
  EXPECT_EQ(r.chart.Data().BarCount(), 3);

  // No run going on: nothing moves.
  r.active = false;
  r.replay->NextBar();
  EXPECT_EQ(r.refusals, std::vector<std::string>{"请开始训练！"});
  EXPECT_EQ(r.present(), 102);
  r.refusals.clear();
  r.active = true;

  r.desk->GetCondition();
  r.settings.quantity = "1";
  r.desk->PressLongOpen();
  ASSERT_EQ(r.account.ddcc, 1);
  const double opened = r.account.ddccj;
  ASSERT_EQ(opened, 102);

  // One step reveals one bar into the chart, and the account is marked at it.
  const int followedBefore = r.viewsFollowed;
  r.replay->NextBar();
  EXPECT_TRUE(r.refusals.empty()) << (r.refusals.empty() ? "" : r.refusals.front());
  EXPECT_EQ(r.present(), 103);
  EXPECT_EQ(r.chart.Data().BarCount(), 4);
  EXPECT_DOUBLE_EQ(r.chart.Data().LastValue("close"), 103);
  EXPECT_DOUBLE_EQ(r.account.Fdyk, (103 - opened) * kMultiplier);
  EXPECT_GT(r.viewsFollowed, followedBefore);

  // Stepping back with the position open would mark it before it was opened.
  r.replay->StepBack();
  EXPECT_EQ(r.refusals, std::vector<std::string>{"当前未清仓，请清仓后再调整进度！"});
  EXPECT_EQ(r.present(), 103);
  r.refusals.clear();

  // Another period shown: the present and the account stay.
  ASSERT_TRUE(r.replay->SwitchPeriod(wsMin5));
  EXPECT_EQ(r.present(), 103);
  EXPECT_DOUBLE_EQ(r.chart.Data().LastValue("close"), 103);
  EXPECT_DOUBLE_EQ(r.account.Fdyk, (103 - opened) * kMultiplier);
  ASSERT_TRUE(r.replay->SwitchPeriod(wsmin1));

  // Automatic play to the end of the data: the last refusal goes to the status
  // bar, not into a box, and the play stops.
  r.replay->TogglePlay();
  ASSERT_TRUE(r.replay->autoPlayOn());
  for (int tick = 0; tick < 10 && r.replay->autoPlayOn(); ++tick) r.replay->AutoPlayTick();
  EXPECT_FALSE(r.replay->autoPlayOn());
  EXPECT_EQ(r.present(), closes.back());
  EXPECT_EQ(r.chart.Data().BarCount(), static_cast<int>(closes.size()));
  EXPECT_DOUBLE_EQ(r.account.Fdyk, (closes.back() - opened) * kMultiplier);
  EXPECT_TRUE(r.refusals.empty()) << (r.refusals.empty() ? "" : r.refusals.front());
  EXPECT_EQ(r.statusNotes, std::vector<std::string>{"已到数据最新时间，请补充数据包！"});
}

}  // namespace
}  // namespace corvane
