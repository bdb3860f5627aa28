// Corvane desktop program. For now it opens the about window over the program
// directory's data; the main window takes its place later.
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLocale>
#include <QTimer>

#include <cstring>
#include <iostream>

#include "app/about_window.h"
#include "common/paths.h"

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
                   "--screenshot saves a picture of the window once it is shown, then quits.\n";
      return 0;
    }
  }
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Corvane"));
  QApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
  QFont font = QApplication::font();
  font.setFamilies({QStringLiteral("Noto Sans CJK SC"), font.family()});
  QApplication::setFont(font);

  corvane::TfrmAbout about(corvane::programDir());
  about.show();
  if (!screenshot.isEmpty()) {
    QTimer::singleShot(300, [&] {
      bool ok = about.grab().save(screenshot);
      if (!ok) std::cerr << "cannot write " << screenshot.toStdString() << "\n";
      QApplication::exit(ok ? 0 : 1);
    });
  }
  return app.exec();
}
