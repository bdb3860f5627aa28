// Encrypted links: which links must be encrypted, the server's certificate
// files, and clients against a TLS service on loopback: the round trip (over each
// store), every refusal of the server's certificate, pinning, and peers that do
// not speak TLS. Certificates are made afresh by each test (a CA of its own).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "common/ini.h"
#include "common/text.h"
#include "net/codec.h"
#include "net/eventclient.h"
#include "net/frame.h"
#include "net/neterror.h"
#include "net/remoteclient.h"
#include "net/server.h"
#include "net/serverconfig.h"
#include "net/tempcerts.h"
#include "net/tls.h"
#include "pgtestdb.h"
#include "support/testsupport.h"

using namespace corvane::net;
using corvane::testing::TempDir;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const NetError& e) {
    return e.what();
  }
  return "<no error>";
}

std::string readText(const fs::path& file) {
  std::string text;
  corvane::readFileBytes(file, text);
  return text;
}

std::string pattern(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed) % 251);
  return s;
}

}  // namespace

TEST(TlsRule, WhichHostsAreLoopback) {
  struct Case {
    const char* host;
    bool loopback;
  } cases[] = {
      {"127.0.0.1", true},       {"127.8.9.10", true},      {"::1", true},          {"[::1]", true},
      {"::ffff:127.0.0.1", true}, {"localhost", true},       {"LocalHost", true},    {"128.0.0.1", false},
      {"10.0.0.1", false},        {"192.168.1.5", false},    {"::2", false},         {"::ffff:10.0.0.1", false},
      {"example.org", false},     {"localhost.example", false}, {"127.0.0.1.example", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isLoopbackHost(c.host), c.loopback) << c.host;
}

TEST(TlsRule, WhatEachLinkDoes) {
  struct Case {
    TlsMode mode;
    const char* host;
    bool allowPlain;
    LinkSecurity expected;
  } cases[] = {
      // The program's in-process service and other loopback services stay plain.
      {TlsMode::Auto, "127.0.0.1", false, LinkSecurity::Plain},
      {TlsMode::Auto, "localhost", true, LinkSecurity::Plain},
      // Any other host is encrypted; AllowPlain=1 only lets old servers answer in plain text.
      {TlsMode::Auto, "203.0.113.5", false, LinkSecurity::Tls},
      {TlsMode::Auto, "accounts.example.org", false, LinkSecurity::Tls},
      {TlsMode::Auto, "203.0.113.5", true, LinkSecurity::TlsOrPlain},
      // Forced encryption, loopback too.
      {TlsMode::Always, "127.0.0.1", false, LinkSecurity::Tls},
      {TlsMode::Always, "203.0.113.5", true, LinkSecurity::Tls},
      // Plain on purpose: remote hosts only with the setting.
      {TlsMode::Never, "::1", false, LinkSecurity::Plain},
      {TlsMode::Never, "203.0.113.5", false, LinkSecurity::Refused},
      {TlsMode::Never, "203.0.113.5", true, LinkSecurity::Plain},
  };
  for (const Case& c : cases)
    EXPECT_EQ(linkSecurity(c.mode, c.host, c.allowPlain), c.expected)
        << c.host << " mode " << static_cast<int>(c.mode) << " allowPlain " << c.allowPlain;
}

TEST(TlsRule, PlainToARemoteHostIsRefusedBeforeAnyTraffic) {
  ServiceConnection conn("203.0.113.5", 19995);
  TlsClientOptions plain;
  plain.mode = TlsMode::Never;
  conn.setTls(plain);
  conn.setConnectTimeout(200ms);
  EXPECT_EQ(errorOf([&] { conn.open(); }), msg::tlsPlainRefused("203.0.113.5:19995"));
  EXPECT_FALSE(conn.isOpen());
  EventConnection events;
  events.setTls(plain);
  std::atomic<bool> failed{false};
  std::string text;
  events.setOnError([&](const std::string& t) {
    text = t;
    failed = true;
  });
  events.connect("203.0.113.5", 19995);
  for (int i = 0; i < 200 && !failed; ++i) std::this_thread::sleep_for(5ms);
  events.close();
  EXPECT_EQ(text, msg::tlsPlainRefused("203.0.113.5:19995"));
}

TEST(TlsRule, ConfigIniNamesTheCaFileAndAllowsPlainLinks) {
  TempDir dir;
  fs::create_directories(dir / "certs");
  dir.write("certs/ca.crt", "x");
  corvane::IniFile config;
  TlsClientOptions none = tlsClientOptionsFrom(config, dir.path());
  EXPECT_EQ(none.mode, TlsMode::Auto);
  EXPECT_EQ(none.caFile, "");
  EXPECT_FALSE(none.allowPlain);
  ASSERT_NE(none.pins, nullptr);
  EXPECT_EQ(none.pins->file(), dir / "tls_pins.txt");

  config.parse("[TLS]\r\nCAFile=Certs\\CA.crt\r\nAllowPlain=1\r\n");  // as written on Windows
  const TlsClientOptions set = tlsClientOptionsFrom(config, dir.path());
  EXPECT_EQ(set.caFile, (dir / "certs" / "ca.crt").string());
  EXPECT_TRUE(set.allowPlain);
  config.parse("[tls]\r\ncafile=/etc/corvane/ca.crt\r\nallowplain=0\r\n");
  const TlsClientOptions absolute = tlsClientOptionsFrom(config, dir.path());
  EXPECT_EQ(absolute.caFile, "/etc/corvane/ca.crt");
  EXPECT_FALSE(absolute.allowPlain);
}

TEST(TlsFiles, EveryProblemOfTheCertificateFilesIsNamed) {
  TempDir dir;
  TempCertificateAuthority ca, otherCa("Other CA");
  ca.writeCertificate(dir / "ca.crt");
  otherCa.writeCertificate(dir / "other-ca.crt");
  const CertFiles good = ca.issue(dir.path(), "server");
  const CertFiles second = ca.issue(dir.path(), "second");
  const CertFiles expired = ca.issue(dir.path(), "expired", {"127.0.0.1"}, TempCertificateAuthority::Validity::Expired);
  const fs::path garbage = dir.write("garbage.pem", "not a certificate\n");
  fs::create_directories(dir / "folder");
  const std::string missing = (dir / "missing.crt").string();
  auto s = [](const fs::path& p) { return p.string(); };

  EXPECT_EQ(checkTlsFiles({s(good.cert), s(good.key), s(dir / "ca.crt")}), std::vector<std::string>{});
  EXPECT_EQ(checkTlsFiles({}), std::vector<std::string>{});  // not encrypted
  struct Case {
    TlsFiles files;
    std::string problem;  // the first, from its start
  } cases[] = {
      {{s(good.cert), "", ""}, "设置了“tls_cert”却没有“tls_key”（证书私钥的 PEM 文件）"},
      {{"", s(good.key), ""}, "设置了“tls_key”却没有“tls_cert”（服务器证书的 PEM 文件）"},
      {{"", "", s(dir / "ca.crt")}, "设置了“tls_ca”却没有“tls_cert”和“tls_key”"},
      {{missing, s(good.key), ""}, "tls_cert 指定的文件“" + missing + "”不存在"},
      {{s(good.cert), s(dir / "folder"), ""}, "tls_key 指定的文件“" + s(dir / "folder") + "”不是普通文件"},
      {{s(garbage), s(good.key), ""}, "tls_cert 指定的文件“" + s(garbage) + "”不是 PEM 格式的证书"},
      {{s(good.cert), s(garbage), ""}, "tls_key 指定的文件“" + s(garbage) + "”不是 PEM 格式的私钥"},
      {{s(good.cert), s(second.key), ""}, "tls_cert 的证书与 tls_key 的私钥不配对"},
      {{s(expired.cert), s(expired.key), ""}, "tls_cert 的证书已于 "},
      {{s(good.cert), s(good.key), s(dir / "other-ca.crt")}, "tls_cert 的证书不是由 tls_ca 的证书机构签发的"},
      {{s(good.cert), s(good.key), s(garbage)}, "tls_ca 指定的文件“" + s(garbage) + "”不是 PEM 格式的证书"},
  };
  for (const Case& c : cases) {
    const auto problems = checkTlsFiles(c.files);
    ASSERT_FALSE(problems.empty()) << c.problem;
    EXPECT_EQ(problems.front().rfind(c.problem, 0), 0u) << problems.front();
  }

  // --check-config lists them with the rest; the service does not start on them.
  ServerConfig config;
  config.options.home = dir / "home";
  config.options.tls = {s(good.cert), s(second.key), ""};
  const auto listed = checkServerEnvironment(config);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].rfind("tls_cert 的证书与 tls_key 的私钥不配对", 0), 0u) << listed[0];
  ServerOptions options = config.options;
  options.listenAddress = "127.0.0.1";
  options.port = 0;
  RemoteServer server(options);
  EXPECT_EQ(errorOf([&] { server.start(); }).rfind("无法启动账户服务：tls_cert 的证书与 tls_key 的私钥不配对", 0), 0u);
  EXPECT_FALSE(server.running());
}

