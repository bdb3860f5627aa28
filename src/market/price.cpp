/*
 * Maps period codes to and from their names and captions through one array indexed by the
 * enumerator's value, so its rows must stay in TWeekStyle order.
 */
#include "market/price.h"

#include "common/format.h"
#include "common/paths.h"

namespace corvane {
namespace {

struct StyleInfo {
  std::string_view name;
  std::string_view caption;
};

constexpr std::array<StyleInfo, 18> kStyles{{
    {"wsmin1", "1分钟"},    {"wsMin3", "3分钟"},   {"wsMin5", "5分钟"},     {"wsmin10", "10分钟"},
    {"wsMin15", "15分钟"},  {"wsMin30", "30分钟"}, {"wsMin60", "60分钟"},   {"wsMin120", ""},
    {"wsMin240", "240分钟"}, {"wsMin480", "480分钟"}, {"wsDay", "日线"},    {"wsWeek", "周线"},
    {"wsMonth", "月线"},    {"wsDay45", ""},       {"wsJi", "季度线"},      {"wsYear", "年线"},
    {"wsFenBi", ""},        {"wsNone", ""},
}};

}  // namespace

std::string_view WeekStyleName(TWeekStyle ws) {
  // A value past the last row, which a cast integer can carry, gives an empty view.
  return ws < kStyles.size() ? kStyles[ws].name : std::string_view{};
}

std::string_view WeekStyleCaption(TWeekStyle ws) {
  return ws < kStyles.size() ? kStyles[ws].caption : std::string_view{};
}

std::optional<TWeekStyle> ParseWeekStyle(std::string_view text) {
  text = trimBlanks(text);
  for (std::size_t i = 0; i < kStyles.size(); ++i)
    if (equalsIgnoreCase(text, kStyles[i].name)) return static_cast<TWeekStyle>(i);
  // Names are tried first, so only text that matches no name is read as an ordinal. For example,
  // "5" parses as ordinal 5, which is wsMin30, not wsMin5.
  if (auto n = parseInt(text); n && *n >= 0 && *n < static_cast<std::int64_t>(kStyles.size()))
    return static_cast<TWeekStyle>(*n);
  return std::nullopt;
}

}  // namespace corvane
