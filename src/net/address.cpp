/*
 * Finds the hosts of the service. parseHttpUrl splits the configured operator address, and httpGet
 * fetches one path over a new plain TcpStream. resolveServiceHosts joins them to download IP.list,
 * keep a copy beside the program and turn its lines into a host list. A NetError from the fetch,
 * or a list with no hosts, gives the single default host, so the list returned is never empty.
 */
#include "net/address.h"

#include <algorithm>

#include "common/format.h"
#include "common/ini.h"
#include "common/paths.h"
#include "common/text.h"
#include "net/connection.h"
#include "net/neterror.h"

namespace corvane::net {

std::optional<HttpUrl> parseHttpUrl(const std::string& text) {
  const std::string url(trimBlanks(text));
  constexpr std::string_view scheme = "http://";
  if (url.size() <= scheme.size() || !equalsIgnoreCase(url.substr(0, scheme.size()), scheme)) return std::nullopt;
  const std::string rest = url.substr(scheme.size());
  const std::size_t slash = rest.find('/');
  const std::string authority = rest.substr(0, slash);
  HttpUrl result;
  result.path = slash == std::string::npos ? "/" : rest.substr(slash);
  const std::size_t colon = authority.rfind(':');
  result.host = authority.substr(0, colon);
  if (colon != std::string::npos) {
    const int port = strToIntDef(authority.substr(colon + 1), -1);
    if (port <= 0 || port > 65535) return std::nullopt;
    result.port = port;
  }
  if (result.host.empty()) return std::nullopt;
  // Any byte up to 0x20 anywhere in the address refuses it, so no space, CR or LF can reach the
  // request line that httpGet builds from host and path.
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 0x20) return std::nullopt;
  return result;
}

std::string httpGet(const HttpUrl& url, std::chrono::milliseconds timeout, std::size_t maxBody) {
  TcpStream stream;
  stream.connect(url.host, url.port, timeout);
  const std::string hostHeader = url.port == 80 ? url.host : url.host + ":" + std::to_string(url.port);
  stream.writeAll("GET " + url.path + " HTTP/1.0\r\nHost: " + hostHeader +
                      "\r\nUser-Agent: Corvane\r\nConnection: close\r\n\r\n",
                  timeout);
  // This allows 16 KiB for the status line and headers on top of maxBody. The body alone is
  // checked against maxBody once the headers are cut off.
  const std::string response = stream.readToEnd(maxBody + 16 * 1024, timeout);
  const std::size_t headerEnd = response.find("\r\n\r\n");
  const std::size_t lineEnd = response.find("\r\n");
  if (headerEnd == std::string::npos || lineEnd == std::string::npos) throw NetError("错误的HTTP应答");
  const std::string status = response.substr(0, lineEnd);
  const std::size_t space = status.find(' ');
  // The word after the first space must be 200: "HTTP/1.1 200 OK" passes, while "HTTP/1.0 404 Not
  // Found" throws with that status line.
  if (status.rfind("HTTP/", 0) != 0 || space == std::string::npos || status.substr(space + 1, 3) != "200")
    throw NetError("HTTP " + status);
  std::string body = response.substr(headerEnd + 4);
  if (body.size() > maxBody) throw NetError("错误的HTTP应答");
  return body;
}

std::vector<std::string> resolveServiceHosts(const IniFile& config, const std::filesystem::path& programDir,
                                             std::chrono::milliseconds timeout) {
  const auto base = parseHttpUrl(config.readString(kConfigSection, kOperatorUrlKey));
  if (!base) return {kDefaultHost};
  HttpUrl url = *base;
  if (url.path.empty() || url.path.back() != '/') url.path += '/';
  url.path += "IP.list";
  try {
    const std::string body = httpGet(url, timeout);
    // The raw reply is saved before it is parsed, even when it yields no hosts.
    writeFileBytes(programDir / "IP.list", body);
    const std::string text = decodeText(body);
    std::vector<std::string> hosts;
    for (std::string_view line : splitLines(text)) {
      const std::string host(trimBlanks(line));
      // Blank lines and repeats are dropped, and each host keeps its first position.
      if (!host.empty() && std::find(hosts.begin(), hosts.end(), host) == hosts.end()) hosts.push_back(host);
    }
    if (!hosts.empty()) return hosts;
  } catch (const NetError&) {
  }
  return {kDefaultHost};
}

std::string resolveServiceHost(const IniFile& config, const std::filesystem::path& programDir,
                               std::chrono::milliseconds timeout) {
  return resolveServiceHosts(config, programDir, timeout).front();
}

}  // namespace corvane::net
