/*
 * Locates the program's home directory and resolves relative paths under it regardless of letter
 * case. programDir chooses, in order, a directory set through setProgramDir, the CORVANE_HOME
 * environment variable and the executable's directory; homePath passes that to resolveCi. The
 * override sits behind a mutex so it can be set and read from different threads. ASCII-only case
 * helpers back the matching.
 */
#include "common/paths.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>

namespace corvane {
namespace {

std::mutex& overrideMutex() {
  static std::mutex m;
  return m;
}
std::optional<std::filesystem::path>& overrideDir() {
  static std::optional<std::filesystem::path> dir;
  return dir;
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::filesystem::path executableDir() {
  std::error_code ec;
  // /proc/self/exe links to the running binary; if it cannot be read, the current directory is
  // used, or an empty path if that fails too.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path(ec);
  return exe.parent_path();
}

std::filesystem::path programDir() {
  {
    std::lock_guard lock(overrideMutex());
    // Only the override read is locked; the environment and executable lookups run after the lock
    // is released.
    if (overrideDir()) return *overrideDir();
  }
  // An empty CORVANE_HOME counts as unset.
  if (const char* env = std::getenv("CORVANE_HOME"); env && *env) return std::filesystem::path(env);
  return executableDir();
}

void setProgramDir(const std::filesystem::path& dir) {
  std::lock_guard lock(overrideMutex());
  std::error_code ec;
  auto abs = std::filesystem::absolute(dir, ec);
  // A relative dir is made absolute against the current directory at call time; if that fails, it
  // is kept as given.
  overrideDir() = ec ? dir : abs;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

std::string toLowerAscii(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = lowerAscii(c);
  return out;
}

std::string toUpperAscii(std::string_view s) {
  std::string out(s);
  for (auto& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::filesystem::path resolveCi(const std::filesystem::path& base, std::string_view relative) {
  std::filesystem::path result = base;
  bool existing = true;  // once a component is missing, the rest is kept as written
  std::size_t i = 0;
  // Splits on both '\\' and '/'; the <= lets the last part, ending at the string's end, be
  // handled. Empty parts, '.' and trailing separators are skipped, and '..' drops the last
  // component lexically.
  while (i <= relative.size()) {
    std::size_t j = relative.find_first_of("\\/", i);
    if (j == std::string_view::npos) j = relative.size();
    std::string_view part = relative.substr(i, j - i);
    i = j + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      result = result.parent_path();
      continue;
    }
    std::filesystem::path next = result / std::string(part);
    std::error_code ec;
    // A missing part is looked up case-insensitively among the directory's entries, first match in
    // iteration order: base /opt/c and "Data\\SZ.dat" with a directory data holding sz.dat gives
    // /opt/c/data/sz.dat.
    if (existing && !std::filesystem::exists(next, ec)) {
      std::optional<std::filesystem::path> match;
      for (std::filesystem::directory_iterator it(result, ec), end; !ec && it != end; it.increment(ec)) {
        if (equalsIgnoreCase(it->path().filename().string(), part)) {
          match = it->path();
          break;
        }
      }
      if (match) {
        next = *match;
      } else {
        // From the first part with no match on, no directories are scanned and the rest is
        // appended as written.
        existing = false;
      }
    }
    result = next;
  }
  return result;
}

std::filesystem::path homePath(std::string_view relative) { return resolveCi(programDir(), relative); }

}  // namespace corvane
