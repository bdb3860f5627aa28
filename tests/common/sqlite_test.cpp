/*
 * Tests the SQLite wrapper: opening with a mode, running and preparing statements, binding by
 * 1-based index, stepping rows, reading columns by name, scoped transactions and SqliteError on
 * failure. Each test opens a fresh database in its own TempDir.
 */
#include "common/sqlite.h"

#include <gtest/gtest.h>

#include "support/testsupport.h"

namespace corvane::sql {
namespace {

TEST(Sqlite, BoundValuesSurviveQuotesAndReadByName) {
  testing::TempDir dir;
  auto db = Database::open(dir / "t.db", OpenMode::ReadWriteCreate);
  db.exec("CREATE TABLE t (sName text, n real)");
  // Values go in as bound parameters, so the quotes need no escaping; bind returns the statement,
  // so calls chain up to run.
  db.prepare("INSERT INTO t VALUES (?1, ?2)").bind(1, "O'Brien \"x\"").bind(2, 1.5).run();
  auto st = db.prepare("SELECT * FROM t WHERE sName = ?1");
  st.bind(1, std::string("O'Brien \"x\""));
  ASSERT_TRUE(st.step());
  // Column lookup ignores case, and so does the table lookup in tableExists.
  EXPECT_EQ(st.text("SNAME"), "O'Brien \"x\"");
  EXPECT_DOUBLE_EQ(st.real("n"), 1.5);
  // Once the single row is read, step returns false.
  EXPECT_FALSE(st.step());
  EXPECT_TRUE(db.tableExists("T"));
  EXPECT_FALSE(db.tableExists("missing"));
}

TEST(Sqlite, TransactionRollsBackUnlessCommitted) {
  testing::TempDir dir;
  auto db = Database::open(dir / "t.db", OpenMode::ReadWriteCreate);
  db.exec("CREATE TABLE t (a)");
  {
    // A Transaction dropped without commit rolls back, so the first insert is gone and
    // group_concat sees only 2.
    Transaction tx(db);
    db.exec("INSERT INTO t VALUES (1)");
  }
  {
    Transaction tx(db);
    db.exec("INSERT INTO t VALUES (2)");
    tx.commit();
  }
  auto st = db.prepare("SELECT group_concat(a) AS s FROM t");
  ASSERT_TRUE(st.step());
  EXPECT_EQ(st.text("s"), "2");
}

TEST(Sqlite, RefusesFilesThatAreNotDatabases) {
  testing::TempDir dir;
  auto junk = dir.write("junk.db", std::string(4096, 'x'));
  // ReadWrite does not create a file, so both a file full of junk and a missing path throw.
  EXPECT_THROW(Database::open(junk, OpenMode::ReadWrite), SqliteError);
  EXPECT_THROW(Database::open(dir / "missing.db", OpenMode::ReadWrite), SqliteError);
  auto db = Database::open(dir / "t.db", OpenMode::ReadWriteCreate);
  EXPECT_THROW(db.exec("SELECT * FROM nowhere"), SqliteError);
  // Asking for a column the result lacks throws.
  EXPECT_THROW(db.prepare("SELECT 1").columnIndex("x"), SqliteError);
}

}  // namespace
}  // namespace corvane::sql
