// The chart widget under QTest (offscreen): zoom keys, dragging, double clicks
// (cursor and value window, maximising), Alt+digits, Enter, tab clicks, and
// what a mouse move with the cursor on repaints.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "chart/cursor.h"
#include "chart/tgp.h"
#include "chartview/chart_widget.h"
#include "common/paths.h"
#include "common/text.h"
#include "market/barline.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

// One QApplication serves every test in the process and is never deleted. argc and argv are static
// because QApplication needs them to stay valid for its whole life.
QApplication* app() {
  static int argc = 1;
  static char name[] = "chartview_widget_test";
  static char* argv[] = {name, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return a;
}

// Daily bars of January and February 2020, rising by one a bar.
void feedBars(TGP& chart, int n) {
  std::vector<double> date(n), time(n, 0), open(n), high(n), low(n), close(n), amount(n, 1000), vol(n, 5000);
  for (int i = 0; i < n; ++i) {
    // Trace of the date formula: i = 0 gives 20200101, i = 27 gives 20200128, and i = 28 starts
    // the next month at 20200201. Each month has 28 days, so 336 bars fill twelve months, and i =
    // 336 gives 20210101. Close cycles through 1000..1049 by i % 50, with open, high and low at
    // fixed offsets from it.
    date[i] = 20200000 + (i / 28 % 12 + 1) * 100 + i % 28 + 1 + (i / 336) * 10000;
    close[i] = 1000 + i % 50;
    open[i] = close[i] - 3;
    high[i] = close[i] + 5;
    low[i] = close[i] - 6;
  }
  // Seven series are passed false; vol alone is passed true and is set last. The tick series in
  // PicturesForALook follow the same pattern.
  for (auto [name, v] : {std::pair{"date", &date}, {"time", &time}, {"open", &open}, {"high", &high},
                         {"low", &low}, {"close", &close}, {"amount", &amount}})
    chart.Data().SetSeries(name, v->data(), n, false);
  chart.Data().SetSeries("vol", vol.data(), n, true);
}

class WidgetTest : public ::testing::Test {
 protected:
  // The order matters. The application must exist before any widget, and the chart before the
  // widget built from it. The window must be active and focused so that QTest key clicks reach it.
  // The bars are fed before the first Compose so it has data to draw.
  void SetUp() override {
    app();
    setProgramDir(dir.path());
    chart = std::make_unique<TGP>();
    widget = std::make_unique<ChartWidget>(*chart);
    widget->resize(1000, 618);
    widget->show();
    widget->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(widget.get()));
    widget->setFocus();
    feedBars(*chart, 400);
    widget->Compose();
  }
  void TearDown() override {
    // The widget goes first so it never outlives the chart it was built from.
    widget.reset();
    chart.reset();
  }
  // A move with the given buttons held, as the window system delivers it.
  void move(QPoint pos, Qt::MouseButtons buttons = Qt::NoButton) {
    // The button that caused a move is always NoButton; the held buttons go in the separate mask.
    // sendEvent delivers the event synchronously, so the next line already sees its effect.
    QMouseEvent e(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget.get(), &e);
  }
  // The temporary directory serves as the program directory for the whole test.
  testing::TempDir dir;
  std::unique_ptr<TGP> chart;
  std::unique_ptr<ChartWidget> widget;
};

TEST_F(WidgetTest, UpAndDownZoom) {
  ASSERT_EQ(chart->View().Scale(), 5);
  // Up multiplies the scale by 1.05 (5 becomes 5.25), and each Down multiplies it by 0.95.
  QTest::keyClick(widget.get(), Qt::Key_Up);
  EXPECT_DOUBLE_EQ(chart->View().Scale(), 5.25);
  QTest::keyClick(widget.get(), Qt::Key_Down);
  QTest::keyClick(widget.get(), Qt::Key_Down);
  EXPECT_DOUBLE_EQ(chart->View().Scale(), 5.25 * 0.95 * 0.95);
  EXPECT_TRUE(widget->hasFocus());
}

