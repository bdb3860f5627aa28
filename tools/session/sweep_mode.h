// "corvane-sim sweep ...": the strategy sweep ("策略扫描") from the command line.
#pragma once

namespace corvane {

// argv[1] is "sweep". Returns the exit code: 0 done, 2 a malformed command line,
// 1 a sweep that could not run (formula, grid, data, output folder).
int SweepMain(int argc, char** argv);

}  // namespace corvane
