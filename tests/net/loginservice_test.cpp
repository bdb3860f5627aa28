// The program's login path on a fresh install: no service anywhere, so it starts
// in-process over the program directory; register, log in, log in again.
#include <gtest/gtest.h>

#include "common/ini.h"
#include "net/loginservice.h"
#include "net/neterror.h"
#include "net/tempcerts.h"
#include "support/testsupport.h"
#include "trading/archive.h"
#include "common/sqlite.h"
#include "common/text.h"

using namespace corvane;
using namespace corvane::net;
using namespace std::chrono_literals;
using corvane::testing::TempDir;

namespace {

// Starts a throwaway server on port 0 in a scratch home just to learn which port it got. The probe
// is destroyed at return, and the tests then expect to bind that same port.
int freePort(const std::filesystem::path& scratch) {
  ServerOptions o;
  o.home = scratch;
  o.listenAddress = "127.0.0.1";
  o.port = 0;
  RemoteServer probe(o);
  probe.start();
  return probe.port();
}

// Counts this user's rows in TblMainHis of the log database, opened read-only. count(*) is read as
// text and converted with stoll.
std::int64_t archivesOf(const std::filesystem::path& log, const std::string& user) {
  auto db = sql::Database::open(log, sql::OpenMode::ReadOnly);
  auto st = db.prepare("select count(*) from TblMainHis where sUserName=?1");
  st.bind(1, user);
  st.step();
  return std::stoll(st.text(0));
}

// One program instance over a directory. archives is built from context and sink, and service from
// archives and sink, so the member order below must stay as it is.
struct Program {
  explicit Program(const std::filesystem::path& dir, int port) : Program(dir, options(dir, port)) {}
  Program(const std::filesystem::path& dir, LoginServiceOptions o)
      : archives(context, sink, dir / "log.mt3"), service(archives, sink, std::move(o)) {}
  // No host is set here, and the probe timeout bounds how long open() waits for an answer.
  static LoginServiceOptions options(const std::filesystem::path& dir, int port) {
    LoginServiceOptions o;
    o.programDir = dir;
    o.port = port;
    o.probeTimeout = 500ms;
    return o;
  }
  ArchiveContext context;
  CollectingSink sink;
  ArchiveStore archives;
  LoginService service;
};

// Three rounds, each with a new Program over the same directory; only round 0 registers. Each
// round's Program is destroyed at the end of its iteration, and the next round again expects
// open() to run the in-process service on the same port.
TEST(LoginService, FreshInstallRegistersAndLogsInThroughTheInProcessService) {
  TempDir program;
  const int port = freePort(program / "probe");
  std::string firstArchive;
  for (int round = 0; round < 3; ++round) {
    Program p(program.path(), port);
    p.service.open();
    ASSERT_TRUE(p.service.localService()) << round;
    EXPECT_EQ(p.service.host(), "127.0.0.1");
    EXPECT_EQ(p.service.port(), port);
    ASSERT_TRUE(p.service.prepareLocalDatabases());
    if (round == 0) {
      // Before registering the user is unknown.
      EXPECT_FALSE(p.service.login("alice", "pw1", true).ok);
      AccountForm form{"alice", "pw1", "pw1", "1", "2", "a@b.c"};
      ASSERT_TRUE(p.service.createAccount(form).ok) << p.sink.texts().back();
      // The in-process service keeps its accounts in the program directory itself.
      EXPECT_TRUE(std::filesystem::exists(program / "accounts.db"));
    }
    const LoginOutcome out = p.service.login("alice", "pw1", true);
    ASSERT_TRUE(out.ok) << (p.sink.texts().empty() ? "" : p.sink.texts().back());
    EXPECT_EQ(p.context.userName, "kvtalice");
    EXPECT_EQ(p.service.caption(), "Corvane 用户名：alice");
    if (round == 0) firstArchive = p.context.currentArchive;
    EXPECT_EQ(p.context.currentArchive, firstArchive);  // three logins, one archive
  }
  // Three logins created only one archive row for the user.
  EXPECT_EQ(archivesOf(program / "log.mt3", "kvtalice"), 1);
  EXPECT_TRUE(std::filesystem::exists(program / "sxf.db"));

  // The remembered credentials come back at the next start; the password changes
  // through the same path.
  Program p(program.path(), port);
  // The last round logged in with remember=true, so this new instance's open() restores both name
  // and password from config.ini.
  const SavedCredentials saved = p.service.open();
  EXPECT_EQ(saved.name, "alice");
  EXPECT_EQ(saved.password, "pw1");
  ASSERT_TRUE(p.service.changePassword("alice", "pw1", "pw2").ok);
  EXPECT_FALSE(p.service.login("alice", "pw1", false).ok);
  EXPECT_TRUE(p.service.login("alice", "pw2", false).ok);

  // The file commands go through the same service.
  p.sink.messages.clear();
  // The program directory doubles as the service home, so the fee file is missing until
  // data/sxf.db is written there. It is then copied to sxf.db in the program directory.
  EXPECT_FALSE(p.service.downloadSettings());
  EXPECT_EQ(p.sink.texts(), std::vector<std::string>{"远程文件[data/sxf.db]不存在!"});
  program.write("data/sxf.db", "fee table");
  EXPECT_TRUE(p.service.downloadSettings());
  std::string bytes;
  ASSERT_TRUE(readFileBytes(program / "sxf.db", bytes));
  EXPECT_EQ(bytes, "fee table");
  // The uploaded log lands under kvtlog/<key>/Log.mt3 of the same home and must match the local
  // file's size.
  ASSERT_TRUE(p.service.uploadLog(p.context.userName)) << p.sink.texts().back();
  EXPECT_EQ(std::filesystem::file_size(program / "kvtlog" / "kvtalice" / "Log.mt3"),
            std::filesystem::file_size(program / "log.mt3"));
  EXPECT_TRUE(p.service.downloadLog(p.context.userName));
  EXPECT_EQ(p.sink.texts().back(), "下载文件成功!");
}

// A server already answers on the given port, so open() connects to it. No in-process service
// starts, and no accounts.db appears in the program directory.
TEST(LoginService, AServiceThatAnswersIsUsedAndNothingStarts) {
  TempDir program, serviceHome;
  ServerOptions o;
  o.home = serviceHome.path();
  o.listenAddress = "127.0.0.1";
  o.port = 0;
  RemoteServer server(o);
  server.start();
  ASSERT_TRUE(server.core().accounts().create(NewAccount{"kvtbob", "pw", "1", "2", "3", "mac"}));
  Program p(program.path(), server.port());
  p.service.open();
  EXPECT_FALSE(p.service.localService());
  EXPECT_EQ(p.service.serviceText(), "账户服务 127.0.0.1:" + std::to_string(server.port()));
  EXPECT_TRUE(p.service.login("bob", "pw", false).ok) << p.sink.texts().back();
  EXPECT_FALSE(std::filesystem::exists(program / "accounts.db"));
}

// The program's links encrypted (forced on loopback here, as any remote host gets
// them): the server checked against config.ini's CA file, or pinned without one.
TEST(LoginService, EncryptedLinksCheckTheServerAsConfigIniSays) {
  // Two authorities: the server's certificate is issued by ca, while otherCa signs nothing the
  // server uses.
  TempDir certs, serviceHome;
  TempCertificateAuthority ca, otherCa("Other CA");
  ca.writeCertificate(certs / "ca.crt");
  otherCa.writeCertificate(certs / "other-ca.crt");
  const CertFiles cert = ca.issue(certs.path(), "server");
  ServerOptions o;
  o.home = serviceHome.path();
  o.listenAddress = "127.0.0.1";
  o.port = 0;
  o.tls = {cert.cert.string(), cert.key.string(), ""};
  RemoteServer server(o);
  server.start();
  ASSERT_TRUE(server.core().accounts().create(NewAccount{"kvtbob", "pw", "1", "2", "3", "mac"}));
  const std::string endpoint = "127.0.0.1:" + std::to_string(server.port());

  // Trusting the issuing CA logs in. Trusting the other CA refuses with msg::tlsUntrusted for this
  // endpoint. With no config.ini, the first connection pins the server and writes tls_pins.txt.
  struct Case {
    const char* name;
    std::string configIni;
    std::string refusal;  // empty: logs in
  } cases[] = {
      {"the operator's CA", "[TLS]\r\nCAFile=" + (certs / "ca.crt").string() + "\r\n", ""},
      {"another CA", "[TLS]\r\nCAFile=" + (certs / "other-ca.crt").string() + "\r\n", msg::tlsUntrusted(endpoint)},
      {"no CA: the first link pins", "", ""},
  };
  // Each case gets its own program directory, so one case's config or pins cannot affect the next.
  for (const Case& c : cases) {
    TempDir program;
    program.write("config.ini", c.configIni);
    LoginServiceOptions options;
    options.programDir = program.path();
    options.host = "127.0.0.1";
    options.port = server.port();
    options.probeTimeout = 2s;
    // Always forces encryption even though the host is loopback.
    options.tlsMode = TlsMode::Always;
    Program p(program.path(), options);
    p.service.open();
    EXPECT_FALSE(p.service.localService()) << c.name;  // a refused service is not replaced by the in-process one
    const LoginOutcome outcome = p.service.login("bob", "pw", false);
    if (c.refusal.empty()) {
      EXPECT_TRUE(outcome.ok) << c.name << ": " << outcome.label;
      ASSERT_NE(p.service.files().connection(), nullptr);
      EXPECT_TRUE(p.service.files().connection()->encrypted()) << c.name;
    } else {
      EXPECT_FALSE(outcome.ok) << c.name;
      EXPECT_EQ(outcome.label, c.refusal) << c.name;
    }
    // The pins file appears only in the case without a CA file.
    EXPECT_EQ(std::filesystem::exists(program / "tls_pins.txt"), c.configIni.empty()) << c.name;
  }
}

}  // namespace

