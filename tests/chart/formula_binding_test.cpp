// The panes' formulas: by name, by text, from and to a file, restored.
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

// Uses ChartTest's chart, whose default panes come from the test catalogue.
class FormulaBindingTest : public charttest::ChartTest {};

TEST_F(FormulaBindingTest, PaneFormulasByNameTextAndFile) {
  feedBars(*chart, 30);
  EXPECT_FALSE(chart->Formulas().LoadWfc(chart->GS(1), "NOSUCH"));
  EXPECT_EQ(chart->GS(1).GetProgText(), catalogue.texts["VOL"]);
  EXPECT_TRUE(errors.empty());

  // Names are looked up without regard to case, and pane numbers start at 1, so pane 2 is GS(1).
  EXPECT_TRUE(chart->Formulas().SetWFCZY(2, "kdj"));
  EXPECT_EQ(chart->GS(1).GetProgText(), catalogue.texts["KDJ"]);
  EXPECT_NE(chart->GS(1).FFileName.find("kdj.Wfc"), std::string::npos);

  EXPECT_FALSE(chart->Formulas().SetWFCString(2, "X:NOSUCHSERIES;"));  // runs and fails: reported
  ASSERT_EQ(errors.size(), 1u);
  // Pane 11 is beyond the panes, so the call returns false.
  EXPECT_FALSE(chart->Formulas().SetWFCString(11, "X:C;"));

  ASSERT_TRUE(chart->Formulas().SetWFCString(3, "Y:C*2;"));
  ASSERT_TRUE(chart->Formulas().SaveWfcFile(3, "y.wfc"));
  ASSERT_TRUE(chart->Formulas().SetWFCFile(2, "y.wfc"));
  // Y doubles the close: with 30 bars from feedBars, the last close is 10 + 29 = 39, which gives
  // 78.
  EXPECT_EQ(chart->GS(1).GetLast("y"), 78);
  EXPECT_FALSE(chart->Formulas().SetWFCFile(2, "missing.wfc"));

  // SetCurrentPane(3) makes SetWFCCurZY act on GS(2).
  chart->SetCurrentPane(3);
  EXPECT_TRUE(chart->Formulas().SetWFCCurZY("MACD"));
  EXPECT_EQ(chart->GS(2).GetProgText(), catalogue.texts["MACD"]);

  // Restoring puts each pane back to its default: VOL for GS(1), and MACD, the main group's first
  // name, for GS(2).
  chart->Formulas().ReStoreWfc();
  EXPECT_EQ(chart->GS(1).GetProgText(), catalogue.texts["VOL"]);
  EXPECT_EQ(chart->GS(2).GetProgText(), catalogue.texts["MACD"]);
}

}  // namespace
}  // namespace corvane
