/*
 * Wraps the file channel for the three transfers. The fee database is fetched straight over its
 * local path, and an upload first checks that the local archive exists. An archive download is
 * staged in a side file that replaces the local one only after its checks pass. The replacement is
 * done by renames, which keep the old database and its journal files under the backup name.
 */
#include "net/filetransfer.h"

#include <fstream>
#include <system_error>

#include "common/errortext.h"
#include "net/neterror.h"

namespace corvane::net {

namespace fs = std::filesystem;

namespace {

fs::path withSuffix(const fs::path& file, const std::string& suffix) {
  fs::path p = file;
  p += suffix;
  return p;
}

bool isSqliteDatabase(const fs::path& file) {
  // Sixteen bytes are compared, the text and its terminating zero; a shorter file yields a smaller
  // gcount and is rejected.
  static constexpr char kMagic[] = "SQLite format 3";  // 16 bytes with its terminating zero
  char head[sizeof kMagic] = {};
  std::ifstream in(file, std::ios::binary);
  in.read(head, sizeof head);
  return in.gcount() == static_cast<std::streamsize>(sizeof head) &&
         std::char_traits<char>::compare(head, kMagic, sizeof kMagic) == 0;
}

void moveOrThrow(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) throw NetError(fileWriteFailedText(to, ec));
}

}  // namespace

std::string remoteArchiveName(const std::string& user) { return "kvtlog\\" + user + "\\Log.mt3"; }

void downloadFeeDatabase(TDiocpFileOperator& files, const fs::path& local) {
  files.DownFile(kRemoteFeeDatabase, local);
}

std::int64_t uploadArchive(TDiocpFileOperator& files, const std::string& user, const fs::path& local) {
  std::error_code ec;
  if (!fs::is_regular_file(local, ec)) throw NetError(msg::localFileMissing(local.string()));
  return files.UploadFile(remoteArchiveName(user), local);
}

ArchiveDownload downloadArchive(TDiocpFileOperator& files, const std::string& user, const fs::path& local) {
  const std::string remote = remoteArchiveName(user);
  const RemoteFileInfo info = files.readFileINfo(remote);
  if (info.size <= 0) throw NetError(msg::remoteFileMissing(remote));
  // A remote checksum of 0 never counts as a match, so the file is downloaded.
  if (info.checksum != 0 && info.checksum == fileChecksum(local)) return ArchiveDownload::Unchanged;

  const fs::path incoming = withSuffix(local, ".download");
  std::error_code ec;
  fs::remove(incoming, ec);  // a leftover of an interrupted download is never trusted
  files.DownFile(remote, incoming);
  if (!isSqliteDatabase(incoming)) {
    fs::remove(incoming, ec);
    throw NetError("下载的文件[" + remote + "]不是训练日志数据库，本地训练日志未改动!");
  }
  const fs::path backup = withSuffix(local, kArchiveBackupSuffix);
  if (fs::exists(local, ec)) {
    // The journal files belong to the old database: they go with it into the backup,
    // never next to the new file (SQLite would replay them into it).
    for (const char* journal : {"-wal", "-journal", "-shm"}) {
      const fs::path from = withSuffix(local, journal);
      const fs::path to = withSuffix(backup, journal);
      // An older backup's journal is removed first, so none is left beside the new backup when the
      // current database has none.
      fs::remove(to, ec);
      if (fs::exists(from, ec)) moveOrThrow(from, to);
    }
    // The old database moves only after its journals, and the new file takes its place last; any
    // failed rename throws NetError.
    moveOrThrow(local, backup);
  }
  moveOrThrow(incoming, local);
  return ArchiveDownload::Replaced;
}

}  // namespace corvane::net