namespace {

// A TLS service on loopback over a certificate of a CA of the test's own.
class TlsServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    caFile = certs / "ca.crt";
    ca.writeCertificate(caFile);
    serverCert = ca.issue(certs.path(), "server");
    start(serverCert);
  }

  ServerOptions serverOptions(const CertFiles& files, int port) {
    ServerOptions options;
    options.home = home.path();
    options.store = storeUrl;
    options.listenAddress = "127.0.0.1";
    options.port = port;
    options.idleTimeout = 2s;
    options.handshakeTimeout = 300ms;
    options.maxConnections = 16;
    options.tls = {files.cert.string(), files.key.string(), ""};
    return options;
  }

  // The same port again when restarting, as a real restart keeps it.
  void start(const CertFiles& files) {
    const int port = server ? server->port() : 0;
    server.reset();
    server = std::make_unique<RemoteServer>(serverOptions(files, port));
    server->start();
    ASSERT_TRUE(server->encrypted());
  }

  TlsClientOptions verified(const fs::path& caCert) {
    TlsClientOptions o;
    o.mode = TlsMode::Always;
    o.caFile = caCert.string();
    return o;
  }
  TlsClientOptions verified() { return verified(caFile); }

  TRemoteServerDIOCPImpl client(const TlsClientOptions& tls) {
    TRemoteServerDIOCPImpl c;
    c.setHost("127.0.0.1");
    c.setPort(server->port());
    c.connection().setTls(tls);
    c.connection().setReadTimeout(10s);
    return c;
  }

  bool execute(const TlsClientOptions& tls, int command, const std::string& text) {
    auto c = client(tls);
    Value data(text);
    return c.Execute(command, data);
  }

  void addUser(const std::string& name, const std::string& password) {
    ASSERT_TRUE(execute(verified(), kCmdCreateAccount,
                        name + "," + password + ",[1],[2],[a@b.c],[mac],[" + kClientKey + "]"));
  }

  std::string endpoint() const { return "127.0.0.1:" + std::to_string(server->port()); }

  static std::string noAnswer() {
    return transportErrorText(std::make_error_code(std::errc::timed_out), NetStage::Transfer);
  }
  // The peer hung up (not merely silent for 5 s).
  static bool closedByPeer(TcpStream& s) {
    char c;
    try {
      s.readExact(&c, 1, 5s);
    } catch (const NetError& e) {
      return e.what() != noAnswer();
    }
    return false;
  }

  TempDir certs, home, local;
  TempCertificateAuthority ca;
  fs::path caFile;
  CertFiles serverCert;
  std::string storeUrl;
  std::unique_ptr<RemoteServer> server;
};

