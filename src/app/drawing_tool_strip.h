// The drawing tool strip beside the chart: one button per tool (icons drawn
// here), browse, hide, clear all and delete last, the colour box "画线的颜色",
// the width spinner (1 ... 10) and the check box "连续划线". It fills a
// vertical tool bar of the main window and talks to the chart widget only.
#pragma once

#include <QObject>
#include <QIcon>
#include <cstdint>
#include <vector>

class QToolBar;
class QAction;
class QSpinBox;
class QCheckBox;
class QToolButton;

namespace corvane {

class ChartWidget;

// The tools on the strip in their order (pictures = tool types).
const std::vector<int>& StripTools();
// The name a strip button shows as its tooltip (empty for pictures without a button).
QString DrawingToolName(int picture);
// The icon of a strip picture (tools, 0 browse, 25 clear, 26 hide, 86 delete last).
QIcon DrawingToolIcon(int picture);

class DrawingToolStrip : public QObject {
  Q_OBJECT

 public:
  DrawingToolStrip(QToolBar* bar, ChartWidget* chart, QObject* parent = nullptr);

  // A strip button as if clicked.
  void Choose(int picture);
  std::uint32_t Colour() const { return colour_; }
  void SetColour(std::uint32_t c);  // also recolours the selected lines
  int Width() const;
  void SetWidth(int w);
  QAction* Action(int picture) const;
  QAction* DeleteLastAction() const { return deleteLast_; }
  QCheckBox* ContinuousBox() const { return continuous_; }
  QSpinBox* WidthBox() const { return width_; }
  QToolButton* ColourBox() const { return colourBox_; }
  // The delete button is enabled while the pane of the last press has lines.
  void UpdateButtons();

 private:
  QToolBar* bar_;
  ChartWidget* chart_;
  std::vector<std::pair<int, QAction*>> actions_;
  QAction* deleteLast_ = nullptr;
  QAction* hide_ = nullptr;
  QToolButton* colourBox_ = nullptr;
  QSpinBox* width_ = nullptr;
  QCheckBox* continuous_ = nullptr;
  std::uint32_t colour_ = 0x00FFFF;  // yellow
};

}  // namespace corvane
