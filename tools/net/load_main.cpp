// corvane-load: many concurrent clients logging in, downloading and uploading
// against a Corvane service on loopback; prints throughput, errors and the
// service's memory.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/format.h"
#include "common/paths.h"
#include "common/text.h"
#include "net/neterror.h"
#include "net/remoteclient.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace corvane::net;
using namespace std::chrono_literals;

namespace {

struct Options {
  int clients = 200;
  int requests = 500;
  std::string host = "127.0.0.1";
  int port = 19996;
  fs::path home;  // spawn corvane-server with this data directory
  int serverPid = 0;
};

void usage(std::ostream& out) {
  out << "Usage: corvane-load [options]\n"
         "\n"
         "Runs N concurrent clients against a Corvane service. Each client creates its\n"
         "account (kvtloadK) when missing, logs in on its file channel, then performs its\n"
         "requests alternately: download data/sxf.db, upload its Log.mt3.\n"
         "\n"
         "Options:\n"
         "  --clients N        concurrent clients (default 200)\n"
         "  --requests M       requests per client (default 500)\n"
         "  --home DIR         start corvane-server with this data directory (a 64 KiB\n"
         "                     data/sxf.db is created when missing) and measure its memory\n"
         "  --host H           service host when not started here (default 127.0.0.1)\n"
         "  --port N           service port (default 19996)\n"
         "  --server-pid PID   measure the memory of this already running service\n"
         "  --help             show this text\n";
}

long rssKiB(int pid, const char* field = "VmRSS:") {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string_view(field).size());
  return -1;
}

int spawnServer(const Options& o) {
  const std::string exe = (corvane::executableDir() / "corvane-server").string();
  const std::string home = o.home.string(), port = std::to_string(o.port);
  std::vector<std::string> args = {exe, "--home", home, "--listen", "127.0.0.1", "--port", port,
                                   "--max-connections", std::to_string(o.clients * 2 + 16)};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return 0;
  for (int i = 0; i < 100; ++i) {
    if (canConnect(o.host, o.port, 200ms)) return pid;
    std::this_thread::sleep_for(50ms);
  }
  kill(pid, SIGTERM);
  return 0;
}

struct Totals {
  std::atomic<long> operations{0}, messages{0}, errors{0};
  std::mutex lock;
  std::vector<std::string> firstErrors;
  void error(const std::string& text) {
    errors++;
    std::lock_guard g(lock);
    if (firstErrors.size() < 5) firstErrors.push_back(text);
  }
};

void runClient(const Options& o, int index, const fs::path& scratch, Totals& totals) {
  const std::string name = "kvtload" + std::to_string(index), password = "pw" + std::to_string(index);
  try {
    TRemoteServerDIOCPImpl account;
    account.setHost(o.host);
    account.setPort(o.port);
    Value data(name + "," + password + ",[0],[0],[load@example.org],[mac],[" + kClientKey + "]");
    account.Execute(kCmdCreateAccount, data);  // an existing account is fine
  } catch (const NetError& e) {
    totals.error(e.what());
    return;
  }
  ServiceConnection conn(o.host, o.port);
  conn.onSend = [&](const Value&) { totals.messages++; };
  TDiocpFileOperator files(&conn);
  files.setLogin(name + "," + password);
  const fs::path mine = scratch / (name + ".mt3"), down = scratch / (name + ".db");
  std::string content(32 * 1024, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + index);
  corvane::writeFileBytes(mine, content);
  const std::string remote = "kvtlog\\" + name + "\\Log.mt3";
  for (int r = 0; r < o.requests; ++r) {
    try {
      if (r % 2 == 0) {
        fs::remove(down);
        files.DownFile("data/sxf.db", down);
      } else {
        files.UploadFile(remote, mine);
      }
      totals.operations++;
    } catch (const std::exception& e) {
      totals.error(e.what());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "corvane-load: " << arg << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    auto number = [&](int min) {
      const int n = corvane::strToIntDef(value(), min - 1);
      if (n < min) {
        std::cerr << "corvane-load: " << arg << " needs a number >= " << min << "\n";
        std::exit(2);
      }
      return n;
    };
    if (arg == "--help" || arg == "-h") {
      usage(std::cout);
      return 0;
    } else if (arg == "--clients") o.clients = number(1);
    else if (arg == "--requests") o.requests = number(1);
    else if (arg == "--home") o.home = value();
    else if (arg == "--host") o.host = value();
    else if (arg == "--port") o.port = number(1);
    else if (arg == "--server-pid") o.serverPid = number(1);
    else {
      std::cerr << "corvane-load: unknown option " << arg << "\n\n";
      usage(std::cerr);
      return 2;
    }
  }

  int spawned = 0;
  if (!o.home.empty()) {
    fs::create_directories(o.home / "data");
    if (!fs::exists(o.home / "data" / "sxf.db")) {
      std::string table(64 * 1024, '\0');
      for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<char>(i % 253);
      corvane::writeFileBytes(o.home / "data" / "sxf.db", table);
    }
    spawned = spawnServer(o);
    if (!spawned) {
      std::cerr << "corvane-load: corvane-server did not start on port " << o.port << "\n";
      return 1;
    }
    o.serverPid = spawned;
  }
  const fs::path scratch = fs::temp_directory_path() / ("corvane-load-" + std::to_string(getpid()));
  fs::create_directories(scratch);

  const long rssBefore = o.serverPid ? rssKiB(o.serverPid) : -1;
  Totals totals;
  const auto start = std::chrono::steady_clock::now();
  {
    std::vector<std::thread> threads;
    for (int c = 0; c < o.clients; ++c) threads.emplace_back(runClient, std::cref(o), c, scratch, std::ref(totals));
    for (auto& t : threads) t.join();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long rssAfter = o.serverPid ? rssKiB(o.serverPid) : -1;
  const long rssPeak = o.serverPid ? rssKiB(o.serverPid, "VmHWM:") : -1;

  std::cout << "clients            " << o.clients << "\n"
            << "requests/client    " << o.requests << " (alternately download 64 KiB, upload 32 KiB)\n"
            << "requests done      " << totals.operations << "\n"
            << "messages sent      " << totals.messages << " (logins, file info, pieces)\n"
            << "errors             " << totals.errors << "\n"
            << "elapsed            " << corvane::formatFixed(seconds, 2) << " s\n"
            << "requests/s         " << corvane::formatFixed(totals.operations / seconds, 1) << "\n"
            << "messages/s         " << corvane::formatFixed(totals.messages / seconds, 1) << "\n";
  if (o.serverPid)
    std::cout << "server RSS before  " << rssBefore / 1024.0 << " MiB\n"
              << "server RSS after   " << rssAfter / 1024.0 << " MiB\n"
              << "server RSS peak    " << rssPeak / 1024.0 << " MiB\n";
  for (const auto& e : totals.firstErrors) std::cout << "error: " << e << "\n";

  std::error_code ec;
  fs::remove_all(scratch, ec);
  if (spawned) {
    kill(spawned, SIGTERM);
    waitpid(spawned, nullptr, 0);
  }
  return totals.errors == 0 ? 0 : 1;
}
