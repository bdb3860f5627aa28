// The trade list as files for other programs: the tab-separated text the trade log
// has always written (".xls", GBK) and a CSV for spreadsheets (UTF-8 with BOM),
// and the performance summary as caption/value rows for the page and the CSV.
#pragma once

#include <array>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "trading/archive.h"
#include "trading/performance.h"

namespace corvane {

// Column captions of the stored trade list, in order (the exports' caption line);
// the twelfth value of a line (sReason) has no column there. The seventh value
// (sTradeTurnover) is the cash the order moved: the margin it took plus its costs
// for an opening, the margin released less the costs for a closing, not the
// traded value, and its caption says so.
inline constexpr std::array<const char*, 12> kTradeListCaptions = {
    "序号", "代码", "成交日期", "交易方向", "价格", "成交数量", "保证金及费用", "手续费", "获利金额", "剩余资金", "时间", "图片路径"};
// Caption of the CSV's extra column holding sReason, so every CSV record has the same width.
inline constexpr const char* kTradeReasonCaption = "交易理由";

// The trade log's column of why an order was made, and what it shows for a stored
// sReason: the cause the system wrote ("限价单", "止损单", "止盈单", "移动止损",
// "反手", "强平", "信号"); an order typed or clicked by the trader holds the
// placeholder "理由" (older archives also hold nothing) and reads "手动".
inline constexpr const char* kTradeReasonColumnCaption = "原因";
std::string tradeReasonText(const std::string& sReason);

// sDate as the trade log shows it: "20230915-901" reads "2023-09-15 09:01"; a bar
// without a time (a daily bar, "-0") gives the date alone. Text in any other form
// is shown as it stands.
std::string tradeBarTimeText(const std::string& sDate);

// Opening orders are drawn red, everything else blue.
bool isOpeningDirection(const std::string& direction);

// user + " YYYYMMDD HHNNSS" (local time) + extension (".xls" or ".csv").
std::string tradeExportFileName(const std::string& user, std::chrono::system_clock::time_point now,
                                const std::string& extension = ".xls");

// The ".xls" text as GBK bytes: the captions, each followed by a tab; then per line
// its number and, for all twelve values, a tab and the value. CR LF after every line.
// A tab or line break inside a value becomes a blank (it would split the record).
std::string tradeExportText(const std::vector<TradeListLine>& lines);

// One RFC 4180 field: quoted when it holds a comma, a quote, CR or LF (quotes doubled).
std::string csvField(const std::string& value);
// The same rows as UTF-8 CSV with a byte-order mark, CR LF records: the captions and
// "交易理由", one record per line; then, when `summary` is not empty, an empty record
// and one (caption, value) record per summary row, padded to the same width.
std::string tradeCsvText(const std::vector<TradeListLine>& lines,
                         const std::vector<std::pair<std::string, std::string>>& summary = {});

// The performance summary a trader reads: (caption, value) in reading order.
// Amounts with two decimals, percentages with two decimals and "%".
std::vector<std::pair<std::string, std::string>> performanceSummaryRows(const PerformanceSummary& s);

}  // namespace corvane
