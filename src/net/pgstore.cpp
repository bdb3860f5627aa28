/*
 * Keeps service users and archive copies in PostgreSQL through libpq. The constructor takes an
 * advisory lock and applies the pending steps of kMigrations on a connection of its own. After
 * that, every call goes through a Pool whose connections each have all of kStatements prepared.
 * Each public method gives Pool::run a lambda that executes one prepared statement and converts
 * its row, and check turns any failure into StoreError. Uploads collect in a SpoolUpload and reach
 * the table through saveArchive in a single statement.
 */
#include "net/pgstore.h"

#include <libpq-fe.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace corvane::net {

namespace {

// Every value goes to the server as a bound parameter of a prepared statement.
struct Statement {
  // Passed to both PQprepare and PQexecPrepared; names must differ across kStatements, because
  // every pooled connection prepares all of them.
  const char* name;
  const char* sql;
};
// lower() on both sides matches the unique index users_name_nocase, so a lookup ignores letter
// case and returns the name as it is stored.
constexpr Statement kFindUser{"find_user", "SELECT name, hash FROM users WHERE lower(name) = lower($1)"};
// On any conflict, including a name that differs only in letter case, nothing is inserted and the
// affected-row count is 0, which addUser reports as false.
constexpr Statement kAddUser{"add_user",
                             "INSERT INTO users(name, hash, qq, phone, email, mac) VALUES ($1, $2, $3, $4, $5, $6) "
                             "ON CONFLICT DO NOTHING"};
// Matches the exact stored name rather than lower(name), so callers pass the name as findUser
// returned it.
constexpr Statement kSetHash{"set_hash", "UPDATE users SET hash = $2 WHERE name = $1"};
constexpr Statement kArchiveInfo{"archive_info", "SELECT size, checksum FROM archives WHERE owner = $1"};
// SQL substring counts from 1, so readArchive passes offset + 1. Both numbers arrive as text and
// are cast to integer, so each must fit that type.
constexpr Statement kArchiveRead{
    "archive_read", "SELECT size, substring(data FROM $2::integer FOR $3::integer) FROM archives WHERE owner = $1"};
// One statement, so one transaction: the stored copy is the old one or the new
// one, never a mix of both.
constexpr Statement kArchiveSave{
    "archive_save",
    "INSERT INTO archives(owner, data, size, checksum, updated) VALUES ($1, $2, $3, $4, now()) "
    "ON CONFLICT (owner) DO UPDATE SET data = excluded.data, size = excluded.size, "
    "checksum = excluded.checksum, updated = now()"};
// Pool::open prepares each of these on every new connection before the connection is used.
constexpr Statement kStatements[] = {kFindUser, kAddUser, kSetHash, kArchiveInfo, kArchiveRead, kArchiveSave};

// Schema steps in order. Each one can run again over a database that already
// has it (a step interrupted before its version was recorded is simply redone).
struct Migration {
  // Recorded in corvane_schema once the step's SQL has run. Steps run in array order, and only
  // those above the recorded maximum run.
  int version;
  const char* sql;
};
constexpr Migration kMigrations[] = {
    {1,
     "CREATE TABLE IF NOT EXISTS users ("
     " name text NOT NULL PRIMARY KEY,"
     " hash text NOT NULL, qq text, phone text, email text, mac text,"
     " created timestamptz NOT NULL DEFAULT now());"
     "CREATE UNIQUE INDEX IF NOT EXISTS users_name_nocase ON users (lower(name));"
     "CREATE TABLE IF NOT EXISTS archives ("
     " owner text NOT NULL PRIMARY KEY REFERENCES users(name) ON UPDATE CASCADE,"
     " data bytea NOT NULL,"
     " size bigint NOT NULL,"
     " checksum bigint NOT NULL,"
     " updated timestamptz NOT NULL DEFAULT now());"
     // Uncompressed out-of-line storage: a download piece reads only its slice.
     "ALTER TABLE archives ALTER COLUMN data SET STORAGE EXTERNAL;"},
};
// The last step must carry kSchemaVersion, so changing the constant without adding a matching step
// (or the reverse) fails to compile.
static_assert(std::size(kMigrations) > 0 && kMigrations[std::size(kMigrations) - 1].version == PgStore::kSchemaVersion);

// Any number, the same in every instance: the lock that serialises schema updates.
constexpr const char* kMigrationLock = "7305401227";

// libpq messages end in a newline, and this cuts trailing newlines and spaces; null gives "".
std::string trimmed(const char* text) {
  std::string s = text ? text : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// Owns one PGresult and frees it with PQclear when it leaves scope, so every return or throw after
// a query releases it.
struct Result {
  PGresult* r = nullptr;
  explicit Result(PGresult* res) : r(res) {}
  ~Result() { PQclear(r); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  // COMMAND_OK covers statements without rows and TUPLES_OK covers queries. A null result fails,
  // since libpq reports PGRES_FATAL_ERROR for it.
  bool ok() const {
    const auto s = PQresultStatus(r);
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
  }
  int rows() const { return PQntuples(r); }
  // Copies using the explicit length, so binary values that contain zero bytes survive intact.
  std::string text(int row, int col) const {
    return std::string(PQgetvalue(r, row, col), static_cast<std::size_t>(PQgetlength(r, row, col)));
  }
};

// With expand_dbname set to 1, the dbname value is parsed as a full connection URL or string. Its
// settings replace the earlier keywords, so a URL can still choose its own timeout or application
// name.
PGconn* connect(const std::string& url) {
  // Keywords before "dbname" are defaults the URL may override.
  const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
  const char* values[] = {"10", "corvane-server", url.c_str(), nullptr};
  PGconn* conn = PQconnectdbParams(keys, values, 1);
  // PQconnectdbParams returns null only when it cannot allocate the connection object itself.
  if (!conn) throw StoreError("无法连接 PostgreSQL 数据库：内存不足");
  if (PQstatus(conn) != CONNECTION_OK) {
    const std::string why = trimmed(PQerrorMessage(conn));
    PQfinish(conn);
    // The URL passes through redactStoreUrl before it enters the message.
    throw StoreError("无法连接 PostgreSQL 数据库 [" + redactStoreUrl(url) + "]：" + why);
  }
  // Discards every server notice, such as the ones IF NOT EXISTS raises each time a migration step
  // is redone.
  PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);  // "already exists, skipping"
  return conn;
}

void check(PGconn* conn, const Result& res, const char* what) {
  if (res.ok()) return;
  // A null result means the query never produced one, so the connection's own message is the
  // cause. An empty result message falls back to it as well.
  std::string why = trimmed(res.r ? PQresultErrorMessage(res.r) : PQerrorMessage(conn));
  if (why.empty()) why = trimmed(PQerrorMessage(conn));
  throw StoreError(std::string("PostgreSQL 数据库操作失败（") + what + "）：" + why);
}

// Runs SQL without parameters, possibly several statements in one string as migration steps are;
// any failure throws StoreError tagged "schema".
void execPlain(PGconn* conn, const char* sql) {
  Result res(PQexec(conn, sql));
  check(conn, res, "schema");
}

// Decodes a binary-format int8 column, which arrives most significant byte first: bytes 00 00 00
// 00 00 01 00 00 give 65536.
std::int64_t bigEndian64(const char* p) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return static_cast<std::int64_t>(v);
}

}  // namespace

