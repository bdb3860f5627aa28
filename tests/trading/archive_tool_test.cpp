// Runs the built corvane-archive on a log.mt3 written by the archive store.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/format.h"
#include "support/testsupport.h"
#include "trading/account.h"
#include "trading/archive.h"

namespace corvane {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Fixture for running the tool against a real store: each test gets its own temporary home with a
// log.mt3 that SetUp fills with one archive, one round-trip trade and one equity point.
class ArchiveTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // The database has to exist before NewArchive can add to it, and ASSERT_TRUE ends SetUp at
    // once so no test runs against a missing file.
    ASSERT_TRUE(store.CreateArchiveDatabase());
    // The returned archive id is what every --archive option below passes, and the quote in the
    // user name tests the shell quoting done in run and in the tests' arguments.
    archive = *store.NewArchive("kvt'ann", "100000", "突破");
    TqhAcount acc(100000, 0, 0, 0, 0);
    acc.sxf = Rsxf{"RB", 10, 0.1, 0.0003, 0.0003};
    acc.scode = "RB";
    acc.Setjsj(3500);
    acc.buyopen(2, 3500);
    store.AddTradeRecord(tradeRecordFromAccount(acc, "多开", "20230915-1415", "2.0000", "A.jpg", now));
    // Buying 2 lots at 3500 and closing at 3510 gives the 200 profit in the expected trades row;
    // less 6 in fees per side, that is the 188 net and the 100188 equity checked in the tests.
    acc.Setjsj(3510);
    acc.buyClose(2, 3510);
    store.AddTradeRecord(tradeRecordFromAccount(acc, "多平", "20230915-1416", "2.0000", "B.jpg", now));
    acc.Setjsj(3510);
    // The equity point is stored only after the close, so the equity listing reads 0,100000.0 then
    // 1,100188.0.
    store.AddEquityPoint(formatNum(acc.dynamicEquity), archive);
  }

  // Builds one shell command: the home directory in single quotes, then the caller's arguments,
  // then 2>&1 so error messages land in out beside normal output; the result is the process exit
  // code.
  int run(const std::string& args, std::string* out) {
    const auto program = corvane::testing::binDir() / "corvane-archive";
    return corvane::testing::runCommand(program.string() + " --home '" + dir.path().string() + "' " + args + " 2>&1",
                                        out);
  }

  // Members are built in declaration order: dir and now must exist before store, which is given a
  // path under dir and a clock that reads now.
  corvane::testing::TempDir dir;
  ArchiveContext context{"kvt'ann", "kvt'ann", ""};
  CollectingSink sink;
  std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
  // The clock lambda returns the fixed now, so the store's own timestamps match the time passed to
  // tradeRecordFromAccount in SetUp.
  ArchiveStore store{context, sink, dir / "log.mt3", [this] { return now; }};
  std::string archive;
};

TEST_F(ArchiveTool, ListsTradesEquityAndReport) {
  std::string out;
  // The double quotes keep the single quote in kvt'ann intact on its way through the shell.
  ASSERT_EQ(run("list --user \"kvt'ann\"", &out), 0) << out;
  EXPECT_EQ(out, "1\t" + archive + "\t100000.0\t100188.0\t突破\n");
  // The name as typed at the login finds the same archives.
  ASSERT_EQ(run("list --user \"'ann\"", &out), 0) << out;
  EXPECT_EQ(out, "1\t" + archive + "\t100000.0\t100188.0\t突破\n");

  ASSERT_EQ(run("trades --archive " + archive, &out), 0) << out;
  EXPECT_THAT(out, StartsWith("1\tRB\t20230915-1415\t多开\t3500.0\t2.0000\t7006.0000\t6\t0\t92994\t"));
  EXPECT_THAT(out, HasSubstr("\n2\tRB\t20230915-1416\t多平\t3510.0\t2.0000\t7014.0000\t6\t200\t100188\t"));
  std::vector<TradeListLine> list;
  // The final part of the trades output must equal the string that LoadArchiveTrades returns for
  // the same archive, after the image path and the reason column of the last row.
  EXPECT_THAT(out, ::testing::EndsWith("log\\B.jpg\t理由\n" + *store.LoadArchiveTrades(archive, list) + "\n"));

  ASSERT_EQ(run("equity --archive " + archive, &out), 0) << out;
  EXPECT_EQ(out, "0,100000.0\n1,100188.0\n");

  ASSERT_EQ(run("report --archive " + archive, &out), 0) << out;
  // Only the close counts as a closed trade; 188 net on 100000 initial funds is the 0.1880 percent
  // return checked below.
  EXPECT_THAT(out, StartsWith("closed_trades\t1\nwins\t1\nlosses\t0\nwin_rate_percent\t100.0000\n"));
  EXPECT_THAT(out, HasSubstr("\ntotal_fees\t12.0000\nnet_result\t188.0000\n"));
  EXPECT_THAT(out, HasSubstr("\nreturn_on_initial_funds_percent\t0.1880\n"));
}

