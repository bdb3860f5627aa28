// The toolbar's icons and the three visual styles, drawn and composed by code.
#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <functional>

class QApplication;
class QPainter;
class QPalette;

namespace corvane {

// An icon drawn each time it is shown, on a `size` × `size` canvas, with the
// application's palette of that moment: a change of skin shows every such icon
// in colours made for the new bars.
QIcon PaletteIcon(int size, std::function<void(QPainter&, const QPalette&)> draw);
// The colour a stroke drawn straight on a tool bar takes under `palette`: its
// own where it reads on the bar and its buttons, else moved towards white (dark
// skins) or black just enough to read there as a text does.
QColor InkOnBars(QColor colour, const QPalette& palette);

enum class ToolIcon { New, Period, Tree, TimeSharing, Bars, SaveViews, Draw, LoadViews, ToggleViews, Stop };
// `label` is written into the period icons ("1", "5", "日" ...).
QIcon MakeToolIcon(ToolIcon kind, const QString& label = QString());

// "传统" (Windows), "尊贵" (Auric), "高冷" (Amakrits).
enum class VisualStyle { Windows = 0, Auric = 1, Amakrits = 2 };
void ApplyVisualStyle(VisualStyle style);

}  // namespace corvane
