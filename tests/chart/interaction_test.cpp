// Mouse and keyboard on the chart without a window system: hit testing, tabs,
// user lines under the mouse, the keyboard cursor, zooming, dragging, pane
// boundaries, maximising, the pane count keys, Delete / Ctrl+A and Enter.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chart/chart_input.h"
#include "scene_digest.h"
#include "chart/cursor.h"
#include "chart/hittest.h"
#include "chart/navigation.h"
#include "chart/tgp.h"
#include "chart_fixture.h"
#include "common/paths.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

using charttest::feedBars;

// 1000 x 618: panes 300, 150, 150 (tops 0, 300, 450) and the tab bar from row 600.
class InputTest : public ::testing::Test {
 protected:
  // SetUp wires counters onto the value window callbacks (shown, hidden, cursor moved) and onto
  // repaints, so tests can count each event.
  void SetUp() override {
    setProgramDir(dir.path());
    chart = std::make_unique<TGP>(&catalogue, charttest::mainGroup());
    // The second list names a group shown as its own tab set; TabClicksLoadFormulasAndSwitchGroups
    // relies on it.
    chart->Tabs().SetGroups({"MA", "VOL", "MACD", "KDJ"}, {"KDJ"});
    chart->OnError = [this](const std::string& e) { errors.push_back(e); };
    chart->OnRepaint = [this] { ++repaints; };
    chart->SetSize(1000, 618);
    input = std::make_unique<ChartInput>(*chart);
    // Text width is 2 pixels per byte, so the layout does not depend on fonts. With the padding
    // the bar adds, "指标" (6 bytes) gets 21 pixels and "KDJ" gets 15.
    input->tabTextWidth = [](std::string_view s) { return static_cast<int>(s.size()) * 2; };
    input->OnShowValueWindow = [this](bool keyboard) { shows.push_back(keyboard); };
    input->OnHideValueWindow = [this] { ++hides; };
    input->OnCursorMoved = [this] { ++cursorMoves; };
  }
  testing::TempDir dir;
  charttest::TestCatalogue catalogue;
  std::unique_ptr<TGP> chart;
  std::unique_ptr<ChartInput> input;
  std::vector<std::string> errors;
  std::vector<bool> shows;
  int hides = 0, repaints = 0, cursorMoves = 0;
};

// One hit-test expectation: a control point, the region it should report, and the pane index.
struct HitCase {
  int x, y;
  TWeiStyle wei;
  int pane;  // -1: no pane receives the point
};

// For each case, checks the region and the pane index. It also checks that the pane pointer is
// null exactly when the index is negative.
void expectHits(TGP& chart, const std::vector<HitCase>& cases, const char* what) {
  for (const HitCase& c : cases) {
    ChartHit hit = HitTest(chart, c.x, c.y);
    EXPECT_EQ(hit.wei, c.wei) << what << " at " << c.x << "," << c.y;
    EXPECT_EQ(hit.paneIndex, c.pane) << what << " at " << c.x << "," << c.y;
    EXPECT_EQ(hit.pane == nullptr, c.pane < 0) << what << " at " << c.x << "," << c.y;
  }
}

TEST_F(InputTest, HitTestFindsPanesBoundariesAndTheTabBar) {
  using W = TWeiStyle;
  // The main pane has a right axis (950..999); the indicator panes have none.
  expectHits(*chart,
             {{100, 10, W::wsGS1, 0},    {100, 0, W::wsNone, -1},   {100, 299, W::wsGS1, 0},
              {100, 300, W::wsKSize, -1}, {100, 301, W::wsGS2, 1},  {100, 449, W::wsGS2, 1},
              {100, 450, W::wsKSize, -1}, {100, 451, W::wsGS3, 2},  {100, 599, W::wsGS3, 2},
              {100, 600, W::wsTab, -1},   {100, 617, W::wsTab, -1}, {960, 100, W::wsNone, -1},
              {960, 350, W::wsGS2, 1},    {960, 300, W::wsKSize, -1}, {-1, 100, W::wsNone, -1},
              {100, 618, W::wsNone, -1}},
             "three panes");
  // Pane index 1 must also resolve to the GS(1) object itself, not only to the index.
  EXPECT_EQ(HitTest(*chart, 100, 350).pane, &chart->GS(1));

  chart->SetTechWindows(1);
  // With one pane, pane 0 owns row 0 as well, so no band above it is reported.
  expectHits(*chart, {{100, 0, W::wsGS1, 0}, {100, 599, W::wsGS1, 0}, {100, 600, W::wsTab, -1}}, "one pane");

  chart->SetTechWindows(3);
  // Hiding the tab bar rescales 300/150/150 by 618/600 to 309, 154, 154. The one missing row goes
  // to the last pane, giving 155, so row 610 is in pane 2 and row 309 is a boundary.
  chart->SetOption(&ChartOptions::showTabBar, false);  // 309, 154, 155: the bottom rows belong to the lowest pane
  expectHits(*chart, {{100, 610, W::wsGS3, 2}, {100, 309, W::wsKSize, -1}}, "no tab bar");

  // FSH is two thirds of 618. Rows 411 and 412 form the boundary band between the time-sharing
  // pane and its volume pane.
  chart->SetOption(&ChartOptions::showTimeSharing, true);  // FSH = 412
  expectHits(*chart,
             {{100, 100, W::wsFS, 0}, {100, 410, W::wsFS, 0}, {100, 411, W::wsFSize, -1},
              {100, 412, W::wsFSize, -1}, {100, 413, W::wsVol, 1}, {960, 100, W::wsNone, -1}},
             "time-sharing");
  // Row 500 is below the time-sharing boundary, so it resolves to the volume pane object.
  EXPECT_EQ(HitTest(*chart, 100, 500).pane, &chart->FS_VOL());
}

