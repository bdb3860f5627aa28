/*
 * Tests the trade-list export: the tab-separated text in GBK, the file name, the CSV text with its
 * summary rows, and the helpers that word directions, reasons and bar times. kOpen and kClose are
 * one opening line and one closing line used as sample rows. readCsv parses the CSV output back
 * into fields, so the test checks what a reader of the file sees.
 */
#include "trading/tradeexport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>

#include "common/text.h"

namespace corvane {
namespace {

// The caption becomes the first field of a row, and values hold the twelve columns that follow it.
TradeListLine line(const std::string& caption, std::array<std::string, 12> values) {
  TradeListLine l;
  l.caption = caption;
  l.values = std::move(values);
  return l;
}

// Value 11 is the trade reason; kClose's reason holds a comma, quotes and a tab.
const TradeListLine kOpen = line("1", {"RBL8", "20230915-1415", "多开", "3720.0000", "2.0000", "-74400.0000", "3.0000",
                                       "0", "925597.0000", "20240101 093000", "log\\ABC.jpg", "理由"});
const TradeListLine kClose = line("2", {"RBL8", "20230918-0930", "多平", "3700.0000", "2.0000", "74000.0000", "3.0000",
                                        "-400.0000", "999194.0000", "20240101 093100", "log\\DEF.jpg", "止损, \"快\"\t平"});

TEST(TradeExport, TabTextIsGbkWithCaptionLineAndCrLf) {
  // The twelve captions end with a tab before CR LF, while each row below has thirteen fields: the
  // caption plus twelve values.
  const std::string header = "序号\t代码\t成交日期\t交易方向\t价格\t成交数量\t保证金及费用\t手续费\t获利金额\t剩余资金\t时间\t图片路径\t\r\n";
  EXPECT_EQ(tradeExportText({}), utf8ToGbk(header));  // an empty list: just the caption line

  const std::string bytes = tradeExportText({kOpen, kClose});
  const std::string expected =
      header +
      "1\tRBL8\t20230915-1415\t多开\t3720.0000\t2.0000\t-74400.0000\t3.0000\t0\t925597.0000\t20240101 093000\tlog\\ABC.jpg\t理由\r\n"
      "2\tRBL8\t20230918-0930\t多平\t3700.0000\t2.0000\t74000.0000\t3.0000\t-400.0000\t999194.0000\t20240101 093100\t"
      "log\\DEF.jpg\t止损, \"快\" 平\r\n";  // the tab inside the reason would split the record
  EXPECT_EQ(bytes, utf8ToGbk(expected));
  EXPECT_EQ(bytes.substr(0, 4), "\xD0\xF2\xBA\xC5");  // 序号 in GBK
}

TEST(TradeExport, FileNameHasABlankBetweenUserAndLocalTime) {
  // tm_year counts from 1900 and tm_mon from 0. tm_isdst −1 lets mktime choose daylight saving, so
  // the clock time reads back unchanged in local time.
  std::tm tm{};
  tm.tm_year = 2024 - 1900;
  tm.tm_mon = 2;
  tm.tm_mday = 5;
  tm.tm_hour = 9;
  tm.tm_min = 7;
  tm.tm_sec = 3;
  tm.tm_isdst = -1;
  const auto t = std::chrono::system_clock::from_time_t(std::mktime(&tm));
  // The name is the user, one blank, the local date as eight digits and the time as six, then .xls
  // unless another extension is passed.
  EXPECT_EQ(tradeExportFileName("kvtalice", t), "kvtalice 20240305 090703.xls");
  EXPECT_EQ(tradeExportFileName("kvtalice", t, ".csv"), "kvtalice 20240305 090703.csv");
}

// A small RFC 4180 reader: what a spreadsheet does with the file.
std::vector<std::vector<std::string>> readCsv(std::string_view text) {
  // Starts with one record that holds one empty field, so the first character always has a field
  // to go into.
  std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The reference is taken again for each character, because adding a field or a record can move
    // the earlier ones.
    auto& field = records.back().back();
    if (quoted) {
      // Inside quotes a doubled quote gives one quote and a single quote closes the field, while
      // commas and CR LF there stay part of the value.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') field += text[++i];
      else if (c == '"') quoted = false;
      else field += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      records.back().emplace_back();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      // Outside quotes only a CR followed by LF ends a record, and the LF is skipped here; a lone
      // CR stays as data.
      ++i;
      records.emplace_back(1);
    } else {
      field += c;
    }
  }
  // The text must end with CR LF: the record opened after it is empty and is dropped here.
  records.pop_back();  // after the last CR LF
  return records;
}

TEST(TradeExport, CsvParsesBackToTheSameRowsAndSummary) {
  TradeListLine tricky = kClose;
  tricky.values[11] = "多行\r\n理由";
  const std::string csv = tradeCsvText({kOpen, tricky}, {{"净利润", "-406.00"}, {"胜率", "0.00%"}});
  // The text starts with the UTF-8 byte order mark EF BB BF, which is skipped before parsing.
  ASSERT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
  const auto records = readCsv(std::string_view(csv).substr(3));
  // The six records are the header, two trades, one row of thirteen empty fields and the two
  // summary rows, each padded to thirteen fields.
  ASSERT_EQ(records.size(), 6u);
  for (const auto& r : records) EXPECT_EQ(r.size(), 13u);
  EXPECT_EQ(records[0][0], "序号");
  EXPECT_EQ(records[0][11], "图片路径");
  EXPECT_EQ(records[0][12], "交易理由");
  EXPECT_EQ(records[1][0], "1");
  EXPECT_EQ(records[1][3], "多开");
  EXPECT_EQ(records[2][8], "-400.0000");
  // The CR LF inside the reason survives because the field is quoted.
  EXPECT_EQ(records[2][12], "多行\r\n理由");
  EXPECT_EQ(records[3], std::vector<std::string>(13));
  EXPECT_EQ(records[4][0], "净利润");
  EXPECT_EQ(records[4][1], "-406.00");
  EXPECT_EQ(records[5][1], "0.00%");
  // A field is quoted only when it holds a comma or a quote, and inner quotes are doubled.
  EXPECT_EQ(csvField("a,b"), "\"a,b\"");
  EXPECT_EQ(csvField("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(csvField("plain"), "plain");
}

TEST(TradeExport, SummaryRowsReadAsATraderExpects) {
  PerformanceSummary s;
  s.netResult = 220.5;
  s.closedTrades = 5;
  s.wins = 2;
  s.losses = 2;
  s.winRate = 40;
  s.profitFactor = std::numeric_limits<double>::infinity();
  s.maxDrawdown = 106;
  s.maxDrawdownPercent = 8.1916;
  s.longestLosingStreak = 2;
  const auto rows = performanceSummaryRows(s);
  // An absent caption gives "missing", so a failure shows which row is lacking.
  auto value = [&](const std::string& caption) {
    for (const auto& [c, v] : rows)
      if (c == caption) return v;
    return std::string("missing");
  };
  EXPECT_EQ(value("净利润"), "220.50");
  EXPECT_EQ(value("交易次数"), "5");
  EXPECT_EQ(value("胜率"), "40.00%");
  // An infinite profit factor is written as words rather than a number.
  EXPECT_EQ(value("盈利因子"), "无亏损");
  EXPECT_EQ(value("最大回撤"), "106.00");
  // Percentages keep two decimals: 8.1916 becomes "8.19%".
  EXPECT_EQ(value("最大回撤率"), "8.19%");
  EXPECT_EQ(value("最长连亏次数"), "2");
}

TEST(TradeExport, OpeningDirectionsAreTheRedOnes) {
  for (const char* d : {"多开", "空开", "证券买入"}) EXPECT_TRUE(isOpeningDirection(d)) << d;
  for (const char* d : {"多平", "空平", ""}) EXPECT_FALSE(isOpeningDirection(d)) << d;
}

// The trader's orders hold the placeholder; what the system did names itself.
TEST(TradeLogText, ReasonOfEachRow) {
  const std::pair<const char*, const char*> cases[] = {
      {"理由", "手动"},     {"", "手动"},         {"  ", "手动"},        {"限价单", "限价单"},
      {"止损单", "止损单"}, {"止盈单", "止盈单"}, {"移动止损", "移动止损"}, {"反手", "反手"},
      {"强平", "强平"},     {"信号", "信号"}};
  // Blank text counts like the placeholder: two spaces also read as 手动.
  for (const auto& [stored, shown] : cases) EXPECT_EQ(tradeReasonText(stored), shown) << stored;
}

TEST(TradeLogText, BarTimeHasItsLeadingZero) {
  // The part after the dash is hours × 100 + minutes without leading zeros, so 901 is 09:01 and 1
  // is 00:01, and 0 means a daily bar and gives the date alone. A missing dash, a non-digit, 2460
  // or five time digits come back unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"20230915-901", "2023-09-15 09:01"}, {"20230915-1415", "2023-09-15 14:15"},
      {"20230915-1", "2023-09-15 00:01"},   {"20230915-0", "2023-09-15"},  // a daily bar
      {"19000612-2359", "1900-06-12 23:59"},
      // not a bar's date and time: as stored
      {"0-0", "0-0"}, {"", ""}, {"20230915", "20230915"}, {"20230915-2460", "20230915-2460"},
      {"2023091a-901", "2023091a-901"}, {"20230915-09011", "20230915-09011"}};
  for (const auto& [stored, shown] : cases) EXPECT_EQ(tradeBarTimeText(stored), shown) << stored;
  // Every minute of the day reads back as the minute it was stored as.
  for (int h = 0; h < 24; ++h)
    for (int m = 0; m < 60; ++m) {
      // 0 is skipped because it stands for a daily bar, which shows no time.
      if (h == 0 && m == 0) continue;
      // For example, 9:05 is stored as 905 and must come back as a 16-character text with hour 9
      // and minute 5.
      const std::string text = tradeBarTimeText("20240102-" + std::to_string(h * 100 + m));
      ASSERT_EQ(text.size(), 16u) << text;
      EXPECT_EQ(text.substr(0, 11), "2024-01-02 ");
      EXPECT_EQ(std::stoi(text.substr(11, 2)), h);
      EXPECT_EQ(text[13], ':');
      EXPECT_EQ(std::stoi(text.substr(14, 2)), m);
    }
}

}  // namespace
}  // namespace corvane
