/*
 * Keeps users in a SQLite table and each user's archive copy as a file under the store directory.
 * Every call opens its own database connection, and writeMutex_ serializes the writes to the
 * table. Names are compared through the column's NOCASE collation, so lookups match any ASCII
 * letter case and return the stored spelling. Uploads write to a temporary file that commit
 * renames over the stored copy, and a prepared store deletes temporaries left by an earlier run.
 */
#include "net/sqlitestore.h"

#include <atomic>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "common/sqlite.h"
#include "net/remoteclient.h"

namespace corvane::net {

namespace fs = std::filesystem;

namespace {

// Numbers the temporary files so that concurrent uploads in this process, even for the same user,
// never share one.
std::atomic<std::uint64_t> uploadCounter{0};

// Uploads interrupted by a crash of an earlier run leave their temporary files
// ("Log.mt3.uploadN") beside the stored copies; nothing can finish them.
void removeStaleUploads(const fs::path& home) {
  std::error_code ec;
  const fs::path root = home / "kvtlog";
  if (!fs::is_directory(root, ec)) return;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Any regular file with ".upload" in its name is removed; errors are ignored, and an iteration
    // error ends the scan.
    if (it->is_regular_file(ec) && name.find(".upload") != std::string::npos) fs::remove(it->path(), ec);
  }
}

// Pieces go to a temporary file beside the stored copy; the rename at the end
// puts the whole new copy in place at once.
class FileUpload : public ArchiveUpload {
 public:
  explicit FileUpload(fs::path finalPath) : final_(std::move(finalPath)), temp_(final_) {
    temp_ += ".upload" + std::to_string(++uploadCounter);
    fs::create_directories(final_.parent_path());
    out_.open(temp_, std::ios::binary | std::ios::trunc);
    if (!out_) throw std::runtime_error("cannot create " + temp_.string());
  }
  ~FileUpload() override {
    // After a successful commit the temporary file has become the stored copy and must not be
    // removed.
    if (done_) return;
    out_.close();
    std::error_code ec;
    fs::remove(temp_, ec);
  }
  void write(std::string_view bytes) override {
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out_) throw std::runtime_error("cannot write " + temp_.string());
  }
  void commit() override {
    out_.close();
    // Checking after close catches data that failed to flush, before the incomplete file can
    // replace the stored copy.
    if (!out_) throw std::runtime_error("cannot write " + temp_.string());
    fs::rename(temp_, final_);  // throws; the destructor then removes the temporary file
    done_ = true;
  }

 private:
  fs::path final_, temp_;
  std::ofstream out_;
  bool done_ = false;
};

}  // namespace

SqliteStore::SqliteStore(fs::path dir, bool prepare) : dir_(std::move(dir)), db_(dir_ / "accounts.db") {
  if (!prepare) return;
  fs::create_directories(dir_);
  auto db = sql::Database::open(db_, sql::OpenMode::ReadWriteCreate);
  db.exec(
      "CREATE TABLE IF NOT EXISTS users ("
      " name TEXT NOT NULL PRIMARY KEY COLLATE NOCASE,"
      " hash TEXT NOT NULL, qq TEXT, phone TEXT, email TEXT, mac TEXT,"
      " created TEXT NOT NULL DEFAULT (datetime('now')))");
  removeStaleUploads(dir_);
}

std::optional<StoredUser> SqliteStore::findUser(const std::string& name) {
  auto db = sql::Database::open(db_, sql::OpenMode::ReadOnly);
  auto st = db.prepare("SELECT name, hash FROM users WHERE name = ?1");
  st.bind(1, name);
  if (!st.step()) return std::nullopt;
  return StoredUser{st.text(0), st.text(1)};
}

bool SqliteStore::addUser(const NewAccount& a, const std::string& hash) {
  std::lock_guard lock(writeMutex_);
  auto db = sql::Database::open(db_, sql::OpenMode::ReadWrite);
  auto st = db.prepare("INSERT OR IGNORE INTO users(name, hash, qq, phone, email, mac) VALUES(?1,?2,?3,?4,?5,?6)");
  st.bind(1, a.name).bind(2, hash).bind(3, a.qq).bind(4, a.phone).bind(5, a.email).bind(6, a.mac);
  st.run();
  // A name already taken in any letter case is skipped by INSERT OR IGNORE, which leaves changes()
  // at 0 and the result false.
  return db.changes() == 1;
}

bool SqliteStore::setPasswordHash(const std::string& storedName, const std::string& hash) {
  std::lock_guard lock(writeMutex_);
  auto db = sql::Database::open(db_, sql::OpenMode::ReadWrite);
  auto st = db.prepare("UPDATE users SET hash = ?1 WHERE name = ?2");
  st.bind(1, hash).bind(2, storedName);
  st.run();
  return db.changes() == 1;
}

std::vector<AccountRecord> SqliteStore::allAccounts() {
  auto db = sql::Database::open(db_, sql::OpenMode::ReadOnly);
  auto st = db.prepare("SELECT name, hash, qq, phone, email, mac FROM users ORDER BY rowid");
  std::vector<AccountRecord> rows;
  while (st.step()) rows.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5)});
  return rows;
}

fs::path SqliteStore::archivePath(const std::string& user) const { return dir_ / "kvtlog" / user / "Log.mt3"; }

std::optional<ArchiveInfo> SqliteStore::archiveInfo(const std::string& user, bool withChecksum) {
  const fs::path path = archivePath(user);
  std::error_code ec;
  // A missing copy, a directory in its place and an unreadable size all report that there is no
  // copy.
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  const auto size = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  ArchiveInfo info;
  info.size = static_cast<std::int64_t>(size);
  if (withChecksum) info.checksum = fileChecksum(path);
  return info;
}

std::optional<ArchivePiece> SqliteStore::readArchive(const std::string& user, std::int64_t offset,
                                                     std::size_t length) {
  const fs::path path = archivePath(user);
  std::ifstream in(path, std::ios::binary);
  std::error_code ec;
  const auto size = static_cast<std::int64_t>(fs::file_size(path, ec));
  if (!in || ec) return std::nullopt;
  ArchivePiece piece;
  piece.total = size;
  // An offset at or past the end yields an empty piece that still carries the total, which tells
  // the reader it is done.
  if (offset >= size) return piece;
  // Clamped to what remains: with size 2,500,000, offset 2,097,152 and length 1,048,576, the piece
  // holds 402,848 bytes.
  piece.bytes.resize(static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(length), size - offset)));
  in.seekg(offset);
  in.read(piece.bytes.data(), static_cast<std::streamsize>(piece.bytes.size()));
  // Shrinks to the bytes actually read, in case the file became shorter after its size was taken.
  piece.bytes.resize(static_cast<std::size_t>(in.gcount()));
  return piece;
}

std::unique_ptr<ArchiveUpload> SqliteStore::beginUpload(const std::string& user) {
  return std::make_unique<FileUpload>(archivePath(user));
}

}  // namespace corvane::net
