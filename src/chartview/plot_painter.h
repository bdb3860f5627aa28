// Paints a pane's typed plots: output lines in every style and the drawing
// directives (candles, sticks, texts, numbers, icons, pictures, bands, twr, btx).
#pragma once

#include <QFont>
#include <string>

#include "chart/pane_scene.h"

class QPainter;

namespace corvane {

class TGP;

struct PlotFonts {
  QFont font;
  int ascent = 0;
  std::string pictureDir;  // program directory for DRAWBMP/DRAWGBK pictures
};

void PaintPlots(QPainter& p, const TGP& chart, const TChartPane& pane, const PaneScene& s, const PlotFonts& fonts);

}  // namespace corvane
