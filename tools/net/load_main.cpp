// corvane-load: many concurrent clients logging in, downloading and uploading
// against a Corvane service on loopback; prints throughput, errors and the
// service's memory. With --stores it runs the same load against a service over
// each store in turn (SQLite, PostgreSQL) and compares them.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/format.h"
#include "common/paths.h"
#include "common/text.h"
#include "net/neterror.h"
#include "net/pgcluster.h"
#include "net/remoteclient.h"
#include "net/tempcerts.h"
#include "net/tls.h"

// Passed to posix_spawn so the spawned service inherits this process's environment.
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
  // Zero means no service memory is read; set from --server-pid or to the pid of a service spawned
  // here.
  int serverPid = 0;
  std::vector<std::string> stores;  // spawn corvane-server over each in turn
  int workers = 8;                  // request threads of a spawned service
  bool tls = false;                 // every link encrypted, loopback too
  // Filled from --links; main defaults it to the one kind chosen by --tls.
  std::vector<bool> links;          // with --stores: each store once per kind (true: TLS)
  std::string tlsCa;                // CA file of the clients; empty: pinned in memory
  std::string tlsCert, tlsKey;      // certificate of a spawned service; empty: made here
  // pins is a shared_ptr, so every copy of these options, compareStores' copy included, points at
  // the same pin store.
  TlsClientOptions client;          // what the clients' links use
};

void usage(std::ostream& out) {
  out << "Usage: corvane-load [options]\n"
         "\n"
         "Runs N concurrent clients against a Corvane service. Each client creates its\n"
         "account (kvtloadK) when missing, logs in on its file channel, then performs its\n"
         "requests alternately: download data/sxf.db, upload its Log.mt3. The requests\n"
         "start together once every client is logged in; they alone are timed.\n"
         "\n"
         "Options:\n"
         "  --clients N        concurrent clients (default 200)\n"
         "  --requests M       requests per client (default 500)\n"
         "  --home DIR         start corvane-server with this data directory (a 64 KiB\n"
         "                     data/sxf.db is created when missing) and measure its memory\n"
         "  --host H           service host when not started here (default 127.0.0.1)\n"
         "  --port N           service port (default 19996)\n"
         "  --server-pid PID   measure the memory of this already running service\n"
         "  --stores LIST      run the load once per store, each against its own new\n"
         "                     corvane-server: a comma list of sqlite, postgresql (a\n"
         "                     temporary PostgreSQL cluster started here) or a\n"
         "                     postgresql://... URL of an empty database\n"
         "  --workers N        request threads of a service started here (default 8)\n"
         "  --tls              encrypt every link (TLS), on loopback too; a service started\n"
         "                     here gets a certificate of a throwaway CA unless given one\n"
         "  --tls-ca FILE      CA certificate the clients check the service against\n"
         "                     (without it and without a service started here: the first\n"
         "                     certificate seen is pinned for the run)\n"
         "  --links LIST       with --stores: run each store once per kind of link, a\n"
         "                     comma list of plain, tls (default: tls with --tls, else plain)\n"
         "  --tls-cert FILE    certificate and key of a service started here\n"
         "  --tls-key FILE\n"
         "  --help             show this text\n";
}

// Returns the number after the first line starting with field, in KiB as the kernel reports it.
// For example, "VmRSS:\t  51200 kB" gives 51200, because atol skips the blanks and stops at " kB".
// Returns -1 when the process or the field is gone.
long rssKiB(int pid, const char* field = "VmRSS:") {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string_view(field).size());
  return -1;
}

// An existing data/sxf.db is left untouched. Otherwise 65536 bytes of a repeating pattern are
// written, the file every client downloads.
void writeFeeTable(const fs::path& home) {
  fs::create_directories(home / "data");
  if (fs::exists(home / "data" / "sxf.db")) return;
  std::string table(64 * 1024, '\0');
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<char>(i % 253);
  corvane::writeFileBytes(home / "data" / "sxf.db", table);
}

