/*
 * Runs a throwaway PostgreSQL cluster for as long as a TempPgCluster lives: the constructor finds
 * the newest installed initdb and pg_ctl, creates a temporary folder, initialises a trust-auth
 * cluster there and starts it on a free loopback port, and the destructor stops it and deletes the
 * folder. run() executes each tool as a child process logging to run.log, as an unprivileged user
 * under root. createDatabase, exec and queryValue each open a fresh libpq connection through
 * execSql.
 */
#include "net/pgcluster.h"

#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace corvane::net {

namespace fs = std::filesystem;

namespace {

// Binding to port 0 lets the kernel choose a free loopback port, read back with getsockname; 0
// comes back when either call fails. The socket closes before the server binds, so the constructor
// retries with a new port.
int freeLoopbackPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

std::string readAll(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// One connection per call: the first column of the first row comes back, or an empty string when
// no row does; result and connection are freed before a failure is thrown.
std::string execSql(const std::string& url, const std::string& sql) {
  PGconn* conn = PQconnectdb(url.c_str());
  std::string why, value;
  if (PQstatus(conn) != CONNECTION_OK) {
    why = PQerrorMessage(conn);
  } else {
    PGresult* r = PQexec(conn, sql.c_str());
    if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK) why = PQresultErrorMessage(r);
    else if (PQntuples(r) > 0 && PQnfields(r) > 0) value = PQgetvalue(r, 0, 0);
    PQclear(r);
  }
  PQfinish(conn);
  if (!why.empty()) throw std::runtime_error("PostgreSQL: " + why);
  return value;
}

}  // namespace

fs::path TempPgCluster::findBinaries() {
  std::vector<fs::path> found;
  std::error_code ec;
  for (fs::directory_iterator it("/usr/lib/postgresql", ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path bin = it->path() / "bin";
    if (fs::exists(bin / "initdb", ec) && fs::exists(bin / "pg_ctl", ec)) found.push_back(bin);
  }
  if (found.empty()) return {};
  // Newest version: compare the numbers of the folder names.
  std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
    return std::atoi(a.parent_path().filename().c_str()) < std::atoi(b.parent_path().filename().c_str());
  });
  return found.back();
}

TempPgCluster::TempPgCluster(bool durable) : bin_(findBinaries()) {
  if (bin_.empty()) throw std::runtime_error("PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb)");
  std::string pattern = (fs::temp_directory_path() / "corvane-pg-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so pattern becomes the created folder's path.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  dir_ = pattern;
  // initdb and the server refuse to run as root, so the tools run as postgres or nobody, who must
  // own the folder.
  if (::geteuid() == 0) {
    const passwd* pw = ::getpwnam("postgres");
    if (!pw) pw = ::getpwnam("nobody");
    if (!pw) throw std::runtime_error("running as root and neither 'postgres' nor 'nobody' exists");
    uid_ = pw->pw_uid;
    gid_ = pw->pw_gid;
    dropPrivileges_ = true;
    if (::chown(dir_.c_str(), uid_, gid_) != 0) throw std::runtime_error("cannot hand " + dir_.string() + " over");
  }
  const fs::path data = dir_ / "data";
  if (run({(bin_ / "initdb").string(), "-D", data.string(), "-U", "corvane", "-A", "trust", "-E", "UTF8",
           "--locale=C", "--no-sync"}) != 0)
    throw std::runtime_error("initdb failed:\n" + readAll(dir_ / "run.log"));
  // Loopback only; durable=false turns off disk flushing for speed at the cost of crash safety.
  std::string options = "-c listen_addresses=127.0.0.1 -c max_connections=200 -c shared_buffers=32MB";
  if (!durable) options += " -c fsync=off -c synchronous_commit=off -c full_page_writes=off";
  // Up to five attempts, each on a new port; pg_ctl -w waits up to 60 seconds for the server to
  // start.
  for (int attempt = 0; attempt < 5 && !started_; ++attempt) {
    port_ = freeLoopbackPort();
    const std::string o = "-p " + std::to_string(port_) + " -k " + dir_.string() + " " + options;
    started_ = run({(bin_ / "pg_ctl").string(), "-D", data.string(), "-l", (dir_ / "server.log").string(), "-w",
                    "-t", "60", "-o", o, "start"}) == 0;
  }
  if (!started_) {
    const std::string log = readAll(dir_ / "server.log") + readAll(dir_ / "run.log");
    std::error_code ec;
    fs::remove_all(dir_, ec);
    throw std::runtime_error("PostgreSQL did not start:\n" + log);
  }
}

TempPgCluster::~TempPgCluster() {
  // Immediate mode stops without waiting for clients to disconnect.
  if (started_) run({(bin_ / "pg_ctl").string(), "-D", (dir_ / "data").string(), "-m", "immediate", "-w", "stop"});
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

int TempPgCluster::run(const std::vector<std::string>& argv) {
  const std::string log = (dir_ / "run.log").string();
  // Arguments and log path are prepared before fork, since the child may only make
  // async-signal-safe calls.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
      ::fchown(fd, uid_, gid_);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    // Groups, then group, then user: once setuid drops root, the group can no longer change. 126
    // marks a failed setup, 127 a failed execv.
    if (dropPrivileges_ && (::setgroups(0, nullptr) != 0 || ::setgid(gid_) != 0 || ::setuid(uid_) != 0)) ::_exit(126);
    if (::chdir(dir_.c_str()) != 0) ::_exit(126);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  // waitpid is retried when a signal interrupts it; a child killed by a signal gives -1.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string TempPgCluster::url(const std::string& database) const {
  return "postgresql://corvane@127.0.0.1:" + std::to_string(port_) + "/" + database;
}

std::string TempPgCluster::createDatabase(const std::string& name) {
  // The name goes into the statement unquoted, so only letters, digits and underscores pass:
  // test_1 does, a-b throws.
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) throw std::invalid_argument("database name " + name);
  execSql(url(), "CREATE DATABASE " + name);
  return url(name);
}

void TempPgCluster::exec(const std::string& database, const std::string& sql) { execSql(url(database), sql); }

std::string TempPgCluster::queryValue(const std::string& database, const std::string& sql) {
  return execSql(url(database), sql);
}

}  // namespace corvane::net
