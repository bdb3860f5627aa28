// The files of a strategy sweep: sweep.csv (one row per parameter set),
// trades.csv (every trade of every run) and index.html (the settings, a heat map
// of the grid, the best sets and how to replay one of their runs). Nothing in
// them depends on the number of threads or the time taken: the same request
// gives the same bytes.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "session/sweep.h"

namespace corvane {

// The request as the report shows it.
struct SweepReportInfo {
  std::string formula;   // the name or file given
  std::string gridText;  // the grid as typed
  bool bestDetailOnly = false;  // only the best sets' runs kept their trades and curves
};

// Draws the equity curves of one parameter set (one per start, in percent of the
// funds, the first point 0) into a picture file; false, with a reason, on failure.
using SweepPicture =
    std::function<bool(const std::filesystem::path& file, const std::vector<std::vector<double>>& curves,
                       std::string* error)>;

// How many of the best sets the report draws.
inline constexpr std::size_t kSweepBestSets = 3;

// The figures of a parameter set after its parameters, as sweep.csv and the
// sweep window show them, and one set's figures in that order (two decimals;
// a profit factor without losses "inf").
inline constexpr std::array<const char*, 7> kSweepSetColumns = {"平均收益%", "中位收益%", "最大回撤%", "盈亏比",
                                                                 "胜率%",     "交易次数",   "盈利起点占比%"};
// A set whose formula failed has empty cells; its error goes under kSweepErrorColumn.
std::vector<std::string> SweepSetCells(const SweepSetResult& set);
inline constexpr const char* kSweepErrorColumn = "公式出错";

// How the formula was run, in words ("每根K线重算" ...).
std::string SweepTimingText(const SweepTimingInfo& timing);

// The sets with the highest mean return, best first (the earlier set on a tie);
// sets whose formula failed are left out.
std::vector<std::size_t> BestSweepSets(const SweepResult& result, std::size_t count);

std::string SweepCsv(const SweepResult& result);
std::string SweepTradesCsv(const SweepResult& result);
// `pictures`: the file names (in the report's folder) of the best sets' curves, best first.
std::string SweepHtml(const SweepRequest& request, const SweepResult& result, const SweepReportInfo& info,
                      const std::vector<std::string>& pictures);
// The corvane-sim script that replays run (set, start) bar by bar.
std::string SweepReplayScript(const SweepRequest& request, const SweepResult& result, const SweepReportInfo& info,
                              std::size_t set, std::size_t start);

// Writes the three files into `dir` (made when missing) and, when `picture` is
// given and the runs kept their curves, best1.png ... for the best sets.
bool WriteSweepReport(const std::filesystem::path& dir, const SweepRequest& request, const SweepResult& result,
                      const SweepReportInfo& info, const SweepPicture& picture, std::string* error);

}  // namespace corvane
