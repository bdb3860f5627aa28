// The client against the real service on loopback: every command, the file
// rules, the transfer edge cases and hostile peers, over each store (SQLite in
// the home, PostgreSQL).
#include <netinet/in.h>
#include <netinet/tcp.h>

#include <gtest/gtest.h>

#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <regex>
#include <thread>

#include "common/text.h"
#include "net/codec.h"
#include "net/eventclient.h"
#include "net/frame.h"
#include "net/neterror.h"
#include "net/remoteclient.h"
#include "net/server.h"
#include "pgtestdb.h"
#include "support/testsupport.h"

using namespace corvane::net;
using corvane::testing::TempDir;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Runs every test once per store kind. SetUp gives each test its own home TempDir and, for
// PostgreSQL, a fresh database whose name stays in `database` for tests that alter it. storeUrl
// stays empty for SQLite, which means the store in the home. The server is started last, on a port
// the system picks.
class ServiceTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    if (GetParam() == StoreKind::Postgres) {
      CORVANE_REQUIRE_POSTGRES();
      storeUrl = corvane::testing::freshPgDatabase(&database);
    }
    startServer();
  }

  // The 1500 ms idle time-out keeps the time-out tests short. The cap of 16 connections is what
  // HalfFramesTimeOutAndConnectionsAreCapped fills. Log lines are gathered under logMutex because
  // logged() reads them from the test thread.
  ServerOptions serverOptions() {
    ServerOptions options;
    options.home = home.path();
    options.store = storeUrl;
    options.listenAddress = "127.0.0.1";
    options.port = 0;
    options.idleTimeout = 1500ms;
    options.maxConnections = 16;
    options.requestLog = [this](const std::string& line) {
      std::lock_guard lock(logMutex);
      logLines.push_back(line);
    };
    return options;
  }

  void startServer() {
    server = std::make_unique<RemoteServer>(serverOptions());
    server->start();
  }

  // The user's archive copy as stored ("<none>" when there is none).
  std::string storedCopy(const std::string& user) {
    ServiceStore& store = server->core().store();
    std::string all;
    for (;;) {
      const auto piece = store.readArchive(user, static_cast<std::int64_t>(all.size()), 1 << 20);
      if (!piece) return "<none>";
      all += piece->bytes;
      if (piece->bytes.empty() || static_cast<std::int64_t>(all.size()) >= piece->total) return all;
    }
  }

  // Seeds a stored copy directly through the store, bypassing the network, so tests can see
  // whether a later upload replaced it.
  void putCopy(const std::string& user, const std::string& bytes) {
    auto upload = server->core().store().beginUpload(user);
    upload->write(bytes);
    upload->commit();
  }

  std::vector<std::string> logged() {
    std::lock_guard lock(logMutex);
    return logLines;
  }

  // Gives every call a new client with a 10 s read timeout, so no link state carries over between
  // requests.
  TRemoteServerDIOCPImpl client() {
    TRemoteServerDIOCPImpl c;
    c.setHost("127.0.0.1");
    c.setPort(server->port());
    c.connection().setReadTimeout(10s);
    return c;
  }

  // Execute replaces the request value with the reply in place, and that value is copied out when
  // asked for. A false result is a refusal. A NetError is not caught here; callers wrap the call
  // in errorOf when they expect one.
  bool execute(int command, const std::string& text, Value* reply = nullptr) {
    auto c = client();
    Value data(text);
    const bool ok = c.Execute(command, data);
    if (reply) *reply = data;
    return ok;
  }

  // The last bracketed field is the client key the service checks; a different key is refused in
  // AccountRequests. ASSERT_TRUE in this void helper only returns from the helper.
  void addUser(const std::string& name, const std::string& password) {
    Value reply;
    ASSERT_TRUE(execute(kCmdCreateAccount,
                        name + "," + password + ",[12345],[13800000000],[a@b.c],[mac],[" + kClientKey + "]", &reply))
        << reply.asString();
  }

  // A file channel logged in as `login` ("kvtname,password"; empty: not logged in).
  struct Channel {
    ServiceConnection conn;
    TDiocpFileOperator files{&conn};
    std::vector<Value> sent;
  };
  std::unique_ptr<Channel> channel(const std::string& login) {
    auto ch = std::make_unique<Channel>();
    ch->conn.setHost("127.0.0.1");
    ch->conn.setPort(server->port());
    ch->conn.setReadTimeout(10s);
    // Every message the channel sends is recorded, so tests can count logins and transfer pieces
    // by their cmd.index.
    ch->conn.onSend = [c = ch.get()](const Value& m) { c->sent.push_back(m); };
    ch->files.setLogin(login);
    return ch;
  }

  // A bare TCP stream for writing hand-made bytes that no client would send.
  TcpStream raw() {
    TcpStream s;
    s.connect("127.0.0.1", server->port(), 5s);
    return s;
  }

  // Any NetError from reading one byte within 5 s counts as the peer having closed the link. A
  // byte arriving means it is still open.
  static bool closedByPeer(TcpStream& s) {
    char c;
    try {
      s.readExact(&c, 1, 5s);
    } catch (const NetError&) {
      return true;
    }
    return false;
  }

  // receiveFrame pulls exact byte counts through the first callback. `compressed` picks the
  // decoder: replies the service could not compress are read with the plain one.
  static Value readReply(TcpStream& s, bool compressed = true) {
    const std::string payload = receiveFrame([&](char* out, std::size_t n) { s.readExact(out, n, 10s); }, [] {});
    return compressed ? decodeMessage(payload) : decodePlainMessage(payload);
  }

  // Returns the NetError text, or "<no error>" when f completes. Other exception types pass
  // through.
  std::string errorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const NetError& e) {
      return e.what();
    }
    return "<no error>";
  }

  // home is the server's data folder; local holds the client's files.
  TempDir home, local;
  std::string storeUrl, database;  // PostgreSQL: the test's own database
  std::unique_ptr<RemoteServer> server;
  std::mutex logMutex;
  std::vector<std::string> logLines;
};

// A second service over the same store, on another loopback address and the same port.
std::unique_ptr<RemoteServer> twinOf(const RemoteServer& first, ServerOptions options, const std::string& address) {
  options.listenAddress = address;
  options.port = first.port();
  auto twin = std::make_unique<RemoteServer>(options);
  twin->start();
  return twin;
}

// Gives the instantiated tests readable name suffixes instead of parameter indices.
std::string storeName(const ::testing::TestParamInfo<StoreKind>& info) {
  return info.param == StoreKind::Postgres ? "Postgres" : "Sqlite";
}

