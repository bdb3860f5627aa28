// Paints user lines with QtGui: the stored lines of a pane (figures, lime
// handles and the dotted outline of selected lines), the line under
// construction with the ruler's measurement, and the drawing cursor. The
// figures come from the chart model (userlines.h); nothing here writes back.
#pragma once

#include <QCursor>
#include <QFont>
#include <QImage>

#include "chart/pane_scene.h"
#include "chart/chart_scene.h"
#include "chart/userlines.h"

class QPainter;

namespace corvane {

// The painter's origin is the pane's top-left corner (control column 0).
// Lines are clipped to the plotting columns, labels to the pane. Colours are
// drawn as they read on `background` (the chart's Color).
// The lines are the pane scene's (those of the pane's period, when shown).
void PaintUserLines(QPainter& p, const PaneScene& s, const QFont& font, std::uint32_t background = 0);

// The line being captured, over the finished chart (control coordinates):
// the pane's plotting rectangle dotted in the line colour, a 10 x 10 square at
// each captured point (not for the ruler) and the tool's figure, solid.
// As the scene's capture holds it.
void PaintLineUnderConstruction(QPainter& p, const ChartScene& scene, const QFont& font);

// One figure item in the given pen colour, width and style (pane coordinates).
void PaintFigure(QPainter& p, const Figure& f, const XXLine& style, const PaneScene& s, const QFont& font,
                 bool solid = false, std::uint32_t background = 0);

// The up (red) and down (green) arrow marks, 16 x 16, drawn by code.
const QImage& ArrowMark(bool up);

// The drawing cursor: a small pencil with its point at the hot spot.
QCursor DrawingCursor();

}  // namespace corvane
