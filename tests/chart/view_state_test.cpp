// The time scale: zooming, keyboard zoom and dragging.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "chart/tgp.h"
#include "chart/view_state.h"
#include "chart_fixture.h"
#include "chart_test_fixture.h"
#include "common/paths.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

using charttest::feedBars;

class ViewStateTest : public charttest::ChartTest {};

TEST_F(ViewStateTest, ZoomKeepsTheRightEdgeBar) {
  feedBars(*chart, 2000);
  chart->SetLeftBar(1000);
  chart->SetBarScale(5.5);
  // c = 880: trunc(880 / 5) + 1000 - trunc(880 / 5.5)
  EXPECT_EQ(chart->View().LeftBar(), 176 + 1000 - 160);
}

TEST_F(ViewStateTest, KeyboardZoomAndDragging) {
  feedBars(*chart, 3000);
  chart->SetSize(600, 618);
  chart->SetBarScale(100);
  double before = chart->View().Scale();
  chart->ZoomIn();  // 600 is not greater than 6 x 100
  EXPECT_EQ(chart->View().Scale(), before);
  chart->SetBarScale(5);
  chart->ZoomIn();
  EXPECT_DOUBLE_EQ(chart->View().Scale(), 5.25);
  for (int i = 0; i < 200; ++i) chart->ZoomOut();
  EXPECT_DOUBLE_EQ(chart->View().Scale(), 0.22);
  EXPECT_GE(chart->View().LeftBar(), 0);
  chart->SetBarScale(5);
  chart->SetLeftBar(1000);
  chart->DragBy(-10);  // dragging 10 pixels to the right shows older bars
  EXPECT_EQ(chart->View().LeftBar(), 990);
  chart->SetLeftBar(5);
  chart->DragBy(-10);
  EXPECT_EQ(chart->View().LeftBar(), 0);
}

// The view state on its own, given only what it depends on: a zoom and a
// resize keep the bar at the right edge, and the window stays inside the bars.
TEST(ViewStateAloneTest, SettlesItsRangeFromTheExtentItIsGiven) {
  ViewState view;
  // Plotting columns: the width minus the left band, the right band and its 20-pixel strip.
  auto columns = [](const ViewExtent& e) { return e.width - e.leftBand - e.rightAxis - 20; };
  const ViewExtent wide{1000, 50, 50, 2000}, wider{1200, 50, 50, 2000}, fewBars{1200, 50, 50, 100};
  view.Settle(wide);
  EXPECT_EQ(view.LeftBar(), 0);
  EXPECT_EQ(view.VisibleCount(), columns(wide) / 5);

  ASSERT_TRUE(view.SetLeftBar(1000, wide.barCount));
  view.Settle(wide);
  const int rightEdge = view.LeftBar() + view.VisibleCount();
  EXPECT_EQ(rightEdge, 1000 + columns(wide) / 5);

  ASSERT_TRUE(view.SetScale(5.5));
  view.Settle(wide);
  EXPECT_EQ(view.VisibleCount(), static_cast<int>(columns(wide) / 5.5));
  EXPECT_EQ(view.LeftBar() + view.VisibleCount(), rightEdge);

  // Asking about another width changes nothing; settling there keeps the right edge.
  const VisibleWindowState before = view.Window();
  const VisibleWindowState there = view.WindowAt(wider);
  EXPECT_EQ(there.visibleCount, static_cast<int>(columns(wider) / 5.5));
  EXPECT_EQ(view.LeftBar(), before.FLeftBar);
  EXPECT_EQ(view.VisibleCount(), before.visibleCount);
  view.Settle(wider);
  EXPECT_EQ(view.LeftBar(), there.FLeftBar);
  EXPECT_EQ(view.LeftBar() + view.VisibleCount(), rightEdge);

  EXPECT_FALSE(view.SetLeftBar(0, wider.barCount));     // not bar 0 itself
  EXPECT_FALSE(view.SetLeftBar(2000, wider.barCount));  // nor past the bars
  EXPECT_FALSE(view.SetScale(1));
  ASSERT_TRUE(view.DragBy(5000));
  view.Settle(wider);
  EXPECT_EQ(view.LeftBar() + view.VisibleCount(), wider.barCount);  // the newest bar at the right edge
  view.Settle(fewBars);
  EXPECT_EQ(view.LeftBar(), 0);  // fewer bars than columns: from the first
  view.ShowNewest(fewBars.barCount);
  view.Settle(fewBars);
  EXPECT_EQ(view.LeftBar(), 0);
}

}  // namespace
}  // namespace corvane