TEST_F(InputTest, BoundaryBandsAndTheSplitCursor) {
  // Each boundary band is three rows wide, centred on the row where the lower pane starts.
  for (int y : {299, 300, 301}) EXPECT_EQ(BoundaryAt(*chart, y), 0) << y;
  for (int y : {449, 450, 451}) EXPECT_EQ(BoundaryAt(*chart, y), 1) << y;
  for (int y : {0, 298, 302, 448, 452, 600}) EXPECT_EQ(BoundaryAt(*chart, y), -1) << y;
  // Over a boundary the pointer becomes a split cursor and no pane is current. Moving back into
  // pane 0 restores K_Main as current.
  input->MouseMove(100, 300, false);
  EXPECT_EQ(input->Shape(), MouseShape::SplitV);
  EXPECT_EQ(chart->Pointer().FWeiStyle, TWeiStyle::wsKSize);
  EXPECT_EQ(chart->Lines().Current, nullptr);
  input->MouseMove(100, 200, false);
  EXPECT_EQ(input->Shape(), MouseShape::Arrow);
  EXPECT_EQ(chart->Lines().Current, &chart->K_Main());
}

TEST(TabBar, TabsEndBeforeTheRightEdgeAndTheRestIsFiller) {
  // 6 bytes give 12 pixels, plus 9 pixels of padding.
  auto w = [](std::string_view s) { return static_cast<int>(s.size()) * 2; };  // "指标": 6 bytes -> 21
  const std::vector<std::string> tabs = {"指标", "全部", "高级", "MACD", "KDJ"};
  TabBarLayout wide = LayoutTabBar(tabs, 200, 618, w);
  ASSERT_EQ(wide.tabs.size(), 5u);
  // fillerLeft −1 means every tab fits and no filler is laid out.
  EXPECT_EQ(wide.fillerLeft, -1);
  EXPECT_EQ(wide.top, 600);
  const int lefts[] = {0, 21, 42, 63, 80};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(wide.tabs[i].left, lefts[i]) << i;
  EXPECT_EQ(wide.tabs[4].width, 15);
  // 120 wide: "KDJ" would end at 95, less than 29 pixels before the edge.
  TabBarLayout narrow = LayoutTabBar(tabs, 120, 618, w);
  // Only "KDJ" is dropped. The filler starts at 80, where KDJ would have started, which is why
  // clicks at 85 and 119 hit no tab.
  EXPECT_EQ(narrow.tabs.size(), 4u);
  EXPECT_EQ(narrow.fillerLeft, 80);
  struct {
    int x, tab;
  } clicks[] = {{0, 0}, {20, 0}, {21, 1}, {62, 2}, {63, 3}, {79, 3}, {85, -1}, {119, -1}};
  for (auto c : clicks) EXPECT_EQ(TabAt(narrow, c.x), c.tab) << c.x;
}

