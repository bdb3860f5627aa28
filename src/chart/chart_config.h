// The configuration file of the charts ("set\" + name + ".zb"): one JSON object
//   {"gs": {control name: {"zhouqi": period, "0": program of pane 0, ... "9": ...}}}
// shared by every chart of the program, each under its own control name. This
// is only the codec; TGP::saveConFig and TGP::LoadConfig read and write the file.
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

}  // namespace corvane
