// corvane-chart-picture FILE OUT [options]: draws the newest bars of a bar file
// as the chart shows them and saves the picture (PNG or JPEG by the extension).
//   --size WxH        picture size (default 1280x720)
//   --scale S         pixels per bar (default 5)
//   --panes N         panes shown (default 3)
//   --pane I=NAME     catalogue formula of pane I (0 the main pane)
//   --prog I=TEXT     formula text of pane I
//   --fs              time-sharing view of the newest day (minute files)
//   --bars N          bars fed (default 10001)
//   --back N          leave out the newest N bars
//   --highlow, --bar3d, --cursor X,Y, --name TEXT
//   --home DIR        program directory (pictures of DRAWBMP, the formula store)
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "chart/tgp.h"
#include "chartview/chart_renderer.h"
#include "common/paths.h"
#include "common/text.h"
#include "market/barline.h"

using namespace corvane;

// Printed on standard output for --help or -h with exit code 0, and on standard error with exit
// code 2 when FILE or OUT is missing.
constexpr const char* kUsage =
    "Usage: corvane-chart-picture FILE OUT [options]\n"
    "Draws the newest bars of the bar file FILE as the chart shows them and saves the\n"
    "picture OUT (PNG or JPEG by the extension).\n"
    "  --size WxH      picture size (default 1280x720)\n"
    "  --scale S       pixels per bar (default 5; below 1 zooms out to about S)\n"
    "  --panes N       panes shown (default 3)\n"
    "  --pane I=NAME   catalogue indicator of pane I (0 the main pane)\n"
    "  --prog I=TEXT   formula text of pane I\n"
    "  --fs            time-sharing view of the newest day (minute files)\n"
    "  --bars N        bars fed (default 10001), --back N leaves out the newest N\n"
    "  --highlow       high and low labels, --bar3d gradient bars, --right right axis\n"
    "  --cursor X,Y    title values at the cursor's bar\n"
    "  --name TEXT     instrument name in the title (default RBL8)\n"
    "  --home DIR      program directory\n";