TEST_F(InputTest, TabClicksLoadFormulasAndSwitchGroups) {
  feedBars(*chart, 50);
  // The press and release over pane 1 make it current. The later tab press must then load into
  // pane 1.
  input->MouseDown(100, 350);  // pane 1 becomes current
  input->MouseUp(100, 350);
  EXPECT_EQ(chart->CURGS(), 1);
  // Tabs: 指标 0..20, 全部 21..41, 高级 42..62, MACD 63..79, KDJ 80..94.
  EXPECT_FALSE(input->MouseDown(85, 610));  // the host's press event is not raised
  input->MouseUp(85, 610);
  EXPECT_EQ(chart->GS(1).GetProgText(), catalogue.texts["KDJ"]);
  EXPECT_EQ(chart->CURGS(), 1);  // a tab press leaves the current pane as it was

  const int before = chart->RedrawCount();
  // Clicking the group that is already selected changes nothing and triggers no redraw.
  input->MouseDown(5, 610);  // the selected group again: nothing
  EXPECT_EQ(chart->RedrawCount(), before);
  // The tab at 25 is group 1. It lists every formula after the three group tabs.
  input->MouseDown(25, 610);
  EXPECT_EQ(chart->Tabs().Group(), 1);
  EXPECT_EQ(chart->Tabs().List(), (std::vector<std::string>{"指标", "全部", "高级", "MA", "VOL", "MACD", "KDJ"}));
  // The tab at 45 shows only the group passed as the second argument to SetGroups.
  input->MouseDown(45, 610);
  EXPECT_EQ(chart->Tabs().List(), (std::vector<std::string>{"指标", "全部", "高级", "KDJ"}));
  input->MouseDown(5, 610);
  EXPECT_EQ(chart->Tabs().List(), (std::vector<std::string>{"指标", "全部", "高级", "MACD", "KDJ"}));
  input->MouseDown(300, 610);  // the filler or past the last tab: nothing loads
  EXPECT_EQ(chart->GS(1).GetProgText(), catalogue.texts["KDJ"]);
  EXPECT_TRUE(errors.empty());
}

TEST_F(InputTest, PressSelectsThePaneAndTheTimeSharingPane) {
  // Row 500 is in pane 2, so the press makes it current, marks it CurGS and records it as the last
  // pressed pane.
  input->MouseDown(100, 500);
  EXPECT_EQ(chart->CURGS(), 2);
  EXPECT_TRUE(chart->GS(2).CurGS);
  EXPECT_FALSE(chart->K_Main().CurGS);
  EXPECT_EQ(chart->Lines().LastPressed, &chart->GS(2));
  input->MouseUp(100, 500);
  // Releasing the mouse clears the stored press position.
  EXPECT_EQ(input->MPressX(), -1);
  chart->SetOption(&ChartOptions::showTimeSharing, true);
  // In time-sharing mode a press marks only the pane under it. The other pane loses CurGS.
  input->MouseDown(100, 500);
  EXPECT_TRUE(chart->FS_VOL().CurGS);
  EXPECT_FALSE(chart->FS_Main().CurGS);
  input->MouseDown(100, 100);
  EXPECT_TRUE(chart->FS_Main().CurGS);
  EXPECT_FALSE(chart->FS_VOL().CurGS);
}

TEST(UserLines, TheLineNearestTheMouseWithinTheTolerance) {
  TChartPane pane;
  pane.ZhouQi = wsDay;
  PaneGeometry g;
  // The pane is 300 high with 21 rows above and 8 below, so the range 0..100 spans 271 rows: 2.71
  // rows per unit. Bars are 10 pixels wide from column 50.
  g.m = 50, g.W = 1000, g.r = 50, g.H = 300, g.t = 21, g.b = 8;
  g.MinValue = 0, g.MaxValue = 100, g.scale = 10, g.leftBar = 0, g.barCount = 100;
  auto line = [](std::uint8_t type, int points, int x0, float y0, int x1 = 0, float y1 = 0) {
    XXLine l;
    l.FType = type;
    l.Fweek = wsDay;
    l.FPointCount = points;
    l.FXX = {x0, x1, 0};
    l.FYY = {y0, y1, 0};
    return l;
  };
  // XXLine type 1 is a segment needing two points. Types 29 and 30 take one point: a price and a
  // bar respectively.
  pane.FLine.push_back(line(1, 2, 10, 20, 20, 80));  // segment
  pane.FLine.push_back(line(29, 1, 50, 70));         // horizontal line at price 70
  pane.FLine.push_back(line(30, 1, 70, 0));          // vertical line at bar 70
  // Bar i's centre: 50 + 10 i + 4; price p's row: 292 - trunc(2.71 p).
  const LinePoint a = UserLinePoint(pane.FLine[0], 0, g, 100), b = UserLinePoint(pane.FLine[0], 1, g, 100);
  EXPECT_EQ(a.x, 154);
  // The last argument, 100, is the pane's top row. Price 20 gives 292 − trunc(54.2) = 238, then
  // 338 after the offset.
  EXPECT_EQ(a.y, 100 + 292 - 54);
  EXPECT_EQ(b.x, 254);
  struct {
    int x, y, line;
  } cases[] = {
      {(a.x + b.x) / 2, (a.y + b.y) / 2, 0},   // the middle of the segment
      {a.x, a.y + 4, 0},                      // within 4 pixels
      {a.x - 10, a.y, -1},                    // beside its end
      {600, 100 + g.ValueToY(70) + 3, 1},     // anywhere along the horizontal line
      {g.m + 700 + 4 + 2, 150, 2},            // beside the vertical line
      {900, 120, -1},
  };
  for (auto c : cases) EXPECT_EQ(UserLineAt(pane, g, 100, c.x, c.y), c.line) << c.x << "," << c.y;
  // A line drawn on a different period from the pane's ZhouQi is skipped.
  pane.FLine[1].Fweek = wsMin5;  // drawn on another period: not there now
  EXPECT_EQ(UserLineAt(pane, g, 100, 600, 100 + g.ValueToY(70)), -1);
  // FShowLine off hides every line from hit testing, even the segment under the mouse.
  pane.FShowLine = false;
  EXPECT_EQ(UserLineAt(pane, g, 100, (a.x + b.x) / 2, (a.y + b.y) / 2), -1);
  // These three checks cover a perpendicular distance, a distance to the nearer endpoint
  // (13,4)→(10,0) = √(9+16), and a zero-length segment that acts as a point.
  EXPECT_NEAR(DistanceToSegment(0, 5, -10, 0, 10, 0), 5, 1e-9);
  EXPECT_NEAR(DistanceToSegment(13, 4, -10, 0, 10, 0), 5, 1e-9);
  EXPECT_NEAR(DistanceToSegment(3, 4, 0, 0, 0, 0), 5, 1e-9);
}