// Each wheel notch zooms as one Up (away from the trader) or Down key does; a
// host that takes the wheel gets the notches instead.
TEST_F(WidgetTest, WheelNotchesZoomLikeUpAndDown) {
  auto wheel = [&](int delta) {
    const QPointF at(500, 100);
    // The vertical angle delta is 120 per notch, so 120 is one Up and -240 is two Downs.
    QWheelEvent e(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget.get(), &e);
  };
  ASSERT_EQ(chart->View().Scale(), 5);
  wheel(120);
  EXPECT_DOUBLE_EQ(chart->View().Scale(), 5.25);
  wheel(-240);  // two notches at once
  EXPECT_DOUBLE_EQ(chart->View().Scale(), 5.25 * 0.95 * 0.95);
  int ups = 0;
  // Once a wheelUp handler is installed, the notch goes to it and the scale stays as it was.
  chart->Events().wheelUp = [&] { ++ups; };
  const double before = chart->View().Scale();
  wheel(120);
  EXPECT_EQ(ups, 1);
  EXPECT_DOUBLE_EQ(chart->View().Scale(), before);
}

TEST_F(WidgetTest, DraggingScrollsOneBarPerPixel) {
  chart->SetLeftBar(200);
  QTest::mousePress(widget.get(), Qt::LeftButton, Qt::NoModifier, QPoint(500, 100));
  move({505, 100}, Qt::LeftButton);
  move({512, 100}, Qt::LeftButton);
  QTest::mouseRelease(widget.get(), Qt::LeftButton, Qt::NoModifier, QPoint(512, 100));
  // The net drag is 12 pixels to the right, so the view moves 12 bars older (200 - 12 = 188), one
  // bar per pixel even at 5 pixels a bar.
  EXPECT_EQ(chart->View().LeftBar(), 188);
  // After the release the stored press position is cleared, so the following plain move cannot
  // scroll.
  EXPECT_EQ(widget->input().MPressX(), -1);
  // Moving without a button afterwards does not scroll.
  move({400, 100});
  EXPECT_EQ(chart->View().LeftBar(), 188);
}

TEST_F(WidgetTest, DraggingAPaneBoundary) {
  const int boundary = chart->View().PaneTop(1);
  move({100, boundary});
  // Hovering exactly on the pane's top row shows the split cursor before any press.
  EXPECT_EQ(widget->cursor().shape(), Qt::SplitVCursor);
  QTest::mousePress(widget.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, boundary));
  move({100, boundary + 25}, Qt::LeftButton);
  QTest::mouseRelease(widget.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, boundary + 25));
  EXPECT_EQ(chart->View().PaneTop(1), boundary + 25);
  // After the drag the two upper panes still total 450 pixels.
  EXPECT_EQ(chart->View().GSH(0) + chart->View().GSH(1), 450);
}

TEST_F(WidgetTest, DoubleClickTogglesTheCursorAndTheValueWindow) {
  ValueWindow* vw = widget->valueWindow();
  QTest::mouseDClick(widget.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 120));
  EXPECT_TRUE(chart->Options().showCursor);
  ASSERT_TRUE(vw->isVisible());
  // These flags keep the value window from taking focus from the chart, which the hasFocus check
  // then confirms.
  EXPECT_TRUE(vw->windowFlags() & Qt::Tool);
  EXPECT_TRUE(vw->windowFlags() & Qt::WindowDoesNotAcceptFocus);
  EXPECT_TRUE(vw->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_TRUE(widget->hasFocus());  // the window never takes the focus
  EXPECT_EQ(vw->size(), QSize(175, 215));
  // The window is placed 30 pixels from the left, at two thirds of the main pane's height, in
  // global coordinates.
  EXPECT_EQ(vw->pos(), widget->mapToGlobal(QPoint(30, chart->View().GSH(0) * 2 / 3)));
  EXPECT_TRUE(vw->Text().contains(QStringLiteral("收盘:")));
  move({310, 130});
  const QString first = vw->Text();
  // Moving from x 310 to x 600 crosses to a different bar, so the shown figures must change.
  move({600, 130});  // another bar: other figures
  EXPECT_NE(vw->Text(), first);

  // While the window is open, switching views resizes it: 125 high for time sharing and 215 for
  // bars.
  chart->SetOption(&ChartOptions::showTimeSharing, true);  // the other view while shown: the time-sharing height
  EXPECT_EQ(vw->height(), 125);
  chart->SetOption(&ChartOptions::showTimeSharing, false);
  EXPECT_EQ(vw->height(), 215);

  // A second double click turns off both the cursor and the window and clears the cursor column to
  // -1.
  QTest::mouseDClick(widget.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 120));
  EXPECT_FALSE(chart->Options().showCursor);
  EXPECT_FALSE(vw->isVisible());
  EXPECT_EQ(chart->Pointer().curx, -1);
  // Closing the window with its close box keeps the cursor; its own button ends it.
  QTest::mouseDClick(widget.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 120));
  // Closing the window only hides it. The cursor stays on and the input state records that the
  // window is not shown, so a later cursor key does not reopen it.
  vw->close();
  EXPECT_FALSE(vw->isVisible());
  EXPECT_TRUE(chart->Options().showCursor);
  EXPECT_FALSE(widget->input().ValueWindowShown());
  QTest::keyClick(widget.get(), Qt::Key_Right);  // the cursor is on already: the window stays closed
  EXPECT_FALSE(vw->isVisible());
  EXPECT_EQ(chart->Pointer().cury, -2);
  // The window's own button is simulated by emitting its signal directly, and that turns the
  // cursor off.
  emit vw->closedByButton();
  EXPECT_FALSE(chart->Options().showCursor);
}

