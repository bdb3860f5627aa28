/*
 * Runs ArchiveStore against a real SQLite file in a fresh temporary directory. The fixture wires
 * the store to a clock that returns `now`, which tests move forward with tick(), so archive names
 * and stored times are fixed and predictable. Results are checked two ways: through the store's
 * own loaders and through raw read-only queries on the file. Failures reach the tests only as
 * entries in the collecting sink, so most tests finish by checking what the sink holds. The later
 * groups cover durability when a writer process is killed, the order-event table, and files made
 * before that table existed.
 */
#include "trading/archive.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <sstream>
#include <thread>

#include "common/format.h"
#include "common/sqlite.h"
#include "common/text.h"
#include "support/testsupport.h"
#include "trading/account.h"
#include "trading/archive_schema.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Clock = std::chrono::system_clock;

// Builds a local wall-clock time: localTime(2023, 9, 15, 14, 30, 5, 250) is 14:30:05.250 local,
// which NewArchive turns into the name T2023_09_15_14_30_05. The milliseconds are added after
// mktime because time_t holds whole seconds.
Clock::time_point localTime(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  // Value-initialised so every field not set below starts at zero rather than holding garbage.
  std::tm tm{};
  // tm counts years from 1900 and months from 0, so 2023 and 9 become 123 and 8.
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  // -1 lets mktime decide whether daylight saving applies, so the given hour is read as local
  // clock time.
  tm.tm_isdst = -1;
  return Clock::from_time_t(std::mktime(&tm)) + std::chrono::milliseconds(ms);
}

// Each test gets its own directory holding log.mt3, a context logged in as "abc", a collecting
// sink and a store bound to the fake clock.
class ArchiveTest : public ::testing::Test {
 protected:
  // The ASSERT aborts the test if the tables cannot be created, so no test body runs against a
  // half-built file.
  void SetUp() override {
    context.userName = "abc";
    context.loginKey = "abc";
    ASSERT_TRUE(store.CreateArchiveDatabase());
  }

  // One column of every row a query returns, as text.
  std::vector<std::string> column(const std::string& query, const std::string& value = {}) {
    // Uses a separate read-only connection, so a check sees only what has been written to the
    // file.
    auto db = sql::Database::open(file, sql::OpenMode::ReadOnly);
    auto st = db.prepare(query);
    // At most one placeholder is supported: parameter 1 is bound only when the query text contains
    // '?'.
    if (query.find('?') != std::string::npos) st.bind(1, value);
    std::vector<std::string> out;
    while (st.step()) out.push_back(st.isNull(0) ? "NULL" : st.text(0));
    return out;
  }
  // Dereferences the optional without checking it, so it suits only table names that
  // CountTableRows accepts; the injection check calls CountTableRows directly.
  std::int64_t count(const std::string& table) { return *store.CountTableRows(table); }
  // Archive names have one-second resolution, so tests tick between NewArchive calls whose names
  // must differ and sort in creation order.
  void tick(int seconds = 1) { now += std::chrono::seconds(seconds); }

  // Opens and closes 2 lots on the current archive the way the order panel does.
  void tradeRoundTrip(TqhAcount& acc, double open, double close) {
    acc.Setjsj(open);
    ASSERT_TRUE(acc.buyopen(2, open));
    // Each trade row is taken from the account right after its order, so its fee, profit and
    // remaining cash reflect that order. In the tests here the close shows a profit of 200 and
    // leaves 100188, which is 100000 + 200 − 6 − 6.
    ASSERT_TRUE(store.AddTradeRecord(tradeRecordFromAccount(acc, "多开", "20230915-1415", "2.0000", "A.jpg", now)));
    acc.Setjsj(close);
    ASSERT_TRUE(acc.buyClose(2, close));
    ASSERT_TRUE(store.AddTradeRecord(tradeRecordFromAccount(acc, "多平", "20230915-1416", "2.0000", "B.jpg", now)));
    // One equity point per round trip, written after both trade rows and under the current
    // archive.
    ASSERT_TRUE(store.AddEquityPoint(formatNum(acc.dynamicEquity), context.currentArchive));
  }

  corvane::testing::TempDir dir;
  // Error texts end with this file name, as the order-event messages show.
  std::filesystem::path file = dir / "log.mt3";
  ArchiveContext context;
  CollectingSink sink;
  // The milliseconds never appear in names or stored times, which show whole seconds only.
  Clock::time_point now = localTime(2023, 9, 15, 14, 30, 5, 250);
  // The lambda reads `now` on every call, so tick() changes what later store calls see. It is
  // declared last so that context, sink, file and now are built before the store that uses them.
  ArchiveStore store{context, sink, file, [this] { return now; }};
};

// A fresh database has exactly these tables and columns, leaves no rollback journal behind, and
// reports nothing.
TEST_F(ArchiveTest, CreatesTheArchiveTablesWithTheirColumns) {
  EXPECT_THAT(column("select name from sqlite_master where type='table' order by rowid"),
              ElementsAre("TblHis", "tblConfig", "TblMainHis", "Tblzcb", "Tblzjqx", "TBankStock", "TblOrder"));
  EXPECT_THAT(column("select name||' '||upper(type) from pragma_table_info('TblOrder')"),
              ElementsAre("SNo INT", "sSaveID TEXT", "nOrderID INT", "sEvent TEXT", "sKind TEXT", "sPrice REAL",
                          "sQuantity TEXT", "sStopLoss REAL", "sTakeProfit REAL", "nBarsLeft INT", "nOco INT",
                          "sDate TEXT", "sFillPrice REAL", "sNote TEXT", "sTime TEXT", "sGuid TEXT"));
  EXPECT_THAT(column("select name from pragma_table_info('TblMainHis')"),
              ElementsAre("sUserName", "sSaveID", "Zzc", "ddcc", "kdcc", "ddccj", "kdccj", "ncszj", "kyzj", "dqh",
                          "ksh", "gpdm", "ksrq", "jsrq", "bStop", "sMemo", "nTime", "sGuid"));
  // Only the column count of TblHis is pinned here; its column names show up in the old-file test
  // further down.
  EXPECT_EQ(column("select count(*) from pragma_table_info('TblHis')"), std::vector<std::string>{"20"});
  // Checks two column types in table order: sPrice and the one column whose name matches s%it.
  EXPECT_THAT(column("select upper(type) from pragma_table_info('TblHis') where name like 's%it' or name='sPrice'"),
              ElementsAre("REAL", "NUMERIC(53, 0)"));
  EXPECT_FALSE(std::filesystem::exists(dir / "log.mt3-journal"));
  EXPECT_TRUE(sink.messages.empty());
}