// Starts corvane-server with `args`; its output goes to `log`.
int spawnServer(const Options& o, std::vector<std::string> args, const fs::path& log) {
  // The binary is looked for beside this executable, and its path becomes argv[0].
  const std::string exe = (corvane::executableDir() / "corvane-server").string();
  args.insert(args.begin(), exe);
  std::vector<char*> argv;
  // The pointers point into args, which outlives the posix_spawn call; posix_spawn needs the array
  // to end with a null pointer.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!log.empty()) {
    // The child's stdout goes to log, truncated, and stderr is made a copy of it. Request lines
    // and notes then land in one file, which countLines and printServerSummary read.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return 0;
  // Polls up to 200 times, each try waiting at most 200 ms plus 50 ms, so about 50 s in all. A
  // child that already exited is reaped and counts as a failure; one that never accepts is
  // terminated and reaped. A return of 0 means no service.
  for (int i = 0; i < 200; ++i) {
    if (canConnect(o.host, o.port, 200ms)) return pid;
    if (waitpid(pid, nullptr, WNOHANG) == pid) return 0;
    std::this_thread::sleep_for(50ms);
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return 0;
}

struct Totals {
  // operations counts completed requests only. messages counts every send on the clients' file
  // channels, set-up included. errors counts failures of any phase.
  std::atomic<long> operations{0}, messages{0}, errors{0};
  std::mutex lock;
  std::vector<std::string> firstErrors;
  // The text, with the technical cause of a NetError for the operator.
  void error(const std::exception& e) {
    // Only a NetError adds its detail: what() "A" with detail "B" becomes "A (B)". Other
    // exceptions keep what() alone.
    const auto* net = dynamic_cast<const NetError*>(&e);
    error(net && !net->detail().empty() ? std::string(e.what()) + " (" + net->detail() + ")" : e.what());
  }
  void error(const std::string& text) {
    // The atomic count is taken outside the lock; only the first five texts are kept, for the
    // report.
    errors++;
    std::lock_guard g(lock);
    if (firstErrors.size() < 5) firstErrors.push_back(text);
  }
};

// Every client first creates its account and logs in; the requests start together
// once all are ready, so the password hashing of the set-up is timed apart.
struct StartLine {
  std::mutex lock;
  std::condition_variable cv;
  // expected is set to the client count before any thread starts; waiting counts arrivals.
  int waiting = 0, expected = 0;
  std::chrono::steady_clock::time_point setupStart, requestsStart;
  long setupMessages = 0;
  // A one-shot barrier: the last of expected arrivals stamps requestsStart, snapshots the message
  // count and wakes the rest. Every other client has already arrived and stopped sending, so the
  // snapshot holds exactly the set-up messages. If fewer than expected arrive, the others wait
  // forever.
  void arrive(const std::atomic<long>& messages) {
    std::unique_lock g(lock);
    if (++waiting == expected) {
      requestsStart = std::chrono::steady_clock::now();
      setupMessages = messages;
      cv.notify_all();
    } else {
      // The predicate also guards against spurious wake-ups.
      cv.wait(g, [&] { return waiting == expected; });
    }
  }
};

// Each client has its own account kvtload<index> with password pw<index> and its own files under
// scratch. Clients share only the service and the counters.
void runClient(const Options& o, int index, const fs::path& scratch, Totals& totals, StartLine& start) {
  const std::string name = "kvtload" + std::to_string(index), password = "pw" + std::to_string(index);
  try {
    // The account is created on a separate connection whose sends are not counted in messages.
    TRemoteServerDIOCPImpl account;
    account.setHost(o.host);
    account.setPort(o.port);
    account.connection().setTls(o.client);
    Value data(name + "," + password + ",[0],[0],[load@example.org],[mac],[" + kClientKey + "]");
    account.Execute(kCmdCreateAccount, data);  // an existing account is fine
  } catch (const NetError& e) {
    totals.error(e);
    start.arrive(totals.messages);
    return;
  }
  ServiceConnection conn(o.host, o.port);
  conn.setTls(o.client);
  // totals outlives this handler, because runLoad joins every thread before totals leaves scope.
  conn.onSend = [&](const Value&) { totals.messages++; };
  TDiocpFileOperator files(&conn);
  files.setLogin(name + "," + password);
  const fs::path mine = scratch / (name + ".mt3"), down = scratch / (name + ".db");
  std::string content(32 * 1024, '\0');
  // A 32 KiB upload that differs between clients through index; for example, byte 1 of client 3 is
  // 1*7+3 = 10.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + index);
  corvane::writeFileBytes(mine, content);
  const std::string remote = "kvtlog\\" + name + "\\Log.mt3";
  try {
    // A failed login is counted, yet the client still arrives and runs its requests, whose
    // failures are counted too.
    files.readFileINfo(remote, {}, false);  // logs the channel in
  } catch (const std::exception& e) {
    totals.error(e);
  }
  start.arrive(totals.messages);
  // Even r downloads and odd r uploads: 500 requests give 250 of each, and a single request is
  // only a download.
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
      totals.error(e);
    }
  }
}

