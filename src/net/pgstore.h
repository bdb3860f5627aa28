// The service store in PostgreSQL (libpq): users and archive copies in tables,
// so any number of service processes over one database serve the same users.
// Nothing a request needs lives only in one process: an upload in progress
// gathers with its connection (in memory, a large one in a temporary file) and
// enters the database whole, in one statement, when its last piece arrives.
#pragma once

#include <memory>
#include <string>

#include "net/servicestore.h"

namespace corvane::net {

class PgStore : public ServiceStore {
 public:
  // The schema version this program writes.
  static constexpr int kSchemaVersion = 1;

  // Connects and brings the schema up to date (instances starting together take
  // turns through an advisory lock). Throws StoreError with the cause.
  explicit PgStore(std::string url);
  ~PgStore() override;

  std::optional<StoredUser> findUser(const std::string& name) override;
  bool addUser(const NewAccount& account, const std::string& hash) override;
  bool setPasswordHash(const std::string& storedName, const std::string& hash) override;

  std::optional<ArchiveInfo> archiveInfo(const std::string& user, bool withChecksum) override;
  std::optional<ArchivePiece> readArchive(const std::string& user, std::int64_t offset,
                                          std::size_t length) override;
  std::unique_ptr<ArchiveUpload> beginUpload(const std::string& user) override;

  std::string describe() const override;

  // The version recorded in the database.
  int schemaVersion();
  // Stores a whole copy at once (uploads and the migration end here).
  void saveArchive(const std::string& user, std::string_view bytes);

  // Connects and asks one question without changing anything: "" when the
  // database answers, else the cause.
  static std::string probe(const std::string& url);

  struct Pool;

 private:
  std::string url_;
  std::unique_ptr<Pool> pool_;
};

}  // namespace corvane::net
