// The formula tree of the main window's left bar (指标树): the categories and
// formulas of the formula store, its pop-up menu (新建指标/编辑指标, 加载公式,
// 删除公式) and a double click that loads a formula into the chart's current pane.
#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>

class QDialog;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace corvane {

class ChartCommands;
class TEditFunc1;

class FormulaTree : public QObject {
  Q_OBJECT
 public:
  // `tree` shows the store `storeFile`; loading goes to the current pane of `commands`' chart.
  FormulaTree(QTreeWidget* tree, std::filesystem::path storeFile, ChartCommands& commands);

  // Questions and windows; tests answer them.
  std::function<bool(const QString&)> askDelete;  // "是否删除公式:NAME？" in a box titled "警告"
  std::function<int(TEditFunc1&)> runEditor;
  std::function<void(const QString&)> showError;

  void Fill();      // reads the store into the tree
  bool EditGS();    // 新建指标 / 编辑指标 on the selected node
  bool LoadGS();    // 加载公式
  bool DelGS();     // 删除公式
  QMenu* menu() const { return menu_; }
  QTreeWidget* tree() const { return tree_; }
  // The formula name of a formula node: the text before the first space.
  static QString formulaName(const QTreeWidgetItem* item);

 private:
  QTreeWidget* tree_;
  std::filesystem::path storeFile_;
  ChartCommands& commands_;
  QMenu* menu_ = nullptr;
};

}  // namespace corvane
