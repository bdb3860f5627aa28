// The configuration file of corvane-server: "name = value" lines, '#' or ';'
// at the start of a line for comments. deploy/corvane-server.conf explains
// every name.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "net/server.h"

namespace corvane::net {

struct ServerConfig {
  ServerOptions options;
  // SIGTERM: uploads in flight get this long to finish.
  std::chrono::seconds shutdownGrace{60};
};

// Largest archive copy PostgreSQL keeps in one bytea value.
inline constexpr std::int64_t kMaxPostgresFileBytes = 1'000'000'000;

// Every problem found goes to `problems` in the system's words, with its line;
// the result is only meaningful when there is none. Relative paths (home,
// sqlite:DIR) are taken from `baseDir`.
ServerConfig parseServerConfig(const std::string& text, const std::filesystem::path& baseDir,
                               std::vector<std::string>* problems);
ServerConfig loadServerConfig(const std::filesystem::path& file, std::vector<std::string>* problems);

// What cannot be seen in the file itself: the home and an SQLite store's
// directory can be written, a PostgreSQL store answers. Changes nothing.
std::vector<std::string> checkServerEnvironment(const ServerConfig& config);

}  // namespace corvane::net
