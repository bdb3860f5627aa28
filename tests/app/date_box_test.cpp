// The date box of "按日期": a year, month or day typed where the trader clicked
// replaces that part.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLineEdit>
#include <QTest>

#include "app/date_box.h"
#include "window_test_support.h"

namespace corvane {
namespace {

// The x of the middle of characters [from, from + count) of the box's text.
int textMiddle(QLineEdit* edit, int from, int count) {
  const QFontMetrics m = edit->fontMetrics();
  const QString text = edit->text();
  const QRect r = edit->contentsRect();
  return r.left() + 2 + m.horizontalAdvance(text.left(from)) + m.horizontalAdvance(text.mid(from, count)) / 2;
}

TEST(DateBox, TypingReplacesThePartClicked) {
  apptest::app();
  struct Case {
    int from, count;
    const char* typed;
    QDate expected;
  } cases[] = {{0, 4, "2023", QDate(2023, 6, 15)},
               {0, 4, "1999", QDate(1999, 6, 15)},
               {5, 2, "11", QDate(2025, 11, 15)},
               {8, 2, "03", QDate(2025, 6, 3)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    QDateEdit box(QDate(2025, 6, 15));
    box.setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    box.setCalendarPopup(true);
    selectPartOnClick(&box);
    box.resize(160, box.sizeHint().height());
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QLineEdit* edit = box.findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    // Clicked near the part's end, where the cursor lands after its digits.
    const QPoint at(textMiddle(edit, c.from, c.count) + 3, edit->height() / 2);
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();
    QTest::keyClicks(edit, QString::fromLatin1(c.typed));
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(box.date(), c.expected) << box.date().toString(Qt::ISODate).toStdString();
  }
}

}  // namespace
}  // namespace corvane