namespace {

// Two homes share one port. A runs its in-process service there. B sees that service is not its
// own and starts another on a different port, with separate accounts. A second program over home A
// reuses A's running service and its accounts.
TEST(LoginService, TwoHomesEachGetTheirOwnServiceAndAccounts) {
  TempDir homeA, homeB;
  const int port = freePort(homeA / "probe");
  Program a(homeA.path(), port);
  a.service.open();
  ASSERT_TRUE(a.service.localService());
  EXPECT_EQ(a.service.port(), port);
  EXPECT_EQ(a.service.serviceText(), "本机账户服务（" + homeA.path().string() + "）");
  ASSERT_TRUE(a.service.createAccount({"alice", "pwA", "pwA", "1", "2", "a@b.c"}).ok);

  // A second program over another home, same port: A's service is not its own.
  Program b(homeB.path(), port);
  b.service.open();
  ASSERT_TRUE(b.service.localService());
  // B's service had to take another port because A's already holds this one.
  EXPECT_NE(b.service.port(), port);
  EXPECT_EQ(b.service.serviceText(), "本机账户服务（" + homeB.path().string() + "）");
  const LoginOutcome unknown = b.service.login("alice", "pwA", false);
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.label, "用户不存在!");
  ASSERT_TRUE(b.service.createAccount({"alice", "pwB", "pwB", "1", "2", "a@b.c"}).ok);
  EXPECT_TRUE(b.service.login("alice", "pwB", false).ok);
  // Each home checks passwords only against its own accounts.
  EXPECT_FALSE(a.service.login("alice", "pwB", false).ok);
  EXPECT_TRUE(a.service.login("alice", "pwA", false).ok);

  // A third program over home A shares A's running service and its accounts.
  Program a2(homeA.path(), port);
  a2.service.open();
  EXPECT_FALSE(a2.service.localService());
  EXPECT_EQ(a2.service.port(), port);
  // Only the local-service wording is checked, not the whole text.
  EXPECT_NE(a2.service.serviceText().find("本机账户服务"), std::string::npos);
  EXPECT_TRUE(a2.service.login("alice", "pwA", false).ok);
}

}  // namespace
