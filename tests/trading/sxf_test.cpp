/*
 * Tests TSxf, which keeps per-code trading parameters in the SQLite table tblsxf, together with
 * createSxfDatabase, readAllSxfRows and feeCodesFromDataFolders. The fixture creates the database
 * file in a temporary directory before each test and inserts rows with plain SQL, so each test
 * checks what TSxf reads back, writes and reports to the collecting sink. Lookups leave their
 * result in cursxf. A missing code or an unreadable database ends in one sink message, and the
 * values in defsxf are used.
 */
#include "trading/sxf.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/sqlite.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

using ::testing::HasSubstr;

class SxfTest : public ::testing::Test {
 protected:
  // An ASSERT inside SetUp stops the test when the file cannot be created, so no test body runs
  // without the table.
  void SetUp() override { ASSERT_TRUE(createSxfDatabase(file, sink)); }

  void addRow(const std::string& code, const SxfTexts& t) {
    auto db = sql::Database::open(file, sql::OpenMode::ReadWrite);
    // Columns are filled by position: the code, the four parameter texts, then the constant 'K' in
    // the sixth column. This must follow the column order of the created table.
    auto st = db.prepare("INSERT INTO tblsxf VALUES (?1, ?2, ?3, ?4, ?5, 'K')");
    st.bind(1, code).bind(2, t.shycs).bind(3, t.sbzjbl).bind(4, t.smrf).bind(5, t.smcf).run();
  }
  std::int64_t rows() {
    auto db = sql::Database::open(file, sql::OpenMode::ReadOnly);
    auto st = db.prepare("select count(*) from tblsxf");
    st.step();
    return st.integer(0);
  }

  // Members are built in declaration order: file needs dir, and sxf needs sink and file, so these
  // four must keep this order.
  corvane::testing::TempDir dir;
  std::filesystem::path file = dir / "sxf.db";
  CollectingSink sink;
  // sxf is built with these values before SetUp runs, which means before the database file exists.
  TSxf sxf{10, 0.2, 0.003, 0.003, sink, file};
};

TEST_F(SxfTest, CreatesExactlyTheTable) {
  auto db = sql::Database::open(file, sql::OpenMode::ReadOnly);
  auto st = db.prepare("select sql from sqlite_master where name='tblsxf'");
  ASSERT_TRUE(st.step());
  EXPECT_EQ(st.text(0), kSxfCreateTable);
  EXPECT_TRUE(createSxfDatabase(file, sink));  // an existing file is left alone
  EXPECT_TRUE(sink.messages.empty());
}

TEST_F(SxfTest, LookupConvertsWithPerColumnFallbacks) {
  struct Case {
    const char* code;
    SxfTexts stored;
    Rsxf want;
  };
  // The expected values show the rules. The margin text is divided by 100 (8 → 0.08) and the fee
  // texts by 10000 (3 → 0.0003). An empty margin gives 0.05, an empty or unreadable fee gives
  // 0.000045, an unreadable contract size gives 10, and blanks around a number are ignored (" 2 "
  // → 0.0002). The quote in "O'X" must not disturb the lookup.
  const Case cases[] = {
      {"RB", {"10", "8", "3", "3"}, {"RB", 10, 0.08, 0.0003, 0.0003}},
      {"CU", {"5", "", "0.45", "x"}, {"CU", 5, 0.05, 0.000045, 0.000045}},
      {"IF", {"abc", "12.5", "", " 2 "}, {"IF", 10, 0.125, 0.000045, 0.0002}},
      {"O'X", {"300", "20", "1", "1"}, {"O'X", 300, 0.2, 0.0001, 0.0001}},
  };
  for (const auto& c : cases) addRow(c.code, c.stored);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_TRUE(sxf.getSxf(c.code));
    EXPECT_EQ(sxf.cursxf.sCode, c.want.sCode);
    EXPECT_DOUBLE_EQ(sxf.cursxf.nhycs, c.want.nhycs);
    EXPECT_DOUBLE_EQ(sxf.cursxf.fBzjbl, c.want.fBzjbl);
    EXPECT_DOUBLE_EQ(sxf.cursxf.fmrf, c.want.fmrf);
    EXPECT_DOUBLE_EQ(sxf.cursxf.fMcf, c.want.fMcf);
  }
  // A successful lookup reports nothing, even when it falls back for a column.
  EXPECT_TRUE(sink.messages.empty());
}

