// Database failures told in the system's words.
#pragma once

#include <filesystem>
#include <string>

#include "common/sqlite.h"

namespace corvane {

// A short reason for a failed database operation ("文件不是数据库", "缺少数据表 X" ...).
std::string describeDatabaseError(const sql::SqliteError& error);

// "<what>失败：<reason>（<file name>）"
std::string databaseFailureText(const std::string& what, const std::filesystem::path& file,
                                const sql::SqliteError& error);

}  // namespace corvane