TEST(KeyboardCursor, StepsThroughBarsAndScrollsAtTheEdges) {
  struct Case {
    const char* what;
    bool left;
    KeyCursorState in;
    int c, leftBar;
  };
  // Builds a bar-mode state. visible defaults to 180, so with leftBar 124 the window covers bars
  // 124..303.
  auto st = [](bool shown, int c, int leftBar, int bars, int visible = 180) {
    KeyCursorState s;
    s.shown = shown, s.c = c, s.leftBar = leftBar, s.barCount = bars, s.visibleCount = visible;
    return s;
  };
  // Builds a time-sharing state. barCount holds the ticks and fsCount the positions; the cursor is
  // bounded by the smaller of the two.
  auto fs = [](bool shown, int c, int ticks, int fsCount) {
    KeyCursorState s;
    s.shown = shown, s.c = c, s.barCount = ticks, s.timeSharing = true, s.fsCount = fsCount;
    return s;
  };
  const Case cases[] = {
      {"first Left: second-to-last bar", true, st(false, 0, 124, 300), 298, 124},
      {"first Right: second visible bar", false, st(false, 0, 124, 300), 125, 124},
      {"Left inside the window", true, st(true, 200, 124, 300), 199, 124},
      {"Left off the first visible bar scrolls back", true, st(true, 124, 124, 300), 123, 123},
      {"Left at bar 0 stays", true, st(true, 0, 0, 300), 0, 0},
      {"Left from beyond the end is clamped first", true, st(true, 400, 124, 300), 298, 124},
      {"Right at the last bar stays", false, st(true, 299, 124, 300), 299, 124},
      {"Right off the last visible bar scrolls on", false, st(true, 303, 124, 1000), 304, 125},
      {"Right inside the window", false, st(true, 302, 124, 1000), 303, 124},
      {"no bars: Left keeps 0", true, st(false, 0, 0, 0), 0, 0},
      {"no bars: Right keeps 0", false, st(false, 0, 0, 0), 0, 0},
      {"ticks: first Left stays on the last tick", true, fs(false, 0, 50, 100), 49, 0},
      {"ticks: Left is limited to the positions", true, fs(true, 150, 240, 100), 98, 0},
      {"ticks: first Right starts at 0", false, fs(false, 30, 50, 100), 1, 0},
      {"ticks: Right stops at the last tick", false, fs(true, 49, 50, 100), 49, 0},
      {"ticks: Right stops at the last position", false, fs(true, 99, 240, 100), 99, 0},
  };
  for (const Case& c : cases) {
    KeyCursorState out = c.left ? KeyCursorLeft(c.in) : KeyCursorRight(c.in);
    EXPECT_EQ(out.c, c.c) << c.what;
    EXPECT_EQ(out.leftBar, c.leftBar) << c.what;
  }
}

// The cursor's bar and value belong to the pointer state: moving the mouse or
// the keyboard cursor, and the update a view makes after each repaint, leave
// every pane as it was.
TEST_F(InputTest, CursorMovesLeaveThePanesAsTheyWere) {
  feedBars(*chart, 300);  // LeftBar 124, 5 pixels per bar from column 50
  input->SetShowCursor(true);
  // A digest of every pane before any move. Each move must leave it unchanged.
  const std::string panes = charttest::PanesDigest(*chart);
  struct Move {
    const char* what;
    int x, y;          // mouse position; y -2: the keyboard's Left key
    int bar;           // the cursor's bar in the price pane
    bool valueInMain;  // the price pane has a value at the cursor's row
  } moves[] = {
      {"mouse over the price pane", 300, 100, 124 + 50, true},
      {"mouse over the volume pane", 600, 350, 124 + 110, false},
      {"keyboard Left: one bar left of the mouse's", 0, -2, 124 + 109, true},
      {"keyboard Left again", 0, -2, 124 + 108, true},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(m.what);
    // The marker −2 matches the cury that a key press stores.
    if (m.y == -2) input->KeyDown(ChartKey::Left);
    else input->MouseMove(m.x, m.y, false);
    // UpdateCursor stands in for the update a view makes after each repaint; it must not touch the
    // panes either.
    input->UpdateCursor();
    EXPECT_EQ(charttest::PanesDigest(*chart), panes);
    EXPECT_EQ(chart->Pointer().CursorIn(0).bar, m.bar);
    EXPECT_EQ(isValid(chart->Pointer().CursorIn(0).value), m.valueInMain);
  }
}

