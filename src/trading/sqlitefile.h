// Opening and creating the system's SQLite files.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "common/messages.h"
#include "common/sqlite.h"

namespace corvane {

// Opens a file that must already exist; a missing file throws SqliteError with
// code SQLITE_NOTFOUND instead of creating an empty database.
sql::Database openExistingDatabase(const std::filesystem::path& path, sql::OpenMode mode);

// When `path` is missing: builds a new database aside with `build` (in one
// transaction) and moves it into place, so the file appears complete or not at
// all. Failures are reported as "<what>失败：...". True when the file exists afterwards.
bool createDatabaseFile(const std::filesystem::path& path, MessageSink& sink, const std::string& what,
                        const std::function<void(sql::Database&)>& build);

}  // namespace corvane
