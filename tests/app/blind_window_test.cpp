// A blind run in the main window: started from the new-archive window's "盲训"
// box, no visible text names the instrument or a real date until "结束训练",
// which shows the score card.
#include <QAbstractButton>
#include <QPushButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTextEdit>

#include <QApplication>

#include "chartview/chart_widget.h"
#include "main_window_fixture.h"

namespace corvane::apptest {
namespace {

QAction* actionNamed(QWidget* w, const QString& text) {
  for (QAction* a : w->findChildren<QAction*>())
    if (a->text() == text) return a;
  return nullptr;
}

// Every text a trader can see in `root`: captions, labels, boxes, buttons, the
// current entries of combo boxes (their lists name every instrument alike), the
// status bars.
QStringList visibleTexts(QWidget* root) {
  QStringList out{root->windowTitle()};
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisible()) continue;
    if (auto* l = qobject_cast<QLabel*>(w)) out << l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) out << e->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) out << b->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) out << c->currentText();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) out << p->toPlainText();
    if (auto* t = qobject_cast<QTextEdit*>(w)) out << t->toPlainText();
    if (auto* s = qobject_cast<QStatusBar*>(w)) out << s->currentMessage();
    out << w->toolTip();
  }
  return out;
}

TEST_F(MainWindowFlow, BlindRunHidesEverythingUntilItEnds) {
  ProgramRun run(home.path(), port);
  ASSERT_TRUE(run.login(true));
  ASSERT_TRUE(run.show());
  TrainingSession& s = *run.session;
  MainWindow& w = *run.window;

  actionNamed(&w, QStringLiteral("结束训练"))->trigger();
  QAction* newArchive = actionNamed(&w, QStringLiteral("新建存档"));
  ASSERT_NE(newArchive, nullptr);
  ASSERT_TRUE(newArchive->isEnabled());
  newArchive->trigger();
  QDialog* dialog = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(top); d && d->isVisible() && d->windowTitle() == QStringLiteral("新建存档"))
      dialog = d;
  ASSERT_NE(dialog, nullptr);
  QCheckBox* blind = nullptr;
  for (QCheckBox* c : dialog->findChildren<QCheckBox*>())
    if (c->text() == QStringLiteral("盲训")) blind = c;
  ASSERT_NE(blind, nullptr);
  blind->setChecked(true);
  for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
    if (b->text() == QStringLiteral("开启新训练")) b->click();
  ASSERT_TRUE(s.blind());

  // Trade and step a little, so the panels and the trade log have something.
  w.quantityBox()->setText(QStringLiteral("1"));
  s.settings().quantity = "1";
  w.chart()->setFocus();
  QTest::keyClick(w.chart(), Qt::Key_B, Qt::ControlModifier);
  for (int i = 0; i < 3; ++i) QTest::keyClick(w.chart(), Qt::Key_PageDown);
  QApplication::processEvents();

  const QRegularExpression realDate(QStringLiteral("(19[5-9]\\d|20\\d\\d)[-/年.]?[01]\\d"));
  for (const QString& text : visibleTexts(&w)) {
    EXPECT_FALSE(text.contains(QStringLiteral("RBL8")) || text.contains(QStringLiteral("CUL8"))) << text.toStdString();
    EXPECT_FALSE(realDate.match(text).hasMatch()) << text.toStdString();
  }
  picture(&w, "blind-run.png");

  actionNamed(&w, QStringLiteral("结束训练"))->trigger();
  EXPECT_FALSE(s.blind());
  ASSERT_FALSE(run.sink.messages.isEmpty());
  EXPECT_TRUE(run.sink.messages.last().contains(QStringLiteral("盲训成绩"))) << run.sink.messages.last().toStdString();
  EXPECT_TRUE(run.sink.messages.last().contains(QString::fromStdString(s.account().scode)));
}

}  // namespace
}  // namespace corvane::apptest
