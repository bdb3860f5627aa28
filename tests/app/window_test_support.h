// What every window test needs: one QApplication for the whole test program, and
// pictures of the windows when CORVANE_APP_PICS names a folder.
#pragma once

#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <filesystem>

namespace corvane::apptest {

inline QApplication& app() {
  static int argc = 1;
  static char name[] = "corvane_window_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: the pointing devices QTest makes must outlive it.
  static QApplication* instance = qApp ? qApp : new QApplication(argc, argv);
  return *instance;
}

inline void picture(QWidget* w, const char* name) {
  if (const char* dir = std::getenv("CORVANE_APP_PICS"))
    w->grab().save(QString::fromStdString((std::filesystem::path(dir) / name).string()));
}

}  // namespace corvane::apptest
