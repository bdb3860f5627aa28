// The picture of a trade shows the chart up to the bar the trade was made in:
// for a stop or target exit on every road a step can take (one base bar, several
// base bars of a longer period, the two halves of a two-step bar, the rest of a
// day in the time-sharing view, its tick replay).
#include <gtest/gtest.h>

#include <functional>

#include "common/format.h"
#include "session_fixture.h"

namespace corvane::sessiontest {
namespace {

// What the chart's newest drawn bar (or the time-sharing view's newest tick) was
// when a picture was taken.
struct Drawn {
  bool timeSharing = false;
  int date = 0, time = 0;
};

Drawn newestDrawn(TGP& chart) {
  Drawn d;
  d.timeSharing = chart.Options().showTimeSharing;
  if (d.timeSharing) {
    const Tbian* time = chart.FS_Main().GetBian("time");
    d.time = time && time->len > 0 ? static_cast<int>(chart.FS_Main().GetLast("time")) : -1;
  } else {
    d.date = static_cast<int>(chart.K_Main().GetLast("date"));
    d.time = static_cast<int>(chart.K_Main().GetLast("time"));
  }
  return d;
}

// Day 1 (2024-01-02): rows 0-4; day 2 (2024-01-03): rows 5-14, a dip to 100 at 09:06 (row 10).
std::vector<Bar> twoDays() {
  auto bars = dayBars(20240102, {120, 121, 122, 123, 124});
  auto day = dayBars(20240103, {125, 126, 126, 127, 127, 126, 127, 128, 128, 129});
  day[5].low = 100;
  bars.insert(bars.end(), day.begin(), day.end());
  return bars;
}

TEST(TradePictures, AStopExitIsPicturedWithItsBar) {
  enum class Road { BaseStep, PeriodStep, TwoStep, TimeSharingDay, TickReplay };
  const std::pair<Road, const char*> roads[] = {{Road::BaseStep, "one base bar a step"},
                                                {Road::PeriodStep, "5-minute bars, a step reveals five"},
                                                {Road::TwoStep, "two-step bars"},
                                                {Road::TimeSharingDay, "the rest of the day in the time-sharing view"},
                                                {Road::TickReplay, "the time-sharing view's tick replay"}};
  for (const auto& [road, what] : roads) {
    SCOPED_TRACE(what);
    Harness h;
    h.writeBars("TST", twoDays());
    h.load("TST", 0, 6);  // the present: 2024-01-03 09:02
    TrainingSession& s = h.s();
    std::vector<Drawn> pictures;
    s.snapshot = [&](const std::filesystem::path&) {
      pictures.push_back(newestDrawn(s.chart()));
      return true;
    };
    if (road == Road::PeriodStep) {
      s.replay().SwitchPeriod(wsMin5);
      s.settings().step = StepMode::Current;
    } else {
      s.settings().step = StepMode::Base;
    }
    if (road == Road::TwoStep) s.settings().mode = TrainingMode::TwoStep;
    if (road == Road::TimeSharingDay || road == Road::TickReplay) s.replay().ToggleTimeSharing();
    s.settings().quantity = "1";
    s.orderDesk().PressLongOpen();
    ASSERT_EQ(s.account().ddcc, 1);
    s.settings().autoStops = true;
    s.settings().stopPrice = "110";
    s.settings().targetPrice = "500";
    for (int i = 0; i < 20 && s.account().ddcc > 0; ++i) {
      if (road == Road::TickReplay) s.replay().TickReplayTick();
      else s.replay().NextBar();
    }
    ASSERT_EQ(s.account().ddcc, 0);
    std::vector<TradeListLine> rows;
    s.archive().LoadArchiveTrades(s.context().currentArchive, rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].value("sDate"), "20240103-906");
    EXPECT_EQ(rows[1].value("sReason"), "止损单");
    ASSERT_EQ(pictures.size(), 2u);
    const Drawn& exit = pictures[1];
    if (exit.timeSharing) {
      EXPECT_GE(exit.time, 906);
    } else {
      EXPECT_EQ(exit.date, 20240103);
      EXPECT_GE(exit.time, 906);
    }
  }
}

// The reason column of every row: what made the order.
std::vector<std::string> reasons(Harness& h) {
  std::vector<TradeListLine> rows;
  h.s().archive().LoadArchiveTrades(h.s().context().currentArchive, rows);
  std::vector<std::string> out;
  for (const TradeListLine& l : rows) out.push_back(l.value("sTradeDirect") + " " + l.value("sReason"));
  return out;
}

TEST(TradeReasons, EachRowSaysWhatMadeTheOrder) {
  {
    SCOPED_TRACE("the trader's button and key, then 反手 (both of its rows)");
    Harness h;
    h.writeBars("TST", dayBars(20240102, {100, 100, 100}));
    h.load("TST", 0, 1);
    h.s().settings().quantity = "1";
    h.s().orderDesk().PressLongOpen();
    h.s().orderDesk().KeyB();
    h.s().orderDesk().PressReverse();
    h.s().orderDesk().KeyZ();
    EXPECT_EQ(reasons(h), (std::vector<std::string>{"多开 理由", "多开 理由", "多平 反手", "空开 反手", "空平 理由"}));
  }
  {
    SCOPED_TRACE("a margin call");
    Harness h;
    h.writeBars("TST", {{20240102, 901, 100, 100, 100, 100}, {20240102, 902, 100, 111, 99, 110}});
    h.load("TST", 0, 0, "2100");
    h.s().settings().quantity = "1";
    h.s().orderDesk().KeyB();
    h.s().orderDesk().KeyS();
    h.s().replay().NextBar();  // 110: the funds below 0
    EXPECT_EQ(reasons(h), (std::vector<std::string>{"多开 理由", "空开 理由", "多平 强平", "空平 强平"}));
  }
  {
    SCOPED_TRACE("the main formula's signals");
    Harness h;
    h.catalogue.texts["SIG"] = "S:C*0+1;";
    h.writeBars("TST", dayBars(20240102, {100, 100, 100}));
    h.load("TST", 0, 1);
    ASSERT_TRUE(h.s().chart().Formulas().LoadWfc(h.s().chart().K_Main(), "SIG"));
    h.s().orderDesk().OpenLong(2);
    h.s().orderDesk().GetCondition();
    h.s().orderDesk().SignalTrade(1);
    h.s().settings().quantity = "1";
    h.s().orderDesk().PressLongOpen();  // the trader's again afterwards
    EXPECT_EQ(reasons(h), (std::vector<std::string>{"多开 理由", "多平 信号", "空开 信号", "多开 理由"}));
  }
}

// A refusal is said in one place: a box for a button, the status bar for a key
// and for automatic play, the window's own place when it asks for it.
TEST(Refusals, OnePlaceForEachRefusal) {
  Harness h;
  h.writeBars("TST", dayBars(20240102, {100, 100}));
  h.load("TST", 0, 0);
  TrainingSession& s = h.s();
  s.settings().quantity = "abc";
  auto noteSerial = [&] { return s.statusNote().serial; };
  struct Seen {
    std::size_t boxes;
    std::uint64_t notes;
  };
  auto run = [&](const std::function<void()>& act) {
    const std::size_t boxes = h.sink.messages.size();
    const std::uint64_t notes = noteSerial();
    act();
    return Seen{h.sink.messages.size() - boxes, noteSerial() - notes};
  };
  Seen seen = run([&] { s.orderDesk().PressLongOpen(); });
  EXPECT_EQ(seen.boxes, 1u);
  EXPECT_EQ(seen.notes, 0u);

  seen = run([&] { s.WindowKeyDown(WindowKey::Letter, 'b', true, false, false); });  // Ctrl+B
  EXPECT_EQ(seen.boxes, 0u);
  EXPECT_EQ(seen.notes, 1u);

  s.replay().NextBar();  // the last bar: one more step has nothing to reveal
  seen = run([&] { s.WindowKeyDown(WindowKey::PageDown, 0, false, false, false); });
  EXPECT_EQ(seen.boxes, 0u);
  EXPECT_EQ(seen.notes, 1u);
  EXPECT_NE(s.statusNote().text.find("已到数据最新时间"), std::string::npos) << s.statusNote().text;

  seen = run([&] { s.replay().NextBar(); });  // the button
  EXPECT_EQ(seen.boxes, 1u);
  EXPECT_EQ(seen.notes, 0u);

  s.replay().TogglePlay();
  seen = run([&] { s.replay().AutoPlayTick(); });
  EXPECT_EQ(seen.boxes, 0u);
  EXPECT_EQ(seen.notes, 1u);
  EXPECT_FALSE(s.replay().autoPlayOn());

  std::string said;
  seen = run([&] {
    const TrainingSession::RefusalRoute inTheWindow(s, [&](const std::string& t) { said = t; });
    s.orderDesk().PlaceOrder({.kind = OrderKind::BuyLimit, .price = 200, .lots = 1});
  });
  EXPECT_EQ(seen.boxes, 0u);
  EXPECT_EQ(seen.notes, 0u);
  EXPECT_FALSE(said.empty());
  // The route ends with its scope.
  seen = run([&] { s.orderDesk().PlaceOrder({.kind = OrderKind::BuyLimit, .price = 200, .lots = 1}); });
  EXPECT_EQ(seen.boxes, 1u);
}

}  // namespace
}  // namespace corvane::sessiontest