TEST_F(WidgetTest, DoubleClickOnAnIndicatorPaneMaximisesAndRestores) {
  const int y = chart->View().PaneTop(1) + 40;
  // A double click in pane 1 makes it the current pane and gives it all of pane 2's height
  // (300/300/0). A second double click restores the split to 150/150. Neither click turns the
  // cursor on.
  QTest::mouseDClick(widget.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, y));
  EXPECT_EQ(chart->CURGS(), 1);
  EXPECT_EQ(chart->View().GSH(0), 300);
  EXPECT_EQ(chart->View().GSH(1), 300);
  EXPECT_EQ(chart->View().GSH(2), 0);
  QTest::mouseDClick(widget.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, y));
  EXPECT_EQ(chart->View().GSH(0), 300);
  EXPECT_EQ(chart->View().GSH(1), 150);
  EXPECT_EQ(chart->View().GSH(2), 150);
  EXPECT_FALSE(chart->Options().showCursor);
}

TEST_F(WidgetTest, AltDigitsSetThePaneCount) {
  const struct {
    Qt::Key key;
    int panes;
  } cases[] = {{Qt::Key_1, 1}, {Qt::Key_5, 5}, {Qt::Key_0, 10}, {Qt::Key_2, 2}};
  for (auto c : cases) {
    QTest::keyClick(widget.get(), c.key, Qt::AltModifier);
    EXPECT_EQ(chart->TechWindows(), c.panes);
  }
  QTest::keyClick(widget.get(), Qt::Key_4);  // without Alt: nothing
  EXPECT_EQ(chart->TechWindows(), 2);
}

TEST_F(WidgetTest, EnterOnTheKeyboardCursorRaisesBarEntered) {
  std::vector<std::pair<std::int32_t, float>> got;
  chart->Events().barEntered = [&](std::int32_t d, float p) { got.emplace_back(d, p); };
  QTest::keyClick(widget.get(), Qt::Key_Return);
  // Enter does nothing until a keyboard cursor exists.
  EXPECT_TRUE(got.empty());  // no cursor yet
  QTest::keyClick(widget.get(), Qt::Key_Left);  // bar 398
  EXPECT_TRUE(widget->valueWindow()->isVisible());
  QTest::keyClick(widget.get(), Qt::Key_Left);  // bar 397
  QTest::keyClick(widget.get(), Qt::Key_Return);
  ASSERT_EQ(got.size(), 1u);
  Tbian* date = chart->K_Main().check("date");
  EXPECT_EQ(got[0].first, static_cast<std::int32_t>(date->value[397]));
  // The price checked is 1000 + 396 % 50 = 1046, while the date is that of bar 397.
  EXPECT_FLOAT_EQ(got[0].second, 1000 + 396 % 50);
  QTest::keyClick(widget.get(), Qt::Key_Enter);  // the keypad key too
  EXPECT_EQ(got.size(), 2u);
}