// Connections not in use wait in idle, guarded by mutex. The destructor closes only those, so
// every Lease must end before the Pool does.
struct PgStore::Pool {
  explicit Pool(std::string u) : url(std::move(u)) {}
  ~Pool() {
    for (PGconn* c : idle) PQfinish(c);
  }
  std::string url;
  std::mutex mutex;
  std::vector<PGconn*> idle;

  // Prepares all statements on each new connection. If any prepare fails, the connection is closed
  // and StoreError is thrown, so every connection that reaches a Lease has them all.
  PGconn* open() {
    PGconn* conn = connect(url);
    for (const Statement& st : kStatements) {
      Result res(PQprepare(conn, st.name, st.sql, 0, nullptr));
      if (!res.ok()) {
        const std::string why = trimmed(PQresultErrorMessage(res.r));
        PQfinish(conn);
        throw StoreError(std::string("PostgreSQL 数据库操作失败（prepare ") + st.name + "）：" + why);
      }
    }
    return conn;
  }

  // One connection per request in flight; idle ones are kept for the next.
  class Lease {
   public:
    // fresh skips the idle list and always opens a new connection. The mutex is held only while
    // taking from the list, never while connecting.
    Lease(Pool& pool, bool fresh) : pool_(pool) {
      if (!fresh) {
        std::lock_guard lock(pool.mutex);
        if (!pool.idle.empty()) {
          conn_ = pool.idle.back();
          pool.idle.pop_back();
          reused_ = true;
        }
      }
      if (!conn_) conn_ = pool.open();
    }
    // Only a live connection outside any transaction goes back to the pool. A broken one, or one
    // left in a failed or open transaction, is closed, so the next borrower starts clean.
    ~Lease() {
      if (PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_IDLE) {
        std::lock_guard lock(pool_.mutex);
        pool_.idle.push_back(conn_);
      } else {
        PQfinish(conn_);
      }
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    PGconn* get() const { return conn_; }
    bool reused() const { return reused_; }

   private:
    Pool& pool_;
    PGconn* conn_ = nullptr;
    bool reused_ = false;
  };

