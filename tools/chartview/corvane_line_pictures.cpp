// corvane-line-pictures FILE OUTDIR: draws every drawing tool on the daily bars
// of FILE with the mouse as the chart receives it (one picture per tool), a
// selected line, and the multi-period view in its layouts while bars are
// revealed, as PNG files in OUTDIR.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "chart/chart_input.h"
#include "chart/multi_period.h"
#include "chart/tgp.h"
#include "chart/userlines.h"
#include "chartview/chart_renderer.h"
#include "common/paths.h"
#include "common/text.h"
#include "market/barline.h"

using namespace corvane;

namespace {

// Hands every bar to the chart as eight series in the order of names. Date and time are converted
// to double, and only vol gets true as the last argument.
void feed(TGP& chart, const std::vector<Price>& all) {
  const int n = static_cast<int>(all.size());
  std::vector<double> cols[8];
  for (const Price& p : all) {
    const double v[8] = {double(p.Srq), double(p.Ssj), p.Spk, p.Spg, p.Spd, p.Sps, p.Scjl, p.Scje};
    for (int k = 0; k < 8; ++k) cols[k].push_back(v[k]);
  }
  const char* names[8] = {"date", "time", "open", "high", "low", "close", "amount", "vol"};
  for (int k = 0; k < 8; ++k) chart.Data().SetSeries(names[k], cols[k].data(), n, k == 7);
}

// Reports a failed save on standard error and returns false; main goes on with the next picture
// either way.
bool save(const QImage& img, const std::filesystem::path& file) {
  if (img.save(QString::fromStdString(file.string()))) return true;
  std::fprintf(stderr, "保存图片失败: %s\n", file.string().c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("Usage: corvane-line-pictures FILE OUTDIR\n", stderr);
    return 2;
  }
  // Without a display the offscreen platform is used, set before QGuiApplication starts; a
  // platform the caller chose is kept.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const std::filesystem::path out = argv[2];
  // OUTDIR and any missing parent folders are created before anything is drawn.
  std::filesystem::create_directories(out);
  std::string bytes, error;
  if (!readFileBytes(argv[1], bytes, &error)) {
    std::fprintf(stderr, "读文件失败: %s\n", error.c_str());
    return 1;
  }
  std::vector<Price> all;
  ParseBarText(bytes, all, [](int) {});
  // The file name without its extension names the instrument: RBL8.txt gives RBL8.
  const std::string code = std::filesystem::path(argv[1]).stem().string();

  TGP chart;
  ChartRenderer renderer;
  renderer.Install(chart);
  chart.SetOption(&ChartOptions::showBar3d, false);
  chart.SetOption(&ChartOptions::showHighLow, false);
  chart.SetSize(1280, 720);
  chart.SetOption(&ChartOptions::instrumentName, code);
  chart.SetOption(&ChartOptions::instrumentCode, code);
  feed(chart, all);
  // The chart is drawn once before ChartInput is made, and the line height is taken from its
  // metrics after that draw.
  chart.ReDraw();
  ChartInput input(chart);
  input.lineHeight = chart.Metrics.lineHeight;
  // Tools that ask for text get this fixed caption and font size 12.
  input.capture().OnAskText = [](XXLine& l) {
    l.FString = "突破前高 看多";
    l.FFontSize = 12;
    return true;
  };
  QImage img;
  // Points in the main pane (300 rows high): press, release, third click.
  struct Shot {
    // Holds the tool number and up to three mouse points; points the tool does not use are left at
    // 0.
    int tool;
    int x0, y0, x1, y1, x2, y2;
  };
  const std::vector<Shot> shots = {
      {1, 300, 200, 900, 80, 0, 0},   {3, 300, 200, 900, 80, 0, 0},   {4, 300, 200, 700, 120, 0, 0},
      {5, 300, 200, 900, 120, 600, 220}, {6, 300, 200, 900, 120, 600, 220}, {7, 700, 100, 550, 200, 0, 0},
      {8, 600, 150, 800, 150, 0, 0},  {9, 300, 220, 600, 80, 800, 200}, {10, 400, 250, 900, 60, 0, 0},
      {11, 400, 250, 900, 60, 0, 0},  {12, 400, 250, 900, 60, 0, 0},  {15, 400, 220, 800, 90, 0, 0},
      {16, 400, 150, 460, 150, 0, 0}, {17, 300, 150, 400, 150, 0, 0}, {18, 300, 150, 400, 150, 0, 0},
      {19, 300, 250, 700, 80, 0, 0},  {20, 300, 250, 700, 80, 0, 0},  {21, 400, 80, 800, 220, 0, 0},
      {22, 700, 230, 0, 0, 0, 0},     {23, 800, 60, 0, 0, 0, 0},      {24, 700, 150, 0, 0, 0, 0},
      {29, 600, 140, 0, 0, 0, 0},     {30, 800, 140, 0, 0, 0, 0},
  };
  for (const Shot& s : shots) {
    chart.Lines().ClearAll();
    // Each picture starts from an empty chart, with the tool chosen again.
    input.capture().Choose({s.tool, 0x00FFFF, 1, ""});
    input.MouseDown(s.x0, s.y0);
    // Tools with more than one point are dragged with the button held to the second point and
    // released there; one-point tools are released where they were pressed.
    if (ToolPointCount(s.tool) > 1) input.MouseMove(s.x1, s.y1, true);
    input.MouseUp(ToolPointCount(s.tool) > 1 ? s.x1 : s.x0, ToolPointCount(s.tool) > 1 ? s.y1 : s.y0);
    // The third point comes from a move with no button held and then a separate click, after the
    // first two points are set.
    if (ToolPointCount(s.tool) == 3) {
      input.MouseMove(s.x2, s.y2, false);
      input.MouseDown(s.x2, s.y2);
      input.MouseUp(s.x2, s.y2);
    }
    chart.ReDraw();
    renderer.render(chart, img);
    save(img, out / ("tool" + std::to_string(s.tool) + ".png"));
  }
  // The ruler while it is held, and a line under construction.
  chart.Lines().ClearAll();
  input.capture().Choose({kToolRuler, 0x00FFFF, 1, ""});
  input.MouseDown(400, 220);
  input.MouseMove(800, 90, true);
  // Rendered before MouseUp and without ReDraw, so the picture shows the ruler while it is held.
  renderer.render(chart, img);
  save(img, out / "ruler_held.png");
  input.MouseUp(800, 90);
  input.capture().Choose({6, 0xFF00FF, 1, ""});
  // The channel gets its first two points from the press and the release, then a move toward the
  // third; it is rendered before the third click and then cancelled.
  input.MouseDown(300, 200);
  input.MouseUp(900, 120);
  input.MouseMove(600, 230, false);
  renderer.render(chart, img);
  save(img, out / "channel_under_construction.png");
  input.capture().Cancel();
  // A selected line: drawn, then pressed on its body.
  chart.Lines().ClearAll();
  input.capture().Choose({1, 0x00FFFF, 2, ""});
  // A two-point line is drawn, then pressed and released on its body at 600,150 to select it.
  input.MouseDown(300, 220);
  input.MouseMove(900, 80, true);
  input.MouseUp(900, 80);
  input.MouseMove(600, 150, false);
  input.MouseDown(600, 150);
  input.MouseUp(600, 150);
  renderer.render(chart, img);
  save(img, out / "selected_line.png");

  // The multi-period view on daily base data while bars are revealed.
  NullSink sink;
  Tstock stock(&sink);
  stock.fileName = argv[1];
  // Loads the file and sets the last shown row to fcount − 60, leaving the later rows for Next to
  // reveal; nIndex points at the last shown row.
  stock.startrow = 0;
  stock.LoadBars();
  stock.Setlastrow(stock.fcount - 60);
  stock.RevealRange();
  stock.nIndex = stock.lastrow();
  MultiPeriodView view;
  // Each of the kDzqCharts charts of the view gets the renderer.
  for (int n = 0; n < kDzqCharts; ++n) renderer.Install(view.Chart(n));
  view.AssignPeriods(1, 2);
  for (int layout : {kDzq4, kDzq9, kDzq6, kDzqSideBySide, kDzqStacked}) {
    // The Next calls add up across layouts: 5 before the first picture and 25 before the last.
    for (int i = 0; i < 5; ++i) stock.Next();  // automatic play moves on
    view.SetLayout(layout);
    view.RePosition(1280, 720);
    view.drawdzq(1, stock, code, code);
    // Each layout picture is put together on a black 1280×720 image, with each shown slot's chart
    // painted at its place; p.end() finishes painting before the save.
    QImage whole(1280, 720, QImage::Format_RGB32);
    whole.fill(Qt::black);
    QPainter p(&whole);
    const auto places = DzqSlots(layout, 1280, 720);
    for (int n = 0; n < kDzqCharts; ++n) {
      if (!places[n].shown) continue;
      QImage part;
      renderer.render(view.Chart(n), part);
      p.drawImage(places[n].x, places[n].y, part);
    }
    p.end();
    save(whole, out / ("dzq" + std::to_string(layout) + ".png"));
  }
  return 0;
}