TEST_F(InputTest, LeftAndRightDriveTheKeyboardCursorAndShowTheValueWindow) {
  feedBars(*chart, 300);  // LeftBar 124; the main pane draws trunc(900 / 5) = 180 bars
  EXPECT_TRUE(input->KeyDown(ChartKey::Left));
  EXPECT_EQ(chart->Pointer().curx, 298);
  // cury −2 marks a cursor placed by the keyboard rather than by the mouse.
  EXPECT_EQ(chart->Pointer().cury, -2);
  EXPECT_TRUE(chart->Options().showCursor);
  EXPECT_EQ(chart->Pointer().CursorIn(0).bar, 298);
  EXPECT_EQ(chart->Lines().Current, &chart->K_Main());
  // The value window is shown once, with keyboard = true. A second key does not raise it again.
  EXPECT_EQ(shows, std::vector<bool>{true});  // shown once, from the keyboard
  input->KeyDown(ChartKey::Left);
  EXPECT_EQ(chart->Pointer().CursorIn(0).bar, 297);
  EXPECT_EQ(shows.size(), 1u);

  // Walking right from the start never leaves the visible bars.
  chart->DragBy(-1000);
  input->SetShowCursor(false);
  // Turning the cursor off hides the value window once and clears curx.
  EXPECT_EQ(hides, 1);
  EXPECT_EQ(chart->Pointer().curx, -1);
  for (int i = 0; i < 200; ++i) {
    input->KeyDown(ChartKey::Right);
    const int c = chart->Pointer().CursorIn(0).bar;
    ASSERT_EQ(c, i + 1);
    ASSERT_GE(c, chart->View().LeftBar());
    ASSERT_LT(c, chart->View().LeftBar() + 180) << i;
  }
  // After 200 steps the cursor is on bar 200, the last of 180 visible bars, so LeftBar = 200 − 179
  // = 21.
  EXPECT_EQ(chart->View().LeftBar(), 21);
  input->ShowHint = false;
  // With ShowHint off the arrow keys are not handled and KeyDown returns false.
  EXPECT_FALSE(input->KeyDown(ChartKey::Right));
}

TEST_F(InputTest, UpAndDownZoomAndDraggingScrolls) {
  feedBars(*chart, 3000);
  EXPECT_TRUE(input->KeyDown(ChartKey::Up));
  // Up multiplies the bar scale by 1.05 and Down by 0.95.
  EXPECT_DOUBLE_EQ(chart->View().Scale(), 5.25);
  EXPECT_TRUE(input->KeyDown(ChartKey::Down));
  EXPECT_DOUBLE_EQ(chart->View().Scale(), 5.25 * 0.95);
  for (int i = 0; i < 200; ++i) input->KeyDown(ChartKey::Down);
  // Repeated Down stops at a floor of 0.22. Once at the floor, Down reports that it did nothing.
  EXPECT_DOUBLE_EQ(chart->View().Scale(), 0.22);
  EXPECT_FALSE(input->KeyDown(ChartKey::Down));
  chart->SetBarScale(5);
  chart->SetLeftBar(1000);
  input->MouseDown(500, 100);
  input->MouseMove(505, 100, true);
  input->MouseMove(510, 100, true);  // 10 pixels to the right: 10 bars back
  // The drag is measured from the press at column 500, not from the previous move. 510 therefore
  // sets LeftBar 990, and 490 then sets 1010.
  EXPECT_EQ(chart->View().LeftBar(), 990);
  input->MouseMove(490, 100, true);
  EXPECT_EQ(chart->View().LeftBar(), 1010);
  input->MouseUp(490, 100);
  chart->DragBy(-5000);
  input->MouseDown(500, 100);
  input->MouseMove(510, 100, true);
  // Dragging back from LeftBar 0 clamps at 0.
  EXPECT_EQ(chart->View().LeftBar(), 0);

  chart->SetOption(&ChartOptions::showTimeSharing, true);
  std::vector<double> t(40, 930), c(40, 10);
  chart->Data().SetTickSeries("time", t.data(), 40, false);
  chart->Data().SetTickSeries("close", c.data(), 40, true);
  // With only 40 ticks, Up changes the number of time-sharing positions rather than the bar scale.
  EXPECT_TRUE(input->KeyDown(ChartKey::Up));  // 40 ticks fill fewer than 100 positions
  EXPECT_EQ(chart->Options().timeSharingPoints, 90);
  chart->SetOption(&ChartOptions::timeSharingPoints, 400);
  // 400 positions is the ceiling of 10 × ticks, so Down is refused.
  EXPECT_FALSE(input->KeyDown(ChartKey::Down));  // 400 is already 10 x 40
  EXPECT_TRUE(input->KeyDown(ChartKey::Up));
  EXPECT_TRUE(input->KeyDown(ChartKey::Down));
  EXPECT_EQ(chart->Options().timeSharingPoints, 400);
}

