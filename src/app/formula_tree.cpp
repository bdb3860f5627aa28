/*
 * Binds a QTreeWidget to a formula store file. Fill rebuilds two levels of items from the store's
 * tree: categories at the top and formulas beneath them. The pop-up menu and a double click call
 * EditGS, LoadGS and DelGS. Each of these opens a fresh FormulaStore on the same file, acts on the
 * current item, and then patches that item in place instead of refilling the tree. A formula
 * item's text is its name, a space and its description, so formulaName recovers the store key from
 * the text. Dialogs go through the askDelete, runEditor and showError callbacks, so replacing them
 * drives the actions without windows.
 */
#include "app/formula_tree.h"

#include <QMenu>
#include <QMessageBox>
#include <QTreeWidget>

#include "app/chart_commands.h"
#include "app/formula_editor.h"
#include <QLineEdit>
#include <QStyle>
#include "common/paths.h"
#include "formula/formula_store.h"

namespace corvane {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }
// A formula item is any item with a parent, since top-level items are categories. A null item
// counts as not a formula.
bool isFormula(const QTreeWidgetItem* item) { return item && item->parent(); }
}  // namespace

FormulaTree::FormulaTree(QTreeWidget* tree, std::filesystem::path storeFile, ChartCommands& commands)
    : QObject(tree), tree_(tree), storeFile_(std::move(storeFile)), commands_(commands) {
  // The default question is a Yes/No box whose default button is No, so pressing Enter keeps the
  // formula; only an explicit Yes returns true.
  askDelete = [this](const QString& m) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("警告"), m, QMessageBox::Yes | QMessageBox::No, tree_);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
  };
  // The default runs the editor modally, and EditGS compares the result with QDialog::Accepted.
  runEditor = [](TEditFunc1& e) { return e.exec(); };
  showError = [this](const QString& m) { QMessageBox::warning(tree_, QStringLiteral("提示"), m); };

  tree_->setHeaderHidden(true);
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  menu_ = new QMenu(tree_);
  // The first action's text changes on each show, so its pointer is kept for the aboutToShow
  // handler below.
  QAction* edit = menu_->addAction(QStringLiteral("新建指标"), this, [this] { EditGS(); });
  menu_->addAction(QStringLiteral("加载公式"), this, [this] { LoadGS(); });
  menu_->addAction(QStringLiteral("删除公式"), this, [this] { DelGS(); });
  // Relabels the first action just before the menu opens: 编辑指标 when the current item is a formula,
  // 新建指标 for a category or no selection.
  connect(menu_, &QMenu::aboutToShow, this, [this, edit] {
    edit->setText(isFormula(tree_->currentItem()) ? QStringLiteral("编辑指标") : QStringLiteral("新建指标"));
  });
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // A right click on an item makes it current first, so the actions work on the clicked item. A
    // click on empty space keeps the previous selection.
    if (QTreeWidgetItem* item = tree_->itemAt(at)) tree_->setCurrentItem(item);
    menu_->exec(tree_->viewport()->mapToGlobal(at));
  });
  connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (isFormula(item)) LoadGS();
  });
}

// For example, the text "MACD 平滑异同" gives "MACD". A text with no space gives the whole text, and a
// null item gives an empty string.
QString FormulaTree::formulaName(const QTreeWidgetItem* item) {
  return item ? item->text(0).section(QLatin1Char(' '), 0, 0) : QString();
}

// The tree is cleared first, so if the store read yields no tree the widget is left empty.
void FormulaTree::Fill() {
  tree_->clear();
  FormulaStore store(storeFile_);
  auto nodes = store.Tree();
  if (!nodes) return;
  const QIcon folder = tree_->style()->standardIcon(QStyle::SP_DirIcon);
  const QIcon file = tree_->style()->standardIcon(QStyle::SP_FileIcon);
  for (const FormulaTreeNode& node : *nodes) {
    auto* top = new QTreeWidgetItem(tree_, {q(node.category.name)});
    top->setIcon(0, folder);
    for (const StoredFormula& f : node.formulas) {
      auto* child = new QTreeWidgetItem(top, {q(f.name + " " + f.description)});
      child->setIcon(0, file);
    }
  }
  tree_->expandAll();
}

// On a category this creates a formula in it; on a formula it edits that formula and saves it
// under its parent category. With no current item nothing happens. Returns true only after the
// store save succeeds and the item is updated.
bool FormulaTree::EditGS() {
  QTreeWidgetItem* item = tree_->currentItem();
  if (!item) return false;
  FormulaStore store(storeFile_);
  TEditFunc1 editor(tree_->window());
  if (isFormula(item)) {
    const QString name = formulaName(item);
    editor.nameEdit()->setText(name);
    // If the name is not in the store, the editor opens with the name but an empty text.
    if (auto f = store.Find(s(name))) editor.setText(q(f->text));
  }
  if (runEditor(editor) != QDialog::Accepted) return false;
  QTreeWidgetItem* category = isFormula(item) ? item->parent() : item;
  // The name is trimmed and upper-cased before saving, so " ma5 " becomes "MA5". A blank name is
  // refused only after the editor has closed.
  const QString name = editor.formulaName().trimmed().toUpper();
  if (name.isEmpty()) {
    showError(QStringLiteral("请输入公式名称！"));
    return false;
  }
  // The category is identified by its item's text, which is the parent's text for an edited
  // formula.
  if (!store.Save(s(category->text(0)), s(name), s(editor.formulaTitle()), s(editor.text()))) {
    showError(q(store.error()));
    return false;
  }
  const QString text = name + QLatin1Char(' ') + editor.formulaTitle();
  // An edit rewrites the item's text in place. A new formula gets a file-icon child, and its
  // category is expanded with the child selected.
  if (isFormula(item)) {
    item->setText(0, text);
  } else {
    auto* child = new QTreeWidgetItem(category, {text});
    child->setIcon(0, tree_->style()->standardIcon(QStyle::SP_FileIcon));
    category->setExpanded(true);
    tree_->setCurrentItem(child);
  }
  return true;
}

// Loads the current formula's text into the chart's current pane. It then sets the pane's
// FFileName to set/<name>.Wfc under the home path, whether or not the load succeeded.
bool FormulaTree::LoadGS() {
  QTreeWidgetItem* item = tree_->currentItem();
  if (!isFormula(item)) return false;
  FormulaStore store(storeFile_);
  const QString name = formulaName(item);
  auto f = store.Find(s(name));
  if (!f) return false;
  TChartPane& pane = commands_.currentPane();
  TGP& chart = *commands_.chart();
  const bool ok = loadFormulaText(chart, pane, f->text);
  pane.FFileName = homePath("set/" + f->name + ".Wfc").string();
  return ok;
}

// The item is removed only after the store reports success. A failed delete shows the store's
// error and leaves the item in place.
bool FormulaTree::DelGS() {
  QTreeWidgetItem* item = tree_->currentItem();
  if (!isFormula(item)) return false;
  const QString name = formulaName(item);
  if (!askDelete(QStringLiteral("是否删除公式:") + name + QStringLiteral("？"))) return false;
  FormulaStore store(storeFile_);
  if (!store.Delete(s(name))) {
    showError(q(store.error()));
    return false;
  }
  delete item;
  return true;
}

}  // namespace corvane
