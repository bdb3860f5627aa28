/*
 * Builds the harness the renderer tests share: a QGuiApplication made once, a formula catalogue
 * with fixed indicator texts, and a chart fixture that loads bar series into a TGP and paints it
 * through ChartRenderer into an image. The fixture turns off 3D bars and high/low labels, installs
 * the renderer and then sets the size. Tests call feed before draw. px and hex turn pixels into
 * 0x00BBGGRR numbers and printable text, so a failing check shows readable colours.
 */
#include "render_fixture.h"

#include <QGuiApplication>
#include <cstdio>

#include "common/paths.h"

namespace corvane::viewtest {

// The function-local static is built on the first call only. argc and argv are static because Qt
// keeps references to them for the application's whole life.
void ensureApp() {
  static int argc = 1;
  static char name[] = "chartview_test";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
}

Catalogue::Catalogue() {
  texts["MA"] = "MA1:MA(CLOSE,3);";
  texts["VOL"] = "VOLUME:VOL,VOLSTICK;";
  texts["FS"] = "PRICE:CLOSE,COLORWHITE;";
  texts["FSVOL"] = "V:VOL,FSSTICK;";
  texts["MACD"] = "DIF:EMA(CLOSE,2)-EMA(CLOSE,4);DEA:EMA(DIF,2);MACD:(DIF-DEA)*2,COLORSTICK;0,LINEDOT,COLORWHITE;";
  texts["EMPTY"] = "";
}

// Names are matched after upper-casing, so "macd" finds "MACD". An unknown name gives an empty
// string, the same text "EMPTY" holds.
std::string Catalogue::GetStr(std::string_view name) const {
  auto it = texts.find(toUpperAscii(name));
  return it == texts.end() ? std::string() : it->second;
}

ChartFixture::ChartFixture(int width, int height, std::vector<std::string> group) {
  ensureApp();
  chart = std::make_unique<TGP>(&catalogue, std::move(group));
  chart->SetOption(&ChartOptions::showBar3d, false);
  chart->SetOption(&ChartOptions::showHighLow, false);
  renderer.Install(*chart);
  chart->SetSize(width, height);
}

// Builds parallel arrays from the bars. Dates are consecutive integers from firstDate (the 30th
// bar of the default gets 20200102 + 29 = 20200131), every time is 0 and every amount is 1. Only
// the final SetSeries, for vol, passes true.
void ChartFixture::feed(const std::vector<Bar>& bars, int firstDate) {
  const int n = static_cast<int>(bars.size());
  std::vector<double> date(n), time(n, 0), open(n), high(n), low(n), close(n), amount(n, 1), vol(n);
  for (int i = 0; i < n; ++i) {
    date[i] = firstDate + i;
    open[i] = bars[i].open;
    high[i] = bars[i].high;
    low[i] = bars[i].low;
    close[i] = bars[i].close;
    vol[i] = bars[i].vol;
  }
  chart->Data().SetSeries("date", date.data(), n, false);
  chart->Data().SetSeries("time", time.data(), n, false);
  chart->Data().SetSeries("open", open.data(), n, false);
  chart->Data().SetSeries("high", high.data(), n, false);
  chart->Data().SetSeries("low", low.data(), n, false);
  chart->Data().SetSeries("close", close.data(), n, false);
  chart->Data().SetSeries("amount", amount.data(), n, false);
  chart->Data().SetSeries("vol", vol.data(), n, true);
}

// ReDraw lays the chart out first, then render paints that layout into the member image, which is
// returned by value.
QImage ChartFixture::draw() {
  chart->ReDraw();
  renderer.render(*chart, image);
  return image;
}

// Reorders Qt's 0xAARRGGBB into 0x00BBGGRR with red in the low byte. Pure red 0xFFFF0000 becomes
// 0x0000FF, the tests' kRed.
std::uint32_t px(const QImage& img, int x, int y) {
  QRgb c = img.pixel(x, y);
  return static_cast<std::uint32_t>(qRed(c)) | (static_cast<std::uint32_t>(qGreen(c)) << 8) |
         (static_cast<std::uint32_t>(qBlue(c)) << 16);
}

std::string hex(std::uint32_t c) {
  char buf[16];
  // Always six hex digits, so 0xFF prints as 0x0000FF and compares the same way in failure
  // messages.
  std::snprintf(buf, sizeof buf, "0x%06X", c);
  return buf;
}

}  // namespace corvane::viewtest