TEST_F(WidgetTest, ClickingATabLoadsItsFormulaIntoTheCurrentPane) {
  // Clicking inside pane 2 makes it the current pane, so the tab's formula loads there.
  QTest::mouseClick(widget.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, chart->View().PaneTop(2) + 30));
  EXPECT_EQ(chart->CURGS(), 2);
  const TabBarLayout tabs = widget->input().TabLayout();
  ASSERT_GT(tabs.tabs.size(), 4u);
  const std::string name = chart->Tabs().List()[4];
  const TabSlot slot = tabs.tabs[4];
  // The click lands at y 609, in the tab strip near the bottom of the 618-pixel widget, at the
  // centre of tab 4.
  QTest::mouseClick(widget.get(), Qt::LeftButton, Qt::NoModifier, QPoint(slot.left + slot.width / 2, 609));
  // A separate chart loads the same formula name to give an independent expected program text.
  TGP reference;
  reference.Formulas().LoadWfc(reference.GS(5), name);
  EXPECT_EQ(chart->GS(2).GetProgText(), reference.GS(5).GetProgText());
  // "全部" lists every formula.
  QTest::mouseClick(widget.get(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(tabs.tabs[1].left + tabs.tabs[1].width / 2, 609));
  EXPECT_EQ(chart->Tabs().Group(), 1);
  EXPECT_GT(chart->Tabs().List().size(), 20u);
}

TEST_F(WidgetTest, AMouseMoveWithTheCursorOnRepaintsOnlyTheCrossHair) {
  QTest::mouseDClick(widget.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 120));
  move({300, 120});
  widget->Compose();
  const int renders = widget->BaseRenders(), overlays = widget->OverlayPaints();
  const QImage before = widget->Frame().copy();
  const QRgb pen = qRgb(255, 255, 255);
  // A white pixel at (300, 200) is the cursor's vertical line, below the pointer row.
  ASSERT_EQ(before.pixel(300, 200), pen);
  // One pixel to the right, inside the same bar: only the lines and boxes.
  move({301, 121});
  widget->Compose();
  EXPECT_EQ(widget->BaseRenders(), renders);
  EXPECT_EQ(widget->OverlayPaints(), overlays + 1);
  long area = 0;
  for (const QRect& r : widget->LastDirty()) area += static_cast<long>(r.width()) * r.height();
  // The repainted area must stay under one twentieth of the 1000 x 618 widget, that is 30900
  // pixels.
  EXPECT_LT(area, 1000L * 618 / 20);
  // The new vertical line is there; the old one is gone and the chart under it back.
  const QImage& f = widget->Frame();
  EXPECT_EQ(f.pixel(301, 200), pen);
  EXPECT_NE(f.pixel(300, 200), pen);
  // The left axis box at the cursor row: red frame, blue inside.
  const int top = 121 - 7;
  EXPECT_EQ(f.pixel(1, top), qRgb(255, 0, 0));
  EXPECT_EQ(f.pixel(2, top + 1), qRgb(0, 0, 255));
  // Far away: another bar, the whole chart is painted again.
  move({700, 121});
  widget->Compose();
  // Moving to x 700 changes the bar, so the base chart is rendered once more.
  EXPECT_EQ(widget->BaseRenders(), renders + 1);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// Pictures of the control with the cursor and the value window for a person to
