// Paints the chart model onto an image with QtGui only. Everything it draws was
// laid out by LayoutChart (the chart's scene); the painter reads, never writes.
#pragma once

#include <QFont>
#include <QImage>
#include <QString>
#include <memory>
#include <string>

#include "chart/tgp.h"
#include "chartview/colour.h"

class QPainter;

namespace corvane {

class ChartRenderer {
 public:
  ChartRenderer();
  ~ChartRenderer();
  ChartRenderer(const ChartRenderer&) = delete;
  ChartRenderer& operator=(const ChartRenderer&) = delete;

  // Measures of the fonts this painter writes with; a host installs them into
  // the chart (chart.Metrics) before the layout so that margins and labels fit.
  TextMetrics Metrics() const;
  void Install(TGP& chart) const { chart.Metrics = Metrics(); }

  // Paints the whole control as laid out by the last TGP::ReDraw: frame, panes,
  // axes, tab bar, time-sharing view, user lines, trade marks and trade lines. No cursor
  // overlay. image must be chart.Width() x chart.Height() (it is resized when it is not).
  void render(const TGP& chart, QImage& image);
  // The same for a scene laid out elsewhere (LayoutChart at a picture's size):
  // image becomes scene.width x scene.height; the chart itself is not read.
  void render(const TGP& chart, const ChartScene& scene, QImage& image);
  // Paints a scene: everything drawn comes from it alone.
  void render(const ChartScene& scene, QImage& image);

  // Program directory for the pictures of DRAWBMP and DRAWGBK ("signals\" + name + ".bmp").
  void SetPictureDirectory(const std::string& dir);

  const QFont& font() const;
  const QFont& smallFont() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

// The family the chart writes with: the first installed of a list of fonts that
// hold Chinese characters, else the default family.
QString ChartFontFamily();

}  // namespace corvane