TEST_F(InputTest, DraggingPaneBoundaries) {
  input->MouseMove(100, 300, false);
  input->MouseDown(100, 300);
  input->MouseMove(100, 320, true);
  // The boundary follows the mouse row: pane 0 grows to 320, pane 1 shrinks to 130, and pane 2 is
  // untouched.
  EXPECT_EQ(chart->View().GSH(0), 320);
  EXPECT_EQ(chart->View().GSH(1), 130);
  input->MouseMove(100, 420, true);
  EXPECT_EQ(chart->View().GSH(1), 30);
  input->MouseMove(100, 430, true);  // pane 1 would be 20 pixels: refused
  // A height of 30 is accepted and 20 refused, so the refused move leaves all three heights as
  // they were.
  EXPECT_EQ(chart->View().GSH(0), 420);
  EXPECT_EQ(chart->View().GSH(1), 30);
  EXPECT_EQ(chart->View().GSH(2), 150);
  input->MouseMove(100, 410, true);  // the boundary stays under the mouse
  EXPECT_EQ(chart->View().GSH(0), 410);
  input->MouseUp(100, 410);

  struct {
    int upper, dy;
    bool moved;
  } cases[] = {{0, 10, true}, {1, -100, true}, {1, 200, false}, {2, 5, false}, {-1, 5, false}, {0, 0, false}};
  for (auto c : cases) {
    chart->SetTechWindows(1);
    // Switching to one pane and back restores the default 300/150/150 before each case.
    chart->SetTechWindows(3);  // 300, 150, 150
    EXPECT_EQ(MovePaneBoundary(*chart, c.upper, c.dy), c.moved) << c.upper << " " << c.dy;
  }

  chart->SetOption(&ChartOptions::showTimeSharing, true);  // FSH 412 of 618; limits 100 and 494
  input->MouseMove(100, 412, false);
  input->MouseDown(100, 412);
  input->MouseMove(100, 300, true);
  // The time-sharing pane and its volume pane share the whole 618 rows.
  EXPECT_EQ(chart->View().FSH(), 300);
  EXPECT_EQ(chart->View().VOLH(), 318);
  input->MouseMove(100, 100, true);  // 100 is not above 100
  EXPECT_EQ(chart->View().FSH(), 300);
  input->MouseMove(100, 493, true);
  EXPECT_EQ(chart->View().FSH(), 493);
  // 493 is accepted; 494 (trunc(618·4/5)) is refused, like 100 at the top.
  input->MouseMove(100, 494, true);  // not below 4/5 of the height
  EXPECT_EQ(chart->View().FSH(), 493);
}

TEST_F(InputTest, DoubleClickTogglesTheCursorOrMaximisesAPane) {
  std::vector<TWeiStyle> clicks;
  chart->Events().doubleClicked = [&](TWeiStyle w) { clicks.push_back(w); };
  feedBars(*chart, 300);
  input->MouseMove(200, 100, false);
  // Over the main pane, a double click with hints on toggles the cursor. It opens the value window
  // with keyboard = false and does not raise doubleClicked.
  input->DoubleClick(200, 100);
  EXPECT_TRUE(chart->Options().showCursor);
  EXPECT_TRUE(input->ValueWindowShown());
  EXPECT_EQ(shows, std::vector<bool>{false});
  EXPECT_TRUE(chart->GS(2).Cursor);
  input->MouseMove(210, 120, false);
  // Once the cursor is on, a mouse move raises OnCursorMoved rather than a full repaint.
  EXPECT_EQ(cursorMoves, 1);  // the cross-hair follows without a full redraw
  input->DoubleClick(210, 120);
  EXPECT_FALSE(chart->Options().showCursor);
  EXPECT_FALSE(input->ValueWindowShown());
  EXPECT_EQ(chart->Pointer().curx, -1);
  EXPECT_EQ(hides, 1);
  EXPECT_TRUE(clicks.empty());

  input->MouseDown(100, 350);  // the press makes pane 1 current
  // Double-clicking the current indicator pane maximises it: it takes the 300 rows of both
  // indicator panes and pane 2 drops to 0.
  input->DoubleClick(100, 350);
  EXPECT_EQ(chart->View().GSH(0), 300);
  EXPECT_EQ(chart->View().GSH(1), 300);
  EXPECT_EQ(chart->View().GSH(2), 0);
  // With pane 2 at 0 rows, row 500 now falls in pane 1, and the second double click restores the
  // defaults.
  input->MouseDown(100, 500);
  input->DoubleClick(100, 500);  // twice: the default proportions again
  EXPECT_EQ(chart->View().GSH(0), 300);
  EXPECT_EQ(chart->View().GSH(1), 150);
  EXPECT_EQ(chart->View().GSH(2), 150);
  // Both maximise clicks raise doubleClicked with wsGS2, the region of index 1.
  EXPECT_EQ(clicks, (std::vector<TWeiStyle>{TWeiStyle::wsGS2, TWeiStyle::wsGS2}));

  input->ShowHint = false;
  // With hints off, a double click on the main pane raises doubleClicked instead of toggling the
  // cursor.
  input->DoubleClick(200, 100);
  EXPECT_FALSE(chart->Options().showCursor);
  EXPECT_EQ(clicks.size(), 3u);
}