  // Runs a prepared statement. A kept connection the server has dropped meanwhile
  // (a restart of the database) is replaced once when `retry` says the statement
  // may run twice.
  template <class F>
  auto run(bool retry, F&& f) {
    {
      // The first attempt borrows any kept connection. The catch rethrows unless retry is set, the
      // connection came from the idle list and libpq now reports it as not OK. Only then does the
      // scope end, closing the dead connection, and a second attempt runs on a newly opened one; a
      // failure there propagates.
      Lease lease(*this, false);
      try {
        return f(lease.get());
      } catch (const StoreError&) {
        if (!retry || !lease.reused() || PQstatus(lease.get()) == CONNECTION_OK) throw;
      }
    }
    Lease lease(*this, true);
    return f(lease.get());
  }
};

namespace {

// Parameters as libpq wants them: text values zero-terminated, bytea binary.
struct Params {
  // Holds pointers into the caller's strings and views, so they must outlive execute; the callers
  // build Params as a temporary inside the same full expression.
  std::vector<const char*> values;
  std::vector<int> lengths, formats;
  // Length 0 with format 0 tells libpq to read a zero-terminated text value.
  Params& text(const std::string& s) {
    values.push_back(s.c_str());
    lengths.push_back(0);
    formats.push_back(0);
    return *this;
  }
  // Format 1 sends the bytes as they are, zero bytes included, which the bytea column needs; the
  // length is the only end marker.
  Params& binary(std::string_view b) {
    values.push_back(b.data());
    lengths.push_back(static_cast<int>(b.size()));
    formats.push_back(1);
    return *this;
  }
};

// resultFormat 1 asks for every column in binary form, which readArchive uses to get raw bytea and
// int8 values.
PGresult* execute(PGconn* conn, const Statement& st, const Params& p, int resultFormat = 0) {
  return PQexecPrepared(conn, st.name, static_cast<int>(p.values.size()), p.values.data(), p.lengths.data(),
                        p.formats.data(), resultFormat);
}

// The pieces of an upload gather in memory, beyond kSpoolInMemory in an
// anonymous temporary file (gone with the process, whatever way it ends);
// commit() hands the whole copy to the database.
constexpr std::size_t kSpoolInMemory = 4u << 20;

// Collects every piece for one user and sends nothing until commit, so an upload abandoned before
// commit leaves the stored copy untouched.
class SpoolUpload : public ArchiveUpload {
 public:
  SpoolUpload(PgStore& store, std::string user) : store_(store), user_(std::move(user)) {}
  ~SpoolUpload() override {
    if (spool_) std::fclose(spool_);
  }
  void write(std::string_view bytes) override {
    // Example with the 4,194,304-byte limit: a 3 MiB piece stays in memory_. A following 2 MiB
    // piece would make 5 MiB, so a temporary file opens, the 3 MiB are written first, memory_ is
    // released by swapping it with an empty string, and the 2 MiB follow, leaving size_ at 5 MiB.
    if (!spool_ && memory_.size() + bytes.size() <= kSpoolInMemory) {
      memory_.append(bytes);
      return;
    }
    if (!spool_) {
      spool_ = std::tmpfile();
      if (!spool_) throw StoreError("无法创建上传暂存文件");
      put(memory_);
      std::string().swap(memory_);
    }
    put(bytes);
  }
  void commit() override {
    // Below the limit the copy never left memory_; size_ counts only bytes written to the file.
    if (!spool_) return store_.saveArchive(user_, memory_);
    // The whole file is read back into one string, because saveArchive sends the copy as a single
    // parameter.
    std::string all(size_, '\0');
    std::rewind(spool_);
    if (std::fread(all.data(), 1, all.size(), spool_) != all.size()) throw StoreError("无法读取上传暂存文件");
    store_.saveArchive(user_, all);
  }

