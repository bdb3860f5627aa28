// File failures in the system's words: the one table from system error codes to
// a short reason ("磁盘已满", "没有访问权限" ...), and the texts built on it, each
// saying what to do. The system's own (English) text of a code is never shown.
// The network's texts are net::transportErrorText (net/neterror.h).
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace corvane {

std::string fileErrorReason(const std::error_code& ec);
std::string fileOpenFailedText(const std::filesystem::path& file, const std::error_code& ec);
std::string fileReadFailedText(const std::filesystem::path& file);
std::string fileWriteFailedText(const std::filesystem::path& file, const std::error_code& ec);

}  // namespace corvane