// The name comes from the clock reading, and the new archive becomes the current one.
TEST_F(ArchiveTest, NewArchiveWritesHeaderAndFirstEquityPoint) {
  auto name = store.NewArchive("abc", "1000000", "均线策略");
  ASSERT_TRUE(name);
  EXPECT_EQ(*name, "T2023_09_15_14_30_05");
  EXPECT_EQ(context.currentArchive, *name);
  auto row = store.LoadArchiveRow(*name);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->sUserName, "abc");
  EXPECT_EQ(row->bStop, "N");
  // Amounts passed in as text come back with one decimal, so "1000000" reads back as "1000000.0".
  EXPECT_EQ(row->Zzc, "1000000.0");
  EXPECT_EQ(row->kyzj, "1000000.0");
  EXPECT_EQ(row->ncszj, "1000000.0");
  EXPECT_EQ(row->sMemo, "均线策略");
  // nTime is the creation time as a yyyymmddhhmmss number, and it is stored with integer type.
  EXPECT_EQ(row->nTime, "20230915143005");
  EXPECT_EQ(row->sGuid.size(), 27u);
  EXPECT_THAT(column("select typeof(nTime) from TblMainHis"), ElementsAre("integer"));
  // The first equity point gets SNo 0 and the starting capital.
  EXPECT_THAT(column("select SNo||'|'||sProperty||'|'||sTime from Tblzjqx"),
              ElementsAre("0|1000000.0|20230915143005"));
  auto curve = store.LoadEquityCurve(*name);
  ASSERT_EQ(curve->size(), 1u);
  EXPECT_DOUBLE_EQ((*curve)[0].value, 1000000);
}

// Walks one archive through its whole life, with a second archive added to check the refusal and
// the reset.
TEST_F(ArchiveTest, LifecycleNewTradeStopResumeResetDelete) {
  auto first = *store.NewArchive("abc", "100000", "m");
  TqhAcount acc(100000, 0, 0, 0, 0);
  acc.sxf = Rsxf{"RB", 10, 0.1, 0.0003, 0.0003};
  acc.scode = "RB";
  tradeRoundTrip(acc, 3500, 3510);
  // ResumeArchive hands 420 back as lastRow and 120 as startRow, so the second argument is the
  // last row and the third is the start row. The path contains a quote on purpose.
  ASSERT_TRUE(store.SaveArchiveState(acc, 420, 120, "/data/DayData/RB'8.TXT"));

  auto open = store.GetOpenArchive("abc");
  EXPECT_EQ(open->sSaveID, first);
  EXPECT_EQ(open->bStop, "N");
  // StopArchive acts on context.currentArchive.
  ASSERT_TRUE(store.StopArchive());
  EXPECT_EQ(store.GetOpenArchive("abc")->bStop, "Y");
  // With no open archive left, GetOpenArchive still succeeds but reports bStop "Y" and an empty
  // name.
  EXPECT_EQ(store.GetOpenArchive("abc")->sSaveID, "");

  // Built with other figures on purpose; the resume must overwrite them with the saved ones.
  TqhAcount resumed(10000, 0, 0, 0, 0);
  auto point = store.ResumeArchive(first, resumed);
  ASSERT_TRUE(point && point->found);
  EXPECT_DOUBLE_EQ(resumed.kyzj, acc.kyzj);
  EXPECT_EQ(resumed.zcc(), 0);
  EXPECT_EQ(point->startRow, 120);
  EXPECT_EQ(point->lastRow, 420);
  EXPECT_EQ(point->dataFile, "/data/DayData/RB'8.TXT");
  // The code is the data file's base name without its directory and ".TXT", and the quote is kept:
  // /data/DayData/RB'8.TXT gives RB'8.
  EXPECT_EQ(resumed.scode, "RB'8");
  // The panel hands in the equity of the last mark (before the closing fee).
  EXPECT_EQ(store.LoadArchiveRow(first)->Zzc, "100194.0");

  // Moves the clock so the second archive gets a different name.
  tick();
  auto second = *store.NewArchive("abc", "50000", "second");
  EXPECT_EQ(count("TblMainHis"), 2);
  // A reset sets bStop to "0" rather than "N", clears nTime, replaces the starting capital and
  // memo, drops the trades, and leaves a single equity point with SNo 0.
  ASSERT_TRUE(store.ResetArchive(first, "20000", "新建训练"));
  auto reset = store.LoadArchiveRow(first);
  EXPECT_EQ(reset->bStop, "0");
  EXPECT_EQ(reset->nTime, "");
  EXPECT_EQ(reset->ncszj, "20000.0");
  EXPECT_EQ(reset->sMemo, "新建训练");
  EXPECT_THAT(column("select SNo||'|'||sProperty||'|'||length(sTime) from Tblzjqx where sSaveID=?", first),
              ElementsAre("0|20000.0|17"));
  EXPECT_THAT(column("select count(*) from TblHis where sSaveID=?", first), ElementsAre("0"));

  // second is the current archive, so deleting it is refused with a Refusal message rather than an
  // Error.
  EXPECT_FALSE(store.DeleteArchive(second));  // the running archive
  EXPECT_EQ(sink.messages.back(), std::make_pair(MessageKind::Refusal, std::string("不能删除正在进行的训练存档！")));
  ASSERT_TRUE(store.DeleteArchive(first));
  EXPECT_EQ(count("TblMainHis"), 1);
  EXPECT_THAT(column("select count(*) from Tblzjqx where sSaveID=?", first), ElementsAre("0"));

  // Resuming a deleted archive still returns a value, with found false, and the account is set to
  // 1000000 with no position instead of being left as it was built.
  TqhAcount missing(10000, 1, 0, 0, 0);
  auto none = store.ResumeArchive(first, missing);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->found);
  EXPECT_EQ(missing.kyzj, 1000000);
  EXPECT_EQ(missing.zcc(), 0);
}

TEST_F(ArchiveTest, TradeRowsHoldTheTextsOfTheOrder) {
  store.NewArchive("abc", "100000", "");
  TqhAcount acc(100000, 0, 0, 0, 0);
  acc.sxf = Rsxf{"RB", 10, 0.1, 0.0003, 0.0003};
  acc.scode = "RB";
  tradeRoundTrip(acc, 3500, 3510);
  std::vector<TradeListLine> list;
  auto text = store.LoadArchiveTrades(context.currentArchive, list);
  ASSERT_EQ(list.size(), 2u);
  // The caption is the 1-based row number.
  EXPECT_EQ(list[1].caption, "2");
  EXPECT_THAT(list[1].values, ElementsAre("RB", "20230915-1416", "多平", "3510.0", "2.0000", "7014.0000", "6", "200",
                                          "100188", "20230915 143005", "log\\B.jpg", "理由"));
  EXPECT_EQ(list[0].value("sProfit"), "0");
  // The spare columns get the code, three zeros and a fixed text, and every row gets a
  // 27-character guid.
  EXPECT_THAT(column("select sStockName||sfrequency||sProfitRatio||sInterval||sOther||length(sGuid) from TblHis"),
              ElementsAre("RB000备用27", "RB000备用27"));
  EXPECT_THAT(*text, HasSubstr("交易记录条数:  2      单次最大盈利:  200\r\n"));
}