// Fills bytes with (i * 131 + seed) % 251, so every byte is below 251 and a different seed gives
// different contents. Tests can thus tell which upload was stored. For seed 2, the first bytes are
// 2, 133, 13.
std::string pattern(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed) % 251);
  return s;
}

// Keeps only the recorded messages with the given cmd.index, such as the upload pieces of one
// transfer.
std::vector<Value> withIndex(const std::vector<Value>& sent, int index) {
  std::vector<Value> out;
  for (const auto& m : sent)
    if (m.getInt("cmd.index") == index) out.push_back(m);
  return out;
}

}  // namespace

// The cases run in order and depend on each other. "kvtALICE" collides with "kvtalice", so names
// compare without case. After the password changes to new1, the earlier password secret1 is
// refused.
TEST_P(ServiceTest, AccountRequests) {
  addUser("kvtalice", "secret1");
  Value reply;
  struct Case {
    int command;
    std::string text;
    bool ok;
    std::string data;
  } cases[] = {
      {kCmdCreateAccount, "kvtALICE,x,[1],[2],[3],[mac],[CorvaneClient]", false, "用户名已存在!"},
      {kCmdCreateAccount, "kvtbob,x,[1],[2],[3],[mac],[OtherClient12]", false, "客户端版本不正确,请升级!"},
      {kCmdCreateAccount, "kvt张三,x,[1],[2],[3],[mac],[CorvaneClient]", false, "用户名只支持数字和字母组合,最多20位!"},
      {kCmdCreateAccount, "kvtb/../c,x,[1],[2],[3],[mac],[CorvaneClient]", false, "用户名只支持数字和字母组合,最多20位!"},
      {kCmdCreateAccount, "kvtbob,,[1],[2],[3],[mac],[CorvaneClient]", false, "密码不能为空,最多128位!"},
      {kCmdCreateAccount, "kvtbob,x", false, "请求数据格式错误!"},
      {kCmdLogin, "kvtalice,wrong", false, "errPass,密码错误!"},
      {kCmdLogin, "kvtnobody,secret1", false, "用户不存在!"},
      {kCmdChangePassword, "kvtalice,wrong,new1", false, "原密码错误!"},
      {kCmdChangePassword, "kvtalice,secret1", false, "请求数据格式错误!"},
      {kCmdChangePassword, "kvtalice,secret1,new1", true, ""},
      {kCmdLogin, "kvtalice,secret1", false, "errPass,密码错误!"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(execute(c.command, c.text, &reply), c.ok) << c.text;
    EXPECT_EQ(reply.asString(), c.data) << c.text;
  }
  // A successful login replies with an array whose first record carries the name as it was
  // registered, not as it was typed.
  ASSERT_TRUE(execute(kCmdLogin, "kvtAlice,new1", &reply));
  ASSERT_EQ(reply.kind(), Value::Kind::Array);
  EXPECT_EQ(reply.items().at(0).getString("sname"), "kvtalice");  // the stored spelling
}

TEST_P(ServiceTest, UnknownCommandRaisesTheServiceText) {
  // An unknown command does not come back as a false result; it raises a NetError carrying the
  // service's text.
  EXPECT_EQ(errorOf([&] { execute(77, "x"); }), "未知的命令[77]!");
}

TEST_P(ServiceTest, EventDrivenLogin) {
  addUser("kvtalice", "secret1");
  // The event client is given the name without its prefix. The loop polls for up to 500 × 10 ms,
  // so 5 s. outcome 2 means refused with a text and 3 refused with none; a wrong password is
  // expected to give 2.
  for (const auto& [password, accepted] : {std::pair{"secret1", true}, std::pair{"nope", false}}) {
    EventLoginClient login;
    std::atomic<int> outcome{0};
    login.onLoggedIn = [&] { outcome = 1; };
    login.onRefused = [&](const std::string& text) { outcome = text.empty() ? 3 : 2; };
    login.login("127.0.0.1", server->port(), "alice", password);
    for (int i = 0; i < 500 && outcome == 0; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(outcome, accepted ? 1 : 2);
    EXPECT_EQ(login.loggedIn(), accepted);
  }
}

TEST_P(ServiceTest, FileRulesPerUser) {
  addUser("kvtalice", "a1");
  addUser("kvtbob", "b1");
  // The shared file is written straight into the home. Alice's log is uploaded first, so the
  // download cases below have something to fetch.
  fs::create_directories(home / "data");
  corvane::writeFileBytes(home / "data" / "sxf.db", pattern(5000, 1));
  const fs::path mine = local.write("Log.mt3", pattern(3000, 2));

  auto alice = channel("kvtalice,a1");
  auto bob = channel("kvtbob,b1");
  auto anonymous = channel("");
  EXPECT_EQ(alice->files.UploadFile("kvtlog\\kvtalice\\Log.mt3", mine), 3000);

  // Downloads accept any letter case, backslashes, "./" and doubled separators. The shared file
  // cannot be uploaded. Another user's folder is refused both ways. "..", absolute paths, a
  // leading backslash and a drive prefix are rejected as bad names. An anonymous channel must log
  // in first.
  struct Case {
    TDiocpFileOperator* who;
    std::string remote;
    bool upload;
    std::string error;  // empty: allowed
  } cases[] = {
      {&alice->files, "data/sxf.db", false, ""},
      {&alice->files, "DATA\\SXF.DB", false, ""},
      {&alice->files, "./data//sxf.db", false, ""},
      {&alice->files, "data/sxf.db", true, "文件[data/sxf.db]不允许上传!"},
      {&alice->files, "kvtlog/KVTALICE/log.mt3", false, ""},
      {&bob->files, "kvtlog\\kvtalice\\Log.mt3", false, "无权访问文件[kvtlog\\kvtalice\\Log.mt3]!"},
      {&bob->files, "kvtlog\\kvtalice\\Log.mt3", true, "无权访问文件[kvtlog\\kvtalice\\Log.mt3]!"},
      {&bob->files, "kvtlog\\kvtbob\\..\\kvtalice\\Log.mt3", false,
       "错误的文件名[kvtlog\\kvtbob\\..\\kvtalice\\Log.mt3]!"},
      {&alice->files, "/etc/passwd", false, "错误的文件名[/etc/passwd]!"},
      {&alice->files, "\\kvtlog\\kvtalice\\Log.mt3", false, "错误的文件名[\\kvtlog\\kvtalice\\Log.mt3]!"},
      {&alice->files, "C:kvtlog\\kvtalice\\Log.mt3", false, "错误的文件名[C:kvtlog\\kvtalice\\Log.mt3]!"},
      {&alice->files, "accounts.db", false, "无权访问文件[accounts.db]!"},
      {&anonymous->files, "data/sxf.db", false, "请先登录!"},
  };
  for (const auto& c : cases) {
    const fs::path target = local / "got.bin";
    // The target is removed before each case, so no case can read a file left by the one before
    // it.
    fs::remove(target);
    const std::string error = errorOf([&] {
      if (c.upload) c.who->UploadFile(c.remote, mine);
      else c.who->DownFile(c.remote, target);
    });
    EXPECT_EQ(error, c.error.empty() ? "<no error>" : c.error) << c.remote;
  }
  // None of the refused attempts touched alice's stored copy.
  EXPECT_EQ(storedCopy("kvtalice"), pattern(3000, 2));
  // A name other than Log.mt3 in the user's own folder is refused as not accessible. Bob's absent
  // Log.mt3 is instead reported as missing.
  EXPECT_EQ(errorOf([&] { alice->files.DownFile("kvtlog/kvtalice/missing.db", local / "x"); }),
            "无权访问文件[kvtlog/kvtalice/missing.db]!");
  EXPECT_EQ(errorOf([&] { bob->files.DownFile("kvtlog/kvtbob/Log.mt3", local / "x"); }),
            "远程文件[kvtlog/kvtbob/Log.mt3]不存在!");
  EXPECT_EQ(errorOf([&] { alice->files.UploadFile("kvtlog/kvtalice/Log.mt3", local / "none.mt3"); }),
            "指定的文件[" + (local / "none.mt3").string() + "]不存在");
  // An operator built without a connection fails before any network use.
  EXPECT_EQ(errorOf([&] { TDiocpFileOperator none; none.readFileINfo("data/sxf.db"); }),
            "缺少CoderSocket操作接口!");
}

TEST_P(ServiceTest, UploadInThreePiecesThenDownloadBack) {
  addUser("kvtalice", "a1");
  const std::string content = pattern(2'500'000, 3);
  const fs::path file = local.write("Log.mt3", content);
  auto ch = channel("kvtalice,a1");
  // 2,500,000 bytes go up in 1 MiB pieces: 1,048,576 + 1,048,576 + 402,848, starting at 0,
  // 1,048,576 and 2,097,152. Only the last piece sets eof.
  EXPECT_EQ(ch->files.UploadFile("kvtlog\\kvtalice\\Log.mt3", file), 2'500'000);

  const auto pieces = withIndex(ch->sent, kCmdUpload);
  ASSERT_EQ(pieces.size(), 3u);
  const std::int64_t sizes[] = {1'048'576, 1'048'576, 402'848};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pieces[i].getInt("size"), sizes[i]);
    EXPECT_EQ(pieces[i].getInt("start"), i * 1'048'576);
    EXPECT_EQ(pieces[i].getBool("eof"), i == 2);
    EXPECT_EQ(pieces[i].getString("cmd.namespace"), "fileaccess");
  }
  EXPECT_EQ(withIndex(ch->sent, kCmdLogin).size(), 1u);  // the channel's login, once

  const RemoteFileInfo info = ch->files.readFileINfo("kvtlog\\kvtalice\\Log.mt3");
  EXPECT_EQ(info.size, 2'500'000);
  // The service's checksum for the stored copy matches the local file's, as fileChecksum computes
  // it.
  EXPECT_EQ(info.checksum, fileChecksum(file));

  const fs::path back = local / "sub" / "back.mt3";
  // The target folder "sub" does not exist yet. The three download requests mirror the three
  // upload pieces, and no ".part" file is left once the download completes.
  ch->files.DownFile("kvtlog\\kvtalice\\Log.mt3", back);
  std::string got;
  corvane::readFileBytes(back, got);
  EXPECT_EQ(got, content);
  EXPECT_EQ(withIndex(ch->sent, kCmdDownload).size(), 3u);
  EXPECT_FALSE(fs::exists(local / "sub" / "back.mt3.part"));
}

TEST_P(ServiceTest, EqualChecksumSkipsTheTransferAndEmptyFileSendsNothing) {
  addUser("kvtalice", "a1");
  fs::create_directories(home / "data");
  corvane::writeFileBytes(home / "data" / "sxf.db", pattern(10'000, 4));
  const fs::path target = local.write("sxf.db", pattern(10'000, 4));
  auto ch = channel("kvtalice,a1");
  // The local file already equals the remote one, so only the file-info request goes out and no
  // download follows.
  ch->files.DownFile("data/sxf.db", target);
  EXPECT_EQ(withIndex(ch->sent, kCmdFileInfo).size(), 1u);
  EXPECT_TRUE(withIndex(ch->sent, kCmdDownload).empty());

  ch->sent.clear();
  // An empty file returns 0 without sending anything, not even the channel's login.
  EXPECT_EQ(ch->files.UploadFile("kvtlog/kvtalice/Log.mt3", local.write("empty.mt3", "")), 0);
  EXPECT_TRUE(ch->sent.empty());
}

TEST_P(ServiceTest, ChannelLogsInAgainAfterReconnecting) {
  addUser("kvtalice", "a1");
  fs::create_directories(home / "data");
  corvane::writeFileBytes(home / "data" / "sxf.db", "abc");
  auto ch = channel("kvtalice,a1");
  EXPECT_EQ(ch->files.readFileINfo("data/sxf.db").size, 3);
  // After the link is closed, the next request opens a new link and logs in again, which makes two
  // logins.
  ch->conn.close();
  EXPECT_EQ(ch->files.readFileINfo("data/sxf.db").size, 3);
  EXPECT_EQ(withIndex(ch->sent, kCmdLogin).size(), 2u);
  // A wrong password on a channel surfaces as a NetError with the login refusal's text.
  EXPECT_EQ(errorOf([&] { channel("kvtalice,bad")->files.readFileINfo("data/sxf.db"); }), "errPass,密码错误!");
}

TEST_P(ServiceTest, InterruptedUploadKeepsTheStoredCopy) {
  addUser("kvtalice", "a1");
  putCopy("kvtalice", "old copy");
  {
    auto ch = channel("kvtalice,a1");
    Value piece;
    piece.set("cmd.namespace", "fileaccess");
    piece.set("cmd.index", static_cast<int>(kCmdUpload));
    piece.set("fileName", "kvtlog/kvtalice/Log.mt3");
    piece.set("start", 0);
    piece.set("data", Value::binary("new da"));
    piece.set("size", 6);
    piece.set("eof", false);
    // The channel logs in on its first use; a file-info request is the cheapest way to trigger
    // that.
    ch->files.readFileINfo("data/sxf.db");  // logs the channel in
    EXPECT_TRUE(ch->conn.request(piece).getBool("__result.result"));
    // Six bytes are held, so a piece starting at 100 leaves a gap. It is refused and the upload is
    // dropped. The piece at 0 that follows begins a new upload.
    piece.set("start", 100);  // a gap is refused and drops the upload
    EXPECT_EQ(ch->conn.request(piece).getString("__result.msg"), "上传数据不连续!");
    piece.set("start", 0);
    EXPECT_TRUE(ch->conn.request(piece).getBool("__result.result"));
  }  // the connection goes away before "eof"
  if (GetParam() == StoreKind::Sqlite) {
    // The file store's temporary upload file goes with the connection.
    const fs::path folder = home / "kvtlog" / "kvtalice";
    auto entries = [&] { return std::distance(fs::directory_iterator(folder), fs::directory_iterator()); };
    // Cleanup happens after the disconnect, so the folder is polled for up to 2 s until only the
    // stored copy remains.
    for (int i = 0; i < 200 && entries() > 1; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(entries(), 1);
  }
  // An upload that never reached eof leaves the earlier copy in place.
  EXPECT_EQ(storedCopy("kvtalice"), "old copy");
}

TEST_P(ServiceTest, EveryRequestLeavesOneLogLine) {
  addUser("kvtalice", "a1");
  auto ch = channel("kvtalice,a1");
  ch->files.UploadFile("kvtlog/kvtalice/Log.mt3", local.write("Log.mt3", pattern(1000, 5)));
  EXPECT_FALSE(execute(kCmdLogin, "kvtalice,wrong"));
  EXPECT_EQ(errorOf([&] { execute(77, "x"); }), "未知的命令[77]!");

  // Each line holds a UTC timestamp with milliseconds, the peer, the user ("-" when the link is
  // not logged in), the command name, bytes in and out, the elapsed time to one decimal, and the
  // result. Refusals are quoted.
  const std::regex shape(
      R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z peer=127\.0\.0\.1:\d+ user=(\S+) cmd=(\S+) bytes=(\d+)/(\d+) ms=\d+\.\d (.*))");
  struct Expected {
    const char* user;
    const char* command;
    const char* result;
  } expected[] = {
      {"-", "register", "result=ok"},
      {"kvtalice", "login", "result=ok"},
      {"kvtalice", "upload", "result=ok"},
      {"-", "login", "result=\"errPass,密码错误!\""},
      {"-", "77", "result=\"未知的命令[77]!\""},
  };
  const auto lines = logged();
  ASSERT_EQ(lines.size(), std::size(expected));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, shape)) << lines[i];
    EXPECT_EQ(m[1], expected[i].user) << lines[i];
    EXPECT_EQ(m[2], expected[i].command) << lines[i];
    EXPECT_GT(std::stoll(m[3]), 0) << lines[i];
    EXPECT_GT(std::stoll(m[4]), 0) << lines[i];
    EXPECT_EQ(m[5], expected[i].result) << lines[i];
  }
}

TEST_P(ServiceTest, FrameAndFileSizeLimits) {
  // Restarts with a 2 MiB frame limit and a 1,500,000-byte upload limit. The 2,500,000-byte file
  // is then refused and leaves nothing stored, while a 1,400,000-byte file fits.
  server->stop();
  ServerOptions options = serverOptions();
  options.maxFrameBytes = 2u << 20;
  options.limits.maxUploadBytes = 1'500'000;
  server = std::make_unique<RemoteServer>(options);
  server->start();
  addUser("kvtalice", "a1");
  auto ch = channel("kvtalice,a1");
  EXPECT_EQ(errorOf([&] { ch->files.UploadFile("kvtlog/kvtalice/Log.mt3", local.write("big", pattern(2'500'000, 6))); }),
            "上传文件太大!");
  EXPECT_EQ(storedCopy("kvtalice"), "<none>");
  EXPECT_EQ(ch->files.UploadFile("kvtlog/kvtalice/Log.mt3", local.write("fits", pattern(1'400'000, 7))), 1'400'000);
  EXPECT_EQ(storedCopy("kvtalice"), pattern(1'400'000, 7));

  // A frame announcing more than the limit: the link is cut at its header.
  TcpStream s = raw();
  // Only the header is written. It announces a payload one byte over the frame limit, so the
  // service must act on the header alone, which counts as a protocol error.
  s.writeAll(encodeHeader(std::string((2u << 20) + 1, 'x')), 5s);
  EXPECT_TRUE(closedByPeer(s));
  EXPECT_GE(server->stats().protocolErrors, 1u);
}

TEST_P(ServiceTest, DrainingLetsUploadsFinishAndTakesNoNewConnections) {
  addUser("kvtalice", "a1");
  const std::string content = pattern(300'000, 8);
  // The idle channel has logged in but started no transfer. The busy channel holds the first
  // 100,000 bytes of an unfinished upload.
  auto idle = channel("kvtalice,a1");
  idle->files.readFileINfo("data/sxf.db");
  auto busy = channel("kvtalice,a1");
  busy->files.readFileINfo("data/sxf.db");
  Value piece;
  piece.set("cmd.namespace", "fileaccess");
  piece.set("cmd.index", static_cast<int>(kCmdUpload));
  piece.set("fileName", "kvtlog/kvtalice/Log.mt3");
  piece.set("start", 0);
  piece.set("data", Value::binary(content.substr(0, 100'000)));
  piece.set("size", 100'000);
  piece.set("eof", false);
  ASSERT_TRUE(busy->conn.request(piece).getBool("__result.result"));

  std::atomic<int> drained{-1};
  // drain runs on its own thread because it blocks while the upload is open. drained stays -1
  // until it returns, 1 for true and 0 for false, with a 20 s bound.
  std::thread drainer([&] { drained = server->drain(20s) ? 1 : 0; });
  for (int i = 0; i < 500 && !idle->conn.peerClosed(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(idle->conn.peerClosed());  // nothing started there: closed at once
  // While draining, the service no longer accepts new connections.
  EXPECT_FALSE(canConnect("127.0.0.1", server->port(), 500ms));
  EXPECT_EQ(drained, -1);  // the upload holds the service

  piece.set("start", 100'000);
  piece.set("data", Value::binary(content.substr(100'000)));
  piece.set("size", 200'000);
  piece.set("eof", true);
  // The last piece completes the upload, which lets drain return true; the copy is then whole.
  EXPECT_TRUE(busy->conn.request(piece).getBool("__result.result"));
  drainer.join();
  EXPECT_EQ(drained, 1);
  EXPECT_EQ(storedCopy("kvtalice"), content);
}

TEST_P(ServiceTest, TwoServicesOverOneStoreServeTheSameUsers) {
  // Both services share one store, so a user registered through the first can upload through the
  // second and download through the first. A password changed through the second takes effect on
  // the first.
  auto other = twinOf(*server, serverOptions(), "127.0.0.2");
  addUser("kvtalice", "a1");  // through the first
  auto there = channel("kvtalice,a1");
  there->conn.setHost("127.0.0.2");
  const fs::path file = local.write("Log.mt3", pattern(1'200'000, 9));
  EXPECT_EQ(there->files.UploadFile("kvtlog/kvtalice/Log.mt3", file), 1'200'000);
  auto here = channel("kvtalice,a1");
  here->files.DownFile("kvtlog/kvtalice/Log.mt3", local / "back.mt3");
  std::string back;
  corvane::readFileBytes(local / "back.mt3", back);
  EXPECT_EQ(back, pattern(1'200'000, 9));

  TRemoteServerDIOCPImpl c;
  c.setHost("127.0.0.2");
  // The twin listens on the same port number at 127.0.0.2.
  c.setPort(server->port());
  Value data("kvtalice,a1,b2");
  EXPECT_TRUE(c.Execute(kCmdChangePassword, data));
  EXPECT_EQ(errorOf([&] { channel("kvtalice,a1")->files.readFileINfo("data/sxf.db"); }), "errPass,密码错误!");
  EXPECT_EQ(channel("kvtalice,b2")->files.readFileINfo("kvtlog/kvtalice/Log.mt3").size, 1'200'000);
}

// The onSend hook stops the first server right after the second piece is sent. It first checks
// that the stored copy is still the old one. The channel then moves to its alternate host and
// starts over from offset 0: two pieces plus three gives five, with one login on each host.
TEST_P(ServiceTest, AnUploadCutOffByAServiceThatWentAwayFinishesOnTheNextHost) {
  addUser("kvtalice", "a1");
  putCopy("kvtalice", "old copy");
  auto other = twinOf(*server, serverOptions(), "127.0.0.2");
  auto ch = channel("kvtalice,a1");
  ch->conn.setAlternateHosts({"127.0.0.2"});
  const std::string content = pattern(2'500'000, 10);
  const fs::path file = local.write("Log.mt3", content);
  int pieces = 0;
  ch->conn.onSend = [&](const Value& m) {
    ch->sent.push_back(m);
    if (m.getInt("cmd.index") == kCmdUpload && ++pieces == 2) {
      server->stop();  // the first host goes away in the middle of the upload
      EXPECT_EQ(storedCopy("kvtalice"), "old copy");
    }
  };
  EXPECT_EQ(ch->files.UploadFile("kvtlog\\kvtalice\\Log.mt3", file), 2'500'000);
  EXPECT_EQ(ch->conn.host(), "127.0.0.2");
  EXPECT_EQ(withIndex(ch->sent, kCmdLogin).size(), 2u);   // once on each host
  EXPECT_EQ(withIndex(ch->sent, kCmdUpload).size(), 5u);  // two, then all three again
  EXPECT_EQ(storedCopy("kvtalice"), content);
}

// Takes connections on host:port and drops each at once, as a killed instance does
// for a moment: its listening socket outlives the links it had.
class DroppingListener {
 public:
  // The io_context runs on its own thread. The destructor stops it and joins that thread before
  // the acceptor is destroyed.
  DroppingListener(const std::string& host, int port)
      : acceptor_(io_, asio::ip::tcp::endpoint(asio::ip::make_address(host), static_cast<unsigned short>(port))) {
    accept();
    runner_ = std::thread([this] { io_.run(); });
  }
  ~DroppingListener() {
    io_.stop();
    runner_.join();
  }

 private:
  // Each accepted link is closed at once and the next accept is armed. An error, as when the
  // context stops, ends the chain.
  void accept() {
    acceptor_.async_accept([this](const asio::error_code& ec, asio::ip::tcp::socket link) {
      if (ec) return;
      asio::error_code ignored;
      link.close(ignored);
      accept();
    });
  }
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  std::thread runner_;
};

// After the stop, a DroppingListener takes over the same port and keeps accepting. The
// expectations show that the client still moves to the alternate host rather than keep retrying
// the first, with the same counts as the case above.
TEST_P(ServiceTest, AfterALinkBreaksTheTransferStartsOverOnTheNextHostFirst) {
  addUser("kvtalice", "a1");
  auto other = twinOf(*server, serverOptions(), "127.0.0.2");
  const int port = server->port();
  auto ch = channel("kvtalice,a1");
  ch->conn.setAlternateHosts({"127.0.0.2"});
  const std::string content = pattern(2'500'000, 11);
  const fs::path file = local.write("Log.mt3", content);
  std::unique_ptr<DroppingListener> dying;
  int pieces = 0;
  ch->conn.onSend = [&](const Value& m) {
    ch->sent.push_back(m);
    if (m.getInt("cmd.index") == kCmdUpload && ++pieces == 2) {
      server->stop();  // the links to the first host break, yet it still takes new ones
      dying = std::make_unique<DroppingListener>("127.0.0.1", port);
    }
  };
  EXPECT_EQ(ch->files.UploadFile("kvtlog\\kvtalice\\Log.mt3", file), 2'500'000);
  EXPECT_EQ(ch->conn.host(), "127.0.0.2");
  EXPECT_EQ(withIndex(ch->sent, kCmdLogin).size(), 2u);
  EXPECT_EQ(withIndex(ch->sent, kCmdUpload).size(), 5u);  // two, then all three again
  EXPECT_EQ(storedCopy("kvtalice"), content);
}

// Answers logins and upload pieces as the service does, keeping each upload in its
// link, and hangs up the first link right after the reply to its first piece.
class HangingUpService {
 public:
  // Port 0 lets the system pick the port. Links are served one at a time on a single thread, with
  // blocking accepts.
  HangingUpService() : acceptor_(io_, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    runner_ = std::thread([this] { serve(); });
  }
  // stopping_ is set first. The connection made next wakes the blocking accept, and the loop ends
  // once that link's talk throws.
  ~HangingUpService() {
    stopping_ = true;
    canConnect("127.0.0.1", port(), 1s);  // wakes the accept
    runner_.join();
  }
  int port() const { return acceptor_.local_endpoint().port(); }
  std::string uploaded() {
    std::lock_guard lock(mutex_);
    return uploaded_;
  }

 private:
  void serve() {
    // links counts from 1, so only the first link hangs up.
    for (int links = 1; !stopping_; ++links) {
      asio::ip::tcp::socket link(io_);
      acceptor_.accept(link);
      try {
        talk(link, links == 1);
      } catch (const std::exception&) {
        // the client went away
      }
    }
  }
  // Every message gets result true, except an upload piece whose start differs from the bytes
  // held. That piece resets the upload and is refused, as the service does. A start of 0 always
  // begins a new upload, and eof moves the bytes to uploaded_ under the mutex.
  void talk(asio::ip::tcp::socket& link, bool hangUp) {
    std::optional<std::string> upload;
    for (;;) {
      const Value m = decodeMessage(
          receiveFrame([&](char* out, std::size_t n) { asio::read(link, asio::buffer(out, n)); }, [] {}));
      Value reply;
      reply.set("__result.result", true);
      const bool piece = m.getInt("cmd.index") == kCmdUpload;
      if (piece) {
        if (m.getInt("start") == 0) upload.emplace();
        if (!upload || static_cast<std::int64_t>(upload->size()) != m.getInt("start")) {
          upload.reset();
          reply.set("__result.result", false);
          reply.set("__result.msg", "上传数据不连续!");
        } else {
          *upload += m.find("data")->bytes();
          if (m.getBool("eof")) {
            std::lock_guard lock(mutex_);
            uploaded_ = *std::exchange(upload, std::nullopt);
          }
        }
      }
      const std::string frame = encodeFrame(encodeMessage(reply));
      if (piece && hangUp) {
        // Held back and sent with the end of the stream in one segment: the client
        // finds the link closed as soon as it has read the reply.
        const int on = 1;
        ::setsockopt(link.native_handle(), IPPROTO_TCP, TCP_CORK, &on, sizeof on);
        asio::write(link, asio::buffer(frame));
        link.shutdown(asio::ip::tcp::socket::shutdown_send);
        char byte = 0;
        asio::error_code ignored;
        // Waits for the client to close, so the link is not torn down from this side first.
        asio::read(link, asio::buffer(&byte, 1), ignored);  // until the client closes
        return;
      }
      asio::write(link, asio::buffer(frame));
    }
  }
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  std::thread runner_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::string uploaded_;
};

TEST(FileChannel, AnUploadWhoseLinkIsGoneBetweenPiecesStartsOverOnANewLink) {
  HangingUpService service;
  TempDir local;
  ServiceConnection conn("127.0.0.1", service.port());
  conn.setReadTimeout(10s);
  std::vector<Value> sent;
  conn.onSend = [&](const Value& m) { sent.push_back(m); };
  TDiocpFileOperator files(&conn);
  files.setLogin("kvtalice,a1");
  const std::string content = pattern(2'500'000, 12);
  const fs::path file = local.write("Log.mt3", content);
  // The first link carries one piece and then closes. A new link logs in and sends all three
  // pieces again.
  EXPECT_EQ(files.UploadFile("kvtlog\\kvtalice\\Log.mt3", file), 2'500'000);
  EXPECT_EQ(service.uploaded(), content);
  EXPECT_EQ(withIndex(sent, kCmdLogin).size(), 2u);   // no login on a link that could not carry the rest
  EXPECT_EQ(withIndex(sent, kCmdUpload).size(), 4u);  // one, then all three again
}

TEST_P(ServiceTest, HostsThatDoNotAnswerArePassedOver) {
  addUser("kvtalice", "a1");
  fs::create_directories(home / "data");
  corvane::writeFileBytes(home / "data" / "sxf.db", "fees");
  ServiceConnection conn("127.0.0.3", server->port());  // nothing listens on these two
  conn.setAlternateHosts({"127.0.0.4", "127.0.0.1"});
  TDiocpFileOperator files(&conn);
  files.setLogin("kvtalice,a1");
  EXPECT_EQ(files.readFileINfo("data/sxf.db").size, 4);
  EXPECT_EQ(conn.host(), "127.0.0.1");  // and it stays there
  EXPECT_EQ(files.readFileINfo("data/sxf.db").size, 4);
  // generation 1 shows that one link was opened in all, and the second request reused it.
  EXPECT_EQ(conn.generation(), 1u);

  server->stop();
  conn.close();
  // With every host refusing, the error is the connect-stage text for a refused connection.
  EXPECT_EQ(errorOf([&] { files.readFileINfo("data/sxf.db"); }), "无法连接账户服务，请检查网络或服务器设置后重试。");
}

// The file store only: temporary files of a crashed run. (PostgreSQL uploads
// gather in anonymous files that vanish with the process.)
class SqliteServiceTest : public ServiceTest {};

TEST_P(SqliteServiceTest, UploadLeftOverByACrashIsRemovedAtStart) {
  const fs::path folder = home / "kvtlog" / "kvtbob";
  fs::create_directories(folder);
  corvane::writeFileBytes(folder / "Log.mt3", "stored");
  corvane::writeFileBytes(folder / "Log.mt3.upload7", "half");
  server->stop();
  // The old server is destroyed before the new one starts, so it no longer holds the home or the
  // port.
  server.reset();
  startServer();  // a new run of the service over the same folder
  EXPECT_FALSE(fs::exists(folder / "Log.mt3.upload7"));
  std::string content;
  corvane::readFileBytes(folder / "Log.mt3", content);
  EXPECT_EQ(content, "stored");
}

// Each case sends its bytes on a fresh raw link. Where a reply is expected, it is read and
// checked. The link must then be closed by the service, and a normal login over another link must
// still succeed.
TEST_P(ServiceTest, HostilePeersAreCutOffAndOthersKeepBeingServed) {
  addUser("kvtalice", "a1");
  std::string badChecksum = encodeFrame(encodeMessage(Value("x")));
  badChecksum[2] = static_cast<char>(badChecksum[2] + 1);
  std::string oversize = encodeHeader("");
  oversize[7] = static_cast<char>(0xA0), oversize[9] = 1;
  const std::string garbageMsgpack = encodeFrame(deflateZlib("\xc1\xc1\xc1"));
  const std::string zipBomb = encodeFrame(deflateZlib(std::string(kMaxInflatedSize + 1, 'z')));
  const std::string notZlib = encodeFrame("plain text, not a zlib stream");

  struct Case {
    const char* name;
    std::string bytes;
    std::string reply;  // expected refusal text, empty: no reply, just closed
  } cases[] = {
      {"bad tag", "\x11\x22garbage-garbage", ""},
      {"oversize length", oversize, ""},
      {"garbage MessagePack", garbageMsgpack, msg::kBadMessage},
      {"zip bomb", zipBomb, msg::kBadCompression},
      {"not compressed", notZlib, msg::kBadCompression},
  };
  // Each case also feeds the protocolErrors count checked at the end.
  for (const auto& c : cases) {
    TcpStream s = raw();
    s.writeAll(c.bytes, 5s);
    if (!c.reply.empty()) {
      const Value reply = readReply(s);
      EXPECT_FALSE(reply.getBool("__result.result")) << c.name;
      EXPECT_EQ(reply.getString("__result.msg"), c.reply) << c.name;
    }
    EXPECT_TRUE(closedByPeer(s)) << c.name;
    EXPECT_TRUE(execute(kCmdLogin, "kvtalice,a1")) << "after " << c.name;
  }

  {  // a reply echoing a field too big for one frame: refused and cut off, the service lives on
    Value request;
    request.set("cmd.Index", static_cast<int>(kCmdEventLogin));
    request.set("requestID", std::string(kMaxPayload + 1, 'r'));
    TcpStream s = raw();
    s.writeAll(encodeFrame(encodeMessage(request)), 5s);
    EXPECT_EQ(readReply(s, false).getString("__result.msg"), msg::payloadTooLarge());
    EXPECT_TRUE(closedByPeer(s));
    EXPECT_TRUE(execute(kCmdLogin, "kvtalice,a1")) << "after an oversize reply";
  }
  {  // checksum errors: refused, the link stays until the third
    TcpStream s = raw();
    for (int i = 0; i < 3; ++i) {
      s.writeAll(badChecksum, 5s);
      EXPECT_EQ(readReply(s).getString("__result.msg"), msg::kBadChecksum);
    }
    EXPECT_TRUE(closedByPeer(s));
  }
  {  // password guessing
    // Four wrong passwords on one client are refused normally. The fifth is answered with the
    // too-many-failures text and the service hangs up. The next request opens exactly one new
    // link, so the generation rises by one.
    auto c = client();
    Value data;
    for (int i = 0; i < 4; ++i) {
      data = Value("kvtalice,guess");
      EXPECT_FALSE(c.Execute(kCmdLogin, data));
    }
    data = Value("kvtalice,guess");
    EXPECT_FALSE(c.Execute(kCmdLogin, data));
    EXPECT_EQ(data.asString(), "登录失败次数过多,连接已断开!");
    // The service hung up; the client notices and asks again over a new link.
    for (int i = 0; i < 500 && !c.connection().peerClosed(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(c.connection().peerClosed());
    const auto links = c.connection().generation();
    data = Value("kvtalice,a1");
    EXPECT_TRUE(c.Execute(kCmdLogin, data));
    EXPECT_EQ(c.connection().generation(), links + 1);
  }
  EXPECT_GE(server->stats().protocolErrors, 5u);
}

TEST_P(ServiceTest, HalfFramesTimeOutAndConnectionsAreCapped) {
  TcpStream half = raw();
  // Only the first 12 bytes of a frame are sent, so the service waits for the rest until its idle
  // time-out closes the link.
  half.writeAll(encodeFrame(encodeMessage(Value("x"))).substr(0, 12), 5s);
  // The half frame and these 15 idle links fill the fixture's cap of 16, so the seventeenth link
  // is closed and counted as refused.
  std::vector<TcpStream> idle(15);
  for (auto& s : idle) s.connect("127.0.0.1", server->port(), 5s);
  TcpStream over = raw();  // the seventeenth
  EXPECT_TRUE(closedByPeer(over));
  EXPECT_GE(server->stats().refusedConnections, 1u);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(closedByPeer(half));  // idle time-out of the fixture
  // The fixture's idle time-out is 1500 ms, well below the 4 s bound.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
}

TEST_P(ServiceTest, PayloadAtTheLimitReachesTheService) {
  ServiceConnection c("127.0.0.1", server->port());
  c.setReadTimeout(20s);
  std::string payload(kMaxPayload, 'q');
  // A payload of exactly kMaxPayload uncompressed bytes is delivered. The service then fails to
  // inflate it, which shows that the size alone was accepted.
  c.sendPayload(payload);  // delivered whole; the service answers that it cannot inflate it
  EXPECT_EQ(decodeMessage(c.receivePayload()).getString("__result.msg"), msg::kBadCompression);
  c.close();
  // One byte more is refused on the client side. The link was closed just before, and isOpen stays
  // false, so no new link was opened for it.
  payload.push_back('q');
  EXPECT_THROW(c.sendPayload(payload), NetError);
  EXPECT_FALSE(c.isOpen());  // refused before connecting or writing anything
}

TEST_P(ServiceTest, EmbeddedServiceStartsOnlyWhenNobodyAnswers) {
  // The configured host answers: used as it is.
  auto answered = startLocalServiceIfNeeded("127.0.0.1", server->port(), local.path());
  EXPECT_EQ(answered.local, nullptr);
  EXPECT_EQ(answered.host, "127.0.0.1");
  // A remote host that does not answer, while this machine's service does: that one.
  auto fallback = startLocalServiceIfNeeded("192.0.2.1", server->port(), local.path(), 300ms);
  EXPECT_EQ(fallback.local, nullptr);
  EXPECT_EQ(fallback.host, "127.0.0.1");
  EXPECT_EQ(fallback.port, server->port());
  // A list: the first host that answers.
  auto listed = startLocalServiceIfNeeded(std::vector<std::string>{"192.0.2.1", "127.0.0.1"}, server->port(),
                                          local.path(), 300ms);
  EXPECT_EQ(listed.local, nullptr);
  EXPECT_EQ(listed.host, "127.0.0.1");
  // A free port: bind one and release it.
  int freePort = 0;
  {
    ServerOptions o;
    o.home = local / "probe";
    o.listenAddress = "127.0.0.1";
    o.port = 0;
    RemoteServer probe(o);
    probe.start();
    freePort = probe.port();
  }
  // Nobody answers at the configured (remote) host nor here: the service runs in-process.
  auto embedded = startLocalServiceIfNeeded("192.0.2.1", freePort, local / "service", 300ms);
  ASSERT_NE(embedded.local, nullptr);
  EXPECT_EQ(embedded.host, "127.0.0.1");
  EXPECT_EQ(embedded.port, freePort);
  TRemoteServerDIOCPImpl c;
  c.setHost(embedded.host);
  c.setPort(embedded.port);
  Value data("kvtcarol,pw,[1],[2],[3],[mac],[CorvaneClient]");
  EXPECT_TRUE(c.Execute(kCmdCreateAccount, data));
  EXPECT_TRUE(fs::exists(local / "service" / "accounts.db"));
}

TEST_P(ServiceTest, ALinkTheServiceClosedWhileIdleIsOpenedAgain) {
  // The file channel sits idle past the service's idle time-out (as between the
  // login and "下载配置"); the next transfer goes over a new, logged-in link.
  addUser("kvtalice", "a1");
  fs::create_directories(home / "data");
  corvane::writeFileBytes(home / "data" / "sxf.db", "fee table");
  auto ch = channel("kvtalice,a1");
  EXPECT_EQ(ch->files.readFileINfo("data/sxf.db").size, 9);
  for (int i = 0; i < 500 && !ch->conn.peerClosed(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(ch->conn.peerClosed());
  ch->files.DownFile("data/sxf.db", local / "sxf.db");
  std::string bytes;
  ASSERT_TRUE(corvane::readFileBytes(local / "sxf.db", bytes));
  EXPECT_EQ(bytes, "fee table");
  EXPECT_EQ(withIndex(ch->sent, kCmdLogin).size(), 2u);
}

TEST(TransportErrors, TheUserReadsWhatHappenedAndWhatToDo) {
  struct Case {
    std::error_code ec;
    NetStage stage;
    const char* text;
  } cases[] = {
      {asio::error::connection_refused, NetStage::Connect, "无法连接账户服务，请检查网络或服务器设置后重试。"},
      {asio::error::timed_out, NetStage::Connect, "无法连接账户服务，请检查网络或服务器设置后重试。"},
      {asio::error::host_not_found, NetStage::Connect,
       "找不到账户服务器，请检查 config.ini 或 IP.list 中的服务器地址后重试。"},
      {asio::error::broken_pipe, NetStage::Transfer, "与账户服务的连接已断开，请重试。"},
      {asio::error::connection_reset, NetStage::Transfer, "与账户服务的连接已断开，请重试。"},
      {asio::error::eof, NetStage::Transfer, "与账户服务的连接已断开，请重试。"},
      {asio::error::timed_out, NetStage::Transfer, "账户服务长时间没有应答，请检查网络后重试。"},
      {asio::error::no_buffer_space, NetStage::Transfer, "与账户服务通信失败，请检查网络后重试。"},
      {asio::error::address_in_use, NetStage::Listen,
       "无法启动账户服务：端口已被其他程序占用，请关闭该程序或换一个端口后重试。"},
  };
  // The user text depends on both the error and the stage: timed_out reads differently at Connect
  // and at Transfer. The detail always keeps the address and the system's message.
  for (const Case& c : cases) {
    EXPECT_EQ(transportErrorText(c.ec, c.stage), c.text) << c.ec.message();
    const NetError e = transportError(c.ec, c.stage, "127.0.0.1:1");
    EXPECT_EQ(e.detail(), "127.0.0.1:1: " + c.ec.message());  // the system's text stays in the detail
  }
  // A real refusal reaches the caller in the same words.
  int closedPort = 0;
  {
    TempDir scratch;
    ServerOptions o;
    o.home = scratch.path();
    o.listenAddress = "127.0.0.1";
    o.port = 0;
    RemoteServer probe(o);
    probe.start();
    closedPort = probe.port();
  }
  TRemoteServerDIOCPImpl c;
  c.setHost("127.0.0.1");
  c.setPort(closedPort);
  Value data("kvtalice,a1");
  try {
    c.Execute(kCmdLogin, data);
    ADD_FAILURE() << "nobody listens there";
  } catch (const NetError& e) {
    EXPECT_STREQ(e.what(), "无法连接账户服务，请检查网络或服务器设置后重试。");
    EXPECT_NE(e.detail().find("127.0.0.1:" + std::to_string(closedPort)), std::string::npos);
  }
}

// The probe leaves a free port. Program A then runs its own in-process service there, and
// askServedHome reports A's home.
TEST_P(ServiceTest, AnotherHomesInProcessServiceIsNeverUsed) {
  int port = 0;
  {
    ServerOptions o;
    o.home = local / "probe";
    o.listenAddress = "127.0.0.1";
    o.port = 0;
    RemoteServer probe(o);
    probe.start();
    port = probe.port();
  }
  const fs::path homeA = local / "a", homeB = local / "b";
  auto a = startLocalServiceIfNeeded("127.0.0.1", port, homeA, 300ms);
  ASSERT_NE(a.local, nullptr);
  EXPECT_EQ(a.port, port);
  EXPECT_TRUE(sameHome(*askServedHome("127.0.0.1", port, 2s), homeA));
  // Program B over another home: its own service on another port.
  auto b = startLocalServiceIfNeeded("127.0.0.1", port, homeB, 300ms);
  ASSERT_NE(b.local, nullptr);
  EXPECT_NE(b.port, port);
  EXPECT_TRUE(sameHome(b.servedHome, homeB));
  EXPECT_TRUE(fs::exists(homeB / "accounts.db"));
  // A second program over home A (spelt another way) shares A's running service.
  auto again = startLocalServiceIfNeeded("127.0.0.1", port, local / "b" / ".." / "a", 300ms);
  EXPECT_EQ(again.local, nullptr);
  EXPECT_EQ(again.port, port);
  EXPECT_TRUE(sameHome(again.servedHome, homeA));
  // A standalone service names no home: every program uses it.
  EXPECT_EQ(askServedHome("127.0.0.1", server->port(), 2s), std::string());
  auto standalone = startLocalServiceIfNeeded("127.0.0.1", server->port(), homeB, 300ms);
  EXPECT_EQ(standalone.local, nullptr);
  EXPECT_TRUE(standalone.servedHome.empty());
  EXPECT_TRUE(sameHome(askServedHome("127.0.0.1", b.port, 2s).value_or("?"), homeB));
}

TEST_P(ServiceTest, ABrokenAccountDatabaseIsReportedInTheSystemsWords) {
  addUser("kvtalice", "a1");
  // SQLite gets an accounts.db overwritten with 4096 bytes that are not a database. PostgreSQL
  // gets the users table renamed. Either way the login fails with the database error text, and the
  // last log line names the cause.
  if (GetParam() == StoreKind::Sqlite)
    corvane::writeFileBytes(home / "accounts.db", std::string(4096, 'x'));  // no database any more
  else
    corvane::testing::pgCluster()->exec(database, "ALTER TABLE users RENAME TO users_gone");
  auto c = client();
  Value data("kvtalice,a1");
  try {
    c.Execute(kCmdLogin, data);
    ADD_FAILURE() << "the login cannot be checked";
  } catch (const NetError& e) {
    EXPECT_STREQ(e.what(), "账户服务的数据库出错，请稍后重试或联系服务管理员。");
  }
  // The operator's log names the cause.
  const auto lines = logged();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("cmd=login"), std::string::npos) << lines.back();
  EXPECT_NE(lines.back().find(" cause=\""), std::string::npos) << lines.back();
}

// Every ServiceTest runs over both stores. The SQLite-only test runs over SQLite alone.
INSTANTIATE_TEST_SUITE_P(Stores, ServiceTest, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres), storeName);
INSTANTIATE_TEST_SUITE_P(Stores, SqliteServiceTest, ::testing::Values(StoreKind::Sqlite), storeName);
