// The login and account logic against the real service on loopback.
#include <gtest/gtest.h>

#include "common/ini.h"
#include "net/login.h"
#include "net/server.h"
#include "pgtestdb.h"
#include "support/testsupport.h"
#include "trading/archive.h"

using namespace corvane;
using namespace corvane::net;
using namespace std::chrono_literals;
using corvane::testing::TempDir;

namespace {

// Each test runs once per store kind. SetUp starts a real server on loopback and creates the
// account directly in the server's account store, without going over the network; the tests then
// talk to that server through the client, the config and the file operator.
class LoginTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    ServerOptions options;
    // For the Postgres run, CORVANE_REQUIRE_POSTGRES skips the test before any store is set when
    // the PostgreSQL binaries are missing.
    if (GetParam() == StoreKind::Postgres) {
      CORVANE_REQUIRE_POSTGRES();
      options.store = corvane::testing::freshPgDatabase();
    }
    options.home = serviceHome.path();
    options.listenAddress = "127.0.0.1";
    // Port 0 lets the system pick a free port; the tests read the real one back with
    // server->port().
    options.port = 0;
    server = std::make_unique<RemoteServer>(options);
    server->start();
    // The stored key already carries the prefix that the login logic adds, so login("alice", ...)
    // has to arrive as "kvtalice".
    NewAccount alice{"kvtalice", "secret1", "1", "2", "a@b.c", "mac"};
    ASSERT_TRUE(server->core().accounts().create(alice));
    // config.ini starts out absent in the fresh program directory, so open() finds no saved name
    // until a login writes one.
    config.load(program / "config.ini");
    // Every message the client sends is recorded in `sent`, so tests can check what went on the
    // wire, or that nothing did when a refusal is decided locally.
    client.connection().onSend = [this](const Value& m) { sent.push_back(m); };
    fileConn.setReadTimeout(10s);
  }

  // A fresh LoginLogic over the fixture's members. The file operator is passed by address, so a
  // successful login can also authenticate the file channel (checked through `files` below).
  LoginLogic logic() { return LoginLogic(client, config, archives, sink, &files); }

  TempDir serviceHome, program;
  std::unique_ptr<RemoteServer> server;
  IniFile config;
  ArchiveContext context;
  CollectingSink sink;
  // Members are initialised in declaration order, so context and sink must stay declared above
  // archives, which is built from them.
  ArchiveStore archives{context, sink, program / "log.mt3"};
  TRemoteServerDIOCPImpl client;
  ServiceConnection fileConn;
  // files holds the address of fileConn, declared just above it, and must not outlive it.
  TDiocpFileOperator files{&fileConn};
  std::vector<Value> sent;
};

}  // namespace

// Every password must round-trip: empty, punctuation, non-ASCII and 300 characters. A non-empty
// one must not appear verbatim inside its scrambled form.
TEST(Credentials, ScramblingIsReversibleAndNotClear) {
  const std::string passwords[] = {"", "a", "secret1", "p,a ss[w]ord", "密码123", std::string(300, 'x')};
  for (const std::string& password : passwords) {
    const std::string scrambled = scramblePassword(password);
    EXPECT_EQ(unscramblePassword(scrambled), password);
    if (!password.empty()) {
      EXPECT_EQ(scrambled.find(password), std::string::npos);
    }
  }
  // Malformed input, such as non-hex characters or three hex digits, unscrambles to an empty
  // string rather than throwing.
  EXPECT_EQ(unscramblePassword("not hex!"), "");
  EXPECT_EQ(unscramblePassword("ABC"), "");
}

// shownUserName drops the three-character prefix and keeps at most 20 characters, so "kvt" plus 25
// b gives 20 b and the bare prefix gives "". loginKeyFor trims the spaces before adding the
// prefix. snameOf reads "sname" from a record or from an array holding one, and yields "" for
// plain text.
TEST(Credentials, ShownNameAndLoginKey) {
  EXPECT_EQ(shownUserName("kvtalice"), "alice");
  EXPECT_EQ(shownUserName("kvt" + std::string(25, 'b')), std::string(20, 'b'));
  EXPECT_EQ(shownUserName("kvt"), "");
  EXPECT_EQ(loginKeyFor("  alice "), "kvtalice");
  Value record;
  record.set("sname", "kvtalice");
  EXPECT_EQ(snameOf(Value::array({record})), "kvtalice");
  EXPECT_EQ(snameOf(record), "kvtalice");
  EXPECT_EQ(snameOf(Value("text")), "");
}

