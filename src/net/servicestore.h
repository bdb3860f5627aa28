// Where the account and file service keeps its users and their archive copies:
// one interface, kept in SQLite plus files under the service home (the program's
// in-process service and small installations) or in PostgreSQL (several service
// processes over one database serve the same users).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvane::net {

struct NewAccount {
  std::string name;  // with the "kvt" prefix
  std::string password, qq, phone, email, mac;
};

struct StoredUser {
  std::string name;  // the stored spelling
  std::string hash;  // argon2id string
};

struct ArchiveInfo {
  std::int64_t size = 0;
  std::uint64_t checksum = 0;  // sum of all bytes (as fileChecksum)
};

struct ArchivePiece {
  std::string bytes;
  std::int64_t total = 0;  // size of the whole copy the piece was read from
};

// One upload in progress. Dropping it without commit() leaves the stored copy as it was.
class ArchiveUpload {
 public:
  virtual ~ArchiveUpload() = default;
  virtual void write(std::string_view bytes) = 0;
  // Replaces the stored copy with everything written, all at once.
  virtual void commit() = 0;
};

// A store that cannot be opened or answered; the text says why in the system's words.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Failures throw (StoreError, std::runtime_error and kin); the service answers them with its
// storage refusal and keeps serving.
class ServiceStore {
 public:
  virtual ~ServiceStore() = default;

  // Names are unique regardless of letter case.
  virtual std::optional<StoredUser> findUser(const std::string& name) = 0;
  // False when the name is taken.
  virtual bool addUser(const NewAccount& account, const std::string& hash) = 0;
  // False when the user is unknown.
  virtual bool setPasswordHash(const std::string& storedName, const std::string& hash) = 0;

  // The user's archive copy (user: stored spelling); nullopt when there is none.
  virtual std::optional<ArchiveInfo> archiveInfo(const std::string& user, bool withChecksum) = 0;
  virtual std::optional<ArchivePiece> readArchive(const std::string& user, std::int64_t offset,
                                                  std::size_t length) = 0;
  virtual std::unique_ptr<ArchiveUpload> beginUpload(const std::string& user) = 0;

  // For logs: the kind and place, never a password.
  virtual std::string describe() const = 0;
};

// "sqlite:DIR" (accounts.db and kvtlog/<user>/Log.mt3 under DIR; "" means the
// home), "postgresql://..." or "postgres://..." (a libpq connection URI).
enum class StoreKind { Sqlite, Postgres, Invalid };
StoreKind storeKindOf(const std::string& url);
std::unique_ptr<ServiceStore> openServiceStore(const std::string& url, const std::filesystem::path& home);
// The URL with any password replaced by "***".
std::string redactStoreUrl(const std::string& url);

}  // namespace corvane::net
