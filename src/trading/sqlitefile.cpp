/*
 * Opens SQLite files only when they exist, and creates new ones by building them under a scratch
 * name beside the target and hard-linking that into place.
 */
#include "trading/sqlitefile.h"

#include <sqlite3.h>

#include <system_error>

#include "common/rowkey.h"
#include "trading/dberror.h"

namespace corvane {

sql::Database openExistingDatabase(const std::filesystem::path& path, sql::OpenMode mode) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec))
    throw sql::SqliteError(SQLITE_NOTFOUND, "file not found: " + path.string());
  return sql::Database::open(path, mode);
}

bool createDatabaseFile(const std::filesystem::path& path, MessageSink& sink, const std::string& what,
                        const std::function<void(sql::Database&)>& build) {
  std::error_code ec;
  // An existing file, even one without a table, counts as success and is not touched.
  if (std::filesystem::exists(path, ec)) return true;
  auto aside = path;
  aside += ".new-" + newRowKey();
  try {
    {
      // The inner scope ends the transaction and closes the database before the scratch file is
      // linked and removed.
      auto db = sql::Database::open(aside, sql::OpenMode::ReadWriteCreate);
      sql::Transaction tx(db);
      build(db);
      tx.commit();
    }
    // A link never replaces a file another program created in the meantime.
    std::filesystem::create_hard_link(aside, path, ec);
    std::error_code ignored;
    std::filesystem::remove(aside, ignored);
    // A failed link is only an error when the path still does not exist afterwards.
    if (ec && !std::filesystem::exists(path, ignored))
      throw sql::SqliteError(SQLITE_CANTOPEN, ec.message());
    return true;
  } catch (const sql::SqliteError& e) {
    std::filesystem::remove(aside, ec);
    sink.show(MessageKind::Error, databaseFailureText(what, path, e));
    return false;
  }
}

}  // namespace corvane