TEST_F(InputTest, AltDigitsSetThePaneCount) {
  struct {
    int digit;
    bool alt;
    int panes;
  } cases[] = {{1, true, 1}, {0, true, 10}, {5, true, 5}, {5, true, 5}, {7, false, 5}, {3, true, 3}};
  for (auto c : cases) {
    input->KeyDown(ChartKey::Digit, false, c.alt, c.digit);
    EXPECT_EQ(chart->TechWindows(), c.panes) << c.digit;
  }
  chart->SetOption(&ChartOptions::showTimeSharing, true);
  // In time-sharing mode the pane count keys are refused and the count is unchanged.
  EXPECT_FALSE(input->KeyDown(ChartKey::Digit, false, true, 1));
  EXPECT_EQ(chart->TechWindows(), 3);
}

TEST_F(InputTest, DeleteAndCtrlAOnTheUserLinesOfThePaneUnderTheMouse) {
  for (std::uint8_t type : {1, 29, 50}) {
    XXLine l;
    l.FType = type;
    chart->K_Main().FLine.push_back(l);
  }
  chart->GS(1).FLine.push_back(XXLine{});
  input->MouseMove(100, 100, false);
  // Plain A is not handled; only Ctrl+A selects.
  EXPECT_FALSE(input->KeyDown(ChartKey::A));
  EXPECT_TRUE(input->KeyDown(ChartKey::A, true));
  EXPECT_TRUE(chart->K_Main().FLine[0].Bedit);
  EXPECT_TRUE(chart->K_Main().FLine[1].Bedit);
  EXPECT_FALSE(chart->K_Main().FLine[2].Bedit);  // text marks are never selected
  EXPECT_FALSE(chart->GS(1).FLine[0].Bedit);
  // Delete removes the selected lines of the pane under the mouse only. The type 50 mark stays,
  // and pane 1's line is kept.
  EXPECT_TRUE(input->KeyDown(ChartKey::Delete));
  ASSERT_EQ(chart->K_Main().FLine.size(), 1u);
  EXPECT_EQ(chart->K_Main().FLine[0].FType, 50);
  EXPECT_EQ(chart->GS(1).FLine.size(), 1u);
  input->MouseMove(100, 300, false);  // over a boundary no pane receives keys
  // Over a boundary the key is still consumed, but no pane's lines change.
  EXPECT_TRUE(input->KeyDown(ChartKey::Delete));
  EXPECT_EQ(chart->K_Main().FLine.size(), 1u);
}

TEST_F(InputTest, EnterHandsTheCursorBarsDateAndThePreviousClose) {
  std::vector<std::pair<std::int32_t, float>> dates;
  chart->Events().barEntered = [&](std::int32_t d, float p) { dates.emplace_back(d, p); };
  feedBars(*chart, 300);
  // Enter needs a cursor.
  EXPECT_FALSE(input->KeyDown(ChartKey::Enter));  // no cursor
  input->KeyDown(ChartKey::Left);                 // bar 298
  EXPECT_TRUE(input->KeyDown(ChartKey::Enter));
  ASSERT_EQ(dates.size(), 1u);
  EXPECT_EQ(dates[0].first, 20200101 + 298);
  // The event carries the cursor bar's date and the close of the bar before it.
  EXPECT_FLOAT_EQ(dates[0].second, 10 + 297);
  chart->DragBy(-1000);
  chart->Pointer().curx = 0;  // keyboard cursor on bar 0
  input->UpdateCursor();
  EXPECT_EQ(chart->Pointer().CursorIn(0).bar, 0);
  // Bar 0 has no previous bar, so Enter is refused and no event is raised.
  EXPECT_FALSE(input->KeyDown(ChartKey::Enter));
  EXPECT_EQ(dates.size(), 1u);
}

