// The data folders of a home (program directory): creation and the span memo.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace corvane {

// The working directories, created (with parents) when missing, in this order.
inline constexpr const char* kWorkDirs[] = {"set", "log", "temp", "pic", "daydata", "mindata", "min5data", "export"};
// Returns false and names the first directory that could not be made.
bool MakeDirs(const std::filesystem::path& homeDir, std::string* error = nullptr);

// The memo of the about window: "日线数据跨度", one "FILE.txt:FIRST8-LAST8" line per daily
// file (subfolders included), then "分钟数据跨度" and the same for the minute files.
std::vector<std::string> DataSpanText(const std::filesystem::path& homeDir);

}  // namespace corvane
