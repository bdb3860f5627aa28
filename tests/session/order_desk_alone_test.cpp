// The order desk on its own: an account, settings, a replay clock, a chart and an
// archive of its own, no training session around it. A keyed order opens at the
// clock's present price, and a stop typed during the position closes it on the
// next revealed bar that reaches it, with the note, the mark and the trade rows.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chart/tgp.h"
#include "common/format.h"
#include "common/messages.h"
#include "common/paths.h"
#include "market/replay_clock.h"
#include "session/order_desk.h"
#include "session/session.h"
#include "session/session_fixture.h"
#include "trading/account.h"
#include "trading/archive.h"

namespace corvane {
namespace {

using sessiontest::Bar;
using sessiontest::dayBars;
using sessiontest::TestCatalogue;

// Everything the desk is given, and what it says through its calls.
struct DeskAlone {
  testing::TempDir home;
  CollectingSink sink;
  TestCatalogue catalogue;
  TqhAcount account{10000, 0, 0, 0, 0};
  SessionSettings settings;
  ReplayClock clock{&sink};
  TGP chart{&catalogue, {"MACD"}};
  ArchiveContext context;
  ArchiveStore store{context, sink};
  bool active = true;
  SessionCalls calls;
  std::vector<std::string> tips, refusals;
  std::vector<std::pair<std::string, int>> notes;
  std::unique_ptr<OrderDesk> desk;

  explicit DeskAlone(const std::vector<Bar>& bars, int shownRow) {
    setProgramDir(home.path());
    const auto file = home.path() / "mindata" / "TT.txt";
    sessiontest::writeBarFile(file, bars);
    clock.SetRange(0, shownRow);
    clock.Load(file);
    clock.SetWholeNewest(true);
    account.csh(1000000);
    account.sxf = Rsxf{"TT", 10, 0.1, 0, 0};  // no fees: the profit is the price move
    account.scode = "TT";
    context.loginKey = context.userName = "kvtbob";
    store.CreateArchiveDatabase();
    store.LoginArchive(context.loginKey);
    calls.onTip = [this](const std::string& t) { tips.push_back(t); };
    calls.onRefuse = [this](const std::string& t) { refusals.push_back(t); };
    calls.onNote = [this](const std::string& t, int ms) { notes.emplace_back(t, ms); };
    desk = std::make_unique<OrderDesk>(
        OrderDesk::Links{account, settings, clock, chart, context, store, active, calls, {}});
  }
  ~DeskAlone() { setProgramDir(executableDir()); }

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

TEST(OrderDeskAlone, KeyedOrderOpensAtTheClockAndATypedStopClosesItOnTheNextBar) {
  // Closes 100..103, then a bar falling through 98 (open 103, low 95).
  DeskAlone d(dayBars(20240102, {100, 101, 102, 103, 96, 97}), 3);
  ASSERT_TRUE(d.clock.presentPrice());
  ASSERT_EQ(*d.clock.presentPrice(), 103);

  d.desk->GetCondition();  // marks the account at the clock's present
  d.settings.quantity = "2";
  d.desk->PressLongOpen();
  EXPECT_TRUE(d.refusals.empty()) << (d.refusals.empty() ? "" : d.refusals.front());
  EXPECT_EQ(d.account.ddcc, 2);
  EXPECT_EQ(d.tips, std::vector<std::string>{"开多仓成功！"});
  EXPECT_EQ(d.chart.K_Main().BSMark.size(), 1u);
  EXPECT_NE(d.desk->positionText(), "交易参数");

  d.settings.autoStops = true;
  d.desk->TypeStop("98");
  const auto step = d.clock.Advance(wsmin1, wsmin1, false);
  ASSERT_TRUE(step);
  d.desk->watchStep(step->before, step->secondHalf);

  EXPECT_EQ(d.account.zcc(), 0);
  // Long 2 lots from 103 out at the stop 98, 10 a point: (98 - 103) * 2 * 10.
  ASSERT_EQ(d.notes.size(), 1u);
  EXPECT_EQ(d.notes[0].first, AutoStopNote(false, 2, 0, 98, -100));
  EXPECT_EQ(d.notes[0].second, kAutoStopNoteMs);
  EXPECT_EQ(d.chart.K_Main().BSMark.size(), 2u);
  EXPECT_EQ(d.tradeRows(), (std::vector<std::string>{"多开 2 @103", "多平 2 @98"}));
}

}  // namespace
}  // namespace corvane
