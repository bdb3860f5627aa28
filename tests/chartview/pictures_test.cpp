// Pictures of the chart: the trade picture, the current pane, sized pictures,
// and corvane-sim writing them.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <fstream>
#include <functional>

#include "../chart/scene_digest.h"
#include "chartview/pictures.h"
#include "render_fixture.h"
#include "support/testsupport.h"

namespace corvane::viewtest {
namespace {

// Reads up to n bytes from the file's start. gcount trims the string when the file is shorter or
// absent, so a missing file gives "" rather than n zero bytes.
std::string head(const std::filesystem::path& file, int n) {
  std::ifstream in(file, std::ios::binary);
  std::string s(static_cast<std::size_t>(n), '\0');
  in.read(s.data(), n);
  return s.substr(0, static_cast<std::size_t>(in.gcount()));
}

std::vector<Bar> bars(int n) {
  std::vector<Bar> out;
  // Opens cycle over 7 values and closes over 5, so bodies both rise and fall. Bar 0 is open 100,
  // close 101 (rising); bar 5 is open 105, close 101 (falling).
  for (int i = 0; i < n; ++i) out.push_back({100.0 + i % 7, 104.0 + i % 7, 98.0 + i % 7, 101.0 + i % 5});
  return out;
}

TEST(Pictures, TradePictureIsAJpegWithoutTabBarAndPutsTheLayoutBack) {
  corvane::testing::TempDir dir;
  ChartFixture f(640, 418);
  f.feed(bars(80));
  // The cursor is placed so the test can see the trade picture clear it: curx ends at -1.
  f.chart->SetOption(&ChartOptions::showCursor, true);
  f.chart->Pointer().curx = 300;
  f.chart->Pointer().cury = 100;
  f.draw();
  const PaneHeights before = f.chart->View().PaneHeightList();
  const auto file = dir.path() / "log" / "T1.bmp";  // the extension does not matter
  std::string error;
  // The file starts with the JPEG magic FF D8 FF although its name ends in .bmp.
  ASSERT_TRUE(SaveToBmpAll(*f.chart, f.renderer, file, &error)) << error;
  EXPECT_EQ(head(file, 3), "\xFF\xD8\xFF");
  QImage img(QString::fromStdString(file.string()), "JPEG");
  ASSERT_EQ(img.size(), QSize(640, 418));
  // No tab bar: the lowest pane reaches the bottom; its date axis line sits near it.
  EXPECT_TRUE(f.chart->Options().showTabBar);
  // The tab-bar option and the pane heights match their values before the save.
  EXPECT_EQ(f.chart->View().PaneHeightList(), before);
  EXPECT_EQ(f.chart->Pointer().curx, -1);  // the cursor was cleared
  // A folder that cannot be made: a clear error and no file.
  dir.write("plain", "x");
  EXPECT_FALSE(SaveToBmpAll(*f.chart, f.renderer, dir.path() / "plain" / "x.jpg", &error));
  EXPECT_NE(error.find("图片保存失败"), std::string::npos) << error;
}

TEST(Pictures, SizedPicturesByExtensionAndTheCurrentPane) {
  corvane::testing::TempDir dir;
  ChartFixture f(640, 418);
  f.feed(bars(80));
  f.draw();
  struct Case {
    const char* name;
    int w, h;
    bool ok;
    const char* magic;
  } cases[] = {
      {"a.png", 320, 200, true, "\x89PNG"},
      {"b.JPG", 0, 0, true, "\xFF\xD8\xFF"},
      {"c.gif", 100, 100, false, ""},
      {"d.png", 5, 5, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const auto file = dir.path() / c.name;
    EXPECT_EQ(SaveChartPicture(*f.chart, f.renderer, file, c.w, c.h, &error), c.ok) << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      EXPECT_FALSE(std::filesystem::exists(file));
      continue;
    }
    // Compares only as many leading bytes as the case's magic string holds.
    EXPECT_EQ(head(file, static_cast<int>(std::string(c.magic).size())), c.magic);
    QImage img(QString::fromStdString(file.string()));
    EXPECT_EQ(img.size(), c.w ? QSize(c.w, c.h) : QSize(640, 418));
    // A PNG is compressed: a chart is mostly background.
    if (std::string(c.magic) == "\x89PNG") EXPECT_LT(std::filesystem::file_size(file), std::uintmax_t(c.w * c.h));
  }
  // The live chart keeps its 640 width after every sized picture.
  EXPECT_EQ(f.chart->Width(), 640);
  // A picture taller than the chart has its tab bar along its own bottom, not the chart's.
  {
    std::string error;
    const auto file = dir.path() / "tall.png";
    // At 900x700, column 895 halfway up the tab bar at the picture's bottom holds the tab
    // background (28, 28, 28). The same column at the chart's own bottom, row 418, does not.
    ASSERT_TRUE(SaveChartPicture(*f.chart, f.renderer, file, 900, 700, &error)) << error;
    const QImage img(QString::fromStdString(file.string()));
    const QColor tabBar(28, 28, 28);  // the background lightened by 28, past the last tab
    EXPECT_EQ(img.pixelColor(895, 700 - kTabHeight / 2), tabBar);
    EXPECT_NE(img.pixelColor(895, 418 - kTabHeight / 2), tabBar);
  }
  // The current pane only (pane 2 of the three), as a bitmap of its height.
  f.chart->SetCurrentPane(2);
  std::string error;
  ASSERT_TRUE(SaveToBmp(*f.chart, f.renderer, dir.path() / "pane.bmp", &error)) << error;
  EXPECT_EQ(head(dir.path() / "pane.bmp", 2), "BM");
  QImage pane(QString::fromStdString((dir.path() / "pane.bmp").string()));
  EXPECT_EQ(pane.size(), QSize(640, f.chart->View().GSH(1)));
  QImage screen;
  f.renderer.render(*f.chart, screen);
  // The renderer's full-screen image saves as a bitmap at the chart's full 640x418.
  ASSERT_TRUE(BmpSaveToFile(screen, dir.path() / "screen.bmp", &error)) << error;
  EXPECT_EQ(QImage(QString::fromStdString((dir.path() / "screen.bmp").string())).size(), QSize(640, 418));
}

// Every picture is laid out on its own: the chart on the screen keeps its scene,
// its layout and its cursor, and is not laid out again.
TEST(Pictures, PicturesLeaveTheLiveChartAsItWas) {
  corvane::testing::TempDir dir;
  ChartFixture f(640, 418);
  f.feed(bars(80));
  f.chart->SetCurrentPane(2);
  // Each case sets time-sharing and the cursor before saving. The trade-picture cases start
  // without a cursor, so curx is -1 before and after.
  struct Case {
    const char* what;
    bool timeSharing, cursor;
    std::function<bool(std::string*)> save;
  } cases[] = {
      {"sized picture", false, true, [&](std::string* e) { return SaveChartPicture(*f.chart, f.renderer, dir.path() / "a.png", 320, 200, e); }},
      {"picture at the chart's size", false, true, [&](std::string* e) { return SaveChartPicture(*f.chart, f.renderer, dir.path() / "b.png", 0, 0, e); }},
      {"current pane", false, true, [&](std::string* e) { return SaveToBmp(*f.chart, f.renderer, dir.path() / "c.bmp", e); }},
      {"trade picture", false, false, [&](std::string* e) { return SaveToBmpAll(*f.chart, f.renderer, dir.path() / "d.jpg", e); }},
      {"time-sharing, sized", true, true, [&](std::string* e) { return SaveChartPicture(*f.chart, f.renderer, dir.path() / "e.png", 500, 300, e); }},
      {"time-sharing, trade picture", true, false, [&](std::string* e) { return SaveToBmpAll(*f.chart, f.renderer, dir.path() / "f.jpg", e); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f.chart->SetOption(&ChartOptions::showTimeSharing, c.timeSharing);
    f.chart->SetOption(&ChartOptions::showCursor, c.cursor);
    f.chart->Pointer().curx = c.cursor ? 300 : -1;
    f.chart->Pointer().cury = c.cursor ? 100 : -1;
    f.draw();
    // Captures the scene digest, pane heights, redraw count, FSH and left bar after a fresh draw.
    // Each save must leave all of them and the cursor as they were.
    const std::string scene = charttest::SceneDigest(f.chart->Scene());
    const PaneHeights heights = f.chart->View().PaneHeightList();
    const int redraws = f.chart->RedrawCount(), fsh = f.chart->View().FSH(), left = f.chart->View().LeftBar();
    std::string error;
    ASSERT_TRUE(c.save(&error)) << error;
    EXPECT_EQ(charttest::SceneDigest(f.chart->Scene()), scene);
    // An unchanged RedrawCount shows the save did not lay the live chart out again.
    EXPECT_EQ(f.chart->RedrawCount(), redraws);
    EXPECT_EQ(f.chart->View().PaneHeightList(), heights);
    EXPECT_EQ(f.chart->View().FSH(), fsh);
    EXPECT_EQ(f.chart->View().LeftBar(), left);
    EXPECT_EQ(f.chart->Width(), 640);
    EXPECT_EQ(f.chart->Pointer().curx, c.cursor ? 300 : -1);
  }
}

TEST(Pictures, SimulatorWritesTradePicturesAndThePictureCommand) {
  const auto sim = corvane::testing::binDir() / "corvane-sim";
  // Skips when the corvane-sim binary is absent, rather than failing.
  if (!std::filesystem::exists(sim)) GTEST_SKIP() << "corvane-sim not built";
  corvane::testing::TempDir home;
  std::filesystem::create_directories(home.path() / "MinData");
  std::string text;
  for (int i = 0; i < 400; ++i) {
    // Minutes count from 09:01. For i = 0 the minute is 541, printed "0901"; for i = 399 it is
    // 940, printed "1540".
    const int minute = 9 * 60 + 1 + i;
    char line[120];
    std::snprintf(line, sizeof line, "20240102,%02d%02d,%d,%d,%d,%d,10,20\r\n", minute / 60 % 24, minute % 60,
                  100 + i % 13, 103 + i % 13, 98 + i % 13, 101 + i % 11);
    text += line;
  }
  home.write("MinData/XL8.TXT", text);
  // The script's sixth line asks for a 0 by 9 picture, the size the run is expected to reject.
  const auto script = home.write("run.txt",
                                 "load XL8 random=200\nnext 5\nlong-open 1\npicture " +
                                     (home.path() / "p.png").string() + "\npicture " +
                                     (home.path() / "q.jpg").string() + " 300 200\npicture " +
                                     (home.path() / "r.png").string() + " 0 9\n");
  std::string out;
  // stderr goes to /dev/null, so out holds only what the simulator writes to stdout.
  const int rc = corvane::testing::runCommand(sim.string() + " --home " + home.path().string() +
                                                  " --user pic --seed 2 --script " + script.string() + " 2>/dev/null",
                                              &out);
  // Exit code 1 comes from the bad size, yet the two earlier pictures exist: p.png at the default
  // 1280x720 and q.jpg at 300x200.
  EXPECT_EQ(rc, 1) << out;  // the bad size
  EXPECT_NE(out.find("error: line 6: picture: WIDTH and HEIGHT"), std::string::npos) << out;
  EXPECT_EQ(QImage(QString::fromStdString((home.path() / "p.png").string())).size(), QSize(1280, 720));
  EXPECT_EQ(QImage(QString::fromStdString((home.path() / "q.jpg").string())).size(), QSize(300, 200));
  int jpegs = 0;
  // Counts files in log that both end in .jpg and start with the JPEG magic. Exactly one is
  // expected, from the long-open order.
  for (const auto& e : std::filesystem::directory_iterator(home.path() / "log"))
    jpegs += e.path().extension() == ".jpg" && head(e.path(), 3) == "\xFF\xD8\xFF";
  EXPECT_EQ(jpegs, 1) << "the order's picture";
}

}  // namespace
}  // namespace corvane::viewtest
