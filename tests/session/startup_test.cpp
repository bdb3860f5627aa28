// What the main window relies on at start-up and while it runs: the first run of a
// new user, one archive however often a user logs in, status notes of the order
// keys, the change notification of the timers, chart error listeners, the
// date positioning pattern and the demo home's contract parameters.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "chart/chart_config.h"
#include "common/ini.h"
#include "common/paths.h"
#include "common/sqlite.h"
#include "market/demo.h"
#include "session_fixture.h"

namespace corvane::sessiontest {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// Keeps only the Error-kind texts of the sink, in the order they arrived, so a check can compare
// against an exact list as well as against an empty one.
std::vector<std::string> errors(const CollectingSink& sink) {
  std::vector<std::string> out;
  for (const auto& [kind, text] : sink.messages)
    if (kind == MessageKind::Error) out.push_back(text);
  return out;
}

// Two days of 200 minute bars each.
std::vector<Bar> twoLongDays() {
  // Each close is 1000 plus a remainder by 23, so it stays within 1000..1022; for example, i = 4
  // gives 28 % 23 = 5, a close of 1005.
  std::vector<double> closes(200);
  for (int i = 0; i < 200; ++i) closes[i] = 1000 + (i * 7) % 23;
  // Both days reuse the same closes; the second day's bars go after the first's, giving 400 bars
  // in date order.
  auto bars = dayBars(20240102, closes);
  auto next = dayBars(20240103, closes);
  bars.insert(bars.end(), next.begin(), next.end());
  return bars;
}

// Counts the archive rows kept for a user name in the home's log.mt3, opened read-only. A count(*)
// query always returns one row, so a single step is enough before its text is read and converted.
std::int64_t archiveCount(const testing::TempDir& home, const std::string& user) {
  auto db = sql::Database::open(home.path() / "log.mt3", sql::OpenMode::ReadOnly);
  auto st = db.prepare("select count(*) from TblMainHis where sUserName=?1");
  st.bind(1, user);
  st.step();
  return std::stoll(st.text(0));
}

// A fresh home holds one bar file and a saved chart whose pane has SAR(10). Start-up must pick
// that file and a random start without reporting the SAR failure that a one-bar chart would cause.
TEST(FirstRun, FreshArchiveStartsAtARandomStartWithoutIndicatorErrors) {
  Harness h;
  h.writeBars("RBL8", twoLongDays());
  // SAR(10) in a pane of the saved chart: over a one-bar chart it fails.
  h.catalogue.texts["SAR"] = "S:SAR(10,2,20);";
  // The pane's formula is set and then saved under "Main", so that start-up reads it back from the
  // saved chart rather than from this session's memory.
  ASSERT_TRUE(h.s().chart().Formulas().SetWFCZY(2, "SAR"));
  ASSERT_TRUE(SaveChartConfig(h.s().chart(), "Main"));
  // Messages raised while preparing the chart are dropped, so only start-up's own errors are
  // checked.
  h.sink.messages.clear();

  h.s().lifeCycle().Startup();
  EXPECT_THAT(errors(h.sink), ::testing::IsEmpty());
  EXPECT_TRUE(h.s().lifeCycle().startedFresh());
  EXPECT_EQ(h.s().instrumentLoader().CurCode(), "RBL8");
  // lastrow minus startrow is 300 and both ends are counted, so 300 + 1 = 301 bars.
  EXPECT_EQ(h.s().chart().Data().BarCount(), 301);  // the initial bars after the start bar
  EXPECT_EQ(h.s().chart().GS(1).pgs, "S:SAR(10,2,20);");
  // The range is kept so a second session can be compared against it after it resumes.
  const int start = h.s().stock().startrow, last = h.s().stock().lastrow();
  EXPECT_EQ(last - start, 300);

  // The archive keeps the instrument and the range: the next start resumes them.
  auto row = h.s().archive().LoadArchiveRow(h.s().context().currentArchive);
  ASSERT_TRUE(row);
  EXPECT_THAT(row->gpdm, HasSubstr("RBL8"));
  // A separate session with its own sink logs in as the same user and must land on the same
  // archive, not open a new one.
  CollectingSink sink;
  TrainingSession again(sink);
  ASSERT_TRUE(again.lifeCycle().LoginWithoutService("alice"));
  EXPECT_EQ(again.context().currentArchive, h.s().context().currentArchive);
  // Because that archive already holds a run, this start-up resumes it rather than starting fresh,
  // and the range must match to the row.
  again.lifeCycle().Startup();
  EXPECT_FALSE(again.lifeCycle().startedFresh());
  EXPECT_EQ(again.stock().startrow, start);
  EXPECT_EQ(again.stock().lastrow(), last);
}

// With no bar file, start-up loads nothing and reports that it is not a fresh start.
TEST(FirstRun, WithoutDataTheStartStaysEmptyAndSaysSo) {
  Harness h;
  h.s().lifeCycle().Startup();
  EXPECT_FALSE(h.s().lifeCycle().startedFresh());
  EXPECT_EQ(h.s().chart().Data().BarCount(), 0);
  // Said once (then the empty code's fee lookup speaks, as at every start without data).
  int said = 0;
  // Each collected text that contains the no-data message adds one, so a repeat of the message
  // would count as 2.
  for (const auto& text : h.texts()) said += text.find("没有数据文件，请先导入数据文件！") != std::string::npos;
  EXPECT_EQ(said, 1);
  EXPECT_THAT(errors(h.sink), ::testing::IsEmpty());
}

// The config names a code ("GONE") that has no bar file; start-up must give it up and draw from
// the files that exist, here only RBL8.
TEST(FirstRun, ConfiguredCodeWithoutFileGivesWayToARandomOne) {
  Harness h;
  h.writeBars("RBL8", twoLongDays());
  IniFile ini;
  // The section is the stored form of the user's name, the same one archiveCount is queried with.
  ini.writeString("kvtalice", "股票代码", "GONE");
  ASSERT_TRUE(ini.saveAs(h.home.path() / "config.ini"));
  h.s().lifeCycle().Startup();
  EXPECT_TRUE(h.s().lifeCycle().startedFresh());
  EXPECT_EQ(h.s().instrumentLoader().CurCode(), "RBL8");
  EXPECT_EQ(h.s().chart().Data().BarCount(), 301);
}

// The harness login counts as the first. Two more sessions for "alice" reuse its archive, and the
// store then holds one row for the user.
TEST(FirstRun, ThreeLoginsLeaveOneArchive) {
  Harness h;  // the first login
  // Each loop session and its sink are destroyed at the end of the iteration, before the next
  // login.
  for (int i = 0; i < 2; ++i) {
    CollectingSink sink;
    TrainingSession again(sink);
    ASSERT_TRUE(again.lifeCycle().LoginWithoutService("alice"));
    EXPECT_EQ(again.context().currentArchive, h.s().context().currentArchive);
  }
  // The stored user name differs from the typed login, so the count is taken under "kvtalice".
  EXPECT_EQ(archiveCount(h.home, "kvtalice"), 1);
  // After "结束训练" the next login starts a new one.
  h.s().lifeCycle().StopTraining();
  CollectingSink sink;
  TrainingSession again(sink);
  ASSERT_TRUE(again.lifeCycle().LoginWithoutService("alice"));
  EXPECT_NE(again.context().currentArchive, h.s().context().currentArchive);
  EXPECT_EQ(archiveCount(h.home, "kvtalice"), 2);
}

// Describes one order-key case. longFirst opens one lot before the key is pressed, and an empty
// note means the key must be accepted without any note.
struct KeyCase {
  const char* name;
  const char* quantity;
  bool longFirst;  // a long position before the key
  char key;
  const char* note;  // empty: accepted, no note
};

// Parameterised over KeyCase; each case's name becomes its suffix in the suite's name.
class OrderKeyTest : public ::testing::TestWithParam<KeyCase> {};

// Four bars are loaded with the range 0..2 and "10000" as the load's last argument. Tips are on in
// every case, and the quantity is set to "1" before any long position is opened.
TEST_P(OrderKeyTest, RefusalsGoToTheStatusBarNotToABox) {
  const KeyCase& c = GetParam();
  Harness h;
  h.writeBars("TST", dayBars(20240102, {100, 101, 102, 103}));
  h.load("TST", 0, 2, "10000");
  h.s().settingsEditor().SetTips(true);
  h.s().settings().quantity = "1";
  // This opening uses quantity "1"; only after it is the case's quantity put in place.
  if (c.longFirst) h.s().orderDesk().KeyB();
  // The sink is cleared and the note's serial recorded, so only what the key itself does is
  // measured.
  h.sink.messages.clear();
  const auto before = h.s().statusNote().serial;
  h.s().settings().quantity = c.quantity;
  // Any key other than 'B' or 'S' presses Z.
  switch (c.key) {
    case 'B': h.s().orderDesk().KeyB(); break;
    case 'S': h.s().orderDesk().KeyS(); break;
    default: h.s().orderDesk().KeyZ(); break;
  }
  // A refusal must never reach the sink, which is where message boxes would go; it goes only to
  // the status note.
  EXPECT_TRUE(h.sink.messages.empty());
  if (*c.note) {
    // A refusal bumps the serial by exactly one, names the reason in the text and uses
    // kStatusNoteMs as its display time.
    EXPECT_EQ(h.s().statusNote().serial, before + 1);
    EXPECT_THAT(h.s().statusNote().text, HasSubstr(c.note));
    EXPECT_EQ(h.s().statusNote().showMs, kStatusNoteMs);
  } else {
    // An accepted key leaves the serial as it was: no note is posted.
    EXPECT_EQ(h.s().statusNote().serial, before);
  }
}

// buyTooMuch presses 'S' with 1000 lots, so the refusal for funds is checked on a short opening.
// closeHeld and closeFlat differ only in the position opened first.
INSTANTIATE_TEST_SUITE_P(
    Keys, OrderKeyTest,
    ::testing::Values(KeyCase{"buy", "1", false, 'B', ""}, KeyCase{"buyNoQuantity", "0", false, 'B', "数量"},
                      KeyCase{"buyTooMuch", "1000", false, 'S', "资金"},
                      KeyCase{"closeHeld", "1", true, 'Z', ""},
                      KeyCase{"closeFlat", "1", false, 'Z', "当前没有持仓"}),
    [](const auto& info) { return std::string(info.param.name); });

// Six bars over two days are loaded with the range 0..2. onChanged counts every notice the views
// would get.
TEST(Timers, EveryTickNotifiesTheViewsOnce) {
  Harness h;
  auto bars = dayBars(20240102, {100, 101, 102});
  auto next = dayBars(20240103, {103, 104, 105});
  bars.insert(bars.end(), next.begin(), next.end());
  h.writeBars("TST", bars);
  h.load("TST", 0, 2);
  int calls = 0;
  h.s().onChanged = [&] { ++calls; };
  // Play is switched on and one tick is run by hand, which gives one notice.
  h.s().replay().TogglePlay();
  h.s().replay().AutoPlayTick();
  EXPECT_EQ(calls, 1);
  // After the run is stopped, the next tick switches play off by itself; it must still notify, or
  // the views would keep showing "playing".
  h.s().lifeCycle().StopTraining();
  h.s().replay().AutoPlayTick();  // stops itself: the view must hear of it too
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(h.s().replay().autoPlayOn());

  // The tick replay moves the run like a step: only an active run has one.
  h.s().replay().ToggleTimeSharing();
  EXPECT_FALSE(h.s().replay().tickReplayOn());
  h.s().replay().ToggleTimeSharing();
  // A new run gives the session an active run, so the next switch to time sharing starts the tick
  // replay.
  h.s().lifeCycle().NewTraining("1000000", "again", [](const std::string&) { return false; });
  h.s().replay().ToggleTimeSharing();
  ASSERT_TRUE(h.s().replay().tickReplayOn());
  // The count is reset so that the tick replay's own single notice per tick can be checked.
  calls = 0;
  h.s().replay().TickReplayTick();
  EXPECT_EQ(calls, 1);
  // Space pauses and resumes the replay; past the day's end it does not restart it.
  h.s().replay().ToggleTickReplay();
  EXPECT_FALSE(h.s().replay().tickReplayOn());
  h.s().replay().ToggleTickReplay();
  EXPECT_TRUE(h.s().replay().tickReplayOn());
  while (h.s().replay().tickReplayOn()) h.s().replay().TickReplayTick();
  // Past the day's end, the toggle must not start the replay again.
  h.s().replay().ToggleTickReplay();
  EXPECT_FALSE(h.s().replay().tickReplayOn());
  // Outside the time-sharing view, the toggle does nothing.
  h.s().replay().LeaveTimeSharing();
  h.s().replay().ToggleTickReplay();  // only in the time-sharing view
  EXPECT_FALSE(h.s().replay().tickReplayOn());
  // The tick replay's interval equals the play interval.
  EXPECT_EQ(h.s().replay().tickIntervalMs(), h.s().replay().intervalMs());
}

// Two listeners are added and the first is removed by the id it was given. An error raised before
// the removal reaches both listeners, and one raised after it reaches only the second. The sink
// gets every error, in order.
TEST(ChartErrors, ReachTheSinkAndEveryListener) {
  Harness h;
  std::vector<std::string> a, b;
  const int first = h.s().AddChartErrorListener([&](const std::string& e) { a.push_back(e); });
  h.s().AddChartErrorListener([&](const std::string& e) { b.push_back(e); });
  h.s().chart().OnError("x");
  h.s().RemoveChartErrorListener(first);
  h.s().chart().OnError("y");
  EXPECT_THAT(a, ::testing::ElementsAre("x"));
  EXPECT_THAT(b, ::testing::ElementsAre("x", "y"));
  EXPECT_THAT(errors(h.sink), ::testing::ElementsAre("x", "y"));
}

// Each pattern formats the date 2024-03-05. An empty pattern acts as yyyymmdd, a single m or d
// drops the leading zero, upper case acts as lower case, and quoted text is copied as it stands.
TEST(DatePattern, PickedDateInTheBoxPattern) {
  struct Case {
    const char* pattern;
    const char* text;
  } cases[] = {{"yyyymmdd", "20240305"}, {"", "20240305"},          {"yyyy-m-d", "2024-3-5"},
               {"YYMMDD", "240305"},     {"yyyy'年'mm'月'", "2024年03月"}, {"dd.mm.yyyy", "05.03.2024"}};
  // The pattern is streamed with any failure so the failing case can be told apart.
  for (const Case& c : cases) EXPECT_EQ(formatPickedDate(2024, 3, 5, c.pattern), c.text) << c.pattern;

  // Positioning formats the picked date with the pattern and then searches for it. yyyymmdd gives
  // 20240102, which is found.
  Harness h;
  h.writeBars("TST", dayBars(20240102, {100, 101}));
  h.load("TST", 0, 1);
  h.s().settingsEditor().SetTips(true);
  h.s().replay().PositionToPickedDate(2024, 1, 2, "yyyymmdd");
  EXPECT_TRUE(h.saw("已找到当前日期20240102"));
  // "2024-01-02" is not a number, so the search fails and reports the text as it was formatted.
  h.s().replay().PositionToPickedDate(2024, 1, 2, "yyyy-mm-dd");  // not a number: not found
  EXPECT_TRUE(h.saw("没找到当前日期2024-01-02"));
}

// The initial lookup list has 106 entries of the form "CODE=name=9". The session's funclist holds
// the same list until something is first listed.
TEST(Lookup, InitialEntriesPrefixFilterAndRows) {
  const auto entries = InitialLookupEntries();
  ASSERT_EQ(entries.size(), 106u);
  EXPECT_THAT(entries, Contains("TL8=长债主连 =9"));
  EXPECT_THAT(entries, Contains("VL8=PVC主连  =9"));
  EXPECT_THAT(entries, Contains("ICL9=中证加权=9"));
  Harness h;
  EXPECT_EQ(h.s().instrumentLoader().funclist(), entries);  // until the first listing

  // "R" lists every code beginning with R, "rb" narrows it to RB.
  const auto r = LookupMatches(entries, "r");
  EXPECT_THAT(r, ::testing::ElementsAre("RIL8=籼稻主连=9", "RML8=菜粕主连=9", "RSL8=菜籽主连=9",
                                        "RBL8=螺纹主连=9", "RUL8=橡胶主连=9", "RIL9=籼稻指数=9",
                                        "RML9=菜粕指数=9", "RSL9=菜籽指数=9", "RBL9=螺纹指数=9",
                                        "RUL9=橡胶指数=9"));
  EXPECT_THAT(LookupMatches(entries, "rb"), ::testing::ElementsAre("RBL8=螺纹主连=9", "RBL9=螺纹指数=9"));
  EXPECT_TRUE(LookupMatches(entries, "").empty());
  // A row shows the code and the name when the flag is true, and a fixed word in place of both
  // when it is false.
  EXPECT_EQ(LookupRowText("RBL8=螺纹主连=9", true), "RBL8    螺纹主连");
  EXPECT_EQ(LookupRowText("RBL8=螺纹主连=9", false), "隐藏  隐藏");
}

TEST(KeyFilters, PriceBoxesAndBarNumberBox) {
  // The price boxes take digits, '.' and backspace only. They refuse minus, letters, space,
  // return, and the full-width comma and digit.
  for (char32_t k : {U'0', U'9', U'.', U'\b'}) EXPECT_TRUE(PriceBoxKeyAllowed(k));
  for (char32_t k : {U'-', U'a', U' ', U'\r', U'，', U'５'}) EXPECT_FALSE(PriceBoxKeyAllowed(k));
  // The bar-number box passes digits, '.', '-', backspace and return through unchanged and turns
  // any other key into '0'.
  for (char32_t k : {U'0', U'7', U'.', U'-', U'\b', U'\r'}) EXPECT_EQ(BarNumberBoxKey(k), k);
  for (char32_t k : {U'a', U'+', U' ', U'５'}) EXPECT_EQ(BarNumberBoxKey(k), U'0');
}

// Describes one main-window key case. lookup is the character expected to open the code lookup (0
// for none), lastrow is the last row after the key with the load at 0..2, ddcc is the long lots
// after the key, and closeMulti asks for the multi-period view to close.
struct WindowKeyCase {
  const char* name;
  WindowKey key;
  char ch;
  bool ctrl, alt, multiPeriod;
  bool handled;
  char lookup;
  int lastrow;   // after the key (loaded at 0..2)
  double ddcc;   // long lots after the key
  bool closeMulti;
};

class WindowKeyTest : public ::testing::TestWithParam<WindowKeyCase> {};

// Five bars are loaded with the range 0..2 and quantity "1", so a buy opens one lot. Each case
// checks what WindowKeyDown reports and what it changed.
TEST_P(WindowKeyTest, ShortcutsActOnlyUnderTheirConditions) {
  const WindowKeyCase& c = GetParam();
  Harness h;
  h.writeBars("TST", dayBars(20240102, {100, 101, 102, 103, 104}));
  h.load("TST", 0, 2);
  h.s().settings().quantity = "1";
  const WindowKeyResult r = h.s().WindowKeyDown(c.key, c.ch, c.ctrl, c.alt, c.multiPeriod);
  EXPECT_EQ(r.handled, c.handled);
  EXPECT_EQ(r.lookupChar, c.lookup);
  EXPECT_EQ(r.closeMultiPeriod, c.closeMulti);
  EXPECT_EQ(h.s().stock().lastrow(), c.lastrow);
  EXPECT_EQ(h.s().account().ddcc, c.ddcc);
}

// Ctrl+B buys and Ctrl+N steps even in the multi-period view. Plain letters open the lookup
// upper-cased ('r' gives 'R'). Digits, paging and backspace act only outside that view. PageDown
// moves to row 3, while PageUp and backspace move back to row 1. Escape is handled only in the
// multi-period view, where it asks for that view to close.
INSTANTIATE_TEST_SUITE_P(
    Keys, WindowKeyTest,
    ::testing::Values(WindowKeyCase{"ctrlB", WindowKey::Letter, 'b', true, false, false, true, 0, 2, 1, false},
                      WindowKeyCase{"ctrlN", WindowKey::Letter, 'N', true, false, true, true, 0, 3, 0, false},
                      WindowKeyCase{"ctrlOther", WindowKey::Letter, 'q', true, false, false, false, 0, 2, 0, false},
                      WindowKeyCase{"letter", WindowKey::Letter, 'r', false, false, false, true, 'R', 2, 0, false},
                      WindowKeyCase{"digit", WindowKey::Digit, '6', false, false, false, true, '6', 2, 0, false},
                      WindowKeyCase{"altLetter", WindowKey::Letter, 'n', false, true, false, false, 0, 2, 0, false},
                      WindowKeyCase{"letterMulti", WindowKey::Letter, 'r', false, false, true, false, 0, 2, 0, false},
                      WindowKeyCase{"digitMulti", WindowKey::Digit, '6', false, false, true, false, 0, 2, 0, false},
                      WindowKeyCase{"ctrlBMulti", WindowKey::Letter, 'b', true, false, true, true, 0, 2, 1, false},
                      WindowKeyCase{"pageDown", WindowKey::PageDown, 0, false, false, false, true, 0, 3, 0, false},
                      WindowKeyCase{"pageDownMulti", WindowKey::PageDown, 0, false, false, true, false, 0, 2, 0, false},
                      WindowKeyCase{"pageUpMulti", WindowKey::PageUp, 0, false, false, true, false, 0, 2, 0, false},
                      WindowKeyCase{"backspaceMulti", WindowKey::Backspace, 0, false, false, true, false, 0, 2, 0, false},
                      WindowKeyCase{"pageUp", WindowKey::PageUp, 0, false, false, false, true, 0, 1, 0, false},
                      WindowKeyCase{"backspace", WindowKey::Backspace, 0, false, false, false, true, 0, 1, 0, false},
                      WindowKeyCase{"escMulti", WindowKey::Escape, 0, false, false, true, true, 0, 2, 0, true},
                      WindowKeyCase{"esc", WindowKey::Escape, 0, false, false, false, false, 0, 2, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Two days of two bars each are loaded with the range 0..1. In the time-sharing view, PageDown is
// not handled and the last row stays at 1.
TEST(WindowKeys, PageDownOnlyInTheBarView) {
  Harness h;
  auto bars = dayBars(20240102, {100, 101});
  auto next = dayBars(20240103, {102, 103});
  bars.insert(bars.end(), next.begin(), next.end());
  h.writeBars("TST", bars);
  h.load("TST", 0, 1);
  h.s().replay().ToggleTimeSharing();
  EXPECT_FALSE(h.s().WindowKeyDown(WindowKey::PageDown, 0, false, false, false).handled);
  EXPECT_EQ(h.s().stock().lastrow(), 1);
}

// Space in the chart: "播放" / "暂停" in the bar view, the tick replay in the
// time-sharing view; neither touches the other.
TEST(WindowKeys, SpacePlaysInTheBarViewAndReplaysTicksInTheTimeSharingView) {
  // The load ends at row 2, the first of the second day's four bars, so that day still has bars to
  // replay.
  Harness h;
  auto bars = dayBars(20240102, {100, 101});
  auto next = dayBars(20240103, {102, 103, 104, 105});
  bars.insert(bars.end(), next.begin(), next.end());
  h.writeBars("TST", bars);
  h.load("TST", 0, 2);
  // In the bar view, Space toggles play, and the button's caption changes with it.
  h.s().SpaceInChart();
  EXPECT_TRUE(h.s().replay().autoPlayOn());
  EXPECT_EQ(h.s().replay().playCaption(), "暂停");
  h.s().SpaceInChart();
  EXPECT_FALSE(h.s().replay().autoPlayOn());
  EXPECT_EQ(h.s().replay().playCaption(), "播放");

  // Switching to time sharing starts the tick replay at once, because the day goes on past the
  // loaded bar.
  h.s().replay().ToggleTimeSharing();
  ASSERT_TRUE(h.s().replay().tickReplayOn());  // the day goes on: its replay runs
  // In this view, Space pauses and resumes the tick replay and never starts play.
  h.s().SpaceInChart();
  EXPECT_FALSE(h.s().replay().tickReplayOn());
  EXPECT_FALSE(h.s().replay().autoPlayOn());
  h.s().SpaceInChart();
  EXPECT_TRUE(h.s().replay().tickReplayOn());
  EXPECT_FALSE(h.s().replay().autoPlayOn());
}

// A demo home with one year of three instruments is written into the harness's home. Entering each
// code must find its contract figures, with no "no trading parameters" message.
TEST(DemoHome, InstrumentsTradeWithTheirContractParameters) {
  Harness h;
  DemoOptions options;
  options.years = 1;
  options.instruments = 3;
  std::string error;
  ASSERT_TRUE(WriteDemoHome(h.home.path(), options, nullptr, &error)) << error;
  struct Case {
    const char* code;
    double multiplier, margin, fee;
  } cases[] = {{"RBL8", 10, 0.07, 0.0001}, {"CUL8", 5, 0.09, 0.00005}, {"IFL8", 300, 0.12, 0.000023}};
  for (const Case& c : cases) {
    h.sink.messages.clear();
    h.s().instrumentLoader().EnterCode(c.code);
    EXPECT_THAT(h.texts(), Not(Contains(HasSubstr("没有找到交易参数")))) << c.code;
    // The fields are compared with the case's multiplier, margin and fee, and the same fee is
    // expected in both fee fields.
    EXPECT_DOUBLE_EQ(h.s().account().sxf.nhycs, c.multiplier);
    EXPECT_DOUBLE_EQ(h.s().account().sxf.fBzjbl, c.margin);
    EXPECT_DOUBLE_EQ(h.s().account().sxf.fmrf, c.fee);
    EXPECT_DOUBLE_EQ(h.s().account().sxf.fMcf, c.fee);
  }
  // Writing the demo again keeps what the trader set in the fee window.
  ASSERT_TRUE(h.s().fees().writeRows({"RBL8"}, SxfTexts{"20", "10", "2", "2"}));
  ASSERT_TRUE(WriteDemoHome(h.home.path(), options, nullptr, &error)) << error;
  h.s().instrumentLoader().EnterCode("RBL8");
  EXPECT_DOUBLE_EQ(h.s().account().sxf.nhycs, 20);
}

}  // namespace
}  // namespace corvane::sessiontest