int main(int argc, char** argv) {
  // Help is looked for in every argument before anything else, so it works even without FILE and
  // OUT.
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  if (argc < 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // The offscreen platform lets the tool run without a display. It must be set before
  // QGuiApplication starts, and a platform the caller already chose is kept.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  std::string file = argv[1], out = argv[2];
  int width = 1280, height = 720, panes = 3, bars = 10001, back = 0;
  double scale = 5;
  bool fs = false, highlow = false, bar3d = false, right = false;
  int cx = -1, cy = -1;
  std::string name = "RBL8";
  std::vector<std::pair<int, std::string>> formulas, programs;
  // Options start after FILE and OUT. next() consumes the following argument and gives an empty
  // text at the end of the line, and unknown options are ignored.
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    // "800x600" sets both sizes; text that does not parse leaves the defaults, and "800" alone
    // changes only the width. atof and atoi read unparsable text as 0.
    if (a == "--size") std::sscanf(next().c_str(), "%dx%d", &width, &height);
    else if (a == "--scale") scale = std::atof(next().c_str());
    else if (a == "--panes") panes = std::atoi(next().c_str());
    else if (a == "--bars") bars = std::atoi(next().c_str());
    else if (a == "--back") back = std::atoi(next().c_str());
    else if (a == "--fs") fs = true;
    else if (a == "--highlow") highlow = true;
    else if (a == "--bar3d") bar3d = true;
    else if (a == "--right") right = true;
    else if (a == "--name") name = next();
    else if (a == "--home") setProgramDir(next());
    else if (a == "--cursor") std::sscanf(next().c_str(), "%d,%d", &cx, &cy);
    else if (a == "--pane" || a == "--prog") {
      // "--pane 1=MACD" loads the catalogue formula MACD into pane 1. A value without '=' is
      // dropped, and text before the '=' that is not a number reads as pane 0.
      std::string v = next();
      auto eq = v.find('=');
      if (eq == std::string::npos) continue;
      (a == "--pane" ? formulas : programs).push_back({std::atoi(v.substr(0, eq).c_str()), v.substr(eq + 1)});
    }
  }
  std::string bytes, error;
  if (!readFileBytes(file, bytes, &error)) {
    std::fprintf(stderr, "读文件失败: %s\n", error.c_str());
    return 1;
  }
  std::vector<Price> all;
  ParseBarText(bytes, all, [](int) {});
  // Leaves out the newest N bars only while some remain: with 100 bars, --back 10 keeps 90, and
  // --back 100 or more keeps all of them.
  if (back > 0 && back < static_cast<int>(all.size())) all.resize(all.size() - back);
  // Minute files hold several bars a day.
  const bool minute = all.size() >= 2 && all[all.size() - 1].Srq == all[all.size() - 2].Srq;

  TGP chart;
  ChartRenderer renderer;
  renderer.Install(chart);
  chart.SetOption(&ChartOptions::showBar3d, bar3d);
  chart.SetOption(&ChartOptions::showHighLow, highlow);
  chart.SetOption(&ChartOptions::showRightAxis, right);

  // The rights adjustment is fixed here rather than taken from an option.
  chart.SetOption(&ChartOptions::rightsAdjustment, qsBefore);
  chart.SetSize(width, height);
  chart.SetTechWindows(panes);
  // Pane indices outside 0..9 are ignored. LoadWfc is given GS(pane) while SetWFCString is given
  // pane + 1. A formula that fails to compile is reported, and the picture is still drawn.
  for (auto& [pane, f] : formulas)
    if (pane >= 0 && pane < 10) chart.Formulas().LoadWfc(chart.GS(pane), f);
  for (auto& [pane, t] : programs)
    if (pane >= 0 && pane < 10 && !chart.Formulas().SetWFCString(pane + 1, t)) std::fprintf(stderr, "公式错误: %s\n", chart.GS(pane).FErrorString.c_str());
  chart.OnError = [](const std::string& e) { std::fprintf(stderr, "%s\n", e.c_str()); };

  if (!fs) {
    // Takes the newest n bars: with 15000 bars and the default of 10001, the first bar fed is
    // index 4999.
    const int n = std::min<int>(bars, static_cast<int>(all.size()));
    const int first = static_cast<int>(all.size()) - n;
    // There are eight columns in the order of names below. amount takes Scjl and vol takes Scje,
    // and only vol gets true as the last argument of SetSeries.
    std::vector<double> cols[8];
    for (auto& c : cols) c.reserve(n);
    for (int i = first; i < static_cast<int>(all.size()); ++i) {
      const Price& p = all[i];
      cols[0].push_back(p.Srq);
      cols[1].push_back(p.Ssj);
      cols[2].push_back(p.Spk);
      cols[3].push_back(p.Spg);
      cols[4].push_back(p.Spd);
      cols[5].push_back(p.Sps);
      cols[6].push_back(p.Scjl);
      cols[7].push_back(p.Scje);
    }
    const char* names[8] = {"date", "time", "open", "high", "low", "close", "amount", "vol"};
    chart.Data().Clear();
    chart.SetOption(&ChartOptions::instrumentName, name);
    chart.SetOption(&ChartOptions::instrumentCode, name);
    chart.SetOption(&ChartOptions::period, minute ? wsmin1 : wsDay);
    for (int k = 0; k < 8; ++k) chart.Data().SetSeries(names[k], cols[k].data(), n, k == 7);
    // A scale above 1 is set directly. Otherwise the chart starts at 2 pixels a bar and zooms out
    // until the view's scale is at most S.
    chart.SetBarScale(scale > 1 ? scale : 2);
    if (scale <= 1) {
      while (chart.View().Scale() > scale) chart.ZoomOut();
    }
  } else {
    // The newest day's minutes as ticks; the day before gives the previous close.
    int last = static_cast<int>(all.size()) - 1;
    // start walks back to the first bar that shares the newest bar's date.
    int day = all[last].Srq, start = last;
    while (start > 0 && all[start - 1].Srq == day) --start;
    std::vector<double> t, c, a, v;
    for (int i = start; i <= last; ++i) {
      t.push_back(all[i].Ssj);
      c.push_back(all[i].Sps);
      a.push_back(all[i].Scjl);
      v.push_back(all[i].Scje);
    }
    chart.SetOption(&ChartOptions::instrumentName, name);
    chart.SetOption(&ChartOptions::instrumentCode, name);
    chart.SetOption(&ChartOptions::showTimeSharing, true);
    // The count is 240 points, or the day's minute count plus 20 when that is larger: 225 minutes
    // give 245 and 100 minutes give 240.
    chart.SetOption(&ChartOptions::timeSharingPoints,
                    static_cast<int>(t.size()) + 20 > 240 ? static_cast<int>(t.size()) + 20 : 240);
    // The previous close is set only when a bar of an earlier day comes before the newest day.
    if (start > 0) chart.SetOption(&ChartOptions::prevClose, all[start - 1].Sps);
    const int n = static_cast<int>(t.size());
    chart.Data().SetTickSeries("time", t.data(), n, false);
    chart.Data().SetTickSeries("close", c.data(), n, false);
    chart.Data().SetTickSeries("amount", a.data(), n, false);
    chart.Data().SetTickSeries("vol", v.data(), n, true);
  }
  // The cursor is placed only when --cursor gave an X of 0 or more.
  if (cx >= 0) {
    chart.SetOption(&ChartOptions::showCursor, true);
    chart.Pointer().PlaceCursor(cx, cy);
  }
  // The chart is redrawn once after all options and data are set, then rendered into img.
  chart.ReDraw();
  QImage img;
  renderer.render(chart, img);
  // A null format lets QImage choose the format from OUT's extension, and 100 asks for the highest
  // quality; a failed save exits with 1.
  if (!img.save(QString::fromStdString(out), nullptr, 100)) {
    std::fprintf(stderr, "保存图片失败: %s\n", out.c_str());
    return 1;
  }
  return 0;
}
