// Shared test helpers: temporary directories and the real data files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace corvane::testing {

// A fresh directory removed again when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / std::string(name); }
  // Writes bytes as they are (no encoding, no line-break translation).
  std::filesystem::path write(std::string_view name, std::string_view bytes) const;

 private:
  std::filesystem::path path_;
};

// Folder of real daily bar files, or empty when absent (tests then GTEST_SKIP()).
std::filesystem::path realDayDataDir();
// Directory holding the built programs (tools tests run them).
std::filesystem::path binDir();

// Runs a shell command, returns its exit code and captured standard output.
int runCommand(const std::string& command, std::string* output = nullptr);

}  // namespace corvane::testing
