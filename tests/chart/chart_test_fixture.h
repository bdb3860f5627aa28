// A chart of the test catalogue's default panes, 1000 × 618 (600 pixels for the
// panes), over its own program directory; it counts repaints and keeps errors.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chart/tgp.h"
#include "chart_fixture.h"
#include "common/paths.h"
#include "support/testsupport.h"

namespace corvane::charttest {

class ChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setProgramDir(dir.path());
    chart = std::make_unique<TGP>(&catalogue, mainGroup());
    chart->OnError = [this](const std::string& e) { errors.push_back(e); };
    chart->OnRepaint = [this] { ++repaints; };
    chart->SetSize(1000, 618);
  }
  testing::TempDir dir;
  TestCatalogue catalogue;
  std::unique_ptr<TGP> chart;
  std::vector<std::string> errors;
  int repaints = 0;
};

}  // namespace corvane::charttest
