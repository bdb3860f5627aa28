/*
 * Turns the server's configuration text into a ServerConfig and then checks what the text alone
 * cannot show. parseServerConfig reads every line once and adds each problem, with its line
 * number, to the caller's list without stopping, so one run reports every mistake. A value that
 * fails leaves the ServerOptions default in place. loadServerConfig reads the file and resolves
 * relative paths against the file's own folder. checkServerEnvironment is a separate, later step
 * that looks at folders on disk, the PostgreSQL store and the TLS files.
 */
#include "net/serverconfig.h"

#include <unistd.h>

#include <asio/ip/address.hpp>
#include <charconv>
#include <map>
#include <system_error>

#include "common/format.h"
#include "common/text.h"
#include "net/pgstore.h"
#include "net/remoteclient.h"

namespace corvane::net {

namespace fs = std::filesystem;

namespace {

// An upload piece is 1 MiB; a frame must hold one with its envelope.
constexpr std::int64_t kMinFrameBytes = static_cast<std::int64_t>(kUploadPieceSize) + 65536;

// Puts curly quotes around a value so it stands out in problem messages.
std::string q(std::string_view s) { return "“" + std::string(s) + "”"; }

// Accepts the text only when all of it is one decimal integer within [min, max]: "12" passes,
// while "12s", "+12" and "" fail. On failure *out is left as it was.
bool parseInt(std::string_view text, std::int64_t min, std::int64_t max, std::int64_t* out) {
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Digits too large for int64 give result_out_of_range, so they are refused instead of wrapping
  // around.
  if (ec != std::errc() || end != text.data() + text.size() || v < min || v > max) return false;
  *out = v;
  return true;
}

fs::path fromBase(const fs::path& base, const std::string& path) {
  const fs::path p(path);
  // Absolute paths, and any path when the base is empty, stay as they are: "db" with base
  // /etc/corvane becomes /etc/corvane/db.
  return p.is_absolute() || base.empty() ? p : base / p;
}

}  // namespace

// `problems` must not be null, because every problem is pushed through it.
ServerConfig parseServerConfig(const std::string& text, const fs::path& baseDir, std::vector<std::string>* problems) {
  ServerConfig config;
  ServerOptions& o = config.options;
  o.listenAddress = "0.0.0.0";
  // Maps each key to the line that first set it. A repeat is reported with that line and skipped,
  // so the first setting wins.
  std::map<std::string, int> seen;
  int lineNo = 0;
  // Remembers where store and max_file_bytes were set, so the cross-check after the loop can name
  // both lines.
  int storeLine = 0, fileLine = 0;
  // Collected separately and written into limits only after the loop, so the PostgreSQL size check
  // sees the final value whether store comes before or after max_file_bytes.
  std::int64_t maxFile = o.limits.maxUploadBytes;
  auto problem = [&](const std::string& what) { problems->push_back("第" + std::to_string(lineNo) + "行：" + what); };

  for (std::string_view raw : splitLines(text)) {
    ++lineNo;
    const std::string_view line = trimBlanks(raw);
    // Only whole lines can be comments; a '#' after the '=' stays part of the value.
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    // Splits at the first '=', so a value such as a PostgreSQL URL may itself contain '='.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      problem("无法识别" + q(line) + "，应为“名称 = 值”");
      continue;
    }
    const std::string key(trimBlanks(line.substr(0, eq)));
    const std::string value(trimBlanks(line.substr(eq + 1)));
    if (seen.count(key)) {
      problem(q(key) + "重复设置（第" + std::to_string(seen[key]) + "行已设置）");
      continue;
    }
    seen[key] = lineNo;
    // On failure, reports the range and the unit, then returns nullopt so the option keeps its
    // default.
    auto number = [&](std::int64_t min, std::int64_t max, const char* unit) -> std::optional<std::int64_t> {
      std::int64_t v = 0;
      if (parseInt(value, min, max, &v)) return v;
      problem(q(key) + "应为 " + std::to_string(min) + " 到 " + std::to_string(max) + " 之间的整数（" + unit +
              "），实为" + q(value));
      return std::nullopt;
    };
    if (key == "listen") {
      asio::error_code ec;
      // make_address accepts only IPv4 or IPv6 literals, not host names.
      asio::ip::make_address(value, ec);
      if (ec) problem(q("listen") + "不是有效的 IP 地址：" + q(value));
      else o.listenAddress = value;
    } else if (key == "port") {
      if (auto v = number(0, 65535, "0 表示任选空闲端口")) o.port = static_cast<int>(*v);
    } else if (key == "home") {
      if (value.empty()) problem(q("home") + "不能为空");
      else o.home = fromBase(baseDir, value);
    } else if (key == "store") {
      storeLine = lineNo;
      const StoreKind kind = storeKindOf(value);
      if (value.empty() || kind == StoreKind::Invalid) {
        problem(q("store") + "应为 sqlite:目录 或 postgresql://用户@主机/数据库，实为" + q(redactStoreUrl(value)));
      } else if (kind == StoreKind::Sqlite) {
        const std::string dir = value.substr(std::string_view("sqlite:").size());
        // "sqlite:" with nothing after it leaves the store empty, the same as not setting it.
        // "sqlite:db" with base /etc becomes "sqlite:/etc/db".
        o.store = dir.empty() ? std::string() : "sqlite:" + fromBase(baseDir, dir).string();
      } else {
        o.store = value;
      }
    } else if (key == "max_connections") {
      if (auto v = number(1, 1'000'000, "个连接")) o.maxConnections = static_cast<std::size_t>(*v);
    } else if (key == "max_frame_bytes") {
      // The lower bound keeps room for one 1 MiB upload piece plus 64 KiB of envelope.
      if (auto v = number(kMinFrameBytes, static_cast<std::int64_t>(kMaxPayload), "字节，上传每块 1 MiB"))
        o.maxFrameBytes = static_cast<std::size_t>(*v);
    } else if (key == "max_file_bytes") {
      fileLine = lineNo;
      // At most 2^40 bytes.
      if (auto v = number(1, std::int64_t{1} << 40, "字节")) maxFile = *v;
    } else if (key == "idle_timeout") {
      // Given in seconds and converted into the millisecond option.
      if (auto v = number(1, 86'400, "秒")) o.idleTimeout = std::chrono::seconds(*v);
    } else if (key == "workers") {
      if (auto v = number(1, 256, "个线程")) o.workerThreads = static_cast<std::size_t>(*v);
    } else if (key == "shutdown_grace") {
      if (auto v = number(0, 86'400, "秒")) config.shutdownGrace = std::chrono::seconds(*v);
    } else if (key == "tls_cert" || key == "tls_key" || key == "tls_ca") {
      // One branch serves all three keys; the reference picks which TLS field gets the resolved
      // path.
      std::string& file = key == "tls_cert" ? o.tls.cert : key == "tls_key" ? o.tls.key : o.tls.ca;
      if (value.empty()) problem(q(key) + "不能为空（不加密时删去这一行）");
      else file = fromBase(baseDir, value).string();
    } else {
      problem("未知的设置项" + q(key));
    }
  }
  o.limits.maxUploadBytes = maxFile;
  // Points problem() at the max_file_bytes line (0 when that key was not set), so the message
  // below carries that line's number.
  lineNo = fileLine;
  if (storeKindOf(o.store) == StoreKind::Postgres && maxFile > kMaxPostgresFileBytes)
    problem(q("max_file_bytes") + "在 PostgreSQL 存储下最大为 " + std::to_string(kMaxPostgresFileBytes) +
            " 字节（第" + std::to_string(storeLine) + "行的 store）");
  // Reported without a line prefix, because a missing key has no line.
  if (o.home.empty())
    problems->push_back("缺少" + q("home") + "：服务数据目录（data/sxf.db；SQLite 存储时也存放账户和训练日志副本）");
  return config;
}

ServerConfig loadServerConfig(const fs::path& file, std::vector<std::string>* problems) {
  std::string text, error;
  // On a read failure this returns a default config, and problems holds the reason.
  if (!readFileBytes(file, text, &error)) {
    problems->push_back("无法读取配置文件" + q(file.string()) + (error.empty() ? "" : "：" + error));
    return {};
  }
  // Paths relative to the file: for "conf/server.conf", "home = h" means "conf/h".
  return parseServerConfig(text, file.parent_path(), problems);
}

std::vector<std::string> checkServerEnvironment(const ServerConfig& config) {
  std::vector<std::string> problems;
  // Walks up from dir to the nearest ancestor that exists and checks that it is a directory this
  // process may write and enter. For /srv/c/home when only /srv exists, /srv is checked.
  auto writable = [&](const fs::path& dir, const char* what) {
    // The nearest existing folder must let us create the rest.
    fs::path p = dir;
    std::error_code ec;
    while (!p.empty() && !fs::exists(p, ec) && p != p.parent_path()) p = p.parent_path();
    // A relative path none of whose parts exists ends up empty, and then the current directory is
    // checked.
    if (p.empty()) p = ".";
    const std::string where = std::string(what) + q(dir.string());
    // When an ancestor was checked instead of dir itself, the message also names that ancestor.
    const std::string because = p == dir ? "" : "无法创建：" + q(p.string());
    if (!fs::is_directory(p, ec)) problems.push_back(where + because + "不是目录");
    else if (::access(p.c_str(), W_OK | X_OK) != 0) problems.push_back(where + because + "无法写入");
  };
  const ServerOptions& o = config.options;
  writable(o.home, "服务数据目录");
  if (storeKindOf(o.store) == StoreKind::Postgres) {
    const std::string why = PgStore::probe(o.store);
    if (!why.empty()) problems.push_back(why);
  } else if (!o.store.empty()) {
    // o.store here is not empty and not PostgreSQL, so after parsing it begins with "sqlite:",
    // which is stripped.
    writable(fs::path(o.store.substr(std::string_view("sqlite:").size())), "SQLite 存储目录");
  }
  for (const std::string& p : checkTlsFiles(o.tls)) problems.push_back(p);
  return problems;
}

}  // namespace corvane::net
