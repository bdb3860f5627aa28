/*
 * Wraps SQLite connections and prepared statements in move-only owners that close or finalize
 * their handle on destruction. Every failing call becomes a SqliteError carrying the result code
 * and a message, and Statement keeps its connection pointer only to fetch that message. Statements
 * come from Database::prepare, and Transaction brackets work on a Database with BEGIN IMMEDIATE
 * and COMMIT or ROLLBACK.
 */
#include "common/sqlite.h"

#include <sqlite3.h>

#include "common/paths.h"

namespace corvane::sql {
namespace {

// Prefers the connection's own message; without a connection it falls back to the generic text for
// rc.
[[noreturn]] void fail(sqlite3* db, int rc, const std::string& context) {
  std::string msg = context;
  if (db && sqlite3_errmsg(db)) {
    msg += ": ";
    msg += sqlite3_errmsg(db);
  } else {
    msg += ": ";
    msg += sqlite3_errstr(rc);
  }
  throw SqliteError(rc, msg);
}

}  // namespace

Database Database::open(const std::filesystem::path& path, OpenMode mode, int busyTimeoutMs) {
  int flags = mode == OpenMode::ReadOnly    ? SQLITE_OPEN_READONLY
              : mode == OpenMode::ReadWrite ? SQLITE_OPEN_READWRITE
                                            : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  // NOMUTEX leaves locking to the caller, so one connection must not be used by two threads at
  // once.
  flags |= SQLITE_OPEN_NOMUTEX;
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.string().c_str(), &raw, flags, nullptr);
  // The handle is wrapped before rc is checked, so a handle SQLite returns even on failure is
  // closed when fail throws.
  Database db(raw);
  if (rc != SQLITE_OK) fail(raw, rc, "cannot open " + path.string());
  sqlite3_busy_timeout(raw, busyTimeoutMs);
  // The codes carried by SqliteError are then extended result codes, not only the primary ones.
  sqlite3_extended_result_codes(raw, 1);
  // Reading the schema fails at once for a file that is not a database.
  rc = sqlite3_exec(raw, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) fail(raw, rc, "cannot read " + path.string());
  return db;
}

Database::Database(Database&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    if (db_) sqlite3_close_v2(db_);
    db_ = other.db_;
    other.db_ = nullptr;
  }
  return *this;
}

Database::~Database() {
  if (db_) sqlite3_close_v2(db_);
}

void Database::exec(std::string_view sql) {
  std::string text(sql);
  char* err = nullptr;
  int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    // The message is copied before sqlite3_free releases SQLite's buffer.
    std::string msg = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    throw SqliteError(rc, msg);
  }
}

Statement Database::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) fail(db_, rc, "cannot prepare statement");
  return Statement(db_, stmt);
}

bool Database::tableExists(std::string_view table) {
  auto st = prepare("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE");
  st.bind(1, table);
  return st.step();
}

std::int64_t Database::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

int Database::changes() const { return sqlite3_changes(db_); }

// Only stmt_ is cleared, so the moved-from object's destructor finalizes nothing.
Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) { other.stmt_ = nullptr; }

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    if (stmt_) sqlite3_finalize(stmt_);
    db_ = other.db_;
    stmt_ = other.stmt_;
    other.stmt_ = nullptr;
  }
  return *this;
}

Statement::~Statement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

void Statement::check(int rc) const {
  if (rc != SQLITE_OK) fail(db_, rc, "cannot bind value");
}

Statement& Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the view may end right after the call.
  check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
  return *this;
}

Statement& Statement::bind(int index, double value) {
  check(sqlite3_bind_double(stmt_, index, value));
  return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
  check(sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

Statement& Statement::bindNull(int index) {
  check(sqlite3_bind_null(stmt_, index));
  return *this;
}

bool Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // fail never returns, so no return value is needed after it.
  fail(db_, rc, "statement failed");
}

void Statement::run() {
  while (step()) {
  }
}

// The result of sqlite3_reset is ignored; an error from the last step was already thrown by
// step().
void Statement::reset() { sqlite3_reset(stmt_); }

int Statement::columnIndex(std::string_view name) const {
  int n = sqlite3_column_count(stmt_);
  for (int i = 0; i < n; ++i)
    if (equalsIgnoreCase(sqlite3_column_name(stmt_, i), name)) return i;
  throw SqliteError(SQLITE_RANGE, "no column " + std::string(name));
}

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }

std::string Statement::columnName(int index) const { return sqlite3_column_name(stmt_, index); }

bool Statement::isNull(int index) const { return sqlite3_column_type(stmt_, index) == SQLITE_NULL; }

std::string Statement::text(int index) const {
  auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
  if (!p) return {};
  // The length comes from sqlite3_column_bytes, read after the text, so embedded NUL bytes are
  // kept.
  return std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
}

double Statement::real(int index) const { return sqlite3_column_double(stmt_, index); }

std::int64_t Statement::integer(int index) const { return sqlite3_column_int64(stmt_, index); }

// IMMEDIATE takes the write lock at once, waiting up to the busy timeout, instead of failing later
// at the first write.
Transaction::Transaction(Database& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
  if (!done_) {
    try {
      // Errors are swallowed because a destructor that throws during unwinding would terminate the
      // program.
      db_.exec("ROLLBACK");
    } catch (...) {
    }
  }
}

void Transaction::commit() {
  db_.exec("COMMIT");
  // Set only after COMMIT succeeds, so a failed COMMIT still rolls back in the destructor.
  done_ = true;
}

}  // namespace corvane::sql
