// The login window's messages, and a home written by corvane-demo from the
// login to the first chart and "下载配置".
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "window_test_support.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "app/message_sink.h"
#include "app/review_windows.h"
#include "common/paths.h"
#include "common/text.h"
#include "net/loginservice.h"
#include "session/session.h"
#include "support/testsupport.h"
#include "trading/archive.h"

namespace corvane {
namespace {

using apptest::app;
using apptest::picture;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Gets an unused loopback port by starting a throwaway server on port 0 and reading back the port
// it bound; that server lives only inside this call, and its home under `scratch` keeps its files
// out of the test's home.
int freePort(const fs::path& scratch) {
  net::ServerOptions o;
  o.home = scratch;
  o.listenAddress = "127.0.0.1";
  o.port = 0;
  net::RemoteServer probe(o);
  probe.start();
  return probe.port();
}

// Points the login service at `home` and at a server on `port`; the 300 ms probe timeout keeps the
// wait short when nothing answers there.
net::LoginServiceOptions serviceOptions(const fs::path& home, int port) {
  net::LoginServiceOptions o;
  o.programDir = home;
  o.host = "127.0.0.1";
  o.port = port;
  o.probeTimeout = 300ms;
  return o;
}

TEST(LoginWindow, EachAttemptShowsOnlyItsOwnResult) {
  app();
  testing::TempDir home;
  ArchiveContext context;
  CollectingSink sink;
  ArchiveStore archives(context, sink, home / "log.mt3");
  net::LoginService service(archives, sink, serviceOptions(home.path(), freePort(home / "probe")));
  TFrmLogin login(service);
  // The service must run as the local account service before an account can be made here; the
  // tooltip names the home it serves.
  ASSERT_TRUE(service.localService());
  ASSERT_TRUE(service.createAccount({"alice", "pw1", "pw1", "1", "2", "a@b.c"}).ok);
  login.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&login));
  EXPECT_EQ(login.serviceLabel()->toolTip(), QString::fromStdString("本机账户服务（" + home.path().string() + "）"));

  // One login try: `focus` picks the edit that should hold the focus afterwards, and `cleared`
  // marks a refusal from the service, which empties the name box and reports through the sink.
  struct Attempt {
    const char *name, *password, *label;
    QLineEdit* (TFrmLogin::*focus)() const;
    bool cleared;
  } attempts[] = {
      {"", "", "请输入账号！", &TFrmLogin::nameEdit, false},
      {"alice", "", "请输入密码！", &TFrmLogin::passEdit, false},
      {"nobody", "x", "用户不存在!", &TFrmLogin::nameEdit, true},
      {"alice", "wrong", "密码错误!", &TFrmLogin::nameEdit, true},
  };
  for (const Attempt& a : attempts) {
    login.nameEdit()->setText(QString::fromUtf8(a.name));
    login.passEdit()->setText(QString::fromUtf8(a.password));
    // Cleared before each click so the checks below see only this attempt's messages.
    sink.messages.clear();
    QTest::mouseClick(login.loginButton(), Qt::LeftButton);
    EXPECT_EQ(login.messageLabel()->text(), QString::fromUtf8(a.label)) << a.label;
    EXPECT_EQ(login.focusWidget(), (login.*a.focus)()) << a.label;
    // The name box ends up empty either when the service cleared it or when nothing was typed: the
    // first attempt types "" with `cleared` false and still expects empty.
    EXPECT_EQ(login.nameEdit()->text().isEmpty(), a.cleared || !*a.name) << a.label;
    // A refusal from the service reaches the sink as exactly the label's text.
    if (a.cleared) EXPECT_EQ(sink.texts(), std::vector<std::string>{a.label});
    else EXPECT_TRUE(sink.messages.empty()) << a.label;  // asked for on the window, nothing sent
    if (std::string(a.label) == "密码错误!") picture(&login, "login-wrong-password.png");
    if (std::string(a.label) == "请输入账号！") picture(&login, "login-empty.png");
  }
  // No attempt succeeds, so no user is ever set on the context.
  EXPECT_TRUE(context.userName.empty());
}

TEST(DemoHome, TheProgramStartsOverAHomeTheDemoToolWrote) {
  app();
  testing::TempDir dir;
  const fs::path home = dir / "demo";
  std::string out;
  // Runs the demo tool to write a one-year, two-instrument home; on a nonzero exit the tool's
  // output is shown.
  ASSERT_EQ(testing::runCommand("'" + (testing::binDir() / "corvane-demo").string() + "' --home '" +
                                    home.string() + "' --years 1 --instruments 2",
                                &out),
            0)
      << out;
  setProgramDir(home);
  BoxSink& sink = BoxSink::instance();
  // Non-interactive, so boxes are collected in `messages` instead of being shown.
  sink.setInteractive(false);
  sink.clear();
  {
    TrainingSession session(sink);
    net::LoginService service(session.archive(), sink, serviceOptions(home, freePort(dir / "probe")));
    MainWindow window(session, service, sink);
    // Queued before create() so that it runs once the login window that create() shows is up; it
    // finds that window among the visible top-level widgets and logs in as a new account.
    QTimer::singleShot(0, [&] {
      TFrmLogin* login = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* l = qobject_cast<TFrmLogin*>(w); l && l->isVisible()) login = l;
      ASSERT_NE(login, nullptr);
      ASSERT_TRUE(service.createAccount({"trader", "pw", "pw", "1", "2", "t@x.cn"}).ok);
      login->nameEdit()->setText(QStringLiteral("trader"));
      login->passEdit()->setText(QStringLiteral("pw"));
      login->loginButton()->click();
    });
    ASSERT_TRUE(window.create()) << sink.messages.join('|').toStdString();
    ReviewWindows::install(window);
    window.resize(1280, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(session.instrumentLoader().CurCode().empty());
    EXPECT_GT(session.chart().Data().BarCount(), 0);
    EXPECT_FALSE(sink.messages.contains(QStringLiteral("数据库丢失!")));

    // "下载配置" through the program's own service: the demo's contract table.
    sink.clear();
    window.downloadAction()->trigger();
    EXPECT_TRUE(sink.messages.isEmpty()) << sink.messages.join('|').toStdString();
    std::string local, served;
    // The program's copy must match the one the service serves from `data`, byte for byte.
    ASSERT_TRUE(readFileBytes(home / "sxf.db", local));
    ASSERT_TRUE(readFileBytes(home / "data" / "sxf.db", served));
    EXPECT_TRUE(local == served) << "sxf.db is not the service's copy";
    // Answers yes to any question asked on close, so the window can close.
    sink.queueAnswer(true);
    window.close();
  }
  sink.clear();
  setProgramDir(executableDir());
}

}  // namespace
}  // namespace corvane
