// The service store in a directory: users in the SQLite file accounts.db, each
// user's archive copy as the file kvtlog/<user>/Log.mt3.
#pragma once

#include <filesystem>
#include <mutex>
#include <vector>

#include "net/servicestore.h"

namespace corvane::net {

// An account row as stored (the migration copies it whole).
struct AccountRecord {
  std::string name, hash, qq, phone, email, mac;
};

class SqliteStore : public ServiceStore {
 public:
  // Creates the directory and the users table when missing, and removes uploads
  // an earlier run left unfinished; with `prepare` false it touches nothing (the
  // migration reads a store that may still be serving).
  explicit SqliteStore(std::filesystem::path dir, bool prepare = true);

  std::optional<StoredUser> findUser(const std::string& name) override;
  bool addUser(const NewAccount& account, const std::string& hash) override;
  bool setPasswordHash(const std::string& storedName, const std::string& hash) override;

  std::optional<ArchiveInfo> archiveInfo(const std::string& user, bool withChecksum) override;
  std::optional<ArchivePiece> readArchive(const std::string& user, std::int64_t offset,
                                          std::size_t length) override;
  std::unique_ptr<ArchiveUpload> beginUpload(const std::string& user) override;

  std::string describe() const override { return "sqlite:" + dir_.string(); }

  std::vector<AccountRecord> allAccounts();
  std::filesystem::path archivePath(const std::string& user) const;
  const std::filesystem::path& databasePath() const { return db_; }

 private:
  std::filesystem::path dir_, db_;
  std::mutex writeMutex_;
};

}  // namespace corvane::net
