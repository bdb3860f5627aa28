// Corvane desktop program: the login, then the main window over the training
// session, until the main window closes.
#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QTimer>

#include <cstring>
#include <iostream>

#include "app/about_window.h"
#include "app/icons.h"
#include "app/main_window.h"
#include "app/review_windows.h"
#include "app/message_sink.h"
#include "common/paths.h"
#include "net/loginservice.h"
#include "session/session.h"

// Arguments are read before QApplication exists; "--home" and "--screenshot" take effect only when
// a value follows them, and any other argument is ignored.
int main(int argc, char** argv) {
  QString screenshot;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--home") == 0 && i + 1 < argc) {
      corvane::setProgramDir(argv[++i]);
    } else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
      screenshot = QString::fromLocal8Bit(argv[++i]);
    } else if (std::strcmp(argv[i], "--help") == 0) {
      std::cout << "Usage: corvane [--home DIR] [--screenshot FILE.png]\n"
                   "Starts the Corvane training simulator. DIR (default: $CORVANE_HOME, else the\n"
                   "program's own directory) holds the data files, settings and archives.\n"
                   "When no account service answers, the program runs its own on this machine:\n"
                   "register an account in the login window, then log in.\n"
                   "--screenshot saves a picture of the login window once it is shown, then quits.\n";
      // Help is printed and the program ends before any window or service is made.
      return 0;
    }
  }
  // The Chinese locale is made the default before the application object is built, so the whole
  // program formats for China.
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  QApplication app(argc, argv);
  // Qt's own texts (context menus, calendar) in Chinese when the translations are there.
  QTranslator qtTexts;
  // The translator is installed only when the qtbase file for that locale loads from Qt's
  // translation folder; it lives in main, so it outlasts the event loop it serves.
  if (qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtTexts);
  QApplication::setApplicationName(QStringLiteral("Corvane"));
  QApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
  QFont font = QApplication::font();
  // The CJK families come first and the existing family last, so the first installed font among
  // them is used.
  font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"), font.family()});
  QApplication::setFont(font);
  corvane::ApplyVisualStyle(corvane::VisualStyle::Windows);

  corvane::BoxSink& sink = corvane::BoxSink::instance();
  // The session comes before the service, which is handed the session's archive, and both are
  // declared before the window so they outlive it.
  corvane::TrainingSession session(sink);
  corvane::net::LoginService service(session.archive(), sink);
  // Creation order: the main window (its creation runs the login), then the about window.
  corvane::MainWindow window(session, service, sink);
  if (!screenshot.isEmpty()) {
    // The timer is armed before create() because create() blocks in the modal login; the shot
    // fires inside the login's own event loop 800 ms later.
    QTimer::singleShot(800, [&] {
      QWidget* login = QApplication::activeModalWidget();
      if (!login) {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w->isVisible() && w->inherits("corvane::TFrmLogin")) login = w;
      }
      const bool ok = login && login->grab().save(screenshot);
      if (!ok) std::cerr << "cannot write " << screenshot.toStdString() << "\n";
      // Closing the login makes create() return false, so the program then ends without opening
      // the main window.
      if (login) login->close();
    });
  }
  // A refused or closed login, or a failed start-up check, ends the program with status 0 before
  // any main window is shown.
  if (!window.create()) return 0;
  // The about window is made only after a successful start and is handed to the main window, which
  // opens it from the help menu.
  corvane::TfrmAbout about(corvane::programDir(), &window);
  window.setAboutWindow(&about);
  corvane::ReviewWindows::install(window);
  window.resize(1280, 800);
  window.show();
  return app.exec();
}
