// corvane-server: the account and file service of Corvane.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/format.h"
#include "net/neterror.h"
#include "net/server.h"
#include "net/serverconfig.h"
#include "net/servicestore.h"
#include "net/storemigration.h"
#include "net/tls.h"

namespace {

using namespace corvane::net;

// Set only by onSignal. serve polls it every 100 ms, because the handler may do no more than store
// to a sig_atomic_t.
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }

void usage(std::ostream& out) {
  out << "Usage: corvane-server --config FILE\n"
         "       corvane-server --check-config FILE\n"
         "       corvane-server migrate --from-sqlite DIR --to URL\n"
         "       corvane-server --home DIR [options]\n"
         "\n"
         "Serves Corvane accounts and files over TCP; with a certificate and key every\n"
         "connection is encrypted (TLS) and plain-text peers are refused.\n"
         "Data under the home: data/sxf.db (served read-only to every logged-in user);\n"
         "users and each user's archive copy are in the store: by default SQLite in the\n"
         "home (accounts.db, kvtlog/<user>/Log.mt3), or a PostgreSQL database.\n"
         "One line per request goes to standard error. SIGTERM lets uploads in flight\n"
         "finish, refuses new connections and exits with 0.\n"
         "\n"
         "  --config FILE           run with the settings of FILE (see deploy/corvane-server.conf)\n"
         "  --check-config FILE     check FILE and the store it names; lists every problem, exit 1\n"
         "  migrate --from-sqlite DIR --to URL\n"
         "                          copy the accounts (with their password hashes) and archive\n"
         "                          copies of the SQLite store in DIR into the store URL;\n"
         "                          what the target already holds is kept, so it can run again\n"
         "\n"
         "Options without a configuration file:\n"
         "  --home DIR              service data directory (required; created when missing)\n"
         "  --store URL             sqlite:DIR or postgresql://user@host/db (default: SQLite in the home)\n"
         "  --listen ADDR           address to listen on (default 0.0.0.0)\n"
         "  --port N                TCP port (default 19995; 0 picks a free one)\n"
         "  --max-connections N     open connections at most (default 1000)\n"
         "  --idle-timeout SEC      close connections idle this long (default 300)\n"
         "  --workers N             request threads (default 2)\n"
         "  --tls-cert FILE         PEM certificate (chain) of the server: the port speaks TLS only\n"
         "  --tls-key FILE          PEM private key of that certificate (no pass phrase)\n"
         "  --help                  show this text\n";
}

// Prints the text with the program prefix and returns 1, the status for runtime failures.
int fail(const std::string& text) {
  std::cerr << "corvane-server: " << text << "\n";
  return 1;
}

// Problems in the file are listed alone, because the environment is checked only when the file has
// none. Any problem gives exit 1. Otherwise a summary is printed and 0 returned, even when
// data/sxf.db is missing, which only adds a hint.
int checkConfig(const std::string& file) {
  std::vector<std::string> problems;
  const ServerConfig config = loadServerConfig(file, &problems);
  if (problems.empty()) problems = checkServerEnvironment(config);
  if (!problems.empty()) {
    std::cout << file << "：发现 " << problems.size() << " 个问题\n";
    for (const auto& p : problems) std::cout << "  " << p << "\n";
    return 1;
  }
  const ServerOptions& o = config.options;
  std::cout << file << "：配置正确\n"
            << "  监听     " << o.listenAddress << ":" << o.port << "\n"
            << "  数据目录 " << o.home.string() << "\n"
            << "  存储     " << (o.store.empty() ? "sqlite:" + o.home.string() : redactStoreUrl(o.store)) << "\n"
            << "  加密     "
            << (o.tls.enabled() ? "TLS，证书 SHA-256 指纹 " + certificateFingerprint(o.tls.cert)
                                : std::string("未启用（tls_cert、tls_key 未设置）：连接不加密，只宜用于本机或内网"))
            << "\n";
  std::error_code ec;
  // ec keeps a filesystem error from throwing; a failed check is treated as a missing file.
  if (!std::filesystem::is_regular_file(o.home / "data" / "sxf.db", ec))
    std::cout << "  提示：" << (o.home / "data" / "sxf.db").string() << " 不存在，“下载配置”将得到“远程文件不存在”\n";
  return 0;
}

int migrate(int argc, char** argv) {
  std::string from, to;
  // Arguments start after "migrate". Each of --from-sqlite and --to takes the next argument, and a
  // repeat keeps the last. Anything else, including a flag without its value, is a usage error
  // with 2.
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--from-sqlite" || arg == "--to") && i + 1 < argc) {
      (arg == "--to" ? to : from) = argv[++i];
    } else {
      std::cerr << "corvane-server: unknown argument " << arg << "\n\n";
      usage(std::cerr);
      return 2;
    }
  }
  if (from.empty() || to.empty()) {
    std::cerr << "corvane-server: migrate needs --from-sqlite DIR and --to URL\n";
    return 2;
  }
  // "sqlite:" alone is 7 characters, so a SQLite target without a directory is refused.
  if (storeKindOf(to) == StoreKind::Sqlite && (to.size() <= 7))
    return fail("目标存储应为 postgresql://… 或 sqlite:目录");
  try {
    // Any failure from opening the target on ends with 1 and the error text.
    auto target = openServiceStore(to, {});
    const MigrationReport r = migrateFromSqlite(from, *target);
    std::cout << "迁移到 " << target->describe() << "\n"
              << "  账户：复制 " << r.usersCopied << " 个，目标中已有 " << r.usersKept << " 个（保留不变）\n"
              << "  训练日志副本：复制 " << r.archivesCopied << " 份，目标中已有 " << r.archivesKept
              << " 份（保留不变）\n";
    for (const auto& note : r.notes) std::cout << "  注意：" << note << "\n";
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  return 0;
}

