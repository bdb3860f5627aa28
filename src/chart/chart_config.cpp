/*
 * Converts between the JSON text shared by every chart and one control's ChartConfig. Decoding
 * parses without exceptions and returns nullopt when the root, "gs" or the control's entry is
 * missing or is not an object. Inside the entry, fields that are absent or of the wrong type keep
 * their defaults. Encoding starts from the existing document, so the entries of other controls
 * survive, and it changes only the given control's object.
 */
#include "chart/chart_config.h"

#include <nlohmann/json.hpp>

#include "market/price.h"

namespace corvane {

using nlohmann::json;

std::optional<ChartConfig> DecodeChartConfig(std::string_view text, const std::string& control) {
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  auto gs = doc.find("gs");
  if (gs == doc.end() || !gs->is_object()) return std::nullopt;
  auto mine = gs->find(control);
  if (mine == gs->end() || !mine->is_object()) return std::nullopt;
  ChartConfig config;
  auto period = mine->find("zhouqi");
  if (period != mine->end() && period->is_number_integer()) {
    const long long p = period->get<long long>();
    // Only an integer from 0 to wsNone inclusive is accepted; any other value leaves period empty.
    if (p >= 0 && p <= wsNone) config.period = static_cast<int>(p);
  }
  for (int i = 0; i < kPaneCount; ++i) {
    auto key = mine->find(std::to_string(i));
    if (key != mine->end() && key->is_string()) config.programs[i] = key->get<std::string>();
  }
  return config;
}

std::string EncodeChartConfig(std::optional<std::string_view> existing, const std::string& control,
                              const ChartConfig& config, bool* damaged) {
  if (damaged) *damaged = false;
  json doc = json::object();
  if (existing) {
    // A damaged file is replaced: nothing in it could be read back anyway.
    doc = json::parse(*existing, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
      if (damaged) *damaged = true;
      doc = json::object();
    }
  }
  if (!doc["gs"].is_object()) doc["gs"] = json::object();
  json& mine = doc["gs"][control];
  if (!mine.is_object()) mine = json::object();
  // With no period, any "zhouqi" already stored in the entry is left as it was; the pane programs
  // are always overwritten.
  if (config.period) mine["zhouqi"] = *config.period;
  for (int i = 0; i < kPaneCount; ++i) mine[std::to_string(i)] = config.programs[i];
  // The text is indented by 2 spaces, and invalid UTF-8 in the programs is replaced instead of
  // throwing.
  return doc.dump(2, ' ', false, json::error_handler_t::replace);
}

}  // namespace corvane
