// The drawing tool strip: tools, colour, width, continuous drawing, hide,
// clear and delete last on a chart widget (offscreen).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSet>

#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>

#include <memory>
#include <vector>

#include "app/drawing_tool_strip.h"
#include "app/icons.h"
#include "chart/theme.h"
#include "chart/tgp.h"
#include "chart/userlines.h"
#include "chartview/chart_widget.h"
#include "common/paths.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

// One QApplication for every test of this program, made on the first call and never deleted. argc
// and argv are static because QApplication keeps a reference to argc, which must outlive it.
QApplication* stripApp() {
  static int argc = 1;
  static char name[] = "drawing_strip_test";
  static char* argv[] = {name, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return a;
}

class StripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stripApp();
    // Points the program folder at this test's temporary folder before the chart is made.
    setProgramDir(dir.path());
    chart = std::make_unique<TGP>();
    widget = std::make_unique<ChartWidget>(*chart);
    widget->resize(900, 600);
    widget->show();
    bar = std::make_unique<QToolBar>();
    strip = std::make_unique<DrawingToolStrip>(bar.get(), widget.get());
    // 200 bars with one rising price for open, high, low and close (3000 up to 3199) and a volume
    // of 100.
    const int n = 200;
    std::vector<double> date(n), zero(n, 0), price(n), vol(n, 100);
    for (int i = 0; i < n; ++i) {
      date[i] = 20200101 + i;
      price[i] = 3000 + i;
    }
    for (const char* nm : {"open", "high", "low", "close"}) chart->Data().SetSeries(nm, price.data(), n, false);
    chart->Data().SetSeries("date", date.data(), n, false);
    chart->Data().SetSeries("time", zero.data(), n, false);
    chart->Data().SetSeries("amount", vol.data(), n, false);
    // Only this last call passes true, after every other series is in place.
    chart->Data().SetSeries("vol", vol.data(), n, true);
  }
  // Drives the chart's input directly rather than through Qt events: press, move with the button
  // held, release.
  void drawLine(int x0, int y0, int x1, int y1) {
    ChartInput& in = widget->input();
    in.MouseDown(x0, y0);
    in.MouseMove(x1, y1, true);
    in.MouseUp(x1, y1);
  }
  // Members are destroyed in reverse order: the strip goes before the bar and widget it was given,
  // the widget before the chart it shows, and the folder last.
  testing::TempDir dir;
  std::unique_ptr<TGP> chart;
  std::unique_ptr<ChartWidget> widget;
  std::unique_ptr<QToolBar> bar;
  std::unique_ptr<DrawingToolStrip> strip;
};

TEST_F(StripTest, ButtonsChooseToolsWithTheColourAndWidth) {
  // Every button has its tool's own name as its tooltip; the images differ.
  QSet<QString> names;
  // Every strip tool has an action with a tooltip, and the set must be as large as the tool list,
  // so no two tooltips are alike.
  for (int t : StripTools()) {
    ASSERT_NE(strip->Action(t), nullptr) << t;
    EXPECT_FALSE(strip->Action(t)->toolTip().isEmpty()) << t;
    names.insert(strip->Action(t)->toolTip());
  }
  EXPECT_EQ(names.size(), static_cast<qsizetype>(StripTools().size()));
  EXPECT_EQ(strip->Action(kToolText)->toolTip(), QStringLiteral("文字"));
  for (int t : {kToolMouse, kToolHide, kToolClear, kToolDeleteLast})
    EXPECT_FALSE(strip->Action(t)->toolTip().isEmpty()) << t;
  EXPECT_NE(DrawingToolIcon(1).pixmap(20).toImage(), DrawingToolIcon(4).pixmap(20).toImage());
  EXPECT_EQ(strip->ColourBox()->toolTip(), QStringLiteral("画线的颜色"));
  EXPECT_EQ(strip->Colour(), 0x00FFFFu);
  // Nothing has been drawn yet, so there is no last line to delete.
  EXPECT_FALSE(strip->DeleteLastAction()->isEnabled());

  strip->SetWidth(3);
  strip->SetColour(0x0000FF);
  // Choosing a tool puts the pointer in line-drawing mode with that tool's type, and the line
  // drawn next takes the width and colour set before it.
  strip->Action(21)->trigger();
  EXPECT_EQ(chart->Pointer().FCursorType, ctDrawLine);
  EXPECT_EQ(chart->Pointer().FLine.FType, 21);
  drawLine(200, 60, 300, 120);
  ASSERT_EQ(chart->K_Main().FLine.size(), 1u);
  EXPECT_EQ(chart->K_Main().FLine[0].FLineWidth, 3);
  EXPECT_EQ(chart->K_Main().FLine[0].FColor, 0x0000FFu);
  // UpdateButtons is called here, after the line is drawn, before the delete-last action is
  // expected to be enabled.
  strip->UpdateButtons();
  EXPECT_TRUE(strip->DeleteLastAction()->isEnabled());

  // Colour and width recolour and widen the selected lines.
  chart->K_Main().FLine[0].Bedit = true;
  chart->Lines().Current = &chart->K_Main();
  strip->SetColour(0x00FF00);
  strip->WidthBox()->setValue(5);
  EXPECT_EQ(chart->K_Main().FLine[0].FColor, 0x00FF00u);
  EXPECT_EQ(chart->K_Main().FLine[0].FLineWidth, 5);

  // The hide action toggles the pane's FShowLine: off on the first trigger, back on with the
  // second.
  strip->Action(kToolHide)->trigger();
  EXPECT_FALSE(chart->K_Main().FShowLine);
  strip->Action(kToolHide)->trigger();
  EXPECT_TRUE(chart->K_Main().FShowLine);

  strip->DeleteLastAction()->trigger();
  EXPECT_TRUE(chart->K_Main().FLine.empty());
  EXPECT_FALSE(strip->DeleteLastAction()->isEnabled());
}