// The rss fields are in KiB, or -1 when no service pid is known.
struct Result {
  long operations = 0, messages = 0, errors = 0;
  double seconds = 0;       // the requests
  double setupSeconds = 0;  // accounts and logins before them
  long rssBefore = -1, rssAfter = -1, rssPeak = -1;
  std::vector<std::string> firstErrors;
};

// Starts one thread per client and joins them all. The times come from the StartLine: seconds runs
// from the last arrival to the end of the last request, and setupSeconds from before the threads
// start to that arrival.
Result runLoad(const Options& o, const fs::path& scratch) {
  Result r;
  r.rssBefore = o.serverPid ? rssKiB(o.serverPid) : -1;
  Totals totals;
  StartLine start;
  start.expected = o.clients;
  start.setupStart = std::chrono::steady_clock::now();
  {
    std::vector<std::thread> threads;
    for (int c = 0; c < o.clients; ++c)
      threads.emplace_back(runClient, std::cref(o), c, scratch, std::ref(totals), std::ref(start));
    for (auto& t : threads) t.join();
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start.requestsStart).count();
  r.setupSeconds = std::chrono::duration<double>(start.requestsStart - start.setupStart).count();
  r.rssAfter = o.serverPid ? rssKiB(o.serverPid) : -1;
  // VmHWM is the peak resident size since the process started, so for a service spawned for this
  // run it covers this run only.
  r.rssPeak = o.serverPid ? rssKiB(o.serverPid, "VmHWM:") : -1;
  r.operations = totals.operations;
  // For example, 1200 messages in all with 400 sent before the start line leave 800 for the timed
  // requests.
  r.messages = totals.messages - start.setupMessages;
  r.errors = totals.errors;
  r.firstErrors = totals.firstErrors;
  return r;
}

// Rates divide by the timed seconds only; RSS values are turned from KiB into MiB.
void print(const Options& o, const Result& r) {
  std::cout << "links              " << (o.tls ? "TLS" : "plain TCP") << "\n"
            << "clients            " << o.clients << "\n"
            << "requests/client    " << o.requests << " (alternately download 64 KiB, upload 32 KiB)\n"
            << "requests done      " << r.operations << "\n"
            << "messages sent      " << r.messages << " (logins, file info, pieces)\n"
            << "errors             " << r.errors << "\n"
            << "set-up             " << corvane::formatFixed(r.setupSeconds, 2)
            << " s (accounts and logins: argon2id hashing, not counted below)\n"
            << "elapsed            " << corvane::formatFixed(r.seconds, 2) << " s (the requests)\n"
            << "requests/s         " << corvane::formatFixed(r.operations / r.seconds, 1) << "\n"
            << "messages/s         " << corvane::formatFixed(r.messages / r.seconds, 1) << "\n";
  if (o.serverPid)
    std::cout << "server RSS before  " << r.rssBefore / 1024.0 << " MiB\n"
              << "server RSS after   " << r.rssAfter / 1024.0 << " MiB\n"
              << "server RSS peak    " << r.rssPeak / 1024.0 << " MiB\n";
  for (const auto& e : r.firstErrors) std::cout << "error: " << e << "\n";
}

// Counts the request lines of the service log, those containing " cmd="; each match adds 1 through
// the bool.
long countLines(const fs::path& file) {
  std::ifstream in(file);
  long n = 0;
  for (std::string line; std::getline(in, line);) n += line.find(" cmd=") != std::string::npos;
  return n;
}

// The service's own words about the run: its notes and its closing line.
void printServerSummary(const fs::path& log) {
  // substr(16) drops the 16-character "corvane-server: " prefix.
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("corvane-server: ", 0) == 0 && line.find(" cmd=") == std::string::npos)
      std::cout << "server says        " << line.substr(16) << "\n";
}

