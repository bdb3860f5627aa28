/*
 * Copies the accounts and archive copies of a SQLite store directory into another service store,
 * keeping whatever the target already has. Each account is added with its stored hash, then looked
 * up in the target to learn its stored spelling, and its archive copy is written under that
 * spelling. Anything noteworthy goes into the report's notes.
 */
#include "net/storemigration.h"

#include <set>
#include <system_error>

#include "common/paths.h"
#include "net/sqlitestore.h"

namespace corvane::net {

namespace fs = std::filesystem;

namespace {
constexpr std::size_t kCopyPiece = 1 << 20;
}

MigrationReport migrateFromSqlite(const fs::path& dir, ServiceStore& target) {
  std::error_code ec;
  if (!fs::is_regular_file(dir / "accounts.db", ec))
    throw StoreError("目录[" + dir.string() + "]中没有 accounts.db，不是 SQLite 存储的服务数据目录");
  // Opened without preparation, so the source is only read, even while it still serves.
  SqliteStore source(dir, false);
  MigrationReport report;
  std::set<std::string> users;
  for (const AccountRecord& row : source.allAccounts()) {
    users.insert(row.name);
    // The password stays empty because the stored hash is copied as it is.
    const NewAccount account{row.name, "", row.qq, row.phone, row.email, row.mac};
    bool added = target.addUser(account, row.hash);
    if (added) ++report.usersCopied;
    else ++report.usersKept;
    const auto stored = target.findUser(row.name);
    if (!stored) continue;
    if (!added && stored->name != row.name)
      report.notes.push_back("账户[" + row.name + "]在目标中已作为[" + stored->name + "]存在，保留目标中的账户");
    if (!source.archiveInfo(row.name, false)) continue;
    if (target.archiveInfo(stored->name, false)) {
      ++report.archivesKept;
      continue;
    }
    auto upload = target.beginUpload(stored->name);
    for (std::int64_t at = 0;;) {
      const auto piece = source.readArchive(row.name, at, kCopyPiece);
      if (!piece) throw StoreError("无法读取[" + source.archivePath(row.name).string() + "]");
      upload->write(piece->bytes);
      at += static_cast<std::int64_t>(piece->bytes.size());
      // A 2.5 MiB copy arrives in pieces of 1, 1 and 0.5 MiB, and after the third piece at reaches
      // the total; an empty piece also ends the loop if the file shrank meanwhile.
      if (at >= piece->total || piece->bytes.empty()) break;
    }
    upload->commit();
    ++report.archivesCopied;
  }
  // Copies of users the accounts do not know cannot be reached by anyone.
  for (fs::directory_iterator it(dir / "kvtlog", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Directory names are compared with account names in their exact spelling.
    if (users.count(name) || !fs::is_regular_file(it->path() / "Log.mt3", ec)) continue;
    report.notes.push_back("kvtlog/" + name + "/Log.mt3 没有对应的账户，未迁移");
  }
  return report;
}

}  // namespace corvane::net
