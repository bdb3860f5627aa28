#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "chart/chart_feed.h"
#include "chart_fixture.h"
#include "common/paths.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

class FillChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setProgramDir(dir.path());
    chart = std::make_unique<TGP>(&catalogue);
    chart->OnError = [this](const std::string& e) { errors.push_back(e); };
    chart->SetSize(1000, 618);
  }
  // n daily bars: date = index, open i, high i + 2, low i - 1, close i + 1, quantities 3i and 5i.
  void daily(int n) {
    auto& bars = stock.DMP[wsDay].value;
    bars.clear();
    for (int i = 0; i < n; ++i) {
      Price p;
      p.Srq = i;
      p.Ssj = 930;
      p.Spk = static_cast<float>(i);
      p.Spg = p.Spk + 2;
      p.Spd = p.Spk - 1;
      p.Sps = p.Spk + 1;
      p.Scjl = 3.0f * i;
      p.Scje = 5.0f * i;
      bars.push_back(p);
    }
  }
  double at(const char* series, int index) { return chart->K_Main().check(series)->value[index]; }

  testing::TempDir dir;
  charttest::TestCatalogue catalogue;
  std::unique_ptr<TGP> chart;
  std::vector<std::string> errors;
  NullSink sink;
  Tstock stock{&sink};
};

TEST_F(FillChartTest, HandsOverTheNewest10001Bars) {
  daily(12000);
  FillChart(*chart, stock, true);
  ASSERT_EQ(chart->Data().BarCount(), 10001);
  EXPECT_EQ(at("date", 0), 1999);
  EXPECT_EQ(chart->Data().LastValue("date"), 11999);
  EXPECT_EQ(at("amount", 0), 3.0 * 1999);  // amount from the first quantity column
  EXPECT_EQ(at("vol", 0), 5.0 * 1999);     // vol from the second
  EXPECT_EQ(chart->Data().LastValue("high"), 12001);
  EXPECT_FALSE(chart->Options().showBar3d);
  EXPECT_EQ(chart->Options().period, wsDay);
  EXPECT_DOUBLE_EQ(chart->K_Main().GetLast("ma1"), 11999);  // the indicator ran on the new bars
  EXPECT_EQ(chart->View().LeftBar(), 10001 - 176);
  EXPECT_TRUE(errors.empty());
}

// The account is marked from the replay series, not here (see the session's run tests).
TEST_F(FillChartTest, OpenOnlyLastBarShowsItsOpen) {
  daily(5);
  FillChart(*chart, stock, false);
  ASSERT_EQ(chart->Data().BarCount(), 5);
  for (const char* s : {"open", "high", "low", "close"}) EXPECT_EQ(chart->Data().LastValue(s), 4) << s;
  EXPECT_EQ(at("close", 3), 4);  // earlier bars whole
  EXPECT_EQ(at("high", 3), 5);
}

TEST_F(FillChartTest, APeriodWithoutBarsChangesNothing) {
  daily(20);
  FillChart(*chart, stock, true);
  chart->SetOption(&ChartOptions::period, wsMin5);
  FillChart(*chart, stock, true);
  EXPECT_EQ(chart->Data().BarCount(), 20);
  chart->SetOption(&ChartOptions::period, wsNone);
  FillChart(*chart, stock, true);
  EXPECT_EQ(chart->Data().BarCount(), 20);
}

TEST_F(FillChartTest, RefillingShrinksAndGrowsTheSeries) {
  daily(30);
  FillChart(*chart, stock, true);
  daily(10);
  FillChart(*chart, stock, true);
  EXPECT_EQ(chart->Data().BarCount(), 10);
  EXPECT_EQ(chart->K_Main().check("open")->len, 10);
  EXPECT_EQ(chart->GS(1).GetLast("volume"), 45);
}

// Three trading days of five 1-minute bars each (09:31 .. 09:35), rows 0..14.
std::string threeDays() {
  std::string text;
  const int days[] = {20240102, 20240103, 20240104};
  for (int d = 0; d < 3; ++d)
    for (int m = 0; m < 5; ++m) {
      char line[128];
      float c = 100.0f * (d + 1) + m;
      std::snprintf(line, sizeof line, "%d,%d,%.4f,%.4f,%.4f,%.4f,1.0000,%d.0000\r\n", days[d], 931 + m, c, c + 1,
                    c - 1, c, m + 1);
      text += line;
    }
  return text;
}

class TickTest : public ::testing::Test {
 protected:
  void load(int start, int last) {
    stock.fileName = dir.write("T.txt", threeDays());
    stock.startrow = start;
    stock.Setlastrow(last);
    ASSERT_TRUE(stock.loaddata());
  }
  testing::TempDir dir;
  CollectingSink sink;
  Tstock stock{&sink};
};

// Mid-day the day is listed up to its newest revealed minute; nothing later is
// revealed or listed.
TEST_F(TickTest, MidDayListsTheDayUpToTheNewestRevealedMinute) {
  load(0, 7);  // second day revealed up to 09:33
  Arrtick ticks = GetFsTick(stock, 0, sink);
  ASSERT_EQ(ticks.size(), 3u);
  EXPECT_EQ(stock.nIndex, 7);
  EXPECT_EQ(stock.lastrow(), 7);
  EXPECT_EQ(stock.Bars(wsmin1).size(), 8u);
  EXPECT_EQ(stock.Bars(wsDay).back().Sps, 202);
  EXPECT_EQ(ticks.front().ndate, 20240103);
  EXPECT_EQ(ticks.front().ntime, 931);
  EXPECT_EQ(ticks.back().ntime, 933);
  EXPECT_EQ(ticks.back().close, 202);
  EXPECT_EQ(ticks.back().amount, 3);  // tick amount from the second quantity column
  EXPECT_EQ(ticks.back().vol, 1);
  EXPECT_TRUE(sink.messages.empty());
  // The previous day is listed whole.
  EXPECT_EQ(GetFsTick(stock, 1, sink).size(), 5u);
}

TEST_F(TickTest, DaysBackCountFromTheNewestAndStopAtTheFirst) {
  load(0, 14);
  struct Case {
    int n;
    int date;
  };
  for (Case c : {Case{0, 20240104}, Case{1, 20240103}, Case{2, 20240102}, Case{5, 20240102}}) {
    Arrtick ticks = GetFsTick(stock, c.n, sink);
    ASSERT_EQ(ticks.size(), 5u) << c.n;
    EXPECT_EQ(ticks.front().ndate, c.date) << c.n;
  }
}

TEST_F(TickTest, NoDailyBarsGiveTheMessage) {
  Arrtick ticks = GetFsTick(stock, 0, sink);
  EXPECT_TRUE(ticks.empty());
  ASSERT_EQ(sink.texts(), std::vector<std::string>{"日线为0！"});
}

TEST_F(TickTest, PreviousCloseOfTheDay) {
  load(0, 3);  // one day revealed
  EXPECT_EQ(Pzuoshou(stock).Sps, -10000000.0f);
  load(0, 12);
  Price p = Pzuoshou(stock);
  EXPECT_EQ(p.Srq, 20240103);
  EXPECT_EQ(p.Sps, 204);
  Tstock empty(&sink);
  EXPECT_EQ(Pzuoshou(empty).Sps, -10000000.0f);
}

}  // namespace
}  // namespace corvane
