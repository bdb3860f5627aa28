/*
 * Turns a configured store address into a service store, and makes such addresses fit for logs.
 * storeKindOf picks the kind by a case-insensitive prefix, openServiceStore builds the matching
 * store, and redactStoreUrl masks passwords so the address can appear in errors.
 */
#include "net/servicestore.h"

#include "common/paths.h"
#include "net/pgstore.h"
#include "net/sqlitestore.h"

namespace corvane::net {

namespace {
constexpr std::string_view kSqlite = "sqlite:";
bool startsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && equalsIgnoreCase(s.substr(0, prefix.size()), prefix);
}
}  // namespace

StoreKind storeKindOf(const std::string& url) {
  // An empty address counts as SQLite, so a service with no configured store keeps its data in the
  // home.
  if (url.empty() || startsWith(url, kSqlite)) return StoreKind::Sqlite;
  if (startsWith(url, "postgresql://") || startsWith(url, "postgres://")) return StoreKind::Postgres;
  return StoreKind::Invalid;
}

std::unique_ptr<ServiceStore> openServiceStore(const std::string& url, const std::filesystem::path& home) {
  switch (storeKindOf(url)) {
    case StoreKind::Sqlite: {
      // The directory follows the seven-character "sqlite:" prefix; "sqlite:" alone and an empty
      // address both fall back to the home.
      const std::string dir = url.empty() ? std::string() : url.substr(kSqlite.size());
      return std::make_unique<SqliteStore>(dir.empty() ? home : std::filesystem::path(dir));
    }
    case StoreKind::Postgres:
      return std::make_unique<PgStore>(url);
    case StoreKind::Invalid:
      break;
  }
  // The address is redacted before it goes into the message, since an unsupported address may
  // still carry a password.
  throw StoreError("不支持的存储地址 [" + redactStoreUrl(url) + "]，应为 sqlite:目录 或 postgresql://…");
}

std::string redactStoreUrl(const std::string& url) {
  std::string out = url;
  // user:password@ in the authority
  const std::size_t scheme = out.find("://");
  if (scheme != std::string::npos) {
    const std::size_t start = scheme + 3;
    const std::size_t end = out.find_first_of("/?", start);
    const std::size_t at = out.rfind('@', end == std::string::npos ? out.size() : end);
    if (at != std::string::npos && at > start) {
      const std::size_t colon = out.find(':', start);
      if (colon != std::string::npos && colon < at) out.replace(colon + 1, at - colon - 1, "***");
    }
  }
  // ?password=... among the parameters
  for (std::size_t at = out.find("password="); at != std::string::npos; at = out.find("password=", at + 1)) {
    // Only a parameter right after '?' or '&', or at the very start, is masked, so "mypassword=x"
    // stays as it is.
    if (at > 0 && out[at - 1] != '?' && out[at - 1] != '&') continue;
    const std::size_t from = at + 9;
    const std::size_t end = out.find('&', from);
    out.replace(from, (end == std::string::npos ? out.size() : end) - from, "***");
  }
  return out;
}

}  // namespace corvane::net