// look at: written only when CORVANE_SHOTS_DIR names a directory.
TEST_F(WidgetTest, PicturesForALook) {
  const char* dirName = std::getenv("CORVANE_SHOTS_DIR");
  // The test is skipped, not failed, when the variable is unset or empty.
  if (!dirName || !*dirName) GTEST_SKIP() << "CORVANE_SHOTS_DIR not set";
  const QString out = QString::fromLocal8Bit(dirName);
  auto shot = [&](const QString& name) {
    widget->Compose();
    QImage chartPicture = widget->Frame().copy();
    ValueWindow* vw = widget->valueWindow();
    // The canvas is 200 pixels wider than the frame, filled dark grey. The value window's own grab
    // is drawn at its position relative to the widget.
    QImage picture(chartPicture.width() + 200, chartPicture.height(), QImage::Format_RGB32);
    picture.fill(Qt::darkGray);
    QPainter p(&picture);
    p.drawImage(0, 0, chartPicture);
    if (vw->isVisible()) {
      const QPoint at = widget->mapFromGlobal(vw->pos());
      p.drawPixmap(at, vw->grab());
    }
    p.end();
    picture.save(out + "/" + name + ".png");
  };
  // Daily RBL8 when the shared bar files are there.
  if (const char* days = std::getenv("CORVANE_DAYDATA")) {
    std::string bytes;
    std::vector<Price> bars;
    // The callback ignores its argument. If the file cannot be read or yields no bars, the 400
    // fixture bars are kept.
    if (readFileBytes(std::filesystem::path(days) / "RBL8.txt", bytes)) ParseBarText(bytes, bars, [](int) {});
    if (!bars.empty()) {
      std::vector<double> v[8];
      for (const Price& b : bars) {
        // Element k of this row goes to names[k], so the two orders must match. Only vol (k == 7)
        // is passed true, as in feedBars.
        const double row[8] = {double(b.Srq), double(b.Ssj), b.Spk, b.Spg, b.Spd, b.Sps, b.Scjl, b.Scje};
        for (int k = 0; k < 8; ++k) v[k].push_back(row[k]);
      }
      const char* names[8] = {"date", "time", "open", "high", "low", "close", "amount", "vol"};
      const int n = static_cast<int>(bars.size());
      for (int k = 0; k < 8; ++k) chart->Data().SetSeries(names[k], v[k].data(), n, k == 7);
      chart->SetOption(&ChartOptions::instrumentName, "螺纹钢");
      chart->SetOption(&ChartOptions::instrumentCode, "RBL8");
    }
  }
  widget->resize(1280, 720);
  // The hint text is cleared so it appears only in the "hintinf" picture.
  chart->Pointer().HintInf.clear();
  QTest::mouseDClick(widget.get(), Qt::LeftButton, Qt::NoModifier, QPoint(640, 200));
  move({640, 200});
  shot("cursor-mouse");
  move({60, 60});
  shot("cursor-top-left");
  move({1270, chart->View().GSH(0) - 12});
  shot("cursor-bottom-right-of-main");
  move({700, chart->View().PaneTop(2) + chart->View().GSH(2) - 30});
  shot("cursor-lowest-pane");
  chart->SetBarScale(40);
  move({641, 150});
  shot("cursor-scale40");
  QTest::keyClick(widget.get(), Qt::Key_Left);
  shot("cursor-scale40-keyboard");
  while (chart->View().Scale() > 1.05) QTest::keyClick(widget.get(), Qt::Key_Down);
  move({640, 200});
  shot("cursor-scale1");
  chart->SetBarScale(5);
  QTest::keyClick(widget.get(), Qt::Key_Left);
  QTest::keyClick(widget.get(), Qt::Key_Left);
  shot("cursor-keyboard");
  chart->Pointer().HintInf = "暂停播放";
  chart->ReDraw();
  shot("hintinf");
  chart->Pointer().HintInf.clear();
  QTest::mouseDClick(widget.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, chart->View().PaneTop(1) + 40));
  shot("maximised");
  // The time-sharing view with a day of ticks around the previous close.
  chart->SetOption(&ChartOptions::showTimeSharing, true);
  std::vector<double> t, c, a, v;
  for (int i = 0; i < 240; ++i) {
    // Times run as hour-minute numbers: i = 0 gives 900, i = 59 gives 959, i = 60 gives 1000, and
    // i = 239 gives 1259.
    t.push_back(900 + i / 60 * 100 + i % 60);
    // Close swings 25 either side of 3100, plus a small jitter of -3..3, around the previous close
    // of 3090.
    c.push_back(3100 + 25 * std::sin(i / 30.0) + (i % 7) - 3);
    a.push_back(400 + i % 13 * 30);
    v.push_back(200 + i % 17 * 40);
  }
  chart->SetOption(&ChartOptions::prevClose, 3090);
  chart->Data().SetTickSeries("time", t.data(), 240, false);
  chart->Data().SetTickSeries("close", c.data(), 240, false);
  chart->Data().SetTickSeries("amount", a.data(), 240, false);
  chart->Data().SetTickSeries("vol", v.data(), 240, true);
  chart->SetOption(&ChartOptions::timeSharingPoints, 240);
  QTest::mouseDClick(widget.get(), Qt::LeftButton, Qt::NoModifier, QPoint(500, 150));
  // The first double click may turn off a cursor that was already on, so a second one makes sure
  // it ends up on.
  if (!chart->Options().showCursor) QTest::mouseDClick(widget.get(), Qt::LeftButton, Qt::NoModifier, QPoint(500, 150));
  move({500, 150});
  shot("timesharing");
  // FSH() + 60 places the pointer 60 pixels below the FSH() row.
  move({900, chart->View().FSH() + 60});
  shot("timesharing-volume");
}

}  // namespace
}  // namespace corvane
