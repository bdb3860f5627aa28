// Bars for the catalogue, export and store tests: the editor's sample bars and
// the real daily files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "formula/tgs.h"

namespace corvane::testing {

struct Bar {
  double date, time, open, high, low, close, vol, amount;
};

// The six sample bars the formula editor tests with (oldest first).
const std::vector<Bar>& sampleBars();
// A daily bar file: date,open,high,low,close,amount,vol per line (the newest 10001 at most).
std::vector<Bar> readDailyFile(const std::filesystem::path& file);
// Feeds date, time, open, high, low, close, vol and amount, plus a finance
// record so that CAPITAL has a value.
void feedBars(TGS& gs, const std::vector<Bar>& bars);

}  // namespace corvane::testing