 private:
  void put(std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), spool_) != bytes.size()) throw StoreError("无法写入上传暂存文件");
    size_ += bytes.size();
  }
  PgStore& store_;
  std::string user_;
  std::string memory_;
  std::FILE* spool_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace

// The whole migration runs in one transaction. pg_advisory_xact_lock makes other instances that
// start at the same time wait until this COMMIT, after which they see the recorded version and
// skip the steps. On any exception, closing the connection ends the open transaction without
// committing it.
PgStore::PgStore(std::string url) : url_(std::move(url)), pool_(std::make_unique<Pool>(url_)) {
  PGconn* conn = connect(url_);
  try {
    execPlain(conn, "BEGIN");
    {
      const char* key[] = {kMigrationLock};
      Result lock(PQexecParams(conn, "SELECT pg_advisory_xact_lock($1::bigint)", 1, nullptr, key, nullptr, nullptr, 0));
      check(conn, lock, "lock");
    }
    execPlain(conn,
              "CREATE TABLE IF NOT EXISTS corvane_schema ("
              " version integer NOT NULL PRIMARY KEY,"
              " applied timestamptz NOT NULL DEFAULT now())");
    // coalesce gives 0 for an empty table, so a new database runs every step: from version 0, step
    // 1 runs and 1 is recorded.
    Result current(PQexec(conn, "SELECT coalesce(max(version), 0) FROM corvane_schema"));
    check(conn, current, "schema version");
    const int version = std::stoi(current.text(0, 0));
    // A database written by a newer program is refused rather than used with a schema this code
    // does not know.
    if (version > kSchemaVersion)
      throw StoreError("数据库 [" + redactStoreUrl(url_) + "] 的结构版本为 " + std::to_string(version) +
                       "，比本程序支持的版本 " + std::to_string(kSchemaVersion) + " 新，请升级 corvane-server。");
    for (const Migration& m : kMigrations) {
      if (m.version <= version) continue;
      execPlain(conn, m.sql);
      const std::string v = std::to_string(m.version);
      const char* values[] = {v.c_str()};
      Result done(PQexecParams(conn, "INSERT INTO corvane_schema(version) VALUES ($1::integer)", 1, nullptr, values,
                               nullptr, nullptr, 0));
      check(conn, done, "schema version");
    }
    execPlain(conn, "COMMIT");
  } catch (...) {
    PQfinish(conn);
    throw;
  }
  // The migrating connection has no prepared statements: it is not kept.
  PQfinish(conn);
}

PgStore::~PgStore() = default;

std::string PgStore::describe() const { return redactStoreUrl(url_); }

// A StoreError from connect becomes the returned text, and a failed SELECT 1 gives its trimmed
// message; "" means the database answered.
std::string PgStore::probe(const std::string& url) {
  try {
    PGconn* conn = connect(url);
    Result res(PQexec(conn, "SELECT 1"));
    std::string why;
    if (!res.ok()) why = trimmed(PQresultErrorMessage(res.r));
    PQfinish(conn);
    return why;
  } catch (const StoreError& e) {
    return e.what();
  }
}

// Reads the same maximum as the constructor, but through the pool, so a dropped kept connection is
// replaced once.
int PgStore::schemaVersion() {
  return pool_->run(true, [&](PGconn* conn) {
    Result res(PQexec(conn, "SELECT coalesce(max(version), 0) FROM corvane_schema"));
    check(conn, res, "schema version");
    return std::stoi(res.text(0, 0));
  });
}