TEST_F(SxfTest, FirstRowWinsForARepeatedCode) {
  addRow("RB", {"10", "8", "3", "3"});
  addRow("RB", {"20", "9", "4", "4"});
  ASSERT_TRUE(sxf.getSxf("RB"));
  // The lookup takes the first inserted row, 10, not 20.
  EXPECT_DOUBLE_EQ(sxf.cursxf.nhycs, 10);
}

TEST_F(SxfTest, MissingCodeReportsOnceAndUsesDefaults) {
  // Only defsxf supplies the values for a missing code, so replacing it here decides what cursxf
  // holds after the failed lookup.
  sxf.defsxf = Rsxf{"", 10, 1.0, 0.0006, 0.0006};
  addRow("RB", {"10", "8", "3", "3"});
  ASSERT_TRUE(sxf.getSxf("RB"));
  EXPECT_FALSE(sxf.getSxf("ZZ"));
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].first, MessageKind::Refusal);
  EXPECT_EQ(sink.messages[0].second,
            "当前品种  ZZ  没有找到交易参数，即将用默认参数交易！  \r\n  修改请在菜单->工具->费率设置->中进行");
  // cursxf becomes a copy of defsxf, including its empty code, not the requested "ZZ".
  EXPECT_EQ(sxf.cursxf.sCode, "");
  EXPECT_DOUBLE_EQ(sxf.cursxf.fBzjbl, 1.0);
  EXPECT_DOUBLE_EQ(sxf.cursxf.fmrf, 0.0006);
}

TEST_F(SxfTest, WritingRowsReplacesOnlyTheGivenCodes) {
  addRow("RB", {"10", "8", "3", "3"});
  addRow("CU", {"5", "8", "3", "3"});
  addRow("AL", {"5", "8", "3", "3"});
  ASSERT_TRUE(sxf.writeRows({"RB", "CU"}, {"20", "10", "1", "2"}));
  // writeRows replaces the rows of RB and CU instead of adding new ones: the count stays 3 and AL
  // keeps its 5.
  EXPECT_EQ(rows(), 3);
  ASSERT_TRUE(sxf.findRow("CU"));
  EXPECT_EQ(sxf.findRow("CU")->shycs, "20");
  EXPECT_EQ(sxf.findRow("AL")->shycs, "5");

  std::vector<std::string> codes;
  for (int i = 0; i < 30; ++i) codes.push_back("C" + std::to_string(i));
  // rewriteTable replaces the whole table. The three earlier rows are gone, and each of the 30
  // codes gets one row with its own sid, at least 27 characters long.
  ASSERT_TRUE(sxf.rewriteTable(codes, {"10", "5", "0.45", "0.45"}));
  EXPECT_EQ(rows(), 30);
  auto db = sql::Database::open(file, sql::OpenMode::ReadOnly);
  auto keys = db.prepare("select count(distinct sid), min(length(sid)) from tblsxf");
  keys.step();
  EXPECT_EQ(keys.integer(0), 30);
  EXPECT_EQ(keys.integer(1), 27);
}

