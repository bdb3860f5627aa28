/*
 * Turns a SQLite failure into a short reason for the trader, and wraps that reason with the failed
 * action and the file name. A missing table is recognised from the error text before the result
 * code is looked at.
 */
#include "trading/dberror.h"

#include <sqlite3.h>

namespace corvane {
namespace {

// Takes the rest of the message after the marker, so "... no such table: TblOrder" gives
// "TblOrder"; empty when the marker is absent.
std::string missingTableName(const std::string& message) {
  static const std::string marker = "no such table: ";
  auto at = message.find(marker);
  if (at == std::string::npos) return {};
  return message.substr(at + marker.size());
}

}  // namespace

std::string describeDatabaseError(const sql::SqliteError& error) {
  const std::string message = error.what();
  if (auto table = missingTableName(message); !table.empty()) return "缺少数据表 " + table;
  // Only the low byte is compared, so extended codes such as an extended I/O error still land on
  // their primary case.
  switch (error.code() & 0xff) {
    case SQLITE_NOTFOUND:
      return "文件不存在";
    case SQLITE_NOTADB:
      return "文件不是数据库";
    case SQLITE_CORRUPT:
      return "数据库文件已损坏";
    case SQLITE_READONLY:
    case SQLITE_PERM:
      return "数据库文件只读，不能写入";
    case SQLITE_CANTOPEN:
      return "数据库文件无法打开";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "数据库正被其他程序使用";
    case SQLITE_FULL:
      return "磁盘已满";
    case SQLITE_IOERR:
      return "数据库文件读写出错";
    default:
      // SQLite's own (English) text is no help to a trader; the code identifies the cause.
      return "数据库出错（错误码 " + std::to_string(error.code()) + "）";
  }
}

std::string databaseFailureText(const std::string& what, const std::filesystem::path& file,
                                const sql::SqliteError& error) {
  return what + "失败：" + describeDatabaseError(error) + "（" + file.filename().string() + "）";
}

}  // namespace corvane
