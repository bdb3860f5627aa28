// Paints a pane's typed plots: output lines in every style and the drawing
// directives (candles, sticks, texts, numbers, icons, pictures, bands, twr, btx).
#pragma once

#include <QFont>
#include <cstdint>
#include <string>

#include "chart/pane_scene.h"

class QPainter;

namespace corvane {

struct PlotFonts {
  QFont font;
  int ascent = 0;
  std::string pictureDir;  // program directory for DRAWBMP/DRAWGBK pictures
};

// Everything painted comes from the pane's scene; `background` is the chart's,
// which the fixed colours are made to read on.
void PaintPlots(QPainter& p, const PaneScene& s, const PlotFonts& fonts, std::uint32_t background);

}  // namespace corvane