// The statistics text, worked out: 4 records; largest win 100; largest loss −50; profit total 100
// − 50 = 50; fees 4 × 3 = 12; net 50 − 12 = 38. The opens have profit 0, so they count neither as
// wins nor as losses.
TEST_F(ArchiveTest, StatisticsTextForTwoOpensAndTwoCloses) {
  auto name = *store.NewArchive("abc", "100000", "");
  const std::pair<const char*, const char*> trades[] = {
      {"多开", "0"}, {"多平", "100.0000"}, {"空开", "0"}, {"空平", "-50.0000"}};
  for (auto [direction, profit] : trades) {
    TradeRecord r;
    r.sTradeDirect = direction;
    r.sProfit = profit;
    r.sCommission = "3.0000";
    ASSERT_TRUE(store.AddTradeRecord(r));
  }
  std::vector<TradeListLine> list;
  EXPECT_EQ(*store.LoadArchiveTrades(name, list),
            "存档名称：" + name +
                "\r\n交易统计    \r\n交易记录条数:  4      单次最大盈利:  100\r\n单次最大亏损： -50      盈利总额：     50"
                "\r\n手续费总额：   12      净盈利：       38\r\n盈利次数：1    亏损次数：1");

  // The list starts with one line in it. An unknown archive yields only the header and leaves the
  // list empty.
  std::vector<TradeListLine> none{TradeListLine{}};
  EXPECT_EQ(*store.LoadArchiveTrades("T_none", none), "存档名称：T_none\r\n");
  EXPECT_TRUE(none.empty());
}

// SNo is the number of rows the table holds across all archives at insert time, so it is not
// numbered per archive.
TEST_F(ArchiveTest, SequenceNumberIsTheRowCountOfAllArchives) {
  auto a = *store.NewArchive("abc", "1000", "");
  TradeRecord r;
  r.sTradeDirect = "多开";
  store.AddTradeRecord(r);
  store.AddTradeRecord(r);
  tick();
  auto b = *store.NewArchive("other", "1000", "");
  store.AddTradeRecord(r);
  EXPECT_THAT(column("select SNo from TblHis order by rowid"), ElementsAre("0", "1", "2"));
  // a's first point is 0, and b's first point is 1 because a's point was already there.
  EXPECT_THAT(column("select SNo from Tblzjqx order by rowid"), ElementsAre("0", "1"));
  store.AddEquityPoint("900.0000", b);
  // b's next point gets 2, since two points then exist in all.
  EXPECT_THAT(column("select SNo from Tblzjqx where sSaveID=? order by SNo", b), ElementsAre("1", "2"));
  // Switched to b so that deleting a is not refused as deleting the running archive.
  context.currentArchive = b;
  ASSERT_TRUE(store.DeleteArchive(a));
  store.AddTradeRecord(r);
  // Deleting a removed its two trades and left one row, so the new trade is numbered 1 beside b's
  // earlier 2.
  EXPECT_THAT(column("select SNo from TblHis order by rowid"), ElementsAre("2", "1"));  // may repeat
}

// The reset archive has an empty nTime and is listed before a and b, which follow in creation
// order. The other user's archive is not listed.
TEST_F(ArchiveTest, ResetArchiveWithoutCreationTimeIsListedFirst) {
  auto a = *store.NewArchive("abc", "1000", "a");
  tick();
  auto b = *store.NewArchive("abc", "1000", "b");
  tick();
  auto c = *store.NewArchive("abc", "1000", "c");
  store.NewArchive("someone", "1000", "x");
  ASSERT_TRUE(store.ResetArchive(c, "5000", "新建训练"));
  auto rows = store.ListArchives("abc");
  ASSERT_TRUE(rows);
  std::vector<std::string> names;
  for (const auto& row : *rows) names.push_back(row.sSaveID);
  EXPECT_THAT(names, ElementsAre(c, a, b));
}

// Without a tick the second name would clash with the first; it is moved on by one second instead,
// so a's trade stays with a.
TEST_F(ArchiveTest, ArchivesMadeInTheSameSecondKeepTheirTrades) {
  auto a = *store.NewArchive("abc", "1000", "");
  TradeRecord r;
  r.sTradeDirect = "多开";
  store.AddTradeRecord(r);
  auto b = *store.NewArchive("xyz", "1000", "");  // same clock reading
  EXPECT_NE(a, b);
  EXPECT_EQ(b, "T2023_09_15_14_30_06");
  EXPECT_THAT(column("select count(*) from TblHis where sSaveID=?", a), ElementsAre("1"));
}

TEST_F(ArchiveTest, QuotesInNamesAreStoredAndFoundAgain) {
  // The quotes and SQL text must be stored and matched as plain data.
  const std::string user = "o'brien\"; drop table TblHis; --";
  context.userName = user;
  auto name = *store.NewArchive(user, "1000", "it's mine");
  EXPECT_EQ(store.GetOpenArchive(user)->sSaveID, name);
  ASSERT_EQ(store.ListArchives(user)->size(), 1u);
  EXPECT_EQ(store.ListArchives(user)->front().sMemo, "it's mine");
  ASSERT_TRUE(store.ResetArchive(name, "1000", "新建训练"));
  context.currentArchive.clear();
  // With current cleared, the login picks up the reset archive instead of making a new one.
  ASSERT_TRUE(store.LoginArchive(user));
  EXPECT_EQ(context.currentArchive, name);
  EXPECT_EQ(count("TblHis"), 0);
  // A table name carrying a second statement is rejected with no value, and the table is still
  // there afterwards.
  EXPECT_FALSE(store.CountTableRows("TblHis; drop table TblHis"));
  // SQLite table names ignore case, so the lower-case name is accepted.
  EXPECT_EQ(count("tblhis"), 0);
}

TEST_F(ArchiveTest, LoginPicksAResetArchiveOrMakesANewOne) {
  // A user with no archive gets a new one with 1000000 of capital and a fixed memo.
  ASSERT_TRUE(store.LoginArchive("kvtjoe"));
  auto made = context.currentArchive;
  auto row = store.LoadArchiveRow(made);
  EXPECT_EQ(row->sUserName, "kvtjoe");
  EXPECT_EQ(row->ncszj, "1000000.0");
  EXPECT_EQ(row->sMemo, "初始资金100万");
  EXPECT_EQ(row->bStop, "N");

  context.userName = "kvtjoe";
  ASSERT_TRUE(store.ResetArchive(made, "1000", "新建训练"));
  tick();
  // The login continues the reset archive, so the archive count stays at 1.
  ASSERT_TRUE(store.LoginArchive("kvtjoe"));
  EXPECT_EQ(context.currentArchive, made);
  EXPECT_EQ(count("TblMainHis"), 1);
}