class TlsStoreTest : public TlsServiceTest, public ::testing::WithParamInterface<StoreKind> {
 protected:
  void SetUp() override {
    if (GetParam() == StoreKind::Postgres) {
      CORVANE_REQUIRE_POSTGRES();
      storeUrl = corvane::testing::freshPgDatabase();
    }
    TlsServiceTest::SetUp();
  }
};

std::string storeName(const ::testing::TestParamInfo<StoreKind>& info) {
  return info.param == StoreKind::Postgres ? "Postgres" : "Sqlite";
}

}  // namespace

TEST_P(TlsStoreTest, LoginAndFileRoundTripOverTls) {
  addUser("kvtalice", "secret1");
  auto account = client(verified());
  Value data("kvtalice,secret1");
  ASSERT_TRUE(account.Execute(kCmdLogin, data));
  EXPECT_TRUE(account.connection().encrypted());

  ServiceConnection channel("127.0.0.1", server->port());
  channel.setTls(verified());
  channel.setReadTimeout(10s);
  TDiocpFileOperator files(&channel);
  files.setLogin("kvtalice,secret1");
  const std::string content = pattern(2'500'000, 3);  // more than one upload piece
  EXPECT_EQ(files.UploadFile("kvtlog\\kvtalice\\Log.mt3", local.write("up.mt3", content)), 2'500'000);
  EXPECT_TRUE(channel.encrypted());
  files.DownFile("kvtlog\\kvtalice\\Log.mt3", local / "down.mt3");
  EXPECT_EQ(readText(local / "down.mt3"), content);

  EventLoginClient events;
  events.setTls(verified());
  std::atomic<int> outcome{0};
  events.onLoggedIn = [&] { outcome = 1; };
  events.onRefused = [&](const std::string&) { outcome = 2; };
  events.login("127.0.0.1", server->port(), "alice", "secret1");
  for (int i = 0; i < 500 && outcome == 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(outcome, 1);
  events.close();
  EXPECT_EQ(server->stats().protocolErrors, 0u);
}

INSTANTIATE_TEST_SUITE_P(Stores, TlsStoreTest, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres), storeName);

