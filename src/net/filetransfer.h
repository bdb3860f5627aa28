// The program's three file transfers: "下载配置" (the fee database), "上传日志" and
// "下载日志" (the user's copy of the archive database). Errors are raised as
// NetError carrying the text the window shows.
#pragma once

#include <filesystem>
#include <string>

#include "net/remoteclient.h"

namespace corvane::net {

inline constexpr const char* kRemoteFeeDatabase = "data/sxf.db";
inline constexpr const char* kArchiveBackupSuffix = ".bak";
inline constexpr const char* kDownloadArchiveQuestion = "下载将覆盖本地训练日志，是否继续？";

// "kvtlog\" + user + "\Log.mt3".
std::string remoteArchiveName(const std::string& user);

// "下载配置": data/sxf.db over `local`; the old file stays until the new one is complete.
void downloadFeeDatabase(TDiocpFileOperator& files, const std::filesystem::path& local);

// "上传日志": the local archive database must exist ("指定的文件[%s]不存在").
// Returns the bytes sent.
std::int64_t uploadArchive(TDiocpFileOperator& files, const std::string& user,
                           const std::filesystem::path& local);

enum class ArchiveDownload {
  Unchanged,  // the local file already equals the remote one
  Replaced,   // the remote copy is in place; the previous file is `local` + ".bak"
};

// "下载日志": the remote copy is fetched beside the local file; only when all of it
// has arrived and it is an SQLite database does it take the local file's place, the
// previous file (with its journal files) becoming `local` + ".bak". A failure leaves
// the local file as it was.
ArchiveDownload downloadArchive(TDiocpFileOperator& files, const std::string& user,
                                const std::filesystem::path& local);

}  // namespace corvane::net
