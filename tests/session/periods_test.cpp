// The one period table: every route (toolbar, pop-up menu, multi-period view,
// corvane-sim) takes its captions and ratios from it, and the ratio follows the
// base data, so a period steps back the same way whichever route chose it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "chart/tgp.h"
#include "session/periods.h"
#include "session_fixture.h"

namespace corvane::sessiontest {
namespace {

TEST(PeriodTable, TheRatioFollowsTheBaseData) {
  struct Case {
    BasePeriod base;
    TWeekStyle period;
    std::optional<int> ratio;
  };
  const Case cases[] = {
      {BasePeriod::Minute, wsmin1, 1},       {BasePeriod::Minute, wsMin5, 5},
      {BasePeriod::Minute, wsMin60, 60},     {BasePeriod::Minute, wsMin240, 240},
      {BasePeriod::Minute, wsMin480, 480},   {BasePeriod::Minute, wsDay, 240},
      {BasePeriod::Minute, wsWeek, 1680},    {BasePeriod::Minute, wsMonth, 5280},
      {BasePeriod::Minute, wsJi, 15840},     {BasePeriod::Minute, wsYear, 60000},
      {BasePeriod::Day, wsDay, 1},           {BasePeriod::Day, wsWeek, 5},
      {BasePeriod::Day, wsMonth, 22},        {BasePeriod::Day, wsJi, 66},
      {BasePeriod::Day, wsYear, 250},
      // not offered: minutes over daily data, and periods only the multi-period view shows
      {BasePeriod::Day, wsmin1, std::nullopt}, {BasePeriod::Day, wsMin240, std::nullopt},
      {BasePeriod::Minute, wsMin120, std::nullopt}, {BasePeriod::Minute, wsDay45, std::nullopt},
      {BasePeriod::Minute, wsFenBi, std::nullopt},  {BasePeriod::Day, wsNone, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(WeekStyleName(c.period)) + (c.base == BasePeriod::Day ? " over days" : " over minutes"));
    EXPECT_EQ(periodRatio(c.base, c.period), c.ratio);
    EXPECT_EQ(PeriodOffered(basePeriodOf(c.base), c.period), c.ratio.has_value());
  }
}

TEST(PeriodTable, CaptionsOfEveryRoute) {
  std::vector<std::string> buttons, menu, multi;
  for (const PeriodRow& r : PeriodTable()) {
    if (!r.button.empty()) buttons.emplace_back(r.button);
    if (!r.caption.empty()) menu.emplace_back(r.caption);
    multi.emplace_back(r.chartCaption);
    // The multi-period menu and the toolbar's hints name a period as the chart's title does.
    EXPECT_EQ(r.chartCaption, ZhouQiCaption(r.period));
    if (!r.caption.empty()) EXPECT_EQ(r.caption, WeekStyleCaption(r.period));
    EXPECT_EQ(FindPeriod(r.period), &r);
  }
  EXPECT_EQ(buttons, (std::vector<std::string>{"1", "3", "5", "10", "15", "30", "60", "日", "周", "月", "季", "年"}));
  EXPECT_EQ(menu, (std::vector<std::string>{"1分钟", "3分钟", "5分钟", "10分钟", "15分钟", "30分钟", "60分钟", "240分钟",
                                            "480分钟", "日线", "周线", "月线", "季度线", "年线"}));
  EXPECT_EQ(multi.size(), 16u);
  EXPECT_EQ(FindPeriod(wsFenBi), nullptr);
}

TEST(PeriodTable, NamesScriptsUse) {
  const std::pair<const char*, std::optional<TWeekStyle>> cases[] = {
      {"5", wsMin5},      {"5min", wsMin5},   {"5分钟", wsMin5},  {"WSMIN5", wsMin5}, {"240", wsMin240},
      {"day", wsDay},     {"日线", wsDay},    {"Week", wsWeek},   {"season", wsJi},   {"季度线", wsJi},
      {"year", wsYear},   {"120", std::nullopt}, {"1680", std::nullopt}, {"", std::nullopt}, {"季线", std::nullopt},
  };
  for (const auto& [text, period] : cases) EXPECT_EQ(parsePeriodName(text), period) << text;
}

// The day chosen over 1-minute data is 240 base bars a shown bar from any route:
// "上一K线" asks for the base period. Over daily data it is the base period.
TEST(PeriodRoutes, TheDayStepsBackAsItsRatioSays) {
  struct Case {
    bool daily;
    TWeekStyle period;
    bool stepsBack;
  };
  const Case cases[] = {{false, wsDay, false}, {false, wsmin1, true}, {false, wsWeek, false},
                        {true, wsDay, true},   {true, wsWeek, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(WeekStyleName(c.period)) + (c.daily ? " over days" : " over minutes"));
    Harness h;
    if (c.daily) {
      h.writeBars("TST", calendarBars(40), true);
    } else {
      h.writeBars("TST", dayBars(20240102, {100, 101, 102, 103, 104, 105}));
    }
    h.s().settingsEditor().SetBasePeriod(c.daily ? BasePeriod::Day : BasePeriod::Minute);
    h.load("TST", 0, 4);
    ASSERT_TRUE(h.s().replay().SwitchPeriod(c.period));
    EXPECT_EQ(h.s().replay().shownRatio(), *periodRatio(h.s().settings().basePeriod, c.period));
    h.s().replay().StepBack();
    EXPECT_EQ(h.s().stock().lastrow(), c.stepsBack ? 3 : 4);
    EXPECT_EQ(h.saw("请切换到基础周期再回退！"), !c.stepsBack);
  }
}

TEST(PeriodRoutes, AMinutePeriodOverDailyDataChangesNothing) {
  Harness h;
  h.writeBars("TST", calendarBars(40), true);
  h.s().settingsEditor().SetBasePeriod(BasePeriod::Day);
  h.load("TST", 0, 4);
  const TWeekStyle shown = h.s().chart().Options().period;
  EXPECT_FALSE(h.s().replay().SwitchPeriod(wsMin5));
  EXPECT_EQ(h.s().chart().Options().period, shown);
  EXPECT_EQ(h.s().replay().shownRatio(), 1);
}

}  // namespace
}  // namespace corvane::sessiontest
