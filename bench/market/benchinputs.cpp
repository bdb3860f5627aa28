/*
 * Generates the market benchmarks' input files on first request and reuses them afterwards.
 * inputDir settles on one folder per process, and minuteFile and tdxInstallation write into it: a
 * comma-separated minute bar text, and a folder of 32-byte binary minute records. Both generators
 * return at once when their output already exists, so repeated calls, and runs over a kept
 * $CORVANE_BENCH_DIR, read the same files. Every value comes from fixed seeds and fixed calendars,
 * so equal arguments give equal bytes.
 */
#include "benchinputs.h"

#include <algorithm>
#include <bit>
#include <random>
#include <vector>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>

#include "common/text.h"
#include "market/fixed4.h"
#include "market/periodkey.h"

namespace corvane::bench {
namespace fs = std::filesystem;
namespace {

// Held as a function-local static, so its destructor runs at program exit; an empty dir, as when
// the folder came from the environment, removes nothing, and errors are swallowed through the
// error_code.
struct Cleanup {
  fs::path dir;
  ~Cleanup() {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
};

// Advances the caller's state in place, wrapping modulo 2^32 as unsigned arithmetic does, and
// returns the new state, so one seed always replays one sequence.
std::uint32_t lcg(std::uint32_t& s) { return s = s * 1664525u + 1013904223u; }

// Bar minutes of one trading day: 09:01-10:15, 10:31-11:30, 13:31-15:00, 21:01-23:00.
std::vector<int> sessionMinutes() {
  std::vector<int> v;
  // Ranges are inclusive minutes since midnight, e.g. 541 = 9*60+1 for 09:01, giving 75+60+90+120
  // = 345 bars per day.
  for (auto [a, b] : {std::pair{541, 615}, {631, 690}, {811, 900}, {1261, 1380}})
    for (int m = a; m <= b; ++m) v.push_back(m);
  return v;
}

// Offsets 5 and 6 from the Monday serial are skipped as Saturday and Sunday; holidays are not
// skipped.
std::vector<int> weekdaysFrom2000(std::size_t count) {
  std::vector<int> dates;
  double serial = 0;
  EncodeDateSerial(2000, 1, 3, serial);  // a Monday
  for (auto s = static_cast<std::int64_t>(serial); dates.size() < count; ++s) {
    if ((s - static_cast<std::int64_t>(serial)) % 7 >= 5) continue;
    std::int32_t date = 0, hhmm = 0;
    DecodeDateTimeLabel(static_cast<double>(s), date, hhmm);
    dates.push_back(date);
  }
  return dates;
}

}  // namespace

// An environment folder is created and kept; otherwise a randomly suffixed temporary folder is
// created once and handed to the static Cleanup for removal at exit.
fs::path inputDir() {
  static Cleanup cleanup;
  static fs::path dir = [] {
    if (const char* env = std::getenv("CORVANE_BENCH_DIR"); env && *env) {
      fs::create_directories(env);
      return fs::path(env);
    }
    fs::path d = fs::temp_directory_path() / ("corvane-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(d);
    cleanup.dir = d;
    return d;
  }();
  return dir;
}

fs::path minuteFile(int lines) {
  const fs::path file = inputDir() / ("minute" + std::to_string(lines) + ".txt");
  std::error_code ec;
  if (fs::exists(file, ec)) return file;
  const auto minutes = sessionMinutes();
  // One day per 345 lines, plus one for the partial last day: 1,000,000 lines need 2,898 + 1 =
  // 2,899 dates.
  const auto dates = weekdaysFrom2000(lines / minutes.size() + 1);
  std::string text;
  text.reserve(static_cast<std::size_t>(lines) * 72);
  std::uint32_t seed = 7;
  int price = 380000;  // in ticks of 0.01
  for (int i = 0; i < lines; ++i) {
    const int m = minutes[i % minutes.size()];
    appendPadded(text, dates[i / minutes.size()], 8);
    text += ',';
    // Minute 541 becomes 9*100 + 1 = 901, written as 4 padded digits.
    appendPadded(text, m / 60 * 100 + m % 60, 4);
    const int open = price;
    // Each bar moves the close by -20 to +20 ticks; high and low then reach 0 to 9 ticks beyond
    // the open and close.
    price += static_cast<int>(lcg(seed) % 41) - 20;
    const int high = std::max(open, price) + static_cast<int>(lcg(seed) % 10);
    const int low = std::min(open, price) - static_cast<int>(lcg(seed) % 10);
    for (int v : {open, high, low, price}) {
      text += ',';
      appendFixed4(text, static_cast<float>(v) / 100.0f);
    }
    text += ',';
    appendFixed4(text, static_cast<std::int64_t>(lcg(seed) % 5000));
    text += ',';
    appendFixed4(text, static_cast<std::int64_t>(lcg(seed) % 90000));
    text += "\r\n";
  }
  writeFileBytes(file, text);
  return file;
}

fs::path tdxInstallation(int files, int records) {
  const fs::path root = inputDir() / ("tdx" + std::to_string(files) + "x" + std::to_string(records));
  const fs::path dir = root / "vipdoc/ds/minline";
  std::error_code ec;
  // The empty "done" file is written only after every data file, so a folder left by an
  // interrupted run is filled again.
  if (fs::exists(dir / "done", ec)) return root;
  fs::create_directories(dir);
  std::uint32_t seed = 11;
  const auto minutes = sessionMinutes();
  for (int f = 0; f < files; ++f) {
    std::string bytes(static_cast<std::size_t>(records) * 32, '\0');
    float price = 1000.0f + f;
    for (int r = 0; r < records; ++r) {
      const int day = r / static_cast<int>(minutes.size());
      // Pure arithmetic on the day index: day 0 gives 18*2048 + 1*100 + 1 = 36965, and the minute
      // of day is put in the upper 16 bits below.
      const std::uint32_t dateWord = (18 + day / 250) * 2048 + (1 + day / 21 % 12) * 100 + 1 + day % 21;
      price += static_cast<float>(static_cast<int>(lcg(seed) % 21) - 10) * 0.5f;
      const std::uint32_t words[8] = {dateWord | (static_cast<std::uint32_t>(minutes[r % minutes.size()]) << 16),
                                      std::bit_cast<std::uint32_t>(price),
                                      std::bit_cast<std::uint32_t>(price + 2.5f),
                                      std::bit_cast<std::uint32_t>(price - 1.5f),
                                      std::bit_cast<std::uint32_t>(price + 0.5f),
                                      lcg(seed) % 100000,
                                      lcg(seed) % 500000,
                                      0};
      // Each word is stored low byte first, so a record is eight little-endian 32-bit words in its
      // 32 bytes.
      for (int w = 0; w < 8; ++w)
        for (int b = 0; b < 4; ++b) bytes[r * 32 + w * 4 + b] = static_cast<char>((words[w] >> (8 * b)) & 0xFF);
    }
    writeFileBytes(dir / (std::to_string(f) + "#X" + std::to_string(f) + "L8.lc1"), bytes);
  }
  writeFileBytes(dir / "done", "");
  return root;
}

}  // namespace corvane::bench
