// The chart's own pop-up menu and the pane commands it reaches: the formula
// editor, the parameter and notes windows, default and catalogue indicators,
// data exports, pictures, colours, bar styles, display switches and the pane
// count. The main window's chart menu calls the same commands. What is not
// window work lives in chart/pane_commands.h.
#pragma once

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <map>

#include "chart/pane_commands.h"

class QDialog;
class QMenu;
class QWidget;

namespace corvane {

class ChartWidget;
class TEditFunc1;

class ChartCommands : public QObject {
  Q_OBJECT
 public:
  ChartCommands(TGP& chart, ChartWidget* widget, QWidget* window);
  ~ChartCommands() override;

  // What the user is asked and told; tests answer these.
  std::function<void(const QString&)> showInfo, showError;
  std::function<bool(const QString&)> askYesNo;
  std::function<bool(QString&)> askPassword;  // false: cancelled
  std::function<QString(const QString& caption, const QString& filter)> openFileName;
  std::function<bool(QColor&)> askColour;
  std::function<void(const QString& file)> openWithDesktop;
  // Runs a window modally (the editor, the parameter and notes windows).
  std::function<int(QDialog&)> runDialog;

  // The pane the commands act on: the one under the mouse when the menu opened
  // (set by popup or setTarget), else the current pane.
  TChartPane& target();
  void setTarget(TChartPane* pane) { target_ = pane; }
  TChartPane& currentPane();
  TGP* chart() { return &chart_; }
  ChartWidget* widget() { return widget_; }

  // The control's menu, built once; popup opens it at a point of the widget.
  QMenu* menu();
  void popup(const QPoint& widgetPos);
  // Performs the item whose caption equals `caption` trimmed; false when there is none.
  bool CallMenu(const QString& caption);

  // --- the commands ---
  void ShowNote();         // 指标用法注释 (current pane)
  void Tiao();             // 调整指标参数
  bool EditFunc();         // 修改指标公式: false when refused or cancelled
  void RestoreDefault();   // 恢复默认指标
  void LoadFormulaFile();  // 加载指标公式
  void SaveRawData();      // 保存原始数据
  void LoadRawData();      // 加载原始数据
  void ExportData(PaneExport kind);  // 保存指标数据, 保存EXCEL, 保存全部EXCEL
  void SavePanePicture();   // 保存指标图像
  void SaveWholePicture();  // 保存整个图像
  void CopyPicture();       // 保存到粘贴板
  void SetFill(BackStyle style);
  void ForegroundColour();
  void BackgroundColour();
  void CancelBackground();
  void SetKStyle(TKStyple style);
  void Toggle(const QString& caption);  // the items of 部分设置
  bool Switch(const QString& caption) const;
  void LoadFormula(const QString& name);  // 技术指标
  void SetPaneCount(int n);
  void DeleteWindow();

 private:
  void redraw();
  QMenu* menu_ = nullptr;
  TGP& chart_;
  ChartWidget* widget_;
  QWidget* window_;
  TChartPane* target_ = nullptr;
};

}  // namespace corvane
