/*
 * Implements the shared test helpers. It creates a uniquely named temporary directory and deletes
 * it with its contents on destruction, writes raw bytes into files under it, reads two directory
 * paths from environment variables, and runs a shell command while capturing its standard output.
 */
#include "support/testsupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sys/wait.h>

namespace corvane::testing {

TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  // create_directory returns false when the name already exists, so the loop keeps drawing random
  // names until it creates a fresh directory.
  for (;;) {
    path_ = base / ("corvane-test-" + std::to_string(rd()) + std::to_string(rd()));
    if (std::filesystem::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // Owner permissions are added back first so a test that left the directory read-only cannot stop
  // remove_all; the error_code overloads keep the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(std::string_view name, std::string_view bytes) const {
  auto p = path_ / std::string(name);
  // Missing intermediate folders are created, so a name with subfolders can be written directly.
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return p;
}

std::filesystem::path realDayDataDir() {
  const char* env = std::getenv("CORVANE_DAYDATA");
  if (!env || !*env) return {};
  std::filesystem::path p(env);
  std::error_code ec;
  if (!std::filesystem::is_directory(p, ec)) return {};
  return p;
}

std::filesystem::path binDir() {
  const char* env = std::getenv("CORVANE_BIN_DIR");
  return env ? std::filesystem::path(env) : std::filesystem::path();
}

int runCommand(const std::string& command, std::string* output) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  int status = pclose(pipe);
  if (output) *output = std::move(out);
  // A command ended by a signal gives -1, the same as a failed popen.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace corvane::testing
