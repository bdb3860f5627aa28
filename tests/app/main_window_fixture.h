// The main window over a temporary demo home with the in-process account
// service: the fixture writes the home, ProgramRun logs in and shows the window.
// Shared by the main window tests.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/login_window.h"
#include "app/main_window.h"
#include "app/message_sink.h"
#include "common/paths.h"
#include "market/demo.h"
#include "net/loginservice.h"
#include "session/session.h"
#include "support/testsupport.h"
#include "window_test_support.h"

namespace corvane::apptest {

// One program run over `home`: session, login service, main window.
struct ProgramRun {
  explicit ProgramRun(const std::filesystem::path& home, int port) {
    sink.setInteractive(false);
    sink.clear();
    SessionOptions options;
    options.seed = 7;
    session = std::make_unique<TrainingSession>(sink, options);
    net::LoginServiceOptions lo;
    lo.programDir = home;
    lo.host = "127.0.0.1";
    lo.port = port;
    lo.probeTimeout = std::chrono::milliseconds(300);
    service = std::make_unique<net::LoginService>(session->archive(), sink, lo);
    window = std::make_unique<MainWindow>(*session, *service, sink);
  }
  // Drives the login window that create() shows; `registerFirst` adds the account.
  bool login(bool registerFirst) {
    QTimer::singleShot(0, [&, registerFirst] {
      auto* login = qobject_cast<TFrmLogin*>(QApplication::activeModalWidget());
      if (!login) {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* l = qobject_cast<TFrmLogin*>(w); l && l->isVisible()) login = l;
      }
      ASSERT_NE(login, nullptr);
      picture(login, "login.png");
      if (registerFirst) {
        TFrmAdd add(*service, QString());
        add.nameEdit->setText("alice");
        add.passwordEdit->setText("pw1");
        add.passwordAgainEdit->setText("pw1");
        add.qqEdit->setText("10001");
        add.phoneEdit->setText("13800000000");
        add.emailEdit->setText("a@example.org");
        add.addButton->click();
        login->nameEdit()->setText("alice");
        login->passEdit()->setText("pw1");
        login->rememberBox()->setChecked(true);
      }
      login->loginButton()->click();
    });
    return window->create();
  }
  // Shows the main window at 1280 × 800; true once it is on screen.
  bool show() {
    window->resize(1280, 800);
    window->show();
    return QTest::qWaitForWindowExposed(window.get());
  }
  BoxSink& sink = BoxSink::instance();
  std::unique_ptr<TrainingSession> session;
  std::unique_ptr<net::LoginService> service;
  std::unique_ptr<MainWindow> window;
};

class MainWindowFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    DemoOptions demo;
    demo.years = 1;
    demo.instruments = 2;  // RBL8, CUL8
    std::string error;
    ASSERT_TRUE(WriteDemoHome(home.path(), demo, nullptr, &error)) << error;
    const char* bin = std::getenv("CORVANE_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    std::filesystem::copy_file(std::filesystem::path(bin) / "Stock.Bin", home / "Stock.Bin");
    if (const char* src = std::getenv("CORVANE_SOURCE_DIR"))
      std::filesystem::copy_file(std::filesystem::path(src) / "resources" / "help.html", home / "help.html");
    setProgramDir(home.path());
    port = 21000 + static_cast<int>(QCoreApplication::applicationPid() % 20000);
  }
  void TearDown() override { BoxSink::instance().clear(); }
  testing::TempDir home;
  int port = 0;
};

}  // namespace corvane::apptest
