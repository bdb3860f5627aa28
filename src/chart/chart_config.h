// The configuration file of the charts ("set\" + name + ".zb"): one JSON object
//   {"gs": {control name: {"zhouqi": period, "0": program of pane 0, ... "9": ...}}}
// shared by every chart of the program, each under its own control name
// (TGP::Name): the codec, and the reading and writing of a chart's entry.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "chart/layout.h"

namespace corvane {

struct ChartConfig {
  std::optional<int> period;                    // "zhouqi": present only when a valid period code
  std::array<std::string, kPaneCount> programs;  // program text of pane i ("" none or missing)
};

// The entry of `control` in a file's text; nullopt when the text is not such a
// file or holds no entry for the control.
std::optional<ChartConfig> DecodeChartConfig(std::string_view text, const std::string& control);

// The file's text with the entry of `control` replaced by `config` and every
// other entry kept. `existing` nullopt: no file yet. A text that cannot be read
// as the file (an empty one too) is replaced whole, with *damaged set.
std::string EncodeChartConfig(std::optional<std::string_view> existing, const std::string& control,
                              const ChartConfig& config, bool* damaged = nullptr);

class TGP;

// Writes the chart's period and pane programs into its entry of the file
// home directory + "set/" + name + ".zb", keeping the other entries (a damaged
// file is rewritten and told). False, told through OnError, when it cannot be saved.
bool SaveChartConfig(const TGP& chart, const std::string& name);
// Reads the chart's entry of that file: the period (when stored) and every
// pane's program, then redraws. False when there is no file or no entry.
bool LoadChartConfig(TGP& chart, const std::string& name);
// The same from the text of a configuration file; `where` names it in messages.
bool LoadChartConfigText(TGP& chart, std::string_view text, const std::string& where);

}  // namespace corvane
