// Thin RAII layer over SQLite. Errors throw SqliteError; engines catch it and
// report in the system's words. Values are always bound, never pasted into SQL.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace corvane::sql {

class SqliteError : public std::runtime_error {
 public:
  SqliteError(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

enum class OpenMode { ReadOnly, ReadWrite, ReadWriteCreate };

class Statement;

class Database {
 public:
  // Opens (and with ReadWriteCreate creates) the file; checks that it really is a
  // database. Busy connections wait up to busyTimeoutMs before failing.
  static Database open(const std::filesystem::path& path, OpenMode mode, int busyTimeoutMs = 5000);
  Database(Database&& other) noexcept;
  Database& operator=(Database&& other) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  void exec(std::string_view sql);  // one or more statements without parameters
  Statement prepare(std::string_view sql);
  bool tableExists(std::string_view table);
  std::int64_t lastInsertRowId() const;
  int changes() const;
  sqlite3* handle() const { return db_; }

 private:
  explicit Database(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters are numbered from 1, as in SQLite.
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, double value);
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Statement& bindNull(int index);

  bool step();   // true while a row is available
  void run();    // steps to the end (for statements without rows)
  void reset();  // ready to run again; bindings stay

  // Column access by name (case-insensitive) or by zero-based index.
  int columnIndex(std::string_view name) const;  // throws when absent
  int columnCount() const;
  std::string columnName(int index) const;
  bool isNull(int index) const;
  std::string text(int index) const;  // NULL -> ""
  double real(int index) const;
  std::int64_t integer(int index) const;
  bool isNull(std::string_view name) const { return isNull(columnIndex(name)); }
  std::string text(std::string_view name) const { return text(columnIndex(name)); }
  double real(std::string_view name) const { return real(columnIndex(name)); }
  std::int64_t integer(std::string_view name) const { return integer(columnIndex(name)); }

 private:
  friend class Database;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  void check(int rc) const;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN IMMEDIATE on construction, ROLLBACK on destruction unless commit() ran.
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  void commit();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

 private:
  Database& db_;
  bool done_ = false;
};

}  // namespace corvane::sql
