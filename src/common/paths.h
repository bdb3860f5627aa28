// The program directory and case-insensitive file names below it.
#pragma once

#include <filesystem>
#include <string_view>

namespace corvane {

// Directory of the running executable.
std::filesystem::path executableDir();

// The program directory: setProgramDir() if called (tools' --home), else the
// environment variable CORVANE_HOME, else executableDir().
std::filesystem::path programDir();
void setProgramDir(const std::filesystem::path& dir);

// Resolves `relative` (components separated by '\' or '/') below `base`, matching
// every component case-insensitively against what exists. Components that do not
// exist are kept as written, so the result also names files about to be created.
std::filesystem::path resolveCi(const std::filesystem::path& base, std::string_view relative);

// resolveCi(programDir(), relative): "MinData\\IFL8.TXT" finds mindata/IFL8.txt.
std::filesystem::path homePath(std::string_view relative);

// ASCII case-insensitive comparison (what the file system of the original platform did).
bool equalsIgnoreCase(std::string_view a, std::string_view b);
std::string toLowerAscii(std::string_view s);
std::string toUpperAscii(std::string_view s);

}  // namespace corvane
