// Input files of the market benchmarks, generated at run time. They go to a temporary
// folder removed at exit, or to $CORVANE_BENCH_DIR (kept, so the Python comparison
// scripts can read the very same files).
#pragma once

#include <filesystem>

namespace corvane::bench {

std::filesystem::path inputDir();
// A minute bar file of `lines` lines (sessions of Chinese futures, deterministic).
std::filesystem::path minuteFile(int lines);
// A TDX installation with `files` minute files of `records` records each.
std::filesystem::path tdxInstallation(int files, int records);

}  // namespace corvane::bench