TEST_F(ArchiveTest, LoginsContinueTheOpenArchiveInsteadOfMakingNewOnes) {
  // Each login comes a second later, yet all three continue the same archive.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(store.LoginArchive("kvtann"));
    tick();
  }
  EXPECT_EQ(count("TblMainHis"), 1);
  const std::string first = context.currentArchive;

  // Another user's open archive is not taken.
  ASSERT_TRUE(store.LoginArchive("kvtbob"));
  EXPECT_NE(context.currentArchive, first);
  tick();

  // A finished archive is not continued: the next login makes one.
  context.currentArchive = first;
  ASSERT_TRUE(store.StopArchive());
  ASSERT_TRUE(store.LoginArchive("kvtann"));
  const std::string second = context.currentArchive;
  EXPECT_NE(second, first);
  EXPECT_THAT(column("select count(*) from TblMainHis where sUserName='kvtann'"), ElementsAre("2"));

  // With an open and a reset archive, the one made or reset last is continued.
  tick();
  context.userName = "kvtann";
  ASSERT_TRUE(store.ResetArchive(first, "5000", "重新开始"));
  context.currentArchive.clear();
  ASSERT_TRUE(store.LoginArchive("kvtann"));
  EXPECT_EQ(context.currentArchive, first);
  // Three archives in all: two for kvtann and one for kvtbob.
  EXPECT_EQ(count("TblMainHis"), 3);
}

// The account fields are written as four-decimal texts into numeric columns, so 1234.56789 is
// rounded to 1234.5679, 2 reads back as 2.0 and 3400.25 keeps its two decimals. dqh and ksh are
// stored as integers, and the path is stored verbatim.
TEST_F(ArchiveTest, SaveStateStoresFourDecimalTexts) {
  auto name = *store.NewArchive("abc", "1000", "");
  TqhAcount acc(1234.56789, 2, 1, 3500.5, 3400.25);
  ASSERT_TRUE(store.SaveArchiveState(acc, 77, 7, "D:\\qh\\DayData\\IF\"L8.TXT"));
  EXPECT_THAT(column("select kyzj||'|'||ddcc||'|'||kdccj||'|'||dqh||'|'||typeof(dqh)||'|'||ksh||'|'||gpdm "
                     "from TblMainHis"),
              ElementsAre("1234.5679|2.0|3400.25|77|integer|7|D:\\qh\\DayData\\IF\"L8.TXT"));
  TqhAcount back(0, 0, 0, 0, 0);
  store.ResumeArchive(name, back);
  // A Windows path works the same way: the directory and ".TXT" are removed and the double quote
  // is kept.
  EXPECT_EQ(back.scode, "IF\"L8");
}

// Values an archive keeps beside its row: one per name, read back per archive,
// gone with a reset or a deletion of the archive.
TEST_F(ArchiveTest, ArchiveValuesFollowTheirArchive) {
  const std::string first = *store.NewArchive("abc", "1000", "");
  tick();
  // Values are keyed by the current archive, which at this point is still first.
  ASSERT_TRUE(store.SaveArchiveValue("k", "1"));
  ASSERT_TRUE(store.SaveArchiveValue("k", "0"));  // replaced, not added
  const std::string second = *store.NewArchive("abc", "1000", "");
  EXPECT_EQ(store.LoadArchiveValue(first, "k"), std::optional<std::string>("0"));
  EXPECT_EQ(store.LoadArchiveValue(second, "k"), std::nullopt);
  EXPECT_EQ(store.LoadArchiveValue(first, "other"), std::nullopt);
  // Saving the same name twice for one archive leaves a single row.
  EXPECT_EQ(count("tblConfig"), 1);
  // second is now current, so this row belongs to second and the reset below removes it.
  ASSERT_TRUE(store.SaveArchiveValue("k", "1"));
  ASSERT_TRUE(store.ResetArchive(second, "1000", "新建训练"));
  EXPECT_EQ(store.LoadArchiveValue(second, "k"), std::nullopt);
  // second is current, so deleting first is allowed, and first's value goes with it.
  ASSERT_TRUE(store.DeleteArchive(first));
  EXPECT_EQ(count("tblConfig"), 0);
  EXPECT_TRUE(sink.messages.empty());
}

TEST_F(ArchiveTest, ExecRunsAStatement) {
  // The statement runs exactly as given.
  ASSERT_TRUE(store.ExecArchiveSQL("insert into tblConfig values ('a', 'b', 'c', 'd')"));
  EXPECT_EQ(count("tblConfig"), 1);
  EXPECT_FALSE(store.ExecArchiveSQL("insert into nowhere values (1)"));
  // A missing table is reported with the table's name.
  EXPECT_THAT(sink.texts().back(), HasSubstr("缺少数据表 nowhere"));
}