TEST_F(TlsServiceTest, ACertificateThatFailsItsCheckIsRefused) {
  TempCertificateAuthority otherCa("Other CA");
  otherCa.writeCertificate(certs / "other-ca.crt");
  const CertFiles otherName = ca.issue(certs.path(), "other-name", {"accounts.example.org"});
  const CertFiles expired = ca.issue(certs.path(), "expired", {"127.0.0.1"}, TempCertificateAuthority::Validity::Expired);
  struct Case {
    const char* name;
    CertFiles serverCert;
    fs::path clientCa;
    std::string (*text)(const std::string&);
  } cases[] = {
      {"another CA", serverCert, certs / "other-ca.crt", msg::tlsUntrusted},
      {"issued for another name", otherName, caFile, msg::tlsNameMismatch},
      {"expired", expired, caFile, msg::tlsExpired},
  };
  for (const Case& c : cases) {
    start(c.serverCert);
    ServiceConnection conn("127.0.0.1", server->port());
    conn.setTls(verified(c.clientCa));
    EXPECT_EQ(errorOf([&] { conn.open(); }), c.text(endpoint())) << c.name;
    EXPECT_FALSE(conn.isOpen()) << c.name;
    // The event connection says the same.
    EventConnection events;
    events.setTls(verified(c.clientCa));
    std::atomic<bool> failed{false};
    std::string text;
    events.setOnError([&](const std::string& t) {
      text = t;
      failed = true;
    });
    events.connect("127.0.0.1", server->port());
    for (int i = 0; i < 500 && !failed; ++i) std::this_thread::sleep_for(10ms);
    events.close();
    EXPECT_EQ(text, c.text(endpoint())) << c.name;
  }
  // A CA file that cannot be read.
  ServiceConnection conn("127.0.0.1", server->port());
  conn.setTls(verified(certs / "nowhere.crt"));
  EXPECT_EQ(errorOf([&] { conn.open(); }), msg::tlsCaFileUnreadable((certs / "nowhere.crt").string()));
}

