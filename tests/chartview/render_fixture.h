// Shared pieces of the renderer tests: a small catalogue, a chart with chosen
// bars and pixel helpers.
#pragma once

#include <QColor>
#include <QImage>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chart/tgp.h"
#include "chartview/chart_renderer.h"
#include "formula/catalogue.h"

namespace corvane::viewtest {

void ensureApp();

class Catalogue final : public FormulaCatalogue {
 public:
  Catalogue();
  std::string GetStr(std::string_view name) const override;
  std::map<std::string, std::string> texts;
};

struct Bar {
  double open, high, low, close, vol = 100;
};

// A chart of the given size with plain backgrounds, no gradient bars, no high/low labels.
struct ChartFixture {
  explicit ChartFixture(int width = 800, int height = 600, std::vector<std::string> group = {"MACD"});
  void feed(const std::vector<Bar>& bars, int firstDate = 20200102);
  // Lays out and paints.
  QImage draw();
  const PaneScene& scene(int pane) const { return *chart->Scene().Of(chart->GS(pane)); }

  struct AppFirst {
    AppFirst() { ensureApp(); }
  } app;  // the font database needs the application before the painter exists
  Catalogue catalogue;
  std::unique_ptr<TGP> chart;
  ChartRenderer renderer;
  QImage image;
};

// Colour number 0x00BBGGRR of a pixel.
std::uint32_t px(const QImage& img, int x, int y);
std::string hex(std::uint32_t c);

}  // namespace corvane::viewtest
