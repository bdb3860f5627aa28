// Moving a service from its SQLite store (accounts.db and kvtlog/ of a
// directory) into another store, usually PostgreSQL.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "net/servicestore.h"

namespace corvane::net {

struct MigrationReport {
  int usersCopied = 0;
  int usersKept = 0;  // the target already had the name: its row stays as it is
  int archivesCopied = 0;
  int archivesKept = 0;  // the target already had a copy for the user
  std::vector<std::string> notes;  // what was left behind and why
};

// Accounts keep their password hashes, so every password goes on working.
// Nothing the target already holds is overwritten: running it again copies
// nothing twice. Throws StoreError when the source cannot be read.
MigrationReport migrateFromSqlite(const std::filesystem::path& dir, ServiceStore& target);

}  // namespace corvane::net
