/*
 * Turns trade list lines and a performance summary into export text: a tab-separated GBK file and
 * a CSV file with a UTF-8 mark. It also provides small helpers that tidy a reason, a bar time and
 * a file name.
 */
#include "trading/tradeexport.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "common/format.h"
#include "common/text.h"
#include "trading/timetext.h"

namespace corvane {
namespace {

// Tabs and line breaks inside a value would split a tab-separated record, so they become spaces.
std::string flattened(const std::string& value) {
  std::string out = value;
  for (char& c : out)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return out;
}

std::string money(double v) { return formatShown(v, 2); }
std::string percent(double v) { return formatShown(v, 2) + "%"; }

}  // namespace

std::string tradeReasonText(const std::string& sReason) {
  const std::string_view reason = trimBlanks(sReason);
  // A blank reason or the placeholder "理由" reads as "手动".
  if (reason.empty() || reason == "理由") return "手动";
  return std::string(reason);
}

// Only "YYYYMMDD-HHMM" with one to four time digits is rewritten; anything else comes back
// unchanged. E.g. "YYYYMMDD-930" gives "YYYY-MM-DD 09:30", and a time of 0 gives the date alone.
std::string tradeBarTimeText(const std::string& sDate) {
  const auto dash = sDate.find('-');
  if (dash != 8) return sDate;
  const std::string date = sDate.substr(0, 8), time = sDate.substr(9);
  const auto digits = [](const std::string& t) {
    return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
  };
  if (!digits(date) || !digits(time) || time.size() > 4) return sDate;
  const int hhmm = std::stoi(time);
  // Hours above 23 or minutes above 59, such as 975, leave the text as it was.
  if (hhmm / 100 > 23 || hhmm % 100 > 59) return sDate;
  std::string text = date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
  if (hhmm == 0) return text;
  char clock[8];
  std::snprintf(clock, sizeof clock, " %02d:%02d", hhmm / 100, hhmm % 100);
  return text + clock;
}

bool isOpeningDirection(const std::string& direction) {
  return direction == "多开" || direction == "空开" || direction == "证券买入";
}

std::string tradeExportFileName(const std::string& user, std::chrono::system_clock::time_point now,
                                const std::string& extension) {
  // The user name, a space, the local time as "YYYYMMDD HHNNSS", then the extension.
  return user + " " + tradeTime(now) + extension;
}

std::string tradeExportText(const std::vector<TradeListLine>& lines) {
  std::string text;
  text.reserve(128 + lines.size() * 160);
  // Every header caption is followed by a tab, the last one included, while data rows put tabs
  // only between fields.
  for (const char* caption : kTradeListCaptions) {
    text += caption;
    text += '\t';
  }
  text += "\r\n";
  for (const auto& line : lines) {
    text += flattened(line.caption);
    for (const auto& value : line.values) {
      text += '\t';
      text += flattened(value);
    }
    text += "\r\n";
  }
  // The whole text is built in UTF-8 and converted to GBK once at the end.
  return utf8ToGbk(text);
}

std::string csvField(const std::string& value) {
  // A field is quoted only when it holds a comma, quote or line break; inner quotes are doubled,
  // so a"b,c becomes "a""b,c".
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string out = "\"";
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string tradeCsvText(const std::vector<TradeListLine>& lines,
                         const std::vector<std::pair<std::string, std::string>>& summary) {
  // One column per trade list caption plus the reason column. Every record is padded with empty
  // fields to this width, and fields beyond it are dropped.
  constexpr std::size_t width = kTradeListCaptions.size() + 1;
  // The UTF-8 byte order mark lets spreadsheet programs detect the encoding.
  std::string text = "\xEF\xBB\xBF";
  text.reserve(128 + lines.size() * 160);
  auto record = [&](const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < width; ++i) {
      if (i) text += ',';
      if (i < fields.size()) text += csvField(fields[i]);
    }
    text += "\r\n";
  };
  std::vector<std::string> fields(kTradeListCaptions.begin(), kTradeListCaptions.end());
  fields.push_back(kTradeReasonCaption);
  record(fields);
  for (const auto& line : lines) {
    fields.assign(1, line.caption);
    fields.insert(fields.end(), line.values.begin(), line.values.end());
    record(fields);
  }
  if (!summary.empty()) {
    // An all-empty record separates the trades from the caption/value summary rows.
    record({});
    for (const auto& [caption, value] : summary) record({caption, value});
  }
  return text;
}

std::vector<std::pair<std::string, std::string>> performanceSummaryRows(const PerformanceSummary& s) {
  std::string factor;
  // Without losses the factor reads "无亏损" instead of a number.
  if (s.profitFactor == std::numeric_limits<double>::infinity())
    factor = "无亏损";
  else
    factor = formatFixed(s.profitFactor, 2);
  return {
      {"净利润", money(s.netResult)},
      {"交易次数", std::to_string(s.closedTrades)},
      {"盈利次数", std::to_string(s.wins)},
      {"亏损次数", std::to_string(s.losses)},
      {"胜率", percent(s.winRate)},
      {"盈利因子", factor},
      {"平均盈利", money(s.averageWin)},
      {"平均亏损", money(s.averageLoss)},
      {"最大单笔盈利", money(s.largestWin)},
      {"最大单笔亏损", money(s.largestLoss)},
      {"最大回撤", money(s.maxDrawdown)},
      {"最大回撤率", percent(s.maxDrawdownPercent)},
      {"最长连亏次数", std::to_string(s.longestLosingStreak)},
      {"手续费合计", money(s.totalFees)},
      {"收益率", percent(s.returnOnInitialFunds)},
  };
}

}  // namespace corvane
