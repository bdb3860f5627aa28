// corvane-server: the account and file service of Corvane.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "common/format.h"
#include "net/neterror.h"
#include "net/server.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }

void usage(std::ostream& out) {
  out << "Usage: corvane-server --home DIR [options]\n"
         "\n"
         "Serves Corvane accounts and files over TCP.\n"
         "Data under DIR: accounts.db (users), data/sxf.db (served read-only to every\n"
         "logged-in user), kvtlog/<user>/Log.mt3 (each user's archive copy).\n"
         "\n"
         "Options:\n"
         "  --home DIR              service data directory (required; created when missing)\n"
         "  --listen ADDR           address to listen on (default 0.0.0.0)\n"
         "  --port N                TCP port (default 19995; 0 picks a free one)\n"
         "  --max-connections N     open connections at most (default 1000)\n"
         "  --idle-timeout SEC      close connections idle this long (default 300)\n"
         "  --workers N             request threads (default 2)\n"
         "  --help                  show this text\n";
}

}  // namespace

int main(int argc, char** argv) {
  corvane::net::ServerOptions options;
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
    if (arg == "--help" || arg == "-h") {
      usage(std::cout);
      return 0;
    } else if (arg == "--home") {
      options.home = value("--home");
    } else if (arg == "--listen") {
      options.listenAddress = value("--listen");
    } else if (arg == "--port") {
      options.port = number("--port", 0);
    } else if (arg == "--max-connections") {
      options.maxConnections = static_cast<std::size_t>(number("--max-connections", 1));
    } else if (arg == "--idle-timeout") {
      options.idleTimeout = std::chrono::seconds(number("--idle-timeout", 1));
    } else if (arg == "--workers") {
      options.workerThreads = static_cast<std::size_t>(number("--workers", 1));
    } else {
      std::cerr << "corvane-server: unknown option " << arg << "\n\n";
      usage(std::cerr);
      return 2;
    }
  }
  if (options.home.empty()) {
    std::cerr << "corvane-server: --home DIR is required\n\n";
    usage(std::cerr);
    return 2;
  }
  try {
    corvane::net::RemoteServer server(options);
    server.start();
    std::cout << "corvane-server: listening on " << options.listenAddress << ":" << server.port()
              << ", data in " << options.home.string() << std::endl;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    server.stop();
    const auto s = server.stats();
    std::cout << "corvane-server: stopped after " << s.accepted << " connections, " << s.requests
              << " requests" << std::endl;
  } catch (const corvane::net::NetError& e) {
    // The operator sees the cause as the system reported it, too.
    std::cerr << "corvane-server: " << e.what();
    if (!e.detail().empty()) std::cerr << " (" << e.detail() << ")";
    std::cerr << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "corvane-server: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