TEST_F(TlsServiceTest, WithoutACaTheFirstCertificateIsPinned) {
  addUser("kvtalice", "a1");
  TlsClientOptions pinned;
  pinned.mode = TlsMode::Always;
  pinned.pins = std::make_shared<TlsPinStore>(local / "tls_pins.txt");
  EXPECT_TRUE(execute(pinned, kCmdLogin, "kvtalice,a1"));
  const std::string recorded = readText(local / "tls_pins.txt");
  EXPECT_NE(recorded.find(endpoint() + " " + certificateFingerprint(serverCert.cert) + "\n"), std::string::npos)
      << recorded;

  start(serverCert);  // a restart with the same certificate changes nothing
  EXPECT_TRUE(execute(pinned, kCmdLogin, "kvtalice,a1"));

  const CertFiles replaced = ca.issue(certs.path(), "replaced");  // even from the same CA
  start(replaced);
  EXPECT_EQ(errorOf([&] { execute(pinned, kCmdLogin, "kvtalice,a1"); }), msg::tlsPinChanged(endpoint()));
  EXPECT_EQ(readText(local / "tls_pins.txt"), recorded);

  // The user deletes the server's line: the new certificate is recorded.
  std::string kept;
  for (std::string_view line : corvane::splitLines(recorded))
    if (line.rfind(endpoint(), 0) != 0) kept += std::string(line) + "\n";
  local.write("tls_pins.txt", kept);
  EXPECT_TRUE(execute(pinned, kCmdLogin, "kvtalice,a1"));
  EXPECT_EQ(pinned.pins->pinned(endpoint()), certificateFingerprint(replaced.cert));
}

TEST_F(TlsServiceTest, PeersThatDoNotSpeakTlsAreClosedAndOthersServed) {
  addUser("kvtalice", "a1");
  {  // a plain client sends a frame: closed at once, counted
    TcpStream plain;
    plain.connect("127.0.0.1", server->port(), 5s);
    Value request;
    request.set("cmd.index", static_cast<int>(kCmdLogin));
    request.set("cmd.data", "kvtalice,a1");
    plain.writeAll(encodeFrame(encodeMessage(request)), 5s);
    EXPECT_TRUE(closedByPeer(plain));
    EXPECT_EQ(server->stats().protocolErrors, 1u);
  }
  {  // the client's own plain link to it fails with the system's words, without hanging
    const auto began = std::chrono::steady_clock::now();
    Value data("kvtalice,a1");
    TRemoteServerDIOCPImpl c;
    c.setHost("127.0.0.1");
    c.setPort(server->port());
    c.connection().setReadTimeout(5s);
    const std::string text = errorOf([&] { c.Execute(kCmdLogin, data); });
    EXPECT_EQ(text, transportErrorText(std::make_error_code(std::errc::connection_reset), NetStage::Transfer));
    EXPECT_LT(std::chrono::steady_clock::now() - began, 4s);
  }
  {  // one that says nothing goes at the handshake time-out, long before the idle one
    TcpStream silent;
    silent.connect("127.0.0.1", server->port(), 5s);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_TRUE(closedByPeer(silent));
    EXPECT_LT(std::chrono::steady_clock::now() - began, 1500ms);
  }
  EXPECT_TRUE(execute(verified(), kCmdLogin, "kvtalice,a1"));
  EXPECT_EQ(server->stats().protocolErrors, 2u);
}

