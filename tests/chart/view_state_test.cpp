// The time scale: zooming, keyboard zoom and dragging.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "chart/tgp.h"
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
  chart->View().SetLeftBar(1000);
  chart->View().SetScale(5.5);
  // c = 880: trunc(880 / 5) + 1000 - trunc(880 / 5.5)
  EXPECT_EQ(chart->View().LeftBar(), 176 + 1000 - 160);
}

TEST_F(ViewStateTest, KeyboardZoomAndDragging) {
  feedBars(*chart, 3000);
  chart->SetSize(600, 618);
  chart->View().SetScale(100);
  double before = chart->View().Scale();
  chart->View().ZoomIn();  // 600 is not greater than 6 x 100
  EXPECT_EQ(chart->View().Scale(), before);
  chart->View().SetScale(5);
  chart->View().ZoomIn();
  EXPECT_DOUBLE_EQ(chart->View().Scale(), 5.25);
  for (int i = 0; i < 200; ++i) chart->View().ZoomOut();
  EXPECT_DOUBLE_EQ(chart->View().Scale(), 0.22);
  EXPECT_GE(chart->View().LeftBar(), 0);
  chart->View().SetScale(5);
  chart->View().SetLeftBar(1000);
  chart->View().DragBy(-10);  // dragging 10 pixels to the right shows older bars
  EXPECT_EQ(chart->View().LeftBar(), 990);
  chart->View().SetLeftBar(5);
  chart->View().DragBy(-10);
  EXPECT_EQ(chart->View().LeftBar(), 0);
}

}  // namespace
}  // namespace corvane