TEST_P(LoginTest, SuccessfulLoginSetsTheUserSavesCredentialsAndPicksTheArchive) {
  auto l = logic();
  // No config.ini has been written yet, so the saved credentials are empty and not remembered.
  const SavedCredentials before = l.open("127.0.0.1", server->port());
  EXPECT_EQ(before.name, "");
  EXPECT_FALSE(before.remember);
  ASSERT_TRUE(l.prepareLocalDatabases(program / "sxf.db"));
  EXPECT_TRUE(std::filesystem::exists(program / "sxf.db"));

  // remember=false: the name is saved, but the password is saved as an empty value.
  const LoginOutcome out = l.login("alice", "secret1", false);
  ASSERT_TRUE(out.ok) << (sink.texts().empty() ? "" : sink.texts().back());
  EXPECT_EQ(context.userName, "kvtalice");
  EXPECT_EQ(context.loginKey, "kvtalice");
  EXPECT_EQ(l.caption(), "Corvane 用户名：alice");
  EXPECT_FALSE(context.currentArchive.empty());
  // The first message sent carries the login key, not the typed name, joined to the password by a
  // comma.
  EXPECT_EQ(sent.at(0).getString("cmd.data"), "kvtalice,secret1");

  IniFile saved(program / "config.ini");
  EXPECT_EQ(saved.readString("系统设置", "名称"), "alice");
  EXPECT_EQ(saved.readString("系统设置", "密码"), "");
  // A default of true makes a missing key fail this check, so the flag must really be stored as
  // false.
  EXPECT_FALSE(saved.readBool("系统设置", "记住密码", true));

  // The file channel now carries the same login.
  std::filesystem::create_directories(serviceHome / "data");
  serviceHome.write("data/sxf.db", "table");
  // "table" is 5 bytes; reading the size over the file channel only works once the login has been
  // handed to it.
  EXPECT_EQ(files.readFileINfo("data/sxf.db").size, 5);

  // With remember=true the password comes back through loadCredentials, but the raw ini value
  // differs from it, so it is stored scrambled.
  l.login("alice", "secret1", true);
  const SavedCredentials remembered = loadCredentials(IniFile(program / "config.ini"));
  EXPECT_EQ(remembered.name, "alice");
  EXPECT_EQ(remembered.password, "secret1");
  EXPECT_TRUE(remembered.remember);
  EXPECT_NE(IniFile(program / "config.ini").readString("系统设置", "密码"), "secret1");
}

TEST_P(LoginTest, RefusalsAreShownAndClearTheFields) {
  auto l = logic();
  l.open("127.0.0.1", server->port());
  // A wrong password clears the fields and shows exactly one message. Although remember is true,
  // nothing reaches config.ini.
  LoginOutcome out = l.login("alice", "wrong", true);
  EXPECT_FALSE(out.ok);
  EXPECT_TRUE(out.clearFields);
  EXPECT_EQ(sink.texts(), std::vector<std::string>{"密码错误!"});  // only the errPass item's text
  EXPECT_FALSE(IniFile(program / "config.ini").valueExists("系统设置", "名称"));

  // Emptying the sink makes texts() below show only this attempt's refusal.
  sink.messages.clear();
  out = l.login("nobody", "x", false);
  EXPECT_TRUE(out.clearFields);
  EXPECT_EQ(out.label, "用户不存在!");
  EXPECT_EQ(sink.texts(), std::vector<std::string>{"用户不存在!"});
  EXPECT_TRUE(context.userName.empty());
}

TEST_P(LoginTest, EachAttemptShowsItsOwnResult) {
  auto l = logic();
  l.open("127.0.0.1", server->port());
  // Unknown user, then the right user with a wrong password: the label tells the
  // second attempt's reason, not the first's.
  EXPECT_EQ(l.login("nobody", "x", false).label, "用户不存在!");
  EXPECT_EQ(l.login("alice", "wrong", false).label, "密码错误!");
  EXPECT_EQ(l.login("nobody", "x", false).label, "用户不存在!");
}