TEST_F(TlsServiceTest, LimitsHoldOverTls) {
  addUser("kvtalice", "a1");
  {  // a frame over the limit cuts its encrypted link as it cuts a plain one
    TcpStream s;
    s.connect("127.0.0.1", server->port(), 5s, LinkSecurity::Tls, verified());
    s.writeAll(encodeHeader(std::string(kMaxPayload + 1, 'x')), 5s);
    EXPECT_TRUE(closedByPeer(s));
    EXPECT_EQ(server->stats().protocolErrors, 1u);
  }
  {  // over the connection limit: the handshake is refused, in the system's words
    std::vector<TcpStream> held(16);
    for (auto& s : held) s.connect("127.0.0.1", server->port(), 5s, LinkSecurity::Tls, verified());
    TcpStream over;
    EXPECT_EQ(errorOf([&] { over.connect("127.0.0.1", server->port(), 5s, LinkSecurity::Tls, verified()); }),
              msg::tlsHandshakeFailed(endpoint()));
    EXPECT_GE(server->stats().refusedConnections, 1u);
  }
  for (int i = 0; i < 500 && server->stats().connections > 0; ++i) std::this_thread::sleep_for(10ms);

  auto c = client(verified());
  Value data("kvtalice,a1");
  ASSERT_TRUE(c.Execute(kCmdLogin, data));
  // The service's idle time-out ends the link; the client sees it and asks over a new one.
  for (int i = 0; i < 800 && !c.connection().peerClosed(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(c.connection().peerClosed());
  const auto links = c.connection().generation();
  data = Value("kvtalice,a1");
  EXPECT_TRUE(c.Execute(kCmdLogin, data));
  EXPECT_EQ(c.connection().generation(), links + 1);
  EXPECT_TRUE(c.connection().encrypted());
  // An idle encrypted link does not hold up draining.
  EXPECT_TRUE(server->drain(5s));
  for (int i = 0; i < 100 && !c.connection().peerClosed(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(c.connection().peerClosed());
}

TEST_F(TlsServiceTest, OldServersGetPlainTextOnlyWhenAllowed) {
  // A server without TLS, as the old ones are.
  ServerOptions old;
  old.home = local / "old";
  old.listenAddress = "127.0.0.1";
  old.port = 0;
  RemoteServer oldServer(old);
  oldServer.start();
  Value info;
  info.set("cmd.index", static_cast<int>(kCmdServiceInfo));
  info.set("cmd.data", "");
  auto ask = [&](TcpStream& s) {
    s.writeAll(encodeFrame(encodeMessage(info)), 5s);
    const std::string payload = receiveFrame([&](char* out, std::size_t n) { s.readExact(out, n, 5s); }, [] {});
    return decodeMessage(payload).getBool("__result.result");
  };

  TcpStream stream;
  stream.connect("127.0.0.1", oldServer.port(), 5s, LinkSecurity::TlsOrPlain, verified());
  EXPECT_FALSE(stream.encrypted());
  EXPECT_TRUE(ask(stream));
  // Required encryption: refused with the hint.
  EXPECT_EQ(errorOf([&] { stream.connect("127.0.0.1", oldServer.port(), 5s, LinkSecurity::Tls, verified()); }),
            msg::tlsHandshakeFailed("127.0.0.1:" + std::to_string(oldServer.port())));
  // A TLS server is still encrypted, and a certificate that fails is never traded for plain text.
  stream.connect("127.0.0.1", server->port(), 5s, LinkSecurity::TlsOrPlain, verified());
  EXPECT_TRUE(stream.encrypted());
  EXPECT_TRUE(ask(stream));
  TempCertificateAuthority otherCa("Other CA");
  otherCa.writeCertificate(certs / "other-ca.crt");
  EXPECT_EQ(errorOf([&] {
              stream.connect("127.0.0.1", server->port(), 5s, LinkSecurity::TlsOrPlain, verified(certs / "other-ca.crt"));
            }),
            msg::tlsUntrusted(endpoint()));
  EXPECT_FALSE(stream.isOpen());
}