// Runs until SIGINT or SIGTERM, then drains and stops; returns 1 when starting or serving throws.
int serve(const ServerConfig& config) {
  ServerOptions options = config.options;
  static std::mutex logMutex;
  // Worker threads may log at the same time. Each line is written in one fwrite under the mutex,
  // so lines do not interleave; the mutex is static so the capture-less lambda can reach it.
  options.requestLog = [](const std::string& line) {
    const std::string text = line + "\n";
    std::lock_guard lock(logMutex);
    std::fwrite(text.data(), 1, text.size(), stderr);
  };
  try {
    RemoteServer server(options);
    // The handlers are installed only after start, so a signal that arrives earlier still has its
    // default effect.
    server.start();
    // What does not stop the service but will trouble its clients.
    if (options.tls.enabled())
      for (const auto& problem : checkTlsFiles(options.tls)) std::cerr << "corvane-server: 注意：" << problem << "\n";
    // server.port() shows the port in use, for example the one picked when 0 was given.
    std::cout << "corvane-server: listening on " << options.listenAddress << ":" << server.port() << ", store "
              << server.core().store().describe()
              << (server.encrypted() ? ", TLS (certificate SHA-256 " + certificateFingerprint(options.tls.cert) + ")"
                                     : std::string(", plain text"))
              << std::endl;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::cout << "corvane-server: stopping; connections in the middle of a transfer may finish" << std::endl;
    // drain waits at most shutdownGrace for transfers in flight and reports whether they all
    // finished. stop follows in either case.
    const bool clean = server.drain(config.shutdownGrace);
    server.stop();
    const auto s = server.stats();
    std::cout << "corvane-server: stopped after " << s.accepted << " connections, " << s.requests << " requests, "
              << s.refusedConnections << " refused over the limit, " << s.protocolErrors << " protocol errors"
              << (clean ? "" : " (some transfers did not finish in time)") << std::endl;
  } catch (const NetError& e) {
    // The operator sees the cause as the system reported it, too.
    std::cerr << "corvane-server: " << e.what();
    if (!e.detail().empty()) std::cerr << " (" << e.detail() << ")";
    std::cerr << "\n";
    return 1;
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // migrate has its own arguments, so it is dispatched before the option loop.
  if (argc >= 2 && std::string(argv[1]) == "migrate") return migrate(argc, argv);
  ServerConfig config;
  // The default without a config file; loading a file replaces the whole config.
  config.options.listenAddress = "0.0.0.0";
  std::string configFile;
  // Records whether any option other than --config appeared, in any order, so that mixing the two
  // is refused.
  bool flags = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char* name) -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "corvane-server: " << name << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    auto number = [&](const char* name, int min) {
      const int n = corvane::strToIntDef(value(name), min - 1);
      if (n < min) {
        std::cerr << "corvane-server: " << name << " needs a number >= " << min << "\n";
        std::exit(2);
      }
      return n;
    };
    ServerOptions& options = config.options;
    if (arg == "--help" || arg == "-h") {
      usage(std::cout);
      return 0;
    } else if (arg == "--check-config") {
      // Checks at once and exits with the result; later arguments are not read.
      return checkConfig(value("--check-config"));
    } else if (arg == "--config") {
      configFile = value("--config");
      // continue skips flags = true, so --config alone does not count as another option.
      continue;
    } else if (arg == "--home") {
      options.home = value("--home");
    } else if (arg == "--store") {
      options.store = value("--store");
    } else if (arg == "--listen") {
      options.listenAddress = value("--listen");
    } else if (arg == "--port") {
      // The minimum is 0 here, so port 0 is accepted.
      options.port = number("--port", 0);
    } else if (arg == "--max-connections") {
      options.maxConnections = static_cast<std::size_t>(number("--max-connections", 1));
    } else if (arg == "--idle-timeout") {
      options.idleTimeout = std::chrono::seconds(number("--idle-timeout", 1));
    } else if (arg == "--workers") {
      options.workerThreads = static_cast<std::size_t>(number("--workers", 1));
    } else if (arg == "--tls-cert") {
      options.tls.cert = value("--tls-cert");
    } else if (arg == "--tls-key") {
      options.tls.key = value("--tls-key");
    } else {
      std::cerr << "corvane-server: unknown option " << arg << "\n\n";
      usage(std::cerr);
      return 2;
    }
    flags = true;
  }
  if (!configFile.empty()) {
    if (flags) {
      std::cerr << "corvane-server: --config takes every setting from the file; no other options\n";
      return 2;
    }
    std::vector<std::string> problems;
    // The file's settings replace everything, the default listen address included.
    config = loadServerConfig(configFile, &problems);
    if (!problems.empty()) {
      std::cerr << "corvane-server: " << configFile << "：\n";
      for (const auto& p : problems) std::cerr << "  " << p << "\n";
      return 1;
    }
  } else if (config.options.home.empty()) {
    std::cerr << "corvane-server: --config FILE or --home DIR is required\n\n";
    usage(std::cerr);
    return 2;
  } else if (storeKindOf(config.options.store) == StoreKind::Invalid) {
    return fail("--store 应为 sqlite:目录 或 postgresql://…");
  }
  return serve(config);
}
