// Drawing user lines with the mouse on the chart widget (offscreen QTest):
// a two-point line drawn, moved and deleted; a text box through its dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <cstdlib>
#include <memory>
#include <vector>

#include "chart/cursor.h"
#include "chart/tgp.h"
#include "chart/userlines.h"
#include "chartview/chart_widget.h"
#include "chartview/text_dialog.h"
#include "common/paths.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

// Returns the shared QApplication, creating it only if qApp is still null; argc and argv stay
// static because the application keeps using them.
QApplication* lineApp() {
  static int argc = 1;
  static char name[] = "userline_widget_test";
  static char* argv[] = {name, nullptr};
  static QApplication* a = qApp ? qApp : new QApplication(argc, argv);
  return static_cast<QApplication*>(a);
}

class LineWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lineApp();
    setProgramDir(dir.path());
    chart = std::make_unique<TGP>();
    widget = std::make_unique<ChartWidget>(*chart);
    widget->resize(1000, 618);
    widget->show();
    widget->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(widget.get()));
    widget->setFocus();
    // 300 bars whose closes cycle through 1000 to 1039 (i % 40), open 3 below, high 5 above, low 6
    // below; no user lines are set, so each test starts from an empty FLine.
    const int n = 300;
    std::vector<double> date(n), time(n, 0), open(n), high(n), low(n), close(n), amount(n, 1000), vol(n, 5000);
    for (int i = 0; i < n; ++i) {
      date[i] = 20200101 + i;
      close[i] = 1000 + i % 40;
      open[i] = close[i] - 3;
      high[i] = close[i] + 5;
      low[i] = close[i] - 6;
    }
    for (auto [nm, v] : {std::pair{"date", &date}, {"time", &time}, {"open", &open}, {"high", &high},
                         {"low", &low}, {"close", &close}, {"amount", &amount}})
      chart->Data().SetSeries(nm, v->data(), n, false);
    chart->Data().SetSeries("vol", vol.data(), n, true);
    // A first Compose gives the widget geometry and a frame before tests turn pixels into bars.
    widget->Compose();
  }
  void TearDown() override {
    widget.reset();
    chart.reset();
  }
  void move(QPoint pos, Qt::MouseButtons buttons = Qt::NoButton) {
    QMouseEvent e(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget.get(), &e);
  }
  // Geometry of pane 0 as the widget shows it, using the input's line height, so pixel-to-bar
  // conversions match what the mouse handling used.
  PaneGeometry geo() { return ShownPaneGeometry(*chart, 0, widget->input().lineHeight); }
  testing::TempDir dir;
  std::unique_ptr<TGP> chart;
  std::unique_ptr<ChartWidget> widget;
};

// Choosing tool 1 switches to the bitmap drawing cursor; a press at (300, 80), a drag and a
// release at (420, 160) must leave one line and the cursor type back at ctNone.
TEST_F(LineWidgetTest, DrawMoveAndDeleteATwoPointLine) {
  widget->input().capture().Choose({1, 0x00FFFF, 1, ""});
  EXPECT_EQ(widget->cursor().shape(), Qt::BitmapCursor);  // the drawing cursor
  QTest::mousePress(widget.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 80));
  move({360, 120}, Qt::LeftButton);
  widget->Compose();
  // The chosen colour 0x00FFFF reads back from the frame as QColor(255, 255, 0), so the stored
  // value holds red in its low byte.
  EXPECT_EQ(widget->Frame().pixelColor(330, 100), QColor(255, 255, 0));  // rubber band
  move({420, 160}, Qt::LeftButton);
  QTest::mouseRelease(widget.get(), Qt::LeftButton, Qt::NoModifier, QPoint(420, 160));
  ASSERT_EQ(chart->K_Main().FLine.size(), 1u);
  EXPECT_EQ(chart->Pointer().FCursorType, ctNone);
  const XXLine drawn = chart->K_Main().FLine[0];
  // The stored points are the bars under the press and the release x.
  EXPECT_EQ(drawn.FXX[0], geo().BarAt(300));
  EXPECT_EQ(drawn.FXX[1], geo().BarAt(420));
  widget->Compose();
  const auto p = LinePixels(drawn, geo());
  EXPECT_EQ(widget->Frame().pixelColor((p[0].x + p[1].x) / 2, (p[0].y + p[1].y) / 2), QColor(255, 255, 0));

  // Grab it in the middle and drag it 50 pixels right: ten bars at 5 pixels a bar.
  const QPoint mid((p[0].x + p[1].x) / 2, (p[0].y + p[1].y) / 2);
  move(mid);
  EXPECT_EQ(widget->cursor().shape(), Qt::PointingHandCursor);
  QTest::mousePress(widget.get(), Qt::LeftButton, Qt::NoModifier, mid);
  // A press on the line itself, not on empty chart, puts the cursor type in ctPan for the drag.
  EXPECT_EQ(chart->Pointer().FCursorType, ctPan);
  move(mid + QPoint(25, 0), Qt::LeftButton);
  move(mid + QPoint(50, 0), Qt::LeftButton);
  QTest::mouseRelease(widget.get(), Qt::LeftButton, Qt::NoModifier, mid + QPoint(50, 0));
  const XXLine& moved = chart->K_Main().FLine[0];
  EXPECT_EQ(moved.FXX[0], drawn.FXX[0] + 10);
  EXPECT_EQ(moved.FXX[1], drawn.FXX[1] + 10);
  // A purely horizontal drag keeps the prices within 1e-3 and leaves the line selected, which is
  // why its lime handles are painted.
  EXPECT_NEAR(moved.FYY[0], drawn.FYY[0], 1e-3);
  EXPECT_TRUE(moved.Bedit);
  widget->Compose();
  const LineHandles h = ComputeHandles(moved, LinePixels(moved, geo()), geo());
  EXPECT_EQ(widget->Frame().pixelColor(h.rec[0].Left + 2, h.rec[0].Top + 2), QColor(0, 255, 0));

  // Delete removes the selected line from FLine.
  QTest::keyClick(widget.get(), Qt::Key_Delete);
  EXPECT_TRUE(chart->K_Main().FLine.empty());
}

