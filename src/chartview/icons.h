// The icon set of the drawing directives, drawn by code: 16 x 16 pictures
// "IC1" ... "IC41" and "IC100" (a dollar sign).
#pragma once

#include <QPoint>

class QPainter;

namespace corvane {

inline constexpr int kIconSize = 16;
// Whether the set has the picture of that number.
bool HasIcon(int number);
// Draws icon `number` with its top-left corner at `at`; nothing for an unknown number.
void DrawChartIcon(QPainter& p, int number, QPoint at);

}  // namespace corvane