// One service per store, each in a new home, the same load against each.
int compareStores(Options o, const fs::path& scratch) {
  // Created on the first "postgresql" entry and shared by later runs, each run with its own
  // database. It goes away when the function returns.
  std::unique_ptr<TempPgCluster> cluster;
  struct Row {
    std::string store;
    bool tls = false;
    Result result;
    long logged = 0;
    int exitCode = -1;
  };
  std::vector<Row> rows;
  int status = 0;
  // The client options main built. Each run starts from them, and plain runs switch TLS off.
  const TlsClientOptions encrypted = o.client;
  // Each store runs once per link kind. For example, --stores sqlite,postgresql --links plain,tls
  // gives four runs: sqlite plain, sqlite TLS, postgresql plain and postgresql TLS. Their indexes
  // 0 to 3 come from rows.size() and name their stores, homes, configs and logs.
  for (const std::string& store : o.stores)
  for (const bool tls : o.links) {
    o.client = encrypted;
    if (!tls) o.client.mode = TlsMode::Never;
    std::string url;
    if (store == "sqlite") {
      // A fresh SQLite directory per run.
      url = "sqlite:" + (scratch / ("sqlite-store" + std::to_string(rows.size()))).string();
    } else if (store == "postgresql") {
      try {
        if (!cluster) cluster = std::make_unique<TempPgCluster>(true);
        url = cluster->createDatabase("corvane_load" + std::to_string(rows.size()));
      } catch (const std::exception& e) {
        std::cerr << "corvane-load: " << e.what() << "\n";
        return 1;
      }
    } else if (store.rfind("postgresql://", 0) == 0 || store.rfind("postgres://", 0) == 0) {
      url = store;
    } else {
      std::cerr << "corvane-load: unknown store " << store << " (sqlite, postgresql or a postgresql:// URL)\n";
      return 2;
    }
    const fs::path home = scratch / ("home" + std::to_string(rows.size()));
    writeFeeTable(home);
    const fs::path config = scratch / ("server" + std::to_string(rows.size()) + ".conf");
    std::ofstream out(config);
    // Allows two connections per client plus 16, so 200 clients give 416.
    out << "listen = 127.0.0.1\nport = " << o.port << "\nhome = " << home.string() << "\nstore = " << url
        << "\nmax_connections = " << o.clients * 2 + 16 << "\nworkers = " << o.workers << "\nshutdown_grace = 30\n";
    // Only TLS runs get the certificate, so plain runs face a service configured without TLS.
    if (tls) out << "tls_cert = " << o.tlsCert << "\ntls_key = " << o.tlsKey << "\n";
    out.close();
    const fs::path log = scratch / ("server" + std::to_string(rows.size()) + ".log");
    const int pid = spawnServer(o, {"--config", config.string()}, log);
    // A service that does not start ends the whole comparison with 1, after its log is shown;
    // services of earlier runs are already stopped.
    if (!pid) {
      std::cerr << "corvane-load: corvane-server over " << store << " did not start; its output:\n";
      std::ifstream in(log);
      std::cerr << in.rdbuf();
      return 1;
    }
    // The spawned pid replaces any --server-pid for the memory readings of this copy of the
    // options.
    o.serverPid = pid;
    std::cout << "== " << store << (tls ? " (TLS)" : "") << " ==\n";
    o.tls = tls;
    Row row{store, tls, runLoad(o, scratch)};
    print(o, row.result);
    // The exit code is -1 when the service ended by a signal instead of exiting.
    kill(pid, SIGTERM);
    int wait = 0;
    waitpid(pid, &wait, 0);
    row.exitCode = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    row.logged = countLines(log);
    printServerSummary(log);
    std::cout << "server exit code   " << row.exitCode << " after SIGTERM\n"
              << "request log lines  " << row.logged << "\n\n";
    // A run with errors or a nonzero exit code sets the status to 1, but the remaining runs still
    // go ahead.
    if (row.result.errors != 0 || row.exitCode != 0) status = 1;
    rows.push_back(std::move(row));
  }
  std::cout << "store        links   requests   errors   set-up s   seconds   requests/s   messages/s   RSS peak MiB\n";
  // One row per run; the peak is converted from KiB into MiB.
  for (const Row& r : rows) {
    char line[200];
    std::snprintf(line, sizeof line, "%-12s %-5s %10ld %8ld %10.2f %9.2f %12.1f %12.1f %14.1f\n", r.store.c_str(),
                  r.tls ? "TLS" : "plain",
                  r.result.operations, r.result.errors, r.result.setupSeconds, r.result.seconds,
                  r.result.operations / r.result.seconds, r.result.messages / r.result.seconds,
                  r.result.rssPeak / 1024.0);
    std::cout << line;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument as this option's value, or exits with 2 when there is none.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "corvane-load: " << arg << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    auto number = [&](int min) {
      // An unparsable value becomes min - 1 and so fails the check; for example, "--clients x"
      // gives 0, which is below 1.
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
    else if (arg == "--workers") o.workers = number(1);
    else if (arg == "--tls") o.tls = true;
    else if (arg == "--links") {
      // Empty items are skipped and repeats are kept, so "tls,tls" runs each store twice over TLS.
      std::stringstream list(value());
      for (std::string item; std::getline(list, item, ',');) {
        if (item == "plain" || item == "tls") {
          o.links.push_back(item == "tls");
        } else if (!item.empty()) {
          std::cerr << "corvane-load: unknown link kind " << item << " (plain or tls)\n";
          return 2;
        }
      }
    }
    else if (arg == "--tls-ca") o.tlsCa = value();
    else if (arg == "--tls-cert") o.tlsCert = value();
    else if (arg == "--tls-key") o.tlsKey = value();
    else if (arg == "--stores") {
      // Empty items are skipped; the list order becomes the order of the runs.
      std::stringstream list(value());
      for (std::string item; std::getline(list, item, ',');)
        if (!item.empty()) o.stores.push_back(item);
    }
    else {
      std::cerr << "corvane-load: unknown option " << arg << "\n\n";
      usage(std::cerr);
      return 2;
    }
  }

  if (!o.links.empty() && o.stores.empty()) {
    std::cerr << "corvane-load: --links goes with --stores\n";
    return 2;
  }
  // Without --links there is one run per store, over TLS exactly when --tls was given.
  if (o.links.empty()) o.links.push_back(o.tls);
  // Any TLS run needs the certificate and client set-up below, so o.tls is set here; compareStores
  // still switches TLS off for plain runs.
  if (std::find(o.links.begin(), o.links.end(), true) != o.links.end()) o.tls = true;
  // The directory is named after this process's pid, so concurrent runs do not share files.
  const fs::path scratch = fs::temp_directory_path() / ("corvane-load-" + std::to_string(getpid()));
  fs::create_directories(scratch);
  // Refused: a certificate without its key, a key without its certificate, and --tls-ca or
  // --tls-cert with no TLS link.
  if ((o.tlsCert.empty() != o.tlsKey.empty()) || ((!o.tlsCa.empty() || !o.tlsCert.empty()) && !o.tls)) {
    std::cerr << "corvane-load: --tls-cert and --tls-key go together, and with --tls\n";
    return 2;
  }
  // True when this process starts the service itself, through --home or --stores.
  const bool spawns = !o.home.empty() || !o.stores.empty();
  if (o.tls) {
    if (spawns && o.tlsCert.empty()) {
      // A certificate for this run only, from a CA of its own that the clients trust.
      TempCertificateAuthority ca("corvane-load CA");
      // The CA certificate is written into scratch so that the clients can load it as their CA
      // file.
      ca.writeCertificate(scratch / "ca.crt");
      const CertFiles files = ca.issue(scratch, "server");
      o.tlsCert = files.cert.string();
      o.tlsKey = files.key.string();
      // An explicit --tls-ca still takes precedence over this throwaway CA.
      if (o.tlsCa.empty()) o.tlsCa = (scratch / "ca.crt").string();
    }
    // TlsMode::Always applies to every client link. Without a CA file, all clients share the
    // single pin store made here, so the first certificate seen is pinned for the run.
    o.client.mode = TlsMode::Always;
    o.client.caFile = o.tlsCa;
    if (o.tlsCa.empty()) o.client.pins = std::make_shared<TlsPinStore>();
  }
  int status = 0;
  // Without --stores there is one run, against a service started here with --home or one already
  // listening at host and port.
  if (o.stores.empty()) {
    int spawned = 0;
    if (!o.home.empty()) {
      writeFeeTable(o.home);
      // The same connection limit as in compareStores: twice the clients plus 16.
      std::vector<std::string> args{"--home", o.home.string(), "--listen", "127.0.0.1", "--port",
                                    std::to_string(o.port), "--max-connections", std::to_string(o.clients * 2 + 16),
                                    "--workers", std::to_string(o.workers)};
      if (o.tls) args.insert(args.end(), {"--tls-cert", o.tlsCert, "--tls-key", o.tlsKey});
      spawned = spawnServer(o, args, scratch / "server.log");
      if (!spawned) {
        std::cerr << "corvane-load: corvane-server did not start on port " << o.port << "\n";
        return 1;
      }
      o.serverPid = spawned;
    }
    const Result r = runLoad(o, scratch);
    print(o, r);
    // Only request errors decide the status here; the service's exit code is not read.
    status = r.errors == 0 ? 0 : 1;
    if (spawned) {
      kill(spawned, SIGTERM);
      waitpid(spawned, nullptr, 0);
      printServerSummary(scratch / "server.log");
    }
  } else {
    status = compareStores(o, scratch);
  }
  // A failed removal is caught in ec instead of throwing.
  std::error_code ec;
  fs::remove_all(scratch, ec);
  return status;
}
