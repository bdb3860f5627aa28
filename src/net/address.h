// Where the service is: the operator's address list "IP.list", fetched over HTTP
// from the web address configured in config.ini, else the built-in default host.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvane {
class IniFile;
}

namespace corvane::net {

// config.ini: section "系统设置", key "运营网址" = the operator's web address
// ("http://host[:port][/base]"); "/IP.list" is fetched below it.
inline constexpr const char* kConfigSection = "系统设置";
inline constexpr const char* kOperatorUrlKey = "运营网址";

struct HttpUrl {
  std::string host;
  int port = 80;
  std::string path = "/";
};
// Only plain "http://" addresses; nullopt otherwise.
std::optional<HttpUrl> parseHttpUrl(const std::string& url);

// HTTP/1.0 GET; the body of a 200 reply. Throws NetError otherwise.
std::string httpGet(const HttpUrl& url, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000),
                    std::size_t maxBody = 64 * 1024);

// Fetches "<operator url>/IP.list" into programDir/IP.list; its non-empty lines
// are the hosts of the service, to be tried in that order. Any failure (no
// address configured, no answer, empty list) gives the default host 127.0.0.1.
std::vector<std::string> resolveServiceHosts(const IniFile& config, const std::filesystem::path& programDir,
                                             std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
// The first of them.
std::string resolveServiceHost(const IniFile& config, const std::filesystem::path& programDir,
                               std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

}  // namespace corvane::net