TEST_F(InputTest, TabKeySwapsTheMainProgramForTheTestProgramAndBack) {
  const std::string original = chart->K_Main().GetProgText();
  // The first Tab writes the main program to temp/gp1K_Main.ydm under the home path and loads
  // "test"; the second Tab loads the saved text back.
  input->KeyDown(ChartKey::Tab);
  EXPECT_EQ(chart->K_Main().GetProgText(), "test");
  EXPECT_TRUE(std::filesystem::exists(homePath("temp/gp1K_Main.ydm")));
  input->KeyDown(ChartKey::Tab);
  EXPECT_EQ(chart->K_Main().GetProgText(), original);
}

TEST_F(InputTest, MovesWithoutFocusAreIgnoredAndFocusLossHidesTheWindow) {
  feedBars(*chart, 300);
  input->MouseMove(200, 100, false);
  input->DoubleClick(200, 100);
  // The trailing false marks a move without focus. It is ignored, so curx keeps the 200 set by the
  // double click.
  input->MouseMove(300, 100, false, false);
  EXPECT_EQ(chart->Pointer().curx, 200);
  // false means the focus went elsewhere: the value window closes but the cursor option stays on.
  input->FocusLost(false);
  EXPECT_FALSE(input->ValueWindowShown());
  EXPECT_TRUE(chart->Options().showCursor);  // the cursor stays on
  input->MouseDown(200, 100);
  input->FocusLost(true);  // the value window took the focus: only the position goes
  // The pointer position and the stored press are both cleared.
  EXPECT_EQ(chart->Pointer().curx, -1);
  EXPECT_EQ(input->MPressX(), -1);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

TEST_F(InputTest, TheTimeSharingPanesFillTheControlAfterAResize) {
  chart->SetOption(&ChartOptions::showTimeSharing, true);  // 412 + 206
  // Growing to 927 rows keeps the two-thirds split: 618 and 309.
  chart->SetSize(1000, 927);
  EXPECT_EQ(chart->View().FSH(), 618);
  EXPECT_EQ(chart->View().VOLH(), 309);
  // Moving the boundary up 318 rows leaves 300 above it and 627 below.
  ASSERT_TRUE(MoveFsBoundary(*chart, -318));  // 300 + 627
  chart->SetSize(1000, 618);
  // Shrinking back to 618 scales FSH proportionally (300·618/927 = 200), and the volume pane takes
  // the rest.
  EXPECT_EQ(chart->View().FSH(), 300 * 618 / 927);
  EXPECT_EQ(chart->View().FSH() + chart->View().VOLH(), 618);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

TEST_F(InputTest, TheHandOverAUserLineAndAPressSelectsIt) {
  feedBars(*chart, 300);  // the main pane's range is laid out by the redraw
  TChartPane& main = chart->K_Main();
  // The price range exists only after the redraw that feedBars causes, so the line's price is
  // taken from the laid-out scene.
  const PaneGeometry laid = chart->Scene().Of(main)->geo;
  ASSERT_GT(laid.MaxValue, laid.MinValue);
  XXLine l;
  l.FType = 29;  // a horizontal line at the middle of the range
  l.Fweek = wsDay;
  l.FPointCount = 1;
  l.FXX = {200, 0, 0};
  l.FYY = {static_cast<float>((laid.MaxValue + laid.MinValue) / 2), 0, 0};
  main.FLine.push_back(l);
  // The geometry as shown, including the line height. Its ValueToY gives the row the mouse must
  // use.
  const PaneGeometry g = ShownPaneGeometry(*chart, 0, input->lineHeight);
  const int row = g.ValueToY(l.FYY[0]);
  input->MouseMove(400, row + 2, false);
  // Two rows from the line is within the tolerance, so the hand shape appears; 40 rows away it
  // does not.
  EXPECT_EQ(input->Shape(), MouseShape::Hand);
  input->MouseMove(400, row + 40, false);
  EXPECT_EQ(input->Shape(), MouseShape::Arrow);
  // A press on the line selects it by setting Bedit.
  input->MouseDown(400, row - 1);
  EXPECT_TRUE(main.FLine[0].Bedit);
  input->MouseUp(400, row - 1);
  input->MouseDown(400, row + 40);  // a press beside it clears the selection
  EXPECT_FALSE(main.FLine[0].Bedit);
  chart->Lines().SetShown(true);
  // Showing and then hiding the lines leaves them hidden, so even a move onto the line's own row
  // keeps the arrow.
  chart->Lines().SetShown(false);  // hidden lines are not under the mouse
  input->MouseMove(400, row, false);
  EXPECT_EQ(input->Shape(), MouseShape::Arrow);
}

}  // namespace
}  // namespace corvane
