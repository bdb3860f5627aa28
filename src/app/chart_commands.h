// The chart's command set on screen: menus built from its entries (the chart's
// own pop-up menu, the window's pop-up menu, the multi-period charts' items)
// and the commands that need a window: the formula editor, the parameter and
// notes windows, files asked for, data exports, pictures and colours. The rules
// (when enabled, which pane) and the commands without a window live in
// chart/pane_commands.h.
#pragma once

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <map>
#include <vector>

#include "chart/pane_commands.h"
#include "trading/pending_orders.h"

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
  // Adds the entries to a menu: each item performs its command, and its check
  // mark, enabled state and whether it is shown follow the chart whenever the
  // menu opens.
  void fillMenu(QMenu* into, const std::vector<ChartMenuEntry>& entries);
  // Performs one command of the set (nothing when it is disabled).
  void run(const ChartCommandItem& item);
  // Performs the item of the control's menu whose caption equals `caption`
  // trimmed (or a formula of 技术指标); false when there is none. For scripts
  // and tests: the windows run their entries.
  bool CallMenu(const QString& caption);
  // 多周期同列: the window that shows the view sets this.
  std::function<void()> openMultiPeriod;
  // 在此价格买入限价… and the other order items (OrderMenuItems: an item's id is
  // its kind): the window that trades sets this (the price is the one under the menu).
  std::function<void(OrderKind kind, double price)> placeOrder;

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
  void ForegroundColour();
  void BackgroundColour();

 private:
  void redraw();
  void fillFormulas(QMenu* into);
  QMenu* menu_ = nullptr;
  TGP& chart_;
  ChartWidget* widget_;
  QWidget* window_;
  TChartPane* target_ = nullptr;
};

}  // namespace corvane