TEST_F(SxfTest, FailedRewriteKeepsTheOldTable) {
  addRow("RB", {"10", "8", "3", "3"});
  {
    // Every insert of a code "BAD" fails, as a full disk or a locked file would.
    auto db = sql::Database::open(file, sql::OpenMode::ReadWrite);
    db.exec("CREATE TRIGGER stop BEFORE INSERT ON tblsxf WHEN new.scode='BAD' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  }
  EXPECT_FALSE(sxf.writeRows({"RB", "BAD"}, {"99", "1", "1", "1"}));
  // RB comes first in the list yet keeps its old "10", so rows written before the failing insert
  // are not kept either.
  EXPECT_EQ(sxf.findRow("RB")->shycs, "10");
  ASSERT_FALSE(sink.messages.empty());
  EXPECT_EQ(sink.messages.back().first, MessageKind::Error);
  EXPECT_THAT(sink.messages.back().second, HasSubstr("保存交易参数失败"));
}

TEST(SxfBadInput, DatabaseProblemsAreReportedAndDefaultsUsed) {
  corvane::testing::TempDir dir;
  struct Case {
    const char* name;
    std::function<std::filesystem::path()> make;
    const char* reason;
  };
  const Case cases[] = {
      {"missing file", [&] { return dir / "none.db"; }, "文件不存在"},
      {"not a database", [&] { return dir.write("text.db", std::string(2048, 'x')); }, "文件不是数据库"},
      {"table missing",
       [&] {
         auto p = dir / "empty.db";
         auto db = sql::Database::open(p, sql::OpenMode::ReadWriteCreate);
         db.exec("create table other (a)");
         return p;
       },
       "缺少数据表 tblsxf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CollectingSink sink;
    auto file = c.make();
    TSxf sxf(10, 0.2, 0.003, 0.003, sink, file);
    // defsxf is changed after construction and the lookup still yields 7, so defsxf is read at
    // lookup time.
    sxf.defsxf.nhycs = 7;
    EXPECT_FALSE(sxf.getSxf("RB"));
    EXPECT_DOUBLE_EQ(sxf.cursxf.nhycs, 7);
    // Each broken database gives exactly one Error message that names its reason and says the
    // defaults are used; writing fails as well.
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].first, MessageKind::Error);
    EXPECT_THAT(sink.messages[0].second, HasSubstr(c.reason));
    EXPECT_THAT(sink.messages[0].second, HasSubstr("即将用默认参数交易"));
    EXPECT_FALSE(sxf.writeRows({"RB"}, {"1", "1", "1", "1"}));
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "none.db"));  // lookups never create the file
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

TEST_F(SxfTest, WindowListsDataCodesOnceAndReadsAllRowsInOnePass) {
  dir.write("home/daydata/RBL8.txt", "");
  dir.write("home/daydata/sub/CUL8.TXT", "");
  dir.write("home/daydata/notes.doc", "");
  dir.write("home/mindata/RBL8.txt", "");
  dir.write("home/mindata/IFL8.txt", "");
  // Codes come from the daydata and mindata folders and their subfolders, from files ending in
  // .txt in any letter case. Other files are skipped, a code found in both folders appears once,
  // and the list is sorted.
  EXPECT_EQ(feeCodesFromDataFolders(dir / "home"), (std::vector<std::string>{"CUL8", "IFL8", "RBL8"}));
  EXPECT_TRUE(feeCodesFromDataFolders(dir / "nothing").empty());

  addRow("RB", {"10", "8", "3", "3"});
  addRow("AU", {"1000", "10", "5", "5"});
  addRow("RB", {"99", "9", "9", "9"});
  auto rows = readAllSxfRows(file, sink);
  ASSERT_TRUE(rows);
  // Three rows hold two codes, so two pairs come back, sorted by code.
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].first, "AU");
  EXPECT_EQ((*rows)[1].first, "RB");
  EXPECT_EQ((*rows)[1].second.shycs, "10");  // the first row of a code wins
  // A missing file gives no rows and leaves a message in the sink.
  EXPECT_FALSE(readAllSxfRows(dir / "missing.db", sink));
  EXPECT_FALSE(sink.messages.empty());
}

}  // namespace
}  // namespace corvane