TEST_F(StripTest, ContinuousDrawingAndClear) {
  strip->ContinuousBox()->setChecked(true);
  // Ticking the box sets the pointer's BLXHX flag at once.
  EXPECT_TRUE(chart->Pointer().BLXHX);
  strip->Action(1)->trigger();
  drawLine(200, 60, 300, 120);
  // The next press beside the line starts the same tool.
  widget->input().MouseDown(500, 100);
  widget->input().MouseUp(500, 100);
  widget->input().MouseMove(600, 150, false);
  widget->input().MouseDown(600, 150);
  widget->input().MouseUp(600, 150);
  EXPECT_EQ(chart->K_Main().FLine.size(), 2u);
  strip->Action(kToolMouse)->trigger();
  // The mouse tool ends drawing mode; clear then removes every line of the main pane.
  EXPECT_EQ(chart->Pointer().FCursorType, ctNone);
  strip->Action(kToolClear)->trigger();
  EXPECT_TRUE(chart->K_Main().FLine.empty());
}

// The pixels of an icon that read on a bar of colour `background`: drawn over
// it, at least 3:1 against it.
int readablePixels(const QIcon& icon, int size, QColor background) {
  // RGB32 with a fill first, so the icon is painted over an opaque background as it would be on a
  // bar.
  QImage img(size, size, QImage::Format_RGB32);
  img.fill(background);
  QPainter p(&img);
  icon.paint(&p, QRect(0, 0, size, size));
  p.end();
  auto tcolor = [](QColor c) { return static_cast<std::uint32_t>(c.red() | (c.green() << 8) | (c.blue() << 16)); };
  int n = 0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) n += ContrastRatio(tcolor(img.pixelColor(x, y)), tcolor(background)) >= 3.0;
  return n;
}

TEST_F(StripTest, ToolIconsReadOnTheBarsOfEverySkin) {
  std::vector<int> pictures = StripTools();
  // The four command actions have pictures too and are checked along with the tools.
  pictures.insert(pictures.end(), {kToolMouse, kToolHide, kToolClear, kToolDeleteLast});
  const ToolIcon bars[] = {ToolIcon::New,       ToolIcon::Period,    ToolIcon::Tree, ToolIcon::TimeSharing,
                           ToolIcon::Bars,      ToolIcon::SaveViews, ToolIcon::Draw, ToolIcon::LoadViews,
                           ToolIcon::ToggleViews, ToolIcon::Stop};
  // The toolbar icons are made once, before any skin is applied, so the test sees whether icons
  // made earlier still read after a skin change.
  const QIcon toolbar[] = {MakeToolIcon(bars[0]), MakeToolIcon(bars[1], QStringLiteral("日")), MakeToolIcon(bars[2]),
                           MakeToolIcon(bars[3]), MakeToolIcon(bars[4]), MakeToolIcon(bars[5]),
                           MakeToolIcon(bars[6]), MakeToolIcon(bars[7]), MakeToolIcon(bars[8]),
                           MakeToolIcon(bars[9])};
  const char* skins[] = {"传统", "尊贵", "高冷"};
  // The icons made before the skin changes, as the window's are.
  for (int skin : {2, 1, 0}) {
    ApplyVisualStyle(static_cast<VisualStyle>(skin));
    QApplication::processEvents();
    const QPalette pal = bar->palette();
    for (QColor background : {pal.color(QPalette::Window), pal.color(QPalette::Button)}) {
      SCOPED_TRACE(std::string(skins[skin]) + " " + background.name().toStdString());
      // The threshold is 20 readable pixels out of 400 for a 20-pixel tool icon, and out of 576
      // for a 24-pixel toolbar icon.
      for (int t : pictures) EXPECT_GE(readablePixels(strip->Action(t)->icon(), 20, background), 20) << "tool " << t;
      for (int k = 0; k < 10; ++k) EXPECT_GE(readablePixels(toolbar[k], 24, background), 20) << "toolbar icon " << k;
    }
  }
}

}  // namespace
}  // namespace corvane