// Whitespace-only names count as empty. A missing password also moves focus to the password field.
// None of these cases clears the fields, sends a message or writes to the sink.
TEST_P(LoginTest, EmptyFieldsAskForThemAndSendNothing) {
  auto l = logic();
  l.open("127.0.0.1", server->port());
  struct Case {
    const char *name, *password, *label;
    bool focusPassword;
  } cases[] = {
      {"", "", "请输入账号！", false},
      {"  ", "secret1", "请输入账号！", false},
      {"", "secret1", "请输入账号！", false},
      {"alice", "", "请输入密码！", true},
  };
  for (const Case& c : cases) {
    const LoginOutcome out = l.login(c.name, c.password, false);
    EXPECT_FALSE(out.ok) << c.label;
    EXPECT_EQ(out.label, c.label) << "[" << c.name << "]";
    EXPECT_EQ(out.focusPassword, c.focusPassword) << c.label;
    EXPECT_FALSE(out.clearFields) << c.label;
  }
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(sink.messages.empty());
}

TEST_P(LoginTest, NoServiceShowsTheTransportError) {
  // The port is taken before stopping, so the logic connects to an endpoint where nothing listens.
  const int port = server->port();
  server->stop();
  auto l = logic();
  l.open("127.0.0.1", port);
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].first, MessageKind::Error);
  EXPECT_EQ(sink.messages[0].second, "无法连接账户服务，请检查网络或服务器设置后重试。");
  // The login repeats the transport text as its label and keeps the fields, unlike the refusals
  // above.
  const LoginOutcome out = l.login("alice", "secret1", false);
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.label, "无法连接账户服务，请检查网络或服务器设置后重试。");
  EXPECT_FALSE(out.clearFields);
}

// AccountLogic is given the client directly, so host and port are set by hand instead of through
// open(). The cases run in order against one server: the good form succeeds once, then the same
// form is refused as an existing name. An empty e-mail fails the required-field check, and
// mismatched passwords clear both password fields.
TEST_P(LoginTest, CreateAccountChecksLocallyThenAsksTheService) {
  client.setHost("127.0.0.1");
  client.setPort(server->port());
  AccountLogic accounts(client, sink);
  const AccountForm good{"bob", "pw1", "pw1", "10001", "13800000000", "bob@example.org"};
  struct Case {
    AccountForm form;
    bool ok, sent, clearPasswords;
    std::string message;
  } cases[] = {
      {{"bob", "pw1", "pw1", "10001", "13800000000", ""}, false, false, false, "带*标记的项目不能为空！"},
      {{"bob", "pw1", "pw2", "10001", "13800000000", "b@c"}, false, false, true, "请确认两次输入密码一致且不为空！"},
      {good, true, true, false, "添加账户成功！"},
      {good, false, true, false, "用户名已存在!"},
  };
  for (const auto& c : cases) {
    sink.messages.clear();
    sent.clear();
    const AccountOutcome out = accounts.createAccount(c.form);
    EXPECT_EQ(out.ok, c.ok) << c.message;
    EXPECT_EQ(out.sent, c.sent) << c.message;
    EXPECT_EQ(sent.size(), c.sent ? 1u : 0u) << c.message;
    EXPECT_EQ(out.clearPasswords, c.clearPasswords) << c.message;
    EXPECT_EQ(sink.texts(), std::vector<std::string>{c.message});
  }
}

// The cases run in order. Equal old and new passwords are refused before the old one is checked.
// Spaces are trimmed, so " secret1 " matches and " new1" is stored as "new1", as the final verify
// shows.
TEST_P(LoginTest, ChangePassword) {
  client.setHost("127.0.0.1");
  client.setPort(server->port());
  AccountLogic accounts(client, sink);
  struct Case {
    std::string oldPassword, newPassword;
    bool ok;
    std::string message;
  } cases[] = {
      {"same", "same", false, "新密码不能与旧密码相同！"},
      {"wrong", "new1", false, "原密码错误!"},
      {" secret1 ", " new1", true, "密码已修改为new1  请妥善保管！"},
  };
  for (const auto& c : cases) {
    sink.messages.clear();
    EXPECT_EQ(accounts.changePassword("alice", c.oldPassword, c.newPassword).ok, c.ok);
    EXPECT_EQ(sink.texts(), std::vector<std::string>{c.message});
  }
  std::string stored;
  EXPECT_EQ(server->core().accounts().verify("kvtalice", "new1", &stored), AccountStore::Check::Ok);
}

INSTANTIATE_TEST_SUITE_P(Stores, LoginTest, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres),
                         [](const auto& info) { return info.param == StoreKind::Postgres ? "Postgres" : "Sqlite"; });