// The triggers make every insert into Tblzjqx and every row deleted from TblHis abort. Each
// multi-step operation therefore fails partway through, and the checks show nothing of its earlier
// steps is kept.
TEST_F(ArchiveTest, FailingStatementLeavesNoHalfArchive) {
  auto keep = *store.NewArchive("abc", "1000", "");
  TradeRecord r;
  // The trade row exists so that the TblHis delete trigger fires; a row trigger does not fire when
  // no row is deleted.
  store.AddTradeRecord(r);
  {
    // The scope closes this connection before the store writes again.
    auto db = sql::Database::open(file, sql::OpenMode::ReadWrite);
    db.exec("CREATE TRIGGER stop BEFORE INSERT ON Tblzjqx BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    db.exec("CREATE TRIGGER stop2 BEFORE DELETE ON TblHis BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  }
  tick();
  EXPECT_FALSE(store.NewArchive("abc", "1000", ""));
  // The failed NewArchive leaves the current archive unchanged.
  EXPECT_EQ(context.currentArchive, keep);
  EXPECT_EQ(count("TblMainHis"), 1);
  EXPECT_FALSE(store.ResetArchive(keep, "5", "新建训练"));
  EXPECT_EQ(store.LoadArchiveRow(keep)->bStop, "N");
  EXPECT_FALSE(store.AddEquityPoint("5.0000", keep));
  // AddEquityPoint also updates Zzc, and the failure leaves that update out too.
  EXPECT_EQ(store.LoadArchiveRow(keep)->Zzc, "1000.0");
  // Another current archive, so the delete reaches the database instead of being refused.
  context.currentArchive = "other";
  EXPECT_FALSE(store.DeleteArchive(keep));
  EXPECT_EQ(count("TblMainHis"), 1);
  EXPECT_EQ(count("Tblzjqx"), 1);
  for (const auto& [kind, text] : sink.messages) {
    EXPECT_EQ(kind, MessageKind::Error);
    EXPECT_THAT(text, HasSubstr("失败："));
  }
  // One message for each of the four failed calls.
  EXPECT_EQ(sink.messages.size(), 4u);
}

TEST_F(ArchiveTest, WriterWaitsForABusyDatabase) {
  store.NewArchive("abc", "1000", "");
  auto other = sql::Database::open(file, sql::OpenMode::ReadWrite);
  // BEGIN IMMEDIATE takes the write lock at once, so the store's insert has to wait about 300 ms
  // for the COMMIT.
  other.exec("BEGIN IMMEDIATE");
  std::thread holder([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other.exec("COMMIT");
  });
  TradeRecord r;
  EXPECT_TRUE(store.AddTradeRecord(r));
  holder.join();
  EXPECT_EQ(count("TblHis"), 1);
  // Waiting out the lock reports nothing; the insert simply succeeds.
  EXPECT_TRUE(sink.messages.empty());
}

// Every operation on an unusable file fails with an Error naming the reason, changes neither the
// context nor the account, and leaves the file's bytes as they were.
TEST(ArchiveBadInput, UnusableFilesAreReportedWithoutChanges) {
  corvane::testing::TempDir dir;
  struct Case {
    const char* name;
    std::function<std::filesystem::path()> make;
    const char* reason;
  };
  const Case cases[] = {
      {"missing file", [&] { return dir / "none.mt3"; }, "文件不存在"},
      {"not a database", [&] { return dir.write("text.mt3", "SQLite format 2\n" + std::string(4000, '\1')); },
       "文件不是数据库"},
      {"empty database", [&] {
         // A valid SQLite file, but without the archive tables.
         auto p = dir / "empty.mt3";
         sql::Database::open(p, sql::OpenMode::ReadWriteCreate).exec("create table x (a)");
         return p;
       }, "缺少数据表"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = c.make();
    std::string before;
    readFileBytes(file, before);
    ArchiveContext context{"abc", "abc", "T1"};
    CollectingSink sink;
    // Built without a clock argument, unlike the fixture's store.
    ArchiveStore store(context, sink, file);
    std::vector<TradeListLine> list;
    TqhAcount acc(5, 0, 0, 0, 0);
    EXPECT_FALSE(store.NewArchive("abc", "1000", ""));
    EXPECT_FALSE(store.LoginArchive("abc"));
    EXPECT_FALSE(store.AddTradeRecord({}));
    EXPECT_FALSE(store.SaveArchiveState(acc, 1, 1, "x"));
    EXPECT_FALSE(store.LoadArchiveTrades("T1", list));
    EXPECT_FALSE(store.ResumeArchive("T1", acc));
    EXPECT_FALSE(store.ListArchives("abc"));
    EXPECT_FALSE(store.LoadEquityCurve("T1"));
    EXPECT_FALSE(store.GetOpenArchive("abc"));
    EXPECT_FALSE(store.AddOrderEvent({}));
    EXPECT_FALSE(store.LoadOrderEvents("T1"));
    EXPECT_FALSE(store.LoadPendingOrders("T1"));
    EXPECT_EQ(context.currentArchive, "T1");
    EXPECT_EQ(acc.kyzj, 5);
    // Twelve calls, one error message each.
    ASSERT_EQ(sink.messages.size(), 12u);
    for (const auto& [kind, text] : sink.messages) {
      EXPECT_EQ(kind, MessageKind::Error);
      EXPECT_THAT(text, HasSubstr(c.reason));
    }
    std::string after;
    readFileBytes(file, after);
    EXPECT_EQ(before, after);
  }
  // A failed open must not create the missing file.
  EXPECT_FALSE(std::filesystem::exists(dir / "none.mt3"));
}

TEST(ArchiveBadInput, ReadOnlyFileIsReportedAndReadable) {
  corvane::testing::TempDir dir;
  ArchiveContext context{"abc", "abc", ""};
  CollectingSink sink;
  ArchiveStore store(context, sink, dir / "log.mt3");
  ASSERT_TRUE(store.CreateArchiveDatabase());
  auto name = *store.NewArchive("abc", "1000", "");
  ::chmod((dir / "log.mt3").c_str(), 0444);
  ::chmod(dir.path().c_str(), 0555);
  // The directory is made read-only as well, so nothing new can be made beside the file. A process
  // whose rights ignore permissions can still write, so the test is skipped, after restoring the
  // directory so TempDir can remove it.
  if (::access((dir / "log.mt3").c_str(), W_OK) == 0) {
    ::chmod(dir.path().c_str(), 0755);
    GTEST_SKIP() << "running with rights that ignore file permissions";
  }
  EXPECT_FALSE(store.AddTradeRecord({}));
  EXPECT_FALSE(store.StopArchive());
  // The last error names the read-only state, and reads still work afterwards.
  EXPECT_THAT(sink.texts().back(), HasSubstr("只读"));
  EXPECT_EQ(store.ListArchives("abc")->size(), 1u);
  EXPECT_EQ(store.GetOpenArchive("abc")->sSaveID, name);
  ::chmod(dir.path().c_str(), 0755);
}

// With WAL on and automatic checkpoints off, the insert stays in the -wal file.
// prepareArchiveForCopy must fold it into the main file so that a plain file copy holds the row.
TEST(ArchiveCopy, WriteAheadLogIsFoldedIntoTheMainFile) {
  corvane::testing::TempDir dir;
  ArchiveContext context{"abc", "abc", ""};
  CollectingSink sink;
  const auto file = dir / "log.mt3";
  ArchiveStore store(context, sink, file);
  ASSERT_TRUE(store.CreateArchiveDatabase());
  auto writer = sql::Database::open(file, sql::OpenMode::ReadWrite);
  writer.exec("PRAGMA journal_mode=WAL");
  writer.exec("PRAGMA wal_autocheckpoint=0");
  writer.exec("insert into tblConfig values ('a','b','c','d')");
  // Precondition: the row really sits in the WAL before the call.
  ASSERT_GT(std::filesystem::file_size(dir / "log.mt3-wal"), 0u);
  ASSERT_TRUE(prepareArchiveForCopy(file, sink)) << ::testing::PrintToString(sink.texts());
  std::error_code ec;
  // Afterwards the WAL must be gone or empty.
  EXPECT_FALSE(std::filesystem::exists(dir / "log.mt3-wal") && std::filesystem::file_size(dir / "log.mt3-wal", ec) > 0);
  std::filesystem::copy_file(file, dir / "copy.mt3");
  auto copy = sql::Database::open(dir / "copy.mt3", sql::OpenMode::ReadOnly);
  auto st = copy.prepare("select count(*) from tblConfig");
  st.step();
  EXPECT_EQ(st.integer(0), 1);
  // A missing file is reported as a failure.
  EXPECT_FALSE(prepareArchiveForCopy(dir / "none.mt3", sink));
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// A program killed at any moment leaves the archive whole: a child writes the
// replay's row in a loop (every field from one counter) and is killed with
// SIGKILL, after a few rows and after enough for the log to be checkpointed.
TEST_F(ArchiveTest, AKilledWriterLeavesTheLastRowWhole) {
  ASSERT_TRUE(store.NewArchive("abc", "1000000", "kill"));
  // 50 rows stay in the log; 1500 are enough for the log to be checkpointed into the main file.
  for (const std::int64_t rowsBeforeKill : {std::int64_t{50}, std::int64_t{1500}}) {
    SCOPED_TRACE(rowsBeforeKill);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child uses its own context copy, store and quiet sink, and ends with _exit so it never
    // runs the parent's test teardown.
    if (child == 0) {
      ::close(ready[0]);
      NullSink quiet;
      ArchiveContext own = context;
      ArchiveStore writer(own, quiet, file);
      for (std::int64_t i = 1;; ++i) {
        const double v = static_cast<double>(i);
        // Every field of row i is set from i, so a torn row would show fields that disagree.
        if (!writer.SaveArchiveState(TqhAcount(v, v, v, v, v), i, i, "F" + std::to_string(i))) ::_exit(2);
        if (i == rowsBeforeKill) {
          const char c = 1;
          if (::write(ready[1], &c, 1) != 1) ::_exit(3);
        }
      }
    }
    ::close(ready[1]);
    char c = 0;
    const bool signalled = ::read(ready[0], &c, 1) == 1;  // the rows are written; the loop goes on
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ASSERT_TRUE(signalled) << "the writer stopped with status " << status;
    // The child must have died from the signal, not by _exit on a failed save.
    ASSERT_TRUE(WIFSIGNALED(status));

    // As a restarted program reads it: the last committed row, every field of it.
    ArchiveStore reader(context, sink, file);
    const auto row = reader.LoadArchiveRow(context.currentArchive);
    ASSERT_TRUE(row);
    const double n = strToFloatDef(row->kyzj, 0);
    // The child kept writing after signalling, so n is at least rowsBeforeKill.
    EXPECT_GE(n, static_cast<double>(rowsBeforeKill));
    for (const std::string* v : {&row->ddcc, &row->kdcc, &row->ddccj, &row->kdccj, &row->dqh, &row->ksh})
      EXPECT_EQ(strToFloatDef(*v, -1), n);
    EXPECT_EQ(row->gpdm, "F" + std::to_string(static_cast<std::int64_t>(n)));
    {
      auto db = sql::Database::open(file, sql::OpenMode::ReadOnly);
      auto check = db.prepare("PRAGMA integrity_check");
      ASSERT_TRUE(check.step());
      EXPECT_EQ(check.text(0), "ok");
    }
    // The file must still accept writes after the crash.
    EXPECT_TRUE(reader.SaveArchiveState(TqhAcount(1, 0, 0, 0, 0), 1, 1, "after"));
  }
  EXPECT_TRUE(sink.messages.empty());
}

// The row writer keeps its connection between steps, but writes into the file now
// in place: a download puts another log.mt3 there (the old one and its logs moved
// aside), and the next row goes into the new file.
TEST_F(ArchiveTest, TheRowGoesIntoTheFileNowInPlace) {
  ASSERT_TRUE(store.NewArchive("abc", "1000000", "first"));
  const std::string archive = context.currentArchive;
  // The copy is taken before the 111 row is written, so the incoming file still holds the starting
  // state.
  ASSERT_TRUE(prepareArchiveForCopy(file, sink));
  std::filesystem::copy_file(file, dir / "incoming.mt3");
  ASSERT_TRUE(store.SaveArchiveState(TqhAcount(111, 0, 0, 0, 0), 1, 0, "A"));
  for (const std::string log : {"", "-wal", "-shm"})
    if (std::filesystem::exists(file.string() + log))
      std::filesystem::rename(file.string() + log, (dir / "old.mt3").string() + log);
  // The store does not create a missing log.mt3: the save fails and reports it once.
  EXPECT_FALSE(store.SaveArchiveState(TqhAcount(222, 0, 0, 0, 0), 2, 0, "A"));  // no log.mt3: said
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_THAT(sink.messages[0].second, HasSubstr("保存存档失败"));
  std::filesystem::rename(dir / "incoming.mt3", file);
  // The same store writes the next row into the file now at that path, while the moved file keeps
  // 111.
  ASSERT_TRUE(store.SaveArchiveState(TqhAcount(333, 0, 0, 0, 0), 3, 0, "A"));
  EXPECT_EQ(strToFloatDef(store.LoadArchiveRow(archive)->kyzj, 0), 333);
  ArchiveStore old(context, sink, dir / "old.mt3");
  EXPECT_EQ(strToFloatDef(old.LoadArchiveRow(archive)->kyzj, 0), 111);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// An event of order `id` as the order desk hands it in.
OrderEventRow orderEvent(OrderEvent event, int id, double price, std::string note = {}) {
  // PendingOrder fields, in the order describe prints them: id, kind, price, lots, stop loss, take
  // profit, bars left, oco.
  OrderEventRow r;
  r.event = event;
  r.order = PendingOrder{id, OrderKind::BuyLimit, price, 1, 0, 0, 0, 0};
  r.barDate = "20230915-1415";
  r.note = std::move(note);
  return r;
}

std::string describe(const OrderEventRow& r) {
  std::ostringstream out;
  // 17 significant digits, so two prices that differ only in their last bits print differently.
  out.precision(17);
  out << OrderEventCaption(r.event) << " #" << r.order.id << ' ' << OrderKindCaption(r.order.kind) << " @"
      << r.order.price << " x" << r.order.lots << " sl " << r.order.stopLoss << " tp " << r.order.takeProfit
      << " bars " << r.order.barsLeft << " oco " << r.order.ocoWith << " date " << r.barDate << " fill "
      << r.fillPrice << " note [" << r.note << "] time " << r.time;
  return out.str();
}

void expectEvents(const std::optional<std::vector<OrderEventRow>>& loaded, const std::vector<OrderEventRow>& expected) {
  // These ASSERTs return only from this helper; the calling test carries on.
  ASSERT_TRUE(loaded);
  ASSERT_EQ(loaded->size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ((*loaded)[i], expected[i]) << "row " << i << "\n  got  " << describe((*loaded)[i]) << "\n  want "
                                         << describe(expected[i]);
}

// The events come back in write order and per archive. A fill price is kept only for a Filled
// event, and the stored time comes from the store's clock rather than from the row passed in.
TEST_F(ArchiveTest, OrderEventsComeBackAsWritten) {
  const std::string a = *store.NewArchive("abc", "100000", "");
  tick();
  const std::string b = *store.NewArchive("abc", "100000", "");
  context.currentArchive = a;

  OrderEventRow placed = orderEvent(OrderEvent::Placed, 1, 3500.2);
  placed.order = PendingOrder{1, OrderKind::SellStop, 3500.2, 2.5, 3520.4, 3450.6, 10, 2};
  placed.fillPrice = 3499;  // only a fill keeps its fill price
  placed.time = "ignored";
  OrderEventRow moved = placed;
  moved.event = OrderEvent::Moved;
  moved.order.price = 3495.8;
  moved.barDate = "20230915-1416";
  OrderEventRow filled = moved;
  filled.event = OrderEvent::Filled;
  filled.fillPrice = 3494.6;
  filled.barDate = "20230915-1417";
  OrderEventRow other = orderEvent(OrderEvent::Placed, 1, 10);

  ASSERT_TRUE(store.AddOrderEvent(placed));
  tick();
  ASSERT_TRUE(store.AddOrderEvent(moved));
  context.currentArchive = b;
  ASSERT_TRUE(store.AddOrderEvent(other));
  context.currentArchive = a;
  tick();
  ASSERT_TRUE(store.AddOrderEvent(filled));

  placed.fillPrice = 0;
  // The times follow the ticks: b was made at 14:30:06, so placed is :06, moved and other are :07,
  // and filled is :08.
  placed.time = "20230915 143006";
  moved.fillPrice = 0;
  moved.time = "20230915 143007";
  filled.time = "20230915 143008";
  other.time = "20230915 143007";
  expectEvents(store.LoadOrderEvents(a), {placed, moved, filled});
  expectEvents(store.LoadOrderEvents(b), {other});
  expectEvents(store.LoadOrderEvents("T_none"), {});
  // SNo counts from 0 within the archive. Kind and event are stored as caption texts, 2.5 lots as
  // "2.5000", and the fill price is NULL except on the fill.
  EXPECT_THAT(column("select SNo||'|'||sEvent||'|'||sKind||'|'||sQuantity||'|'||ifnull(sFillPrice,'NULL')||'|'||"
                     "length(sGuid) from TblOrder where sSaveID=? order by rowid",
                     a),
              ElementsAre("0|下单|跌破卖出|2.5000|NULL|27", "1|改价|跌破卖出|2.5000|NULL|27",
                          "2|成交|跌破卖出|2.5000|3494.6|27"));
  EXPECT_TRUE(sink.messages.empty());
}

// Each order's life is written step by step, the orders' events interleaved; what
// waits is the orders whose last event placed or moved them, as that event left them.
TEST_F(ArchiveTest, WaitingOrdersAreThoseLastPlacedOrMoved) {
  // The price is 3000 + 10·id + step and barsLeft is 5 − step. Order 3 last moved at step 2,
  // giving 3032 with 3 bars; 4 moved at step 1, giving 3041 with 4 bars; 7 was placed at step 0,
  // giving 3070 with 5 bars. Orders 5, 1 and 9 ended filled, cancelled or expired, so they are
  // dropped, and the rest are listed by id.
  const std::string a = *store.NewArchive("abc", "100000", "");
  struct Life {
    int id;
    std::vector<OrderEvent> events;
  };
  using E = OrderEvent;
  const Life lives[] = {
      {7, {E::Placed}},                      // waits
      {3, {E::Placed, E::Moved, E::Moved}},  // waits at its last price
      {5, {E::Placed, E::Filled}},
      {1, {E::Placed, E::Cancelled}},
      {9, {E::Placed, E::Moved, E::Expired}},
      {4, {E::Placed, E::Moved}},  // waits
  };
  for (std::size_t step = 0; step < 3; ++step)
    for (const Life& life : lives) {
      if (step >= life.events.size()) continue;
      OrderEventRow e = orderEvent(life.events[step], life.id, 3000 + life.id * 10 + static_cast<double>(step));
      e.order.barsLeft = 5 - static_cast<int>(step);
      ASSERT_TRUE(store.AddOrderEvent(e));
    }
  tick();
  // The new archive becomes current, so order 2 is written under it.
  store.NewArchive("abc", "100000", "");
  ASSERT_TRUE(store.AddOrderEvent(orderEvent(OrderEvent::Placed, 2, 1)));  // another archive's

  auto waiting = store.LoadPendingOrders(a);
  ASSERT_TRUE(waiting);
  std::vector<std::string> seen;
  for (const PendingOrder& o : *waiting)
    seen.push_back(std::to_string(o.id) + "@" + formatNum(o.price) + " bars " + std::to_string(o.barsLeft));
  EXPECT_THAT(seen, ElementsAre("3@3032.0000 bars 3", "4@3041.0000 bars 4", "7@3070.0000 bars 5"));
  EXPECT_EQ(store.LoadPendingOrders(context.currentArchive)->size(), 1u);
  EXPECT_TRUE(store.LoadPendingOrders("T_none")->empty());
}

TEST_F(ArchiveTest, OrderEventsGoWithTheirArchive) {
  const std::string a = *store.NewArchive("abc", "1000", "");
  ASSERT_TRUE(store.AddOrderEvent(orderEvent(OrderEvent::Placed, 1, 10)));
  tick();
  // Rows left under the name the next archive takes are not its orders.
  const std::string next = "T2023_09_15_14_30_06";
  // The row is written straight into the table under the name the next archive will get, before
  // that archive exists.
  ASSERT_TRUE(store.ExecArchiveSQL("insert into TblOrder (sSaveID, nOrderID, sEvent, sKind, sGuid) values ('" + next +
                                   "', 8, '下单', '买入限价', 'G')"));
  const std::string b = *store.NewArchive("abc", "1000", "");
  ASSERT_EQ(b, next);
  EXPECT_TRUE(store.LoadPendingOrders(b)->empty());
  ASSERT_TRUE(store.AddOrderEvent(orderEvent(OrderEvent::Placed, 1, 20)));
  ASSERT_TRUE(store.AddOrderEvent(orderEvent(OrderEvent::Placed, 2, 30)));

  ASSERT_TRUE(store.ResetArchive(b, "1000", "新建训练"));
  EXPECT_TRUE(store.LoadOrderEvents(b)->empty());
  EXPECT_EQ(store.LoadPendingOrders(a)->size(), 1u);
  ASSERT_TRUE(store.AddOrderEvent(orderEvent(OrderEvent::Placed, 1, 40)));
  // After the reset the archive's next event starts again at 0.
  EXPECT_THAT(column("select SNo from TblOrder where sSaveID=?", b), ElementsAre("0"));  // numbered afresh

  // b is current, so a can be deleted. Afterwards only b's post-reset event remains, and the
  // hand-written row is gone as well.
  ASSERT_TRUE(store.DeleteArchive(a));
  EXPECT_TRUE(store.LoadOrderEvents(a)->empty());
  EXPECT_EQ(count("TblOrder"), 1);
  EXPECT_TRUE(sink.messages.empty());
}

TEST_F(ArchiveTest, OrderTextsAreStoredVerbatim) {
  // The archive name itself carries quotes and SQL text.
  context.currentArchive = "T'1\"; drop table TblOrder; --";
  const std::string notes[] = {"it's \"quoted\"; drop table TblOrder; --", "资金不足\r\n第二行\t制表", "",
                               "?1 %s '||' ; ;"};
  std::vector<OrderEventRow> written;
  for (const std::string& note : notes) {
    OrderEventRow e = orderEvent(OrderEvent::Cancelled, static_cast<int>(written.size()) + 1, 3500, note);
    e.barDate = "2023'09\"15";
    ASSERT_TRUE(store.AddOrderEvent(e));
    // The expected time is the fixed clock reading; the store sets it.
    e.time = "20230915 143005";
    written.push_back(e);
  }
  expectEvents(store.LoadOrderEvents(context.currentArchive), written);
  EXPECT_THAT(column("select sNote from TblOrder where sSaveID=? order by SNo", context.currentArchive),
              ElementsAre(notes[0], notes[1], notes[2], notes[3]));
  EXPECT_EQ(count("TblOrder"), 4);
}

// A row the program did not write (a hand-edited file) is told with its number
// and its text; the read fails rather than guessing what the order is.
TEST_F(ArchiveTest, ARowThatIsNoOrderEventIsReported) {
  // A row written by hand with an unknown event or kind makes both loaders fail with the same
  // message. The message gives the row as SNo + 1, so SNo 1 is reported as the 2nd row.
  const std::string a = *store.NewArchive("abc", "1000", "");
  ASSERT_TRUE(store.AddOrderEvent(orderEvent(OrderEvent::Placed, 1, 10)));
  const struct {
    const char* event;
    const char* kind;
    const char* message;
  } cases[] = {
      {"成交了", "买入限价", "读取挂单记录失败：第2条挂单记录的事件不对（成交了）（log.mt3）"},
      {"撤单", "buy-limit", "读取挂单记录失败：第2条挂单记录的类型不对（buy-limit）（log.mt3）"},
      {"", "", "读取挂单记录失败：第2条挂单记录的事件不对（）（log.mt3）"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    {
      auto db = sql::Database::open(file, sql::OpenMode::ReadWrite);
      // Removes the previous case's bad row, so each case sees exactly one.
      db.exec("delete from TblOrder where sGuid='bad'");
      auto st = db.prepare(
          "insert into TblOrder (SNo, sSaveID, nOrderID, sEvent, sKind, sGuid) values (1, ?1, 1, ?2, ?3, 'bad')");
      st.bind(1, a).bind(2, c.event).bind(3, c.kind).run();
    }
    sink.messages.clear();
    EXPECT_FALSE(store.LoadOrderEvents(a));
    EXPECT_FALSE(store.LoadPendingOrders(a));
    EXPECT_THAT(sink.messages, ElementsAre(std::make_pair(MessageKind::Error, std::string(c.message)),
                                           std::make_pair(MessageKind::Error, std::string(c.message))));
  }
  // Only the good event and the last bad row remain; the failed reads deleted nothing.
  EXPECT_EQ(count("TblOrder"), 2);
}

// A log.mt3 made before the order table: everything works as before, reading
// orders finds none (and leaves the file alone), the first order event adds the table.
TEST(ArchiveOldFile, WorksAndTakesOrderEvents) {
  corvane::testing::TempDir dir;
  const auto file = dir / "log.mt3";
  {
    auto db = sql::Database::open(file, sql::OpenMode::ReadWriteCreate);
    // Only the older tables are created, so TblOrder is missing.
    for (const char* create : kArchiveTables) db.exec(create);
    ASSERT_FALSE(db.tableExists("TblOrder"));
    db.exec("INSERT INTO TblMainHis (sUserName, sSaveID, Zzc, ncszj, kyzj, bStop, sMemo, sGuid) "
            "VALUES ('abc', 'T_old', 1000, 1000, 1000, 'N', '旧存档', 'G1')");
    db.exec("INSERT INTO TblHis (SNo, sSaveID, sStockCode, sDate, sTradeDirect, sPrice, sQuantity, "
            "sTradeTurnover, sCommission, sProfit, sRemain, sTime, sPicPath, sReason, sGuid) VALUES (0, 'T_old', "
            "'RB', '20230915-1415', '多开', 3500.0, '2.0000', '7006.0000', 6, 0, 992994, '20230915 143005', "
            "'log\\A.jpg', '理由', 'G2')");
  }
  const auto tableMade = [&] { return sql::Database::open(file, sql::OpenMode::ReadOnly).tableExists("TblOrder"); };
  ArchiveContext context{"abc", "abc", "T_old"};
  CollectingSink sink;
  ArchiveStore store(context, sink, file);

  std::vector<TradeListLine> list;
  const auto listTrades = [&] {
    EXPECT_TRUE(store.LoadArchiveTrades("T_old", list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_THAT(list[0].values, ElementsAre("RB", "20230915-1415", "多开", "3500.0", "2.0000", "7006.0000", "6", "0",
                                            "992994", "20230915 143005", "log\\A.jpg", "理由"));
  };
  listTrades();
  std::string before, after;
  readFileBytes(file, before);
  // With no TblOrder, both loaders return empty lists, and the byte check shows the file was not
  // touched.
  EXPECT_TRUE(store.LoadOrderEvents("T_old")->empty());
  EXPECT_TRUE(store.LoadPendingOrders("T_old")->empty());
  readFileBytes(file, after);
  EXPECT_EQ(before, after);

  // Archives come and go without the table.
  const auto made = store.NewArchive("abc", "500", "");
  ASSERT_TRUE(made);
  ASSERT_TRUE(store.ResetArchive(*made, "600", "新建训练"));
  context.currentArchive = "T_old";
  ASSERT_TRUE(store.DeleteArchive(*made));
  EXPECT_FALSE(tableMade());

  // The row writer keeps its connection while another one adds the table.
  TqhAcount acc(1000, 0, 0, 0, 0);
  ASSERT_TRUE(store.SaveArchiveState(acc, 10, 1, "RB.TXT"));
  // The first order event creates TblOrder, while the row writer's connection stays open across
  // it.
  ASSERT_TRUE(store.AddOrderEvent(orderEvent(OrderEvent::Placed, 1, 3490)));
  EXPECT_TRUE(tableMade());
  // The save after the table appears still succeeds on that kept connection.
  ASSERT_TRUE(store.SaveArchiveState(acc, 11, 1, "RB.TXT"));
  ASSERT_TRUE(store.AddOrderEvent(orderEvent(OrderEvent::Placed, 2, 3480)));
  ASSERT_TRUE(store.AddOrderEvent(orderEvent(OrderEvent::Expired, 1, 3490)));
  auto waiting = store.LoadPendingOrders("T_old");
  ASSERT_TRUE(waiting);
  ASSERT_EQ(waiting->size(), 1u);
  EXPECT_EQ(waiting->front().id, 2);
  listTrades();
  // The last save's row value, 11, is the one stored.
  EXPECT_EQ(store.LoadArchiveRow("T_old")->dqh, "11");
  EXPECT_TRUE(sink.messages.empty()) << ::testing::PrintToString(sink.texts());
}

}  // namespace
}  // namespace corvane
