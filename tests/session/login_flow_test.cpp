// A trader's first day on a fresh install of the demo home, without windows:
// register, log in through the in-process service, start, trade with the real
// contract figures, quit, come back to the same archive at the same bar.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/paths.h"
#include "market/demo.h"
#include "net/loginservice.h"
#include "session/session.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

// Starts a throwaway server on port 0 so the system picks a port, and returns that number for the
// login service of both program runs to share. The probe goes out of scope on return.
int freePort(const std::filesystem::path& scratch) {
  net::ServerOptions o;
  o.home = scratch;
  o.listenAddress = "127.0.0.1";
  o.port = 0;
  net::RemoteServer probe(o);
  probe.start();
  return probe.port();
}

// One run of the program: a session and a login service over the session's archive, both reporting
// to the same sink. Members are built in declaration order, so the sink and the session must stay
// declared before the login service that uses them.
struct Program {
  Program(const std::filesystem::path& dir, int port) : session(sink), login(session.archive(), sink, options(dir, port)) {}
  static net::LoginServiceOptions options(const std::filesystem::path& dir, int port) {
    net::LoginServiceOptions o;
    o.programDir = dir;
    o.port = port;
    o.probeTimeout = 500ms;
    return o;
  }
  CollectingSink sink;
  TrainingSession session;
  net::LoginService login;
};

class LoginFlow : public ::testing::Test {
 protected:
  // Every path the program resolves falls inside the temporary home. TearDown points it back at
  // the executable's directory so later tests do not use a removed folder.
  void SetUp() override { setProgramDir(home.path()); }
  void TearDown() override { setProgramDir(executableDir()); }
  testing::TempDir home;
};

TEST_F(LoginFlow, RegisterLogInTradeAndComeBack) {
  DemoOptions demo;
  demo.years = 1;
  demo.instruments = 2;
  std::string error;
  ASSERT_TRUE(WriteDemoHome(home.path(), demo, nullptr, &error)) << error;
  const int port = freePort(home / "probe");

  std::string archive;
  int start = 0, last = 0;
  std::string code;
  {
    Program p(home.path(), port);
    p.login.open();
    ASSERT_TRUE(p.login.localService());
    ASSERT_TRUE(p.login.prepareLocalDatabases());
    ASSERT_TRUE(p.login.createAccount({"trader1", "pw", "pw", "1", "2", "t@x.cn"}).ok);
    ASSERT_TRUE(p.login.login("trader1", "pw", true).ok);
    p.session.lifeCycle().Startup();
    EXPECT_TRUE(p.session.lifeCycle().startedFresh());
    // 301 bars means the default 300 initial bars plus the shown one.
    EXPECT_EQ(p.session.chart().Data().BarCount(), 301);
    EXPECT_THAT(p.sink.texts(), Not(Contains(HasSubstr("没有找到交易参数"))));
    EXPECT_GT(p.session.account().sxf.nhycs, 1);  // the demo's contract, not the fallback 10/1.0
    EXPECT_LT(p.session.account().sxf.fBzjbl, 0.2);
    code = p.session.instrumentLoader().CurCode();
    p.session.settings().quantity = "1";
    for (int i = 0; i < 5; ++i) p.session.replay().NextBar();
    p.session.orderDesk().KeyB();
    EXPECT_EQ(p.session.account().ddcc, 1);
    p.session.replay().NextBar();
    EXPECT_EQ(p.session.lifeCycle().CloseQuestion(), "您还未清仓,确定要退出吗？ ");
    // Exits with the long still open, so the second run must find ddcc at 1.
    p.session.lifeCycle().xttc();
    p.session.lifeCycle().Shutdown();
    archive = p.session.context().currentArchive;
    start = p.session.stock().startrow;
    last = p.session.stock().lastrow();
  }
  Program p(home.path(), port);
  // The saved name comes back because the first login passed remember as true.
  const net::SavedCredentials saved = p.login.open();
  EXPECT_EQ(saved.name, "trader1");
  ASSERT_TRUE(p.login.login(saved.name, saved.password, saved.remember).ok);
  // Logging in alone reselects the archive, before Startup runs.
  EXPECT_EQ(p.session.context().currentArchive, archive);
  p.session.lifeCycle().Startup();
  EXPECT_FALSE(p.session.lifeCycle().startedFresh());
  EXPECT_EQ(p.session.instrumentLoader().CurCode(), code);
  EXPECT_EQ(p.session.stock().startrow, start);
  EXPECT_EQ(p.session.stock().lastrow(), last);
  EXPECT_EQ(p.session.account().ddcc, 1);
}

}  // namespace
}  // namespace corvane
