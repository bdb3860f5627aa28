// The service stores: accounts and archive copies over SQLite and PostgreSQL,
// the PostgreSQL schema and connections, and the move from one to the other.
#include <gtest/gtest.h>
#include <sodium.h>

#include <atomic>
#include <thread>

#include "common/text.h"
#include "net/accountstore.h"
#include "net/pgstore.h"
#include "net/sqlitestore.h"
#include "net/storemigration.h"
#include "pgtestdb.h"
#include "support/testsupport.h"

using namespace corvane::net;
using corvane::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// Cheap hashes: these tests are about storage, not argon2.
const PasswordHashLimits kCheap{crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};

std::string pattern(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed) % 251);
  return s;
}

std::uint64_t byteSum(const std::string& s) {
  std::uint64_t sum = 0;
  for (unsigned char c : s) sum += c;
  return sum;
}

std::string wholeCopy(ServiceStore& store, const std::string& user) {
  std::string all;
  for (;;) {
    const auto piece = store.readArchive(user, static_cast<std::int64_t>(all.size()), 300'000);
    if (!piece) return "<none>";
    all += piece->bytes;
    if (piece->bytes.empty() || static_cast<std::int64_t>(all.size()) >= piece->total) return all;
  }
}

void putCopy(ServiceStore& store, const std::string& user, const std::string& bytes) {
  auto upload = store.beginUpload(user);
  upload->write(bytes);
  upload->commit();
}

class StoreTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    if (GetParam() == StoreKind::Postgres) {
      CORVANE_REQUIRE_POSTGRES();
      url = corvane::testing::freshPgDatabase();
    } else {
      url = "sqlite:" + dir.path().string();
    }
  }
  std::unique_ptr<ServiceStore> open() { return openServiceStore(url, dir.path()); }

  TempDir dir;
  std::string url;
};

std::string storeName(const ::testing::TestParamInfo<StoreKind>& info) {
  return info.param == StoreKind::Postgres ? "Postgres" : "Sqlite";
}

}  // namespace

TEST_P(StoreTest, NamesAreUniqueRegardlessOfCase) {
  auto store = open();
  EXPECT_TRUE(store->addUser({"kvtAlice", "", "1", "2", "a@b.c", "mac"}, "hash1"));
  EXPECT_FALSE(store->addUser({"kvtalice", "", "", "", "", ""}, "hash2"));
  const auto found = store->findUser("KVTALICE");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, "kvtAlice");
  EXPECT_EQ(found->hash, "hash1");
  EXPECT_TRUE(store->setPasswordHash("kvtAlice", "hash3"));
  EXPECT_EQ(store->findUser("kvtalice")->hash, "hash3");
  EXPECT_FALSE(store->setPasswordHash("kvtnobody", "x"));
  EXPECT_FALSE(store->findUser("kvtbob"));
}

// A hash made with other limits (an older server) still lets its user in, and
// the good login remakes it with the server's own; a wrong password changes nothing.
TEST_P(StoreTest, AHashOfOtherLimitsIsRemadeAtTheNextGoodLogin) {
  auto store = open();
  const PasswordHashLimits older{crypto_pwhash_OPSLIMIT_MIN + 1, crypto_pwhash_MEMLIMIT_MIN * 2};
  ASSERT_TRUE(AccountStore(*store, older).create({"kvtalice", "pw1", "", "", "", ""}));
  const std::string before = store->findUser("kvtalice")->hash;
  AccountStore accounts(*store, kCheap);
  EXPECT_EQ(accounts.verify("kvtalice", "wrong", nullptr), AccountStore::Check::WrongPassword);
  EXPECT_EQ(store->findUser("kvtalice")->hash, before);
  EXPECT_EQ(accounts.verify("kvtalice", "pw1", nullptr), AccountStore::Check::Ok);
  const std::string after = store->findUser("kvtalice")->hash;
  EXPECT_NE(after, before);
  EXPECT_EQ(crypto_pwhash_str_needs_rehash(after.c_str(), kCheap.opsLimit, kCheap.memLimit), 0);
  EXPECT_EQ(accounts.verify("kvtalice", "pw1", nullptr), AccountStore::Check::Ok);
  EXPECT_EQ(store->findUser("kvtalice")->hash, after);  // made once
}

