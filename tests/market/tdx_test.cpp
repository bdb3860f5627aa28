/*
 * Checks the import of TDX binary bar files into the text bar files the program reads. The record
 * helpers build raw records that are decoded into day and minute lines, and appendFixed4 is
 * compared with printf's "%.4f". The name tests cover code extraction and code filters. The
 * TdxImportTest fixture lays out an lday tree to check file listing, RunTdxImport's progress
 * reports and summary, overwriting of existing output, handling of a missing layout and of write
 * failures, and ConvertTdxFile's input checks.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <set>
#include <thread>

#include "common/text.h"
#include "market/fixed4.h"
#include "market/tdx.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

using corvane::testing::TempDir;
namespace fs = std::filesystem;

void put32(std::string& r, int off, std::uint32_t v) {
  // Writes v little-endian into r at byte offset off.
  for (int b = 0; b < 4; ++b) r[off + b] = static_cast<char>((v >> (8 * b)) & 0xFF);
}

std::string record(std::uint32_t word0, float o, float h, float l, float c, std::int32_t q1, std::int32_t q2) {
  // Seven 4-byte words are written; every other byte of the record keeps the 0x55 fill.
  std::string r(kTdxRecordSize, '\x55');
  put32(r, 0, word0);
  put32(r, 4, std::bit_cast<std::uint32_t>(o));
  put32(r, 8, std::bit_cast<std::uint32_t>(h));
  put32(r, 12, std::bit_cast<std::uint32_t>(l));
  put32(r, 16, std::bit_cast<std::uint32_t>(c));
  put32(r, 20, static_cast<std::uint32_t>(q1));
  put32(r, 24, static_cast<std::uint32_t>(q2));
  return r;
}

std::string dayLine(const std::string& rec) {
  std::string s;
  AppendTdxDayLine(s, reinterpret_cast<const unsigned char*>(rec.data()));
  return s;
}
std::string minLine(const std::string& rec) {
  std::string s;
  AppendTdxMinLine(s, reinterpret_cast<const unsigned char*>(rec.data()));
  return s;
}

TEST(TdxRecords, DecodeToTheSystemsLines) {
  EXPECT_EQ(dayLine(record(20230915, 3720, 3755.5f, 3712.25f, 3748, 1845, 954)),
            "20230915,3720.0000,3755.5000,3712.2500,3748.0000,1845.0000,954.0000");
  // Date word 37471 = 18 * 2048 + 607, minute word 571.
  EXPECT_EQ(minLine(record(37471u | (571u << 16), 1.5f, 2, -0.125f, 0.1f, -3, 0)),
            "20220607,0931,1.5000,2.0000,-0.1250,0.1000,-3.0000,0.0000");
  // A zero date word decodes as year 2004 with month and day 0000, so the 18 above gives 2022, and
  // 607 reads as 0607. Minute word 5 prints as 0005.
  EXPECT_EQ(minLine(record(0u | (5u << 16), 0, 0, 0, 0, 0, 0)).substr(0, 13), "20040000,0005");
  // The sign of -0.0 is kept, 1e-5 and 0.00005f round to 0.0000, and 123456.78f prints as its
  // nearest float, 123456.7812.
  EXPECT_EQ(dayLine(record(20230915, -0.0f, 1e-5f, 123456.78f, 0.00005f, 0, 2147483647)),
            "20230915,-0.0000,0.0000,123456.7812,0.0000,0.0000,2147483647.0000");
}

TEST(TdxRecords, NumbersPrintAsPrintfDoes) {
  std::uint32_t state = 12345;
  for (int i = 0; i < 200000; ++i) {
    state = state * 1664525u + 1013904223u;
    float v = std::bit_cast<float>(state);
    // Even steps take the raw state bits as any float. Odd steps take multiples of 1/64 below
    // 31250 in size, among them values such as 1/32 = 0.03125 that sit exactly halfway at the
    // fourth decimal.
    if (i % 2) v = static_cast<float>(static_cast<std::int32_t>(state) % 2000000) / 64.0f;
    // Non-finite values and magnitudes above 1e12 are skipped.
    if (!std::isfinite(v) || std::fabs(v) > 1e12f) continue;
    char want[64];
    std::snprintf(want, sizeof want, "%.4f", static_cast<double>(v));
    std::string got;
    appendFixed4(got, v);
    ASSERT_EQ(got, want) << v;
  }
}

TEST(TdxNames, CodeExtraction) {
  struct Case { const char* name; const char* code; };
  // The code is the text between the last '#' and the '.', with spaces trimmed. A name without a
  // '#' starts at its beginning, and a name without a '.' gives an empty code.
  for (Case c : {Case{"47#IFL8.day", "IFL8"}, Case{"IFL8.day", "IFL8"}, Case{"28#RB2405.lc1", "RB2405"},
                 Case{" 47 # IFL8 .day", "IFL8"}, Case{"47##IFL8.day", "IFL8"}, Case{"IFL8", ""},
                 Case{"a;b:c", "b"}, Case{"", ""}})
    EXPECT_EQ(TdxCodeFromFileName(c.name), c.code) << c.name;
}

TEST(TdxNames, CodeFilter) {
  struct Case { const char* filter; const char* stem; bool match; };
  // Items are separated by commas, trimmed and matched without regard to case, and a leading '$'
  // is allowed. A filter with no non-empty item matches everything, but "IF," matches only IF.
  for (Case c : {Case{"IF, RB", "47#IFL8", true}, Case{"IF, RB", "29#RBL8", true}, Case{"IF, RB", "30#RUL8", false},
                 Case{"", "30#RUL8", true}, Case{"if", "47#IFL8", true}, Case{"$RU", "30#RUL8", true},
                 Case{"IF,", "30#RUL8", false}, Case{" , ", "30#RUL8", true}, Case{" $ RU ", "30#RUL8", true},
                 // only commas separate items: "IF RB" is one item that no file name holds
                 Case{"IF RB", "29#RBL8", false}, Case{"I F", "47#IFL8", false}})
    EXPECT_EQ(TdxFilterMatches(c.filter, c.stem), c.match) << c.filter << " / " << c.stem;
}

class TdxImportTest : public ::testing::Test {
 protected:
  fs::path lday() { return dir / "tdx/vipdoc/DS/lday"; }
  // Writes records dated 20230901 onward, followed by extra zero bytes.
  void addDay(const std::string& rel, int records, std::size_t extra = 0) {
    std::string bytes;
    for (int i = 0; i < records; ++i) bytes += record(20230901 + i, 1, 2, 0.5f, 1.5f, 10, 20);
    bytes += std::string(extra, '\0');
    dir.write("tdx/vipdoc/DS/lday/" + rel, bytes);
  }
  TempDir dir;
};

TEST_F(TdxImportTest, ListsBreadthFirstWithTheCaseOfTheExtensionIgnored) {
  addDay("b#BL8.day", 1);
  addDay("a#AL8.DAY", 1);
  addDay("sub/a#CL8.day", 1);
  addDay("sub/deeper/a#DL8.day", 1);
  addDay("zz/a#EL8.day", 1);
  dir.write("tdx/vipdoc/DS/lday/notes.txt", "x");
  std::vector<std::string> names;
  for (const auto& p : ListFilesBreadthFirst(lday(), ".day")) names.push_back(p.filename().string());
  // Files directly in lday come first in name order, with .DAY accepted and notes.txt skipped;
  // then the files of sub and zz; then those of sub/deeper.
  EXPECT_EQ(names, (std::vector<std::string>{"a#AL8.DAY", "b#BL8.day", "a#CL8.day", "a#EL8.day", "a#DL8.day"}));
  EXPECT_TRUE(ListFilesBreadthFirst(dir / "nowhere", ".day").empty());
}

TEST_F(TdxImportTest, ConvertsInOrderOnAWorkerAndReportsOnTheCaller) {
  // A record takes 32 bytes here: 3*32 + 4 = 100.
  addDay("47#IFL8.day", 3, 4);  // 100 bytes: 3 records, 4 bytes ignored
  addDay("29#RBL8.day", 2);
  addDay("30#RUL8.day", 2);
  for (int i = 0; i < 7; ++i) addDay("1" + std::to_string(i) + "#X" + std::to_string(i) + ".day", 1);
  std::vector<TdxProgress> seen;
  const auto caller = std::this_thread::get_id();
  int idleCalls = 0;
  // Of the 10 files, the filter "IF, RB" keeps only IFL8 and RBL8.
  TdxImportRequest req{dir / "tdx", TdxKind::Day, "IF, RB", dir / "home/daydata"};
  TdxImportCallbacks cb;
  cb.progress = [&](const TdxProgress& p) {
    // Progress must arrive on the calling thread.
    EXPECT_EQ(std::this_thread::get_id(), caller);
    seen.push_back(p);
  };
  cb.idle = [&] { ++idleCalls; };
  const auto summary = RunTdxImport(req, cb);
  EXPECT_EQ(summary.files, 10);
  EXPECT_EQ(summary.matched, 2);
  EXPECT_EQ(summary.converted, 2);
  ASSERT_EQ(seen.size(), 10u);
  int finals = 0;
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(seen[i].position, i);
    // One report per listed file, matched or not, with positions 0..9 against a maximum of 9.
    EXPECT_EQ(seen[i].maximum, 9);
    finals += !seen[i].finalMessage.empty();
  }
  EXPECT_EQ(finals, 1);
  EXPECT_EQ(seen.back().finalMessage, "数据导出完毕！");
  std::string text;
  ASSERT_TRUE(readFileBytes(dir / "home/daydata/IFL8.txt", text));
  EXPECT_EQ(text, "20230901,1.0000,2.0000,0.5000,1.5000,10.0000,20.0000\r\n"
                  "20230902,1.0000,2.0000,0.5000,1.5000,10.0000,20.0000\r\n"
                  "20230903,1.0000,2.0000,0.5000,1.5000,10.0000,20.0000\r\n");
  for (const auto& p : seen)
    if (p.file.filename() == "47#IFL8.day") EXPECT_EQ(p.result.trailingBytes, 4u);
  EXPECT_TRUE(fs::exists(dir / "home/daydata/RBL8.txt"));
  EXPECT_FALSE(fs::exists(dir / "home/daydata/RUL8.txt"));
}

TEST_F(TdxImportTest, ReplacesExistingFilesWhateverTheirCase) {
  addDay("47#IFL8.day", 1);
  dir.write("home/daydata/IFL8.TXT", "old\r\n");
  RunTdxImport({dir / "tdx", TdxKind::Day, "", dir / "home/daydata"}, {});
  std::string text;
  ASSERT_TRUE(readFileBytes(dir / "home/daydata/IFL8.TXT", text));
  EXPECT_EQ(text.substr(0, 8), "20230901");
  // The existing upper-case IFL8.TXT is rewritten in place; no second, lower-case file appears.
  EXPECT_FALSE(fs::exists(dir / "home/daydata/IFL8.txt"));
}

TEST_F(TdxImportTest, DirectoryWithoutTheLayoutDoesNothing) {
  bool called = false;
  TdxImportCallbacks cb;
  cb.progress = [&](const TdxProgress&) { called = true; };
  const auto s = RunTdxImport({dir.path(), TdxKind::Min, "", dir / "out"}, cb);
  EXPECT_EQ(s.files, 0);
  EXPECT_FALSE(called);
  // Without the vipdoc layout nothing is listed, progress is never called and the output directory
  // is not created.
  EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST_F(TdxImportTest, UnwritableOutputIsReportedAndTheRestGoesOn) {
  addDay("1#AL8.day", 1);
  addDay("2#BL8.day", 1);
  fs::create_directories(dir / "out/AL8.txt");  // a directory where the file should go
  std::vector<TdxProgress> seen;
  TdxImportCallbacks cb;
  cb.progress = [&](const TdxProgress& p) { seen.push_back(p); };
  const auto s = RunTdxImport({dir / "tdx", TdxKind::Day, "", dir / "out"}, cb);
  EXPECT_EQ(s.failed, 1);
  EXPECT_EQ(s.converted, 1);
  ASSERT_EQ(seen.size(), 2u);
  // AL8 sorts first, so its failure is the first report and BL8 is still converted after it.
  EXPECT_FALSE(seen[0].result.converted);
  EXPECT_NE(seen[0].result.error.find("无法写入文件"), std::string::npos);
  EXPECT_TRUE(fs::is_regular_file(dir / "out/BL8.txt"));
  EXPECT_EQ(seen[1].finalMessage, "数据导出完毕！");
}

TEST_F(TdxImportTest, ConverterChecksItsInput) {
  auto lc1 = dir.write("x/1#AL8.lc1", record(37471u | (571u << 16), 1, 1, 1, 1, 1, 1));
  auto txt = dir.write("x/3#CL8.txt", record(20230915, 1, 1, 1, 1, 1, 1));
  // A .txt file is refused for a day import, a .day file is refused for a minute import, and a
  // missing file fails. An empty .lc1 converts with zero records.
  EXPECT_FALSE(ConvertTdxFile(txt, TdxKind::Day, dir / "o").converted);
  EXPECT_FALSE(ConvertTdxFile(dir.write("x/4#DL8.day", ""), TdxKind::Min, dir / "o").converted);
  EXPECT_TRUE(ConvertTdxFile(lc1, TdxKind::Min, dir / "o").converted);
  EXPECT_FALSE(ConvertTdxFile(dir / "x/none.lc1", TdxKind::Min, dir / "o").converted);
  auto empty = dir.write("x/2#BL8.lc1", "");
  auto r = ConvertTdxFile(empty, TdxKind::Min, dir / "o");
  EXPECT_TRUE(r.converted);
  EXPECT_EQ(r.records, 0u);
}

}  // namespace
}  // namespace corvane