TEST_F(ArchiveTool, ListsOrderEvents) {
  std::string out;
  ASSERT_EQ(run("orders --archive " + archive, &out), 0) << out;
  // An archive with no order events lists nothing and still exits 0.
  EXPECT_EQ(out, "");

  OrderEventRow limit;
  limit.order = PendingOrder{1, OrderKind::BuyLimit, 3490, 2, 3470, 3530, 5, 2};
  limit.barDate = "20230915-1415";
  OrderEventRow stop = limit;
  stop.order = PendingOrder{2, OrderKind::SellStop, 3480.5, 1, 0, 0, 0, 1};
  OrderEventRow moved = limit;
  moved.event = OrderEvent::Moved;
  moved.order.price = 3495;
  moved.order.barsLeft = 4;
  moved.barDate = "20230915-1416";
  OrderEventRow filled = moved;
  filled.event = OrderEvent::Filled;
  filled.fillPrice = 3493;
  filled.barDate = "20230915-1417";
  OrderEventRow cancelled = stop;
  cancelled.event = OrderEvent::Cancelled;
  cancelled.barDate = "20230915-1417";
  // The tab and newline in the note come out as spaces in the expected row, so each event stays
  // one line of tab-separated fields.
  cancelled.note = "二选一：1号成交\t已撤\n";
  // Events are listed in the order they were added, not grouped by order id.
  for (const auto& e : {limit, stop, moved, filled, cancelled}) ASSERT_TRUE(store.AddOrderEvent(e));

  ASSERT_EQ(run("orders --archive " + archive, &out), 0) << out;
  EXPECT_EQ(out,
            "1\t下单\t买入限价\t3490.0000\t2.0000\t3470.0000\t3530.0000\t5\t20230915-1415\t\t\n"
            "2\t下单\t跌破卖出\t3480.5000\t1.0000\t0.0000\t0.0000\t0\t20230915-1415\t\t\n"
            "1\t改价\t买入限价\t3495.0000\t2.0000\t3470.0000\t3530.0000\t4\t20230915-1416\t\t\n"
            "1\t成交\t买入限价\t3495.0000\t2.0000\t3470.0000\t3530.0000\t4\t20230915-1417\t3493.0000\t\n"
            "2\t撤单\t跌破卖出\t3480.5000\t1.0000\t0.0000\t0.0000\t0\t20230915-1417\t\t二选一：1号成交 已撤 \n");
}

TEST_F(ArchiveTool, UsageAndFailures) {
  std::string out;
  EXPECT_EQ(run("--help", &out), 0);
  EXPECT_THAT(out, StartsWith("Usage: corvane-archive [--home DIR] COMMAND OPTION\n"));
  // Exit codes split usage errors (2: no command, a missing --archive, an unknown command) from
  // failures while reading (1: unknown archive, missing or unreadable file).
  EXPECT_EQ(run("", &out), 2);
  EXPECT_EQ(run("trades", &out), 2);
  EXPECT_THAT(out, HasSubstr("trades needs --archive A"));
  EXPECT_EQ(run("orders", &out), 2);
  EXPECT_THAT(out, HasSubstr("orders needs --archive A"));
  EXPECT_EQ(run("remove --archive x", &out), 2);
  EXPECT_EQ(run("report --archive T_none", &out), 1);
  EXPECT_THAT(out, HasSubstr("找不到存档：T_none"));

  std::filesystem::remove(dir / "log.mt3");
  EXPECT_EQ(run("list --user a", &out), 1);
  EXPECT_THAT(out, HasSubstr("读取存档列表失败：文件不存在（log.mt3）"));
  // A failed list must not create an empty log.mt3 as a side effect.
  EXPECT_FALSE(std::filesystem::exists(dir / "log.mt3"));
  // A plain text file in place of the database makes every command that reads it fail with exit 1
  // and a message naming log.mt3.
  dir.write("log.mt3", "not a database at all, just some text that is long enough...");
  EXPECT_EQ(run("trades --archive x", &out), 1);
  EXPECT_THAT(out, HasSubstr("文件不是数据库"));
  EXPECT_EQ(run("orders --archive x", &out), 1);
  EXPECT_THAT(out, HasSubstr("读取挂单记录失败：文件不是数据库（log.mt3）"));
}

}  // namespace
}  // namespace corvane