TEST_F(LineWidgetTest, TextBoxAsksForItsText) {
  // askText answers in place of the dialog: it fills text and size and returns true, so the single
  // click adds the text box and leaves the drawing cursor.
  widget->askText = [](XXLine& l) {
    l.FString = "支撑";
    l.FFontSize = 14;
    return true;
  };
  widget->input().capture().Choose({kToolText, 0x00FFFF, 1, ""});
  QTest::mouseClick(widget.get(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 150));
  ASSERT_EQ(chart->K_Main().FLine.size(), 1u);
  EXPECT_EQ(chart->K_Main().FLine[0].FString, "支撑");
  EXPECT_NE(widget->cursor().shape(), Qt::BitmapCursor);
}


// The real flow: the strip's text tool, a click, the dialog "添加文字" filled in
// and confirmed; the text is kept with the line and drawn where it was placed.
TEST_F(LineWidgetTest, TextPlacedThroughTheDialogIsDrawnAtItsPlace) {
  widget->Compose();
  // copy() takes a deep copy, so the later comparison sees the frame as it was before the text.
  const QImage before = widget->Frame().copy();
  widget->input().capture().Choose({kToolText, 0x00FFFF, 1, ""});
  const QPoint at(300, 60);  // near the pane's top: the text must still show
  bool answered = false;
  // The dialog runs modally inside the click, so the click call returns only once it closes; this
  // zero-delay shot runs from the dialog's loop, fills and confirms it, and if no LineTextDialog
  // is active, answered stays false and the assertion below stops the test.
  QTimer::singleShot(0, widget.get(), [&] {
    auto* dlg = dynamic_cast<LineTextDialog*>(QApplication::activeModalWidget());
    if (!dlg) return;
    dlg->textEdit()->setText(QStringLiteral("压力位"));
    dlg->sizeBox()->setValue(14);
    answered = true;
    QTest::mouseClick(dlg->okButton(), Qt::LeftButton);
  });
  QTest::mouseClick(widget.get(), Qt::LeftButton, Qt::NoModifier, at);
  ASSERT_TRUE(answered);
  ASSERT_EQ(chart->K_Main().FLine.size(), 1u);
  const XXLine& l = chart->K_Main().FLine[0];
  EXPECT_EQ(l.FString, "压力位");
  EXPECT_EQ(l.FFontSize, 14);
  widget->Compose();
  // Pixels changed just right of and below the point placed.
  const QImage& img = widget->Frame();
  int inked = 0;
  // Counts changed pixels from 4 left and above the point to 80 right and 30 below; more than 40
  // counts as text drawn.
  for (int y = at.y() - 4; y < at.y() + 30; ++y)
    for (int x = at.x() - 4; x < at.x() + 80; ++x) inked += img.pixel(x, y) != before.pixel(x, y);
  EXPECT_GT(inked, 40) << "no text drawn near the point placed";
  // Only when the environment variable names a directory is the frame saved there as a picture.
  if (const char* dir = std::getenv("CORVANE_SHOTS_DIR"))
    img.save(QString::fromLocal8Bit(dir) + QStringLiteral("/text-tool.png"));
  // A click on the words picks the text box up.
  QTest::mouseClick(widget.get(), Qt::LeftButton, Qt::NoModifier, at + QPoint(40, 8));
  // The click 40 right and 8 below the point lands on the words and selects the text box.
  EXPECT_TRUE(chart->K_Main().FLine[0].Bedit);
}

}  // namespace
}  // namespace corvane