TEST_P(StoreTest, InstancesRacingForOneNameLetExactlyOneWin) {
  constexpr int kInstances = 6;
  std::vector<std::unique_ptr<ServiceStore>> stores;
  for (int i = 0; i < kInstances; ++i) stores.push_back(open());
  std::atomic<int> won{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kInstances; ++i)
    threads.emplace_back([&, i] {
      const std::string name = i % 2 ? "kvtRACE" : "kvtrace";
      if (stores[i]->addUser({name, "", "", "", "", ""}, "h" + std::to_string(i))) ++won;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(won, 1);
  for (auto& s : stores) EXPECT_TRUE(s->findUser("kvtRace"));
}

TEST_P(StoreTest, AnUploadReplacesTheCopyAllAtOnce) {
  auto store = open();
  auto other = open();  // another instance over the same store
  ASSERT_TRUE(store->addUser({"kvtalice", "", "", "", "", ""}, "h"));
  EXPECT_FALSE(store->archiveInfo("kvtalice", true));
  EXPECT_FALSE(store->readArchive("kvtalice", 0, 10));

  const std::string first = pattern(700'000, 1);
  {
    auto upload = store->beginUpload("kvtalice");
    upload->write(first.substr(0, 300'000));
    upload->write(first.substr(300'000));
    EXPECT_FALSE(other->archiveInfo("kvtalice", false));  // nothing before the commit
    upload->commit();
  }
  const auto info = other->archiveInfo("kvtalice", true);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->size, 700'000);
  EXPECT_EQ(info->checksum, byteSum(first));

  struct Slice {
    std::int64_t offset;
    std::size_t length;
    std::string bytes;
  } slices[] = {
      {0, 10, first.substr(0, 10)},
      {123'456, 1000, first.substr(123'456, 1000)},
      {699'997, 10, first.substr(699'997)},  // the end: what is left
      {700'000, 10, ""},                      // at the end: nothing, the size still told
  };
  for (const Slice& s : slices) {
    const auto piece = other->readArchive("kvtalice", s.offset, s.length);
    ASSERT_TRUE(piece) << s.offset;
    EXPECT_EQ(piece->bytes, s.bytes) << s.offset;
    EXPECT_EQ(piece->total, 700'000) << s.offset;
  }

  {  // cut off before its end: the stored copy stays whole
    auto upload = store->beginUpload("kvtalice");
    upload->write(pattern(500'000, 2));
  }
  EXPECT_EQ(wholeCopy(*other, "kvtalice"), first);

  const std::string second = pattern(50, 3);
  putCopy(*store, "kvtalice", second);
  EXPECT_EQ(wholeCopy(*other, "kvtalice"), second);
  EXPECT_EQ(other->archiveInfo("kvtalice", true)->checksum, byteSum(second));
}

TEST_P(StoreTest, ALargeCopyArrivesWhole) {
  // Larger than what an upload keeps in memory before it spills to a file.
  auto store = open();
  ASSERT_TRUE(store->addUser({"kvtalice", "", "", "", "", ""}, "h"));
  const std::string big = pattern(5'500'000, 5);
  {
    auto upload = store->beginUpload("kvtalice");
    for (std::size_t at = 0; at < big.size(); at += 1 << 20) upload->write(std::string_view(big).substr(at, 1 << 20));
    upload->commit();
  }
  EXPECT_EQ(store->archiveInfo("kvtalice", true)->checksum, byteSum(big));
  EXPECT_TRUE(wholeCopy(*store, "kvtalice") == big);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres), storeName);

namespace {

class PgStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CORVANE_REQUIRE_POSTGRES();
    url = corvane::testing::freshPgDatabase(&database);
  }
  corvane::net::TempPgCluster& cluster() { return *corvane::testing::pgCluster(); }
  std::string url, database;
};

}  // namespace

TEST_F(PgStoreTest, SchemaIsCreatedOnceWhenInstancesStartTogether) {
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      try {
        PgStore store(url);
      } catch (const std::exception& e) {
        ++failures;
        ADD_FAILURE() << e.what();
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(PgStore(url).schemaVersion(), PgStore::kSchemaVersion);
  EXPECT_EQ(cluster().queryValue(database, "SELECT count(*) FROM corvane_schema"), "1");
}

TEST_F(PgStoreTest, AStepCutOffBeforeItsVersionWasRecordedRunsAgain) {
  // What a crash in the middle of the first step leaves: part of its tables.
  cluster().exec(database, "CREATE TABLE users (name text NOT NULL PRIMARY KEY, hash text NOT NULL, qq text, "
                           "phone text, email text, mac text, created timestamptz NOT NULL DEFAULT now())");
  PgStore store(url);
  EXPECT_EQ(store.schemaVersion(), 1);
  ASSERT_TRUE(store.addUser({"kvtalice", "", "", "", "", ""}, "h"));
  putCopy(store, "kvtalice", "copy");
  EXPECT_EQ(wholeCopy(store, "kvtalice"), "copy");
}

TEST_F(PgStoreTest, ADatabaseOfANewerProgramIsLeftAlone) {
  { PgStore store(url); }
  cluster().exec(database, "INSERT INTO corvane_schema(version) VALUES (99)");
  try {
    PgStore store(url);
    FAIL() << "opened";
  } catch (const StoreError& e) {
    EXPECT_EQ(std::string(e.what()), "数据库 [" + url + "] 的结构版本为 99，比本程序支持的版本 1 新，请升级 corvane-server。");
  }
}

TEST_F(PgStoreTest, ConnectionsTheDatabaseDroppedAreReplaced) {
  PgStore store(url);
  ASSERT_TRUE(store.addUser({"kvtalice", "", "", "", "", ""}, "h"));
  ASSERT_TRUE(store.findUser("kvtalice"));  // a connection waits in the pool now
  cluster().exec("postgres",
                 "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = 'corvane-server'");
  EXPECT_TRUE(store.findUser("kvtalice"));
  putCopy(store, "kvtalice", "after");
  EXPECT_EQ(wholeCopy(store, "kvtalice"), "after");
}

TEST_F(PgStoreTest, AnUnreachableDatabaseIsNamedWithoutItsPassword) {
  const std::string where = "postgresql://corvane:secret@127.0.0.1:1/none";
  try {
    PgStore store(where);
    FAIL() << "connected";
  } catch (const StoreError& e) {
    const std::string text = e.what();
    EXPECT_EQ(text.rfind("无法连接 PostgreSQL 数据库 [postgresql://corvane:***@127.0.0.1:1/none]：", 0), 0u) << text;
    EXPECT_EQ(text.find("secret"), std::string::npos);
  }
  EXPECT_NE(PgStore::probe(where), "");
  EXPECT_EQ(PgStore::probe(url), "");
}

TEST(StoreUrls, PasswordsNeverReachALog) {
  struct Case {
    const char* url;
    const char* shown;
  } cases[] = {
      {"postgresql://corvane:secret@db.example/corvane", "postgresql://corvane:***@db.example/corvane"},
      {"postgresql://corvane:p@ss@db.example/corvane", "postgresql://corvane:***@db.example/corvane"},
      {"postgresql://corvane@db.example/corvane", "postgresql://corvane@db.example/corvane"},
      {"postgres://db.example/corvane?password=secret&sslmode=require",
       "postgres://db.example/corvane?password=***&sslmode=require"},
      {"sqlite:/var/lib/corvane", "sqlite:/var/lib/corvane"},
  };
  for (const Case& c : cases) EXPECT_EQ(redactStoreUrl(c.url), c.shown) << c.url;

  struct Kind {
    const char* url;
    StoreKind kind;
  } kinds[] = {{"", StoreKind::Sqlite},        {"sqlite:/x", StoreKind::Sqlite},
               {"SQLite:/x", StoreKind::Sqlite}, {"postgresql://h/d", StoreKind::Postgres},
               {"postgres://h/d", StoreKind::Postgres}, {"mysql://h/d", StoreKind::Invalid},
               {"/var/lib/corvane", StoreKind::Invalid}};
  for (const Kind& k : kinds) EXPECT_EQ(storeKindOf(k.url), k.kind) << k.url;
  EXPECT_THROW(openServiceStore("mysql://h/d", {}), StoreError);
}

TEST_F(PgStoreTest, MigrationFromSqliteKeepsPasswordsAndCopiesAndRunsAgainHarmlessly) {
  TempDir old;
  const std::string big = pattern(2'500'000, 4);
  {
    SqliteStore source(old.path());
    AccountStore accounts(source, kCheap);
    ASSERT_TRUE(accounts.create({"kvtalice", "pw1", "10001", "13800000000", "a@b.c", "mac1"}));
    ASSERT_TRUE(accounts.create({"kvtBob", "pw2", "", "", "", ""}));
    ASSERT_TRUE(accounts.create({"kvtcarol", "pw3", "", "", "", ""}));
    putCopy(source, "kvtalice", big);
    putCopy(source, "kvtBob", "bob's copy");
  }
  fs::create_directories(old / "kvtlog" / "kvtghost");
  corvane::writeFileBytes(old / "kvtlog" / "kvtghost" / "Log.mt3", "nobody's");

  PgStore target(url);
  AccountStore accounts(target, kCheap);
  ASSERT_TRUE(accounts.create({"kvtCAROL", "new carol", "", "", "", ""}));  // already moved by hand

  MigrationReport r = migrateFromSqlite(old.path(), target);
  EXPECT_EQ(r.usersCopied, 2);
  EXPECT_EQ(r.usersKept, 1);
  EXPECT_EQ(r.archivesCopied, 2);
  EXPECT_EQ(r.archivesKept, 0);
  EXPECT_EQ(r.notes, (std::vector<std::string>{"账户[kvtcarol]在目标中已作为[kvtCAROL]存在，保留目标中的账户",
                                               "kvtlog/kvtghost/Log.mt3 没有对应的账户，未迁移"}));
  std::string stored;
  EXPECT_EQ(accounts.verify("kvtalice", "pw1", &stored), AccountStore::Check::Ok);
  EXPECT_EQ(accounts.verify("kvtbob", "pw2", &stored), AccountStore::Check::Ok);
  EXPECT_EQ(stored, "kvtBob");
  EXPECT_EQ(accounts.verify("kvtcarol", "pw3", nullptr), AccountStore::Check::WrongPassword);
  EXPECT_EQ(accounts.verify("kvtcarol", "new carol", nullptr), AccountStore::Check::Ok);
  EXPECT_EQ(wholeCopy(target, "kvtalice"), big);
  EXPECT_EQ(wholeCopy(target, "kvtBob"), "bob's copy");
  EXPECT_EQ(cluster().queryValue(database, "SELECT qq || ',' || phone || ',' || email || ',' || mac FROM users "
                                           "WHERE name = 'kvtalice'"),
            "10001,13800000000,a@b.c,mac1");

  putCopy(target, "kvtBob", "newer, uploaded after the move");
  r = migrateFromSqlite(old.path(), target);
  EXPECT_EQ(r.usersCopied, 0);
  EXPECT_EQ(r.usersKept, 3);
  EXPECT_EQ(r.archivesCopied, 0);
  EXPECT_EQ(r.archivesKept, 2);
  EXPECT_EQ(wholeCopy(target, "kvtBob"), "newer, uploaded after the move");

  try {
    migrateFromSqlite(old / "missing", target);
    FAIL() << "no source";
  } catch (const StoreError& e) {
    EXPECT_EQ(std::string(e.what()),
              "目录[" + (old / "missing").string() + "]中没有 accounts.db，不是 SQLite 存储的服务数据目录");
  }
  EXPECT_FALSE(fs::exists(old / "missing"));
}
