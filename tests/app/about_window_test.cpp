/*
 * Checks the about window and the skins' palettes. The about window, opened on a home folder
 * holding one daily and one minute file, shows its title, a version line and, for each folder,
 * each file's first and last dates. For each visual style, four text and background pairs of the
 * application palette must reach the chart's minimum contrast.
 */
#include "app/about_window.h"

#include <gtest/gtest.h>

#include "app/icons.h"
#include "chart/theme.h"
#include "window_test_support.h"

#include <QApplication>

#include "support/testsupport.h"

namespace corvane {
namespace {

using apptest::app;
using apptest::picture;

TEST(AboutWindow, ShowsVersionAndDataSpans) {
  app();
  testing::TempDir home;
  // Only the first field of each line counts for the span: the memo's IFL8 line reads
  // 20100416-20231229, from the first and last lines.
  home.write("daydata/IFL8.txt", "20100416,3450,3500,3400,3480,100,50\r\n20231229,3400,3450,3380,3431,90,40\r\n");
  home.write("mindata/RBL8.txt", "20230104,0901,1,2,3,4,5,6\r\n20230105,1500,1,2,3,4,5,6\r\n");
  TfrmAbout about(home.path());
  about.show();
  EXPECT_EQ(about.windowTitle(), QStringLiteral("关于Corvane"));
  EXPECT_TRUE(about.versionText().startsWith(QStringLiteral("当前版本：")));
  EXPECT_EQ(about.memoText(), QStringLiteral("日线数据跨度\nIFL8.txt:20100416-20231229\n分钟数据跨度\nRBL8.txt:20230104-20230105"));
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// Packs a colour as 0x00BBGGRR, with red in the low byte, the form ContrastRatio is handed here.
// QColor(0x12, 0x34, 0x56) gives 0x563412.
std::uint32_t bgr(const QColor& c) {
  return static_cast<std::uint32_t>(c.red()) | static_cast<std::uint32_t>(c.green()) << 8 |
         static_cast<std::uint32_t>(c.blue()) << 16;
}

// Every skin's window texts, notes (the link colour) and entry texts read on
// what they are drawn on.
TEST(Skins, EveryTextReadsOnItsBackground) {
  apptest::app();
  for (const auto style : {VisualStyle::Windows, VisualStyle::Auric, VisualStyle::Amakrits}) {
    SCOPED_TRACE(static_cast<int>(style));
    ApplyVisualStyle(style);
    const QPalette pal = QApplication::palette();
    const auto window = bgr(pal.color(QPalette::Window));
    EXPECT_GE(ContrastRatio(bgr(pal.color(QPalette::WindowText)), window), kMinChartContrast);
    EXPECT_GE(ContrastRatio(bgr(pal.color(QPalette::Link)), window), kMinChartContrast);
    EXPECT_GE(ContrastRatio(bgr(pal.color(QPalette::Text)), bgr(pal.color(QPalette::Base))), kMinChartContrast);
    EXPECT_GE(ContrastRatio(bgr(pal.color(QPalette::ButtonText)), bgr(pal.color(QPalette::Button))),
              kMinChartContrast);
  }
  // Puts the Windows style back, so tests run after this one in the same program start from it.
  ApplyVisualStyle(VisualStyle::Windows);
}

}  // namespace
}  // namespace corvane
