/*
 * Maps std::error_code values to short reasons and builds the file failure messages around them,
 * each with the path in brackets and, where a code is given, the reason in parentheses.
 */
#include "common/errortext.h"

namespace corvane {

std::string fileErrorReason(const std::error_code& ec) {
  // Each test compares against a portable std::errc condition and the first match wins; any code
  // not listed falls through to the general read/write reason at the end.
  if (ec == std::errc::no_space_on_device) return "磁盘已满";
  if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted) return "没有访问权限";
  if (ec == std::errc::read_only_file_system) return "磁盘只读";
  if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) return "文件或目录不存在";
  if (ec == std::errc::device_or_resource_busy || ec == std::errc::text_file_busy) return "文件正被其他程序使用";
  if (ec == std::errc::file_too_large) return "文件太大";
  if (ec == std::errc::too_many_files_open || ec == std::errc::too_many_files_open_in_system)
    return "打开的文件太多";
  if (ec == std::errc::is_a_directory) return "同名的目录已存在";
  return "读写出错";
}

std::string fileOpenFailedText(const std::filesystem::path& file, const std::error_code& ec) {
  return "无法打开文件[" + file.string() + "]（" + fileErrorReason(ec) + "），请检查文件是否存在、是否可以读取。";
}

// No code is taken here, so this text carries no reason.
std::string fileReadFailedText(const std::filesystem::path& file) {
  return "无法读取文件[" + file.string() + "]，请检查文件是否完好后重试。";
}

std::string fileWriteFailedText(const std::filesystem::path& file, const std::error_code& ec) {
  return "无法写入文件[" + file.string() + "]（" + fileErrorReason(ec) + "），请检查磁盘空间和文件权限后重试。";
}

}  // namespace corvane
