// corvane-server as it is deployed: started from a configuration file, checked,
// stopped with SIGTERM in the middle of an upload, moved from SQLite to
// PostgreSQL, and two instances over one database of which one is killed.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <asio.hpp>
#include <atomic>
#include <mutex>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/text.h"
#include "net/accountstore.h"
#include "net/neterror.h"
#include "net/remoteclient.h"
#include "net/sqlitestore.h"
#include "net/tempcerts.h"
#include "net/tls.h"
#include "pgtestdb.h"
#include "support/testsupport.h"

// The test's environment, passed to posix_spawn so that the server inherits it.
extern char** environ;

using namespace corvane::net;
using corvane::testing::TempDir;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Deterministic bytes of length n with values 0..250 (mod 251). The seed shifts them, so each
// client and round gets distinguishable content.
std::string pattern(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed) % 251);
  return s;
}

std::string readText(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  // Searching again from at+1 also counts overlapping matches.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Asks the system for a free loopback port and closes the acceptor on return, so the number can be
// handed to a server.
int freePort() {
  asio::io_context io;
  asio::ip::tcp::acceptor a(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return a.local_endpoint().port();
}

std::string server() { return (corvane::testing::binDir() / "corvane-server").string(); }

// corvane-server in a process of its own; what it prints goes to a file.
class ServerProcess {
 public:
  // stdout is opened onto the log, truncated, and stderr is duplicated onto it, so both streams
  // land in one file. If spawning fails, pid_ stays 0: waitListening then gives up at once and the
  // destructor does nothing.
  ServerProcess(const std::vector<std::string>& args, fs::path log) : log_(std::move(log)) {
    std::vector<std::string> all{server()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, all[0].c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  // Kills and reaps any server a test did not stop, so no process outlives the test.
  ~ServerProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // Up to 300 attempts, each up to 200 ms plus a 50 ms sleep, which is about 75 s in the worst
  // case.
  bool waitListening(const std::string& host, int port) {
    for (int i = 0; i < 300 && pid_ > 0; ++i) {
      if (canConnect(host, port, 200ms)) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  void signal(int sig) { ::kill(pid_, sig); }
  // The wait status (see waitpid), or -1 when it still runs after `timeout`.
  int wait(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
      // Once reaped, pid_ is cleared, so the destructor does not signal or wait for it again.
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        return status;
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }
  std::string output() const { return readText(log_); }

 private:
  pid_t pid_ = 0;
  fs::path log_;
};

// Writes the settings the server reads and returns the path, so that calls can be nested in
// argument lists.
fs::path writeConfig(const fs::path& file, const std::string& listen, int port, const fs::path& home,
                     const std::string& store) {
  std::ofstream(file) << "listen = " << listen << "\nport = " << port << "\nhome = " << home.string()
                      << "\nstore = " << store << "\nworkers = 4\nidle_timeout = 60\nshutdown_grace = 20\n";
  return file;
}

void createUser(const std::string& host, int port, const std::string& name, const std::string& password) {
  TRemoteServerDIOCPImpl c;
  c.setHost(host);
  c.setPort(port);
  // A comma-separated name and password, followed by bracketed fields and the client key.
  Value data(name + "," + password + ",[1],[2],[a@b.c],[mac],[" + kClientKey + "]");
  ASSERT_TRUE(c.Execute(kCmdCreateAccount, data)) << data.asString();
}

std::string wholeCopy(ServiceStore& store, const std::string& user) {
  std::string all;
  for (;;) {
    const auto piece = store.readArchive(user, static_cast<std::int64_t>(all.size()), 1 << 20);
    if (!piece) return "<none>";
    all += piece->bytes;
    if (piece->bytes.empty() || static_cast<std::int64_t>(all.size()) >= piece->total) return all;
  }
}

class DeployTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  // Postgres runs go through CORVANE_REQUIRE_POSTGRES and get a fresh database. SQLite runs use a
  // store inside the test's directory.
  void SetUp() override {
    if (GetParam() == StoreKind::Postgres) {
      CORVANE_REQUIRE_POSTGRES();
      url = corvane::testing::freshPgDatabase();
    } else {
      url = "sqlite:" + (dir / "store").string();
    }
  }
  TempDir dir;
  std::string url;
};

std::string storeName(const ::testing::TestParamInfo<StoreKind>& info) {
  return info.param == StoreKind::Postgres ? "Postgres" : "Sqlite";
}

}  // namespace

TEST_P(DeployTest, CheckConfigListsEveryProblemAndFailsOnlyThen) {
  std::string out;
  const fs::path good = writeConfig(dir / "good.conf", "127.0.0.1", 19995, dir / "home", url);
  EXPECT_EQ(corvane::testing::runCommand(server() + " --check-config " + good.string(), &out), 0) << out;
  EXPECT_NE(out.find("配置正确"), std::string::npos) << out;

  std::ofstream(dir / "bad.conf") << "home = " << (dir / "home").string() << "\nport = 99999\nworkers = many\n";
  EXPECT_EQ(corvane::testing::runCommand(server() + " --check-config " + (dir / "bad.conf").string(), &out), 1);
  EXPECT_NE(out.find("发现 2 个问题"), std::string::npos) << out;
  EXPECT_NE(out.find("第2行：“port”"), std::string::npos) << out;
  EXPECT_NE(out.find("第3行：“workers”"), std::string::npos) << out;

  // Port 1 on loopback has no database, so the check fails on the connection.
  const fs::path away = writeConfig(dir / "away.conf", "127.0.0.1", 19995, dir / "home",
                                    "postgresql://corvane@127.0.0.1:1/corvane");
  EXPECT_EQ(corvane::testing::runCommand(server() + " --check-config " + away.string(), &out), 1);
  EXPECT_NE(out.find("无法连接 PostgreSQL 数据库"), std::string::npos) << out;
}

TEST_P(DeployTest, SigtermLetsTheUploadInFlightFinishAndRefusesNewConnections) {
  const int port = freePort();
  const fs::path config = writeConfig(dir / "server.conf", "127.0.0.1", port, dir / "home", url);
  ServerProcess service({"--config", config.string()}, dir / "server.log");
  ASSERT_TRUE(service.waitListening("127.0.0.1", port)) << service.output();
  createUser("127.0.0.1", port, "kvtalice", "a1");

  // Opened before SIGTERM so that it can still carry the second piece afterwards.
  ServiceConnection conn("127.0.0.1", port);
  conn.setReadTimeout(20s);
  TDiocpFileOperator files(&conn);
  files.setLogin("kvtalice,a1");
  files.readFileINfo("data/sxf.db");  // logged in
  // 1,500,000 bytes, sent first as a piece of 1,000,000 with eof false, which leaves the upload
  // open.
  const std::string content = pattern(1'500'000, 1);
  Value piece;
  piece.set("cmd.namespace", "fileaccess");
  piece.set("cmd.index", static_cast<int>(kCmdUpload));
  piece.set("fileName", "kvtlog/kvtalice/Log.mt3");
  piece.set("start", 0);
  piece.set("data", Value::binary(content.substr(0, 1'000'000)));
  piece.set("size", 1'000'000);
  piece.set("eof", false);
  ASSERT_TRUE(conn.request(piece).getBool("__result.result"));

  service.signal(SIGTERM);
  bool refused = false;
  // Polls up to 250 times for a refused connection, each try taking up to 200 ms.
  for (int i = 0; i < 250 && !refused; ++i) {
    refused = !canConnect("127.0.0.1", port, 200ms);
    if (!refused) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(service.wait(300ms), -1);  // still finishing the upload

  // The rest, 500,000 bytes from offset 1,000,000 with eof true, goes over the connection opened
  // before the signal.
  piece.set("start", 1'000'000);
  piece.set("data", Value::binary(content.substr(1'000'000)));
  piece.set("size", 500'000);
  piece.set("eof", true);
  EXPECT_TRUE(conn.request(piece).getBool("__result.result"));
  // With the upload finished, the server must exit normally with status 0.
  const int status = service.wait(20s);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);

  auto store = openServiceStore(url, dir / "home");
  EXPECT_EQ(wholeCopy(*store, "kvtalice"), content);
  const std::string log = service.output();
  // One upload log line per piece, and one registration from createUser.
  EXPECT_EQ(count(log, " user=kvtalice cmd=upload "), 2) << log;
  EXPECT_EQ(count(log, " cmd=register "), 1) << log;
}

INSTANTIATE_TEST_SUITE_P(Stores, DeployTest, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres), storeName);

TEST(Deploy, AnSqliteServiceMovesToPostgresAndItsUsersLogInAsBefore) {
  CORVANE_REQUIRE_POSTGRES();
  TempDir dir;
  const std::string url = corvane::testing::freshPgDatabase();
  {
    SqliteStore old(dir / "old");
    AccountStore accounts(old, PasswordHashLimits::interactive());
    ASSERT_TRUE(accounts.create({"kvtalice", "secret1", "", "", "", ""}));
    auto upload = old.beginUpload("kvtalice");
    upload->write(pattern(40'000, 2));
    upload->commit();
  }
  std::string out;
  const std::string migrate = server() + " migrate --from-sqlite " + (dir / "old").string() + " --to " + url;
  ASSERT_EQ(corvane::testing::runCommand(migrate, &out), 0) << out;
  EXPECT_NE(out.find("账户：复制 1 个"), std::string::npos) << out;
  EXPECT_NE(out.find("训练日志副本：复制 1 份"), std::string::npos) << out;
  ASSERT_EQ(corvane::testing::runCommand(migrate, &out), 0) << out;  // again: nothing twice
  EXPECT_NE(out.find("账户：复制 0 个，目标中已有 1 个"), std::string::npos) << out;
  // A source path that does not exist makes the migration fail with status 1.
  EXPECT_EQ(corvane::testing::runCommand(server() + " migrate --from-sqlite " + (dir / "none").string() + " --to " + url, &out), 1);

  const int port = freePort();
  ServerProcess service({"--config", writeConfig(dir / "pg.conf", "127.0.0.1", port, dir / "home", url).string()},
                        dir / "server.log");
  ASSERT_TRUE(service.waitListening("127.0.0.1", port)) << service.output();
  ServiceConnection conn("127.0.0.1", port);
  TDiocpFileOperator files(&conn);
  files.setLogin("kvtalice,secret1");
  // Logging in with the password set in SQLite and downloading the archive shows that both moved.
  files.DownFile("kvtlog/kvtalice/Log.mt3", dir / "Log.mt3");
  std::string back;
  corvane::readFileBytes(dir / "Log.mt3", back);
  EXPECT_EQ(back, pattern(40'000, 2));
}

TEST(Deploy, KillingOneOfTwoInstancesInTheMiddleOfUploadsLosesNothing) {
  CORVANE_REQUIRE_POSTGRES();
  TempDir dir;
  std::string database;
  const std::string url = corvane::testing::freshPgDatabase(&database);
  const int port = freePort();
  // Two instances over one database, on two loopback addresses: the hosts of IP.list.
  ServerProcess first({"--config", writeConfig(dir / "a.conf", "127.0.0.1", port, dir / "a", url).string()},
                      dir / "a.log");
  // Both listen on the same port number at different loopback addresses, each with its own home
  // directory, and they share one database.
  ServerProcess second({"--config", writeConfig(dir / "b.conf", "127.0.0.2", port, dir / "b", url).string()},
                       dir / "b.log");
  ASSERT_TRUE(first.waitListening("127.0.0.1", port)) << first.output();
  ASSERT_TRUE(second.waitListening("127.0.0.2", port)) << second.output();

  constexpr int kClients = 6, kRounds = 8;
  constexpr std::size_t kSize = 2'200'000;  // three pieces
  // Accounts are created through the first instance only, so the second can serve them only
  // through the shared database.
  for (int c = 0; c < kClients; ++c) createUser("127.0.0.1", port, "kvtc" + std::to_string(c), "pw");

  std::atomic<int> uploads{0};
  std::mutex failuresLock;
  std::vector<std::string> failures;
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c)
    clients.emplace_back([&, c] {
      const std::string user = "kvtc" + std::to_string(c);
      // Each client connects to the first instance and names the second as its alternate, which is
      // where it must finish after the kill.
      ServiceConnection conn("127.0.0.1", port);
      conn.setAlternateHosts({"127.0.0.2"});
      conn.setReadTimeout(30s);
      TDiocpFileOperator files(&conn);
      files.setLogin(user + ",pw");
      for (int r = 0; r < kRounds; ++r) {
        const fs::path local = dir / (user + ".mt3");
        // Each round writes distinct content, seeded c*100+r, so the final stored copy shows which
        // round landed last.
        corvane::writeFileBytes(local, pattern(kSize, c * 100 + r));
        try {
          files.UploadFile("kvtlog/" + user + "/Log.mt3", local);
          ++uploads;
        } catch (const std::exception& e) {
          std::lock_guard lock(failuresLock);
          failures.push_back(user + " round " + std::to_string(r) + ": " + e.what());
        }
      }
    });
  // Waits up to 15 s, in 5 ms steps, until six uploads have succeeded, so the kill falls after the
  // clients are underway.
  for (int i = 0; i < 3000 && uploads < kClients; ++i) std::this_thread::sleep_for(5ms);
  first.signal(SIGKILL);  // every client is in the middle of its next upload
  const int status = first.wait(10s);
  for (auto& t : clients) t.join();

  // The first instance died by a signal, yet no client saw an error and all 48 uploads completed.
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(failures, std::vector<std::string>{});
  EXPECT_EQ(uploads, kClients * kRounds);
  // Every copy is whole: the last one its client sent, its size and bytes intact.
  auto& cluster = *corvane::testing::pgCluster();
  // No archive row may have a size that differs from its data length, as a half-written row would.
  EXPECT_EQ(cluster.queryValue(database, "SELECT count(*) FROM archives WHERE size <> length(data)"), "0");
  auto store = openServiceStore(url, dir / "check");
  // Each stored copy must be round 7's content, the last one its client sent.
  for (int c = 0; c < kClients; ++c)
    EXPECT_TRUE(wholeCopy(*store, "kvtc" + std::to_string(c)) == pattern(kSize, c * 100 + kRounds - 1)) << c;
  // They finished on the other instance: each logged in there.
  const std::string log = second.output();
  for (int c = 0; c < kClients; ++c)
    EXPECT_GE(count(log, " user=kvtc" + std::to_string(c) + " cmd=login "), 1) << log;

  // The surviving instance must still shut down cleanly on SIGTERM.
  second.signal(SIGTERM);
  const int stopped = second.wait(20s);
  EXPECT_TRUE(WIFEXITED(stopped) && WEXITSTATUS(stopped) == 0) << stopped;
}

TEST(Deploy, CertificateLinesMakeThePortTlsOnly) {
  TempDir dir;
  TempCertificateAuthority ca;
  fs::create_directories(dir / "certs");
  ca.writeCertificate(dir / "certs" / "ca.crt");
  // Two certificates from one authority. The key of "other" is later paired with the server's
  // certificate to make a mismatch.
  const CertFiles files = ca.issue(dir / "certs", "server");
  const CertFiles other = ca.issue(dir / "certs", "other");
  const int port = freePort();
  const std::string store = "sqlite:" + (dir / "store").string();
  const fs::path config = writeConfig(dir / "server.conf", "127.0.0.1", port, dir / "home", store);
  // Appending the certificate, key and CA lines turns TLS on for the port.
  std::ofstream(config, std::ios::app) << "tls_cert = certs/server.crt\ntls_key = certs/server.key\ntls_ca = certs/ca.crt\n";
  std::string out;
  EXPECT_EQ(corvane::testing::runCommand(server() + " --check-config " + config.string(), &out), 0) << out;
  EXPECT_NE(out.find("TLS，证书 SHA-256 指纹 " + certificateFingerprint(files.cert)), std::string::npos) << out;

  ServerProcess service({"--config", config.string()}, dir / "server.log");
  ASSERT_TRUE(service.waitListening("127.0.0.1", port)) << service.output();
  // The client trusts the test authority's certificate and always uses TLS.
  TlsClientOptions tls;
  tls.mode = TlsMode::Always;
  tls.caFile = (dir / "certs" / "ca.crt").string();
  TRemoteServerDIOCPImpl client;
  client.setHost("127.0.0.1");
  client.setPort(port);
  client.connection().setTls(tls);
  Value data(std::string("kvtalice,a1,[1],[2],[a@b.c],[mac],[") + kClientKey + "]");
  EXPECT_TRUE(client.Execute(kCmdCreateAccount, data)) << data.asString();
  EXPECT_TRUE(client.connection().encrypted());
  client.close();
  TRemoteServerDIOCPImpl plain;  // loopback: plain by default, and refused here
  plain.setHost("127.0.0.1");
  plain.setPort(port);
  plain.connection().setReadTimeout(10s);
  Value login("kvtalice,a1");
  // The plain attempt throws NetError, and the server counts it as the one protocol error that the
  // log check below expects.
  EXPECT_THROW(plain.Execute(kCmdLogin, login), NetError);
  service.signal(SIGTERM);
  const int status = service.wait(20s);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string log = service.output();
  EXPECT_NE(log.find("TLS (certificate SHA-256 " + certificateFingerprint(files.cert) + ")"), std::string::npos) << log;
  EXPECT_NE(log.find(", 1 protocol errors"), std::string::npos) << log;

  // A key of another certificate: the check says so, and the service does not start on it.
  const fs::path bad = writeConfig(dir / "bad.conf", "127.0.0.1", port, dir / "home", store);
  std::ofstream(bad, std::ios::app) << "tls_cert = certs/server.crt\ntls_key = certs/other.key\n";
  EXPECT_EQ(corvane::testing::runCommand(server() + " --check-config " + bad.string(), &out), 1) << out;
  EXPECT_NE(out.find("tls_cert 的证书与 tls_key 的私钥不配对"), std::string::npos) << out;
  // Starting with the mismatched pair exits with status 1 and the same reason instead of serving.
  EXPECT_EQ(corvane::testing::runCommand(server() + " --config " + bad.string() + " 2>&1", &out), 1) << out;
  EXPECT_NE(out.find("无法启动账户服务：tls_cert 的证书与 tls_key 的私钥不配对"), std::string::npos) << out;
}
