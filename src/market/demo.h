// A demo home: generated 1-minute and daily bar files, the instrument table and the
// working directories. Deterministic for a given seed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace corvane {

struct DemoOptions {
  std::uint64_t seed = 20240607;
  int firstYear = 2022;   // bars start on the first weekday of this year
  int years = 2;          // whole calendar years of weekdays
  int instruments = 8;    // how many of the demo instruments (1..8)
};

struct DemoSummary {
  int instruments = 0;
  std::size_t minuteBars = 0;
  std::size_t dailyBars = 0;
};

// Writes HOME/mindata/CODE.txt, HOME/daydata/CODE.txt, HOME/qhwinbase.dat, the
// working directories and HOME/sxf.db with the contract parameters of the written
// instruments (kept when it already holds rows), and the same table as
// HOME/data/sxf.db, the file the in-process service hands out for "下载配置".
// The formula store Stock.Bin is the formula library's (see corvane-demo). Returns false with a reason when something cannot be written.
bool WriteDemoHome(const std::filesystem::path& home, const DemoOptions& options,
                   DemoSummary* summary = nullptr, std::string* error = nullptr);

}  // namespace corvane