std::optional<StoredUser> PgStore::findUser(const std::string& name) {
  return pool_->run(true, [&](PGconn* conn) -> std::optional<StoredUser> {
    Result res(execute(conn, kFindUser, Params().text(name)));
    check(conn, res, kFindUser.name);
    if (res.rows() == 0) return std::nullopt;
    return StoredUser{res.text(0, 0), res.text(0, 1)};
  });
}

bool PgStore::addUser(const NewAccount& a, const std::string& hash) {
  // Not repeated on a lost connection: a second try would find its own row and
  // call the name taken.
  return pool_->run(false, [&](PGconn* conn) {
    Result res(execute(conn, kAddUser, Params().text(a.name).text(hash).text(a.qq).text(a.phone).text(a.email).text(a.mac)));
    check(conn, res, kAddUser.name);
    // PQcmdTuples gives the affected-row count as text: "1" means the row was inserted, "0" that a
    // case-insensitive match already existed.
    return std::strcmp(PQcmdTuples(res.r), "1") == 0;
  });
}

bool PgStore::setPasswordHash(const std::string& storedName, const std::string& hash) {
  return pool_->run(true, [&](PGconn* conn) {
    Result res(execute(conn, kSetHash, Params().text(storedName).text(hash)));
    check(conn, res, kSetHash.name);
    // "0" when no row has exactly that name, since the match ignores case differences only in
    // findUser.
    return std::strcmp(PQcmdTuples(res.r), "1") == 0;
  });
}

// The flag is not read here: the stored checksum comes back in every case.
std::optional<ArchiveInfo> PgStore::archiveInfo(const std::string& user, bool) {
  return pool_->run(true, [&](PGconn* conn) -> std::optional<ArchiveInfo> {
    Result res(execute(conn, kArchiveInfo, Params().text(user)));
    check(conn, res, kArchiveInfo.name);
    if (res.rows() == 0) return std::nullopt;
    ArchiveInfo info;
    // Both columns arrive as text. The checksum column is a signed bigint, so the cast back
    // restores the unsigned sum that saveArchive stored.
    info.size = std::stoll(res.text(0, 0));
    info.checksum = static_cast<std::uint64_t>(std::stoll(res.text(0, 1)));
    return info;
  });
}

std::optional<ArchivePiece> PgStore::readArchive(const std::string& user, std::int64_t offset, std::size_t length) {
  return pool_->run(true, [&](PGconn* conn) -> std::optional<ArchivePiece> {
    // Example: offset 0 and length 1,048,576 give from "1", the first byte, and count "1048576".
    const std::string from = std::to_string(offset + 1), count = std::to_string(length);
    Result res(execute(conn, kArchiveRead, Params().text(user).text(from).text(count), 1));
    check(conn, res, kArchiveRead.name);
    // No row means no archive. A size column that is not 8 bytes long cannot be the binary bigint
    // and is treated the same way.
    if (res.rows() == 0 || PQgetlength(res.r, 0, 0) != 8) return std::nullopt;
    ArchivePiece piece;
    piece.total = bigEndian64(PQgetvalue(res.r, 0, 0));
    // The slice is shorter than length at the end of the data, and empty past it.
    piece.bytes = res.text(0, 1);
    return piece;
  });
}

void PgStore::saveArchive(const std::string& user, std::string_view bytes) {
  // Byte sum wrapping modulo 2^64, the same rule fileChecksum applies on the client, so equal
  // contents give equal sums. The cast stores it in the signed bigint column.
  std::uint64_t sum = 0;
  for (unsigned char c : bytes) sum += c;
  const std::string size = std::to_string(bytes.size()), checksum = std::to_string(static_cast<std::int64_t>(sum));
  // Repeating is allowed because the upsert leaves the same row whether it ran once or twice.
  pool_->run(true, [&](PGconn* conn) {
    Result res(execute(conn, kArchiveSave, Params().text(user).binary(bytes).text(size).text(checksum)));
    check(conn, res, kArchiveSave.name);
    return 0;
  });
}

// The upload keeps a reference to this store, so it must end before the store does.
std::unique_ptr<ArchiveUpload> PgStore::beginUpload(const std::string& user) {
  return std::make_unique<SpoolUpload>(*this, user);
}

}  // namespace corvane::net
