// The replay and the run's life cycle on their own: a clock, a chart, an order
// desk, an account and settings of their own, no training session around them.
// Steps reveal the clock's next bars into the chart and mark the account at the
// clock's present; what the run forbids is refused through its calls; a timer's
// refusal goes to the status-bar route. Ending the run closes the position at the
// clock's present, once the trader agrees, and finishes the archive.
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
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
#include "session/instrument_loader.h"
#include "session/replay_control.h"
#include "session/run_life_cycle.h"
#include "session/settings_editor.h"
#include "session/session_fixture.h"
#include "trading/account.h"
#include "trading/archive.h"
#include "trading/sxf.h"

namespace corvane {
namespace {

using sessiontest::Bar;
using sessiontest::dayBars;
using sessiontest::TestCatalogue;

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
    sessiontest::writeBarFile(file, bars);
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

  std::vector<std::string> tradeRows() {
    std::vector<TradeListLine> lines;
    store.LoadArchiveTrades(context.currentArchive, lines);
    std::vector<std::string> out;
    for (const auto& l : lines)  // the columns keep numbers as text ("2.0000"): read back as numbers
      out.push_back(l.value("sTradeDirect") + " " + formatShort(strToFloatDef(l.value("sQuantity"), -1)) + " @" +
                    formatShort(strToFloatDef(l.value("sPrice"), -1)));
    return out;
  }
};

// The other parts a life cycle works on, over the same objects.
struct LifeCycleAlone : ReplayAlone {
  TSxf fees{10, 0.2, 0.003, 0.003, sink};
  std::mt19937_64 rng{7};
  std::unique_ptr<InstrumentLoader> loader;
  std::unique_ptr<SettingsEditor> editor;
  std::unique_ptr<RunLifeCycle> lifeCycle;

  LifeCycleAlone(const std::vector<Bar>& bars, int shownRow) : ReplayAlone(bars, shownRow) {
    loader = std::make_unique<InstrumentLoader>(InstrumentLoader::Links{
        settings, account, fees, clock, chart, instruments, rng, blind, *desk, *replay, calls});
    editor = std::make_unique<SettingsEditor>(SettingsEditor::Links{
        settings, account, chart, context, store, sink, blind, active, *loader, *replay, calls});
    lifeCycle = std::make_unique<RunLifeCycle>(RunLifeCycle::Links{clock, account, settings, context, store, chart,
                                                                   instruments, sink, blind, active, *desk, *replay,
                                                                   *loader, *editor, calls, &catalogue});
    calls.onSaveReplayState = [this] { lifeCycle->saveReplayState(); };
  }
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
  EXPECT_DOUBLE_EQ(r.account.floatingProfit, (103 - opened) * kMultiplier);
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
  EXPECT_DOUBLE_EQ(r.account.floatingProfit, (103 - opened) * kMultiplier);
  ASSERT_TRUE(r.replay->SwitchPeriod(wsmin1));

  // Automatic play to the end of the data: the last refusal goes to the status
  // bar, not into a box, and the play stops.
  r.replay->TogglePlay();
  ASSERT_TRUE(r.replay->autoPlayOn());
  for (int tick = 0; tick < 10 && r.replay->autoPlayOn(); ++tick) r.replay->AutoPlayTick();
  EXPECT_FALSE(r.replay->autoPlayOn());
  EXPECT_EQ(r.present(), closes.back());
  EXPECT_EQ(r.chart.Data().BarCount(), static_cast<int>(closes.size()));
  EXPECT_DOUBLE_EQ(r.account.floatingProfit, (closes.back() - opened) * kMultiplier);
  EXPECT_TRUE(r.refusals.empty()) << (r.refusals.empty() ? "" : r.refusals.front());
  EXPECT_EQ(r.statusNotes, std::vector<std::string>{"已到数据最新时间，请补充数据包！"});
}

TEST(LifeCycleAlone, EndingTheRunClosesThePositionAtTheClocksPresentOnlyOnceTheTraderAgrees) {
  LifeCycleAlone r(dayBars(20240102, {100, 101, 102, 103, 104, 105}), 2);
  r.active = false;
  r.lifeCycle->NewTraining("1000000", "", {});
  ASSERT_TRUE(r.active);
  ASSERT_FALSE(r.context.currentArchive.empty());
  r.account.sxf = Rsxf{"TT", kMultiplier, 0.1, 0, 0};
  r.desk->GetCondition();
  r.settings.quantity = "1";
  r.desk->PressLongOpen();
  ASSERT_EQ(r.account.ddcc, 1);
  r.replay->NextBar();
  ASSERT_EQ(r.present(), 103);

  std::vector<std::string> asked;
  const auto answer = [&asked](bool yes) {
    return [&asked, yes](const std::string& question) {
      asked.push_back(question);
      return yes;
    };
  };
  r.lifeCycle->StopTraining(answer(false));
  EXPECT_TRUE(r.active);
  EXPECT_EQ(r.account.ddcc, 1);
  EXPECT_EQ(r.store.LoadArchiveRow(r.context.currentArchive)->bStop, "N");

  r.lifeCycle->StopTraining(answer(true));
  EXPECT_EQ(asked, std::vector<std::string>(2, "当前还有持仓，结束训练前将按现价平仓，是否继续？"));
  EXPECT_TRUE(r.refusals.empty()) << (r.refusals.empty() ? "" : r.refusals.front());
  EXPECT_FALSE(r.active);
  EXPECT_EQ(r.account.zcc(), 0);
  EXPECT_EQ(r.tradeRows(), (std::vector<std::string>{"多开 1 @102", "多平 1 @103"}));
  const auto row = r.store.LoadArchiveRow(r.context.currentArchive);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->bStop, "Y");
  // The finished archive keeps the replay where it stood: the row of the present.
  EXPECT_EQ(strToIntDef(row->dqh, -1), 3);
}

}  // namespace
}  // namespace corvane
