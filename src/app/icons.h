// The toolbar's icons and the three visual styles, drawn and composed by code.
#pragma once

#include <QIcon>
#include <QString>

class QApplication;

namespace corvane {

enum class ToolIcon { New, Period, Tree, TimeSharing, Bars, SaveViews, Draw, LoadViews, ToggleViews, Stop };
// `label` is written into the period icons ("1", "5", "日" ...).
QIcon MakeToolIcon(ToolIcon kind, const QString& label = QString());

// "传统" (Windows), "尊贵" (Auric), "高冷" (Amakrits).
enum class VisualStyle { Windows = 0, Auric = 1, Amakrits = 2 };
void ApplyVisualStyle(VisualStyle style);

}  // namespace corvane
