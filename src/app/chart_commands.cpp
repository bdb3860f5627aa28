/*
 * The on-screen side of the chart command set. fillMenu turns ChartMenuEntry lists into Qt menus
 * whose actions call run. run drops any disabled command, handles the commands that need a window
 * itself, and passes every other command to runChartCommand on target(). All asking and telling
 * goes through the std::function members, which the constructor sets to Qt dialogs and which can
 * be replaced. popup records the pane under the mouse in target_, and most commands act on that
 * pane. Notes and text export use the current pane instead.
 */
#include "app/chart_commands.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QUrl>

#include "app/formula_editor.h"
#include "app/formula_windows.h"
#include "chart/hittest.h"
#include "chartview/chart_widget.h"
#include "chartview/colour.h"
#include "chartview/pictures.h"
#include "common/paths.h"
#include "formula/editor_text.h"
#include "formula/md5.h"

namespace corvane {

namespace {
// Converts a std::string or a path to a QString.
QString q(const std::string& s) { return QString::fromStdString(s); }
QString qpath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }
}  // namespace

ChartCommands::ChartCommands(TGP& chart, ChartWidget* widget, QWidget* window)
    : QObject(window), chart_(chart), widget_(widget), window_(window) {
  showInfo = [this](const QString& m) { QMessageBox::information(window_, QStringLiteral("提示"), m); };
  showError = [this](const QString& m) { QMessageBox::warning(window_, QStringLiteral("提示"), m); };
  askYesNo = [this](const QString& m) {
    return QMessageBox::question(window_, QStringLiteral("提示"), m, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
  };
  askPassword = [this](QString& text) {
    bool ok = false;
    text = QInputDialog::getText(window_, QString::fromUtf8(kPasswordCaption), QString::fromUtf8(kPasswordPrompt),
                                 QLineEdit::Password, QString(), &ok);
    return ok;
  };
  openFileName = [this](const QString& caption, const QString& filter) {
    // The file dialog starts in programDir. Cancelling returns an empty string, which the callers
    // treat as "do nothing".
    return QFileDialog::getOpenFileName(window_, caption, qpath(programDir()), filter);
  };
  askColour = [this](QColor& c) {
    // An invalid colour means the picker was cancelled. The function then returns false and leaves
    // c unchanged.
    QColor picked = QColorDialog::getColor(c, window_);
    if (!picked.isValid()) return false;
    c = picked;
    return true;
  };
  openWithDesktop = [](const QString& file) { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); };
  // Runs the dialog modally and returns its result code, which EditFunc compares with Accepted.
  runDialog = [](QDialog& d) { return d.exec(); };
}

ChartCommands::~ChartCommands() = default;

TChartPane& ChartCommands::currentPane() { return currentCommandPane(chart_); }

// Falls back to the current pane when no pane has been recorded. A recorded pane stays in use
// until the next popup or setTarget.
TChartPane& ChartCommands::target() { return target_ ? *target_ : currentPane(); }

void ChartCommands::redraw() { chart_.ReDraw(); }

void ChartCommands::popup(const QPoint& at) {
  // When the hit test gives no pane, target() falls back to the current pane.
  target_ = HitTest(chart_, at.x(), at.y()).pane;
  chart_.Pointer().PlaceMenu(at.x(), at.y());
  chart_.Pointer().SetContinuousDrawing(false);  // no continuous drawing while the menu is open
  // Blocks until the menu closes. The widget-relative point is mapped to screen coordinates only
  // when a widget exists.
  menu()->exec(widget_ ? widget_->mapToGlobal(at) : at);
}

QMenu* ChartCommands::menu() {
  // Built on first use and reused. Its parent is window_.
  if (menu_) return menu_;
  menu_ = new QMenu(window_);
  fillMenu(menu_, chartPaneMenu());
  return menu_;
}

void ChartCommands::fillMenu(QMenu* into, const std::vector<ChartMenuEntry>& entries) {
  using Kind = ChartMenuEntry::Kind;
  for (const ChartMenuEntry& e : entries) {
    switch (e.kind) {
      case Kind::Separator: into->addSeparator(); break;
      // Submenus recurse with their children. Formula menus are filled fresh each time they open.
      case Kind::Submenu: fillMenu(into->addMenu(q(e.title)), e.children); break;
      case Kind::Formulas: {
        QMenu* formulas = into->addMenu(q(e.title));
        connect(formulas, &QMenu::aboutToShow, this, [this, formulas] { fillFormulas(formulas); });
        break;
      }
      case Kind::Command: {
        // The item is copied into each lambda, so the entry list does not have to outlive the
        // menu.
        const ChartCommandItem item = e.item;
        QAction* a = into->addAction(q(item.caption));
        connect(a, &QAction::triggered, this, [this, item] { run(item); });
        if (!item.shortcut.empty()) a->setShortcut(QKeySequence::fromString(q(item.shortcut)));
        a->setCheckable(chartCommandCheckable(item));
        // The action is the connection's context: a menu that is cleared and
        // filled again on each opening leaves no call behind to a deleted item.
        auto follow = [this, a, item] {
          a->setEnabled(chartCommandEnabled(chart_, item));
          a->setVisible(chartCommandShown(chart_, item));
          if (a->isCheckable()) a->setChecked(chartCommandChecked(chart_, item));
        };
        // Sets the state once now, then again every time the containing menu is about to show.
        follow();
        connect(into, &QMenu::aboutToShow, a, follow);
        break;
      }
    }
  }
}

void ChartCommands::fillFormulas(QMenu* into) {
  // Cleared and refilled from the tab list on each opening. Tabs 0 to 2 are skipped, so five tabs
  // give two entries, tabs[3] and tabs[4].
  into->clear();
  const auto& tabs = chart_.Tabs().List();
  for (std::size_t i = 3; i < tabs.size(); ++i) {
    const ChartCommandItem item{ChartCommand::LoadFormula, 0, tabs[i], {}};
    into->addAction(q(item.caption), this, [this, item] { run(item); });
  }
}

void ChartCommands::run(const ChartCommandItem& item) {
  using C = ChartCommand;
  // Every route into a command passes through this check, including CallMenu and the formula
  // entries.
  if (!chartCommandEnabled(chart_, item)) return;
  switch (item.command) {
    case C::ShowNote: ShowNote(); return;
    case C::AdjustParameters: Tiao(); return;
    case C::EditFormula: EditFunc(); return;
    case C::LoadFormulaFile: LoadFormulaFile(); return;
    case C::SaveRawData: SaveRawData(); return;
    case C::LoadRawData: LoadRawData(); return;
    case C::ExportText: ExportData(PaneExport::Text); return;
    case C::ExportExcel: ExportData(PaneExport::Excel); return;
    case C::ExportExcelAll: ExportData(PaneExport::ExcelAll); return;
    case C::SavePanePicture: SavePanePicture(); return;
    case C::SaveWholePicture: SaveWholePicture(); return;
    case C::CopyPicture: CopyPicture(); return;
    case C::ForegroundColour: ForegroundColour(); return;
    case C::BackgroundColour: BackgroundColour(); return;
    case C::MultiPeriod:
      // Does nothing unless the host window has set openMultiPeriod.
      if (openMultiPeriod) openMultiPeriod();
      return;
    case C::PlaceOrder:
      // An order needs a price under the menu, a placeOrder callback, and an id that
      // OrderKindFromIndex accepts. Missing any of these does nothing.
      if (const std::optional<OrderAtPrice> order = orderAtMenu(chart_, item); order && placeOrder)
        if (const std::optional<OrderKind> kind = OrderKindFromIndex(order->id)) placeOrder(*kind, order->price);
      return;
    case C::Switch:
      // The cursor switch goes through the control (its value window follows).
      if (static_cast<ChartSwitch>(item.arg) == ChartSwitch::Cursor && widget_) {
        widget_->SetShowCursor(!chart_.Options().showCursor);
        return;
      }
      break;
    default: break;
  }
  runChartCommand(chart_, target(), item);
}

bool ChartCommands::CallMenu(const QString& caption) {
  // Menu captions are searched first, then formula tabs from index 3. For example, "  MACD " is
  // compared as "MACD".
  const std::string want = caption.trimmed().toStdString();
  if (const ChartCommandItem* item = findChartCommand(chartPaneMenu(), want)) {
    run(*item);
    return true;
  }
  const auto& tabs = chart_.Tabs().List();
  for (std::size_t i = 3; i < tabs.size(); ++i) {
    if (tabs[i] != want) continue;
    run({ChartCommand::LoadFormula, 0, want, {}});
    return true;
  }
  return false;
}

// --- formula windows ---

void ChartCommands::ShowNote() {
  // Uses the current pane, not target().
  TNotes notes(chart_, currentPane(), window_);
  runDialog(notes);
}

void ChartCommands::Tiao() {
  TTTiao tiao(chart_, target(), window_);
  runDialog(tiao);
}

bool ChartCommands::EditFunc() {
  // A password is asked only when the stored digest requires one. Cancelling or a wrong entry
  // returns false, and a wrong entry also shows kPasswordWrong.
  if (formulaPasswordRequired(chart_.Formulas().passwordDigest)) {
    QString entered;
    if (!askPassword(entered)) return false;
    if (!formulaPasswordMatches(entered.toStdString(), chart_.Formulas().passwordDigest)) {
      showError(QString::fromUtf8(kPasswordWrong));
      return false;
    }
  }
  TChartPane& pane = target();
  TEditFunc1 editor(window_);
  editor.setWindowTitle(editor.windowTitle() + QStringLiteral(" - ") + q(pane.FFileName));
  // The editor opens with the pane's formula in upper case, and its title gains the pane's file
  // name.
  editor.setText(q(upperCaseFormula(pane.pgs)));
  if (runDialog(editor) != QDialog::Accepted) return false;
  std::string error;
  const bool ok = applyEditedFormula(chart_, pane, editor.text().toStdString(), &error);
  // A compile failure reaches the host through the chart's OnError; a file
  // that could not be written, or a chart without a host, is told here.
  if (!ok && (!chart_.OnError || error.rfind("保存:", 0) == 0)) showError(q(error));
  return ok;
}

void ChartCommands::RestoreDefault() { restoreDefaultFormula(chart_, target()); }

void ChartCommands::LoadFormulaFile() {
  const QString file = openFileName(QStringLiteral("加载指标公式"), QStringLiteral("WFC File (*.WFC *.wfc *.Wfc)"));
  if (file.isEmpty()) return;
  loadFormulaFile(chart_, target(), file.toStdString());
}


// --- data ---

void ChartCommands::SaveRawData() {
  const PaneCommandResult r = saveRawData(chart_);
  (r.ok ? showInfo : showError)(q(r.message));
}

void ChartCommands::LoadRawData() {
  const QString file = openFileName(QStringLiteral("加载原始数据"), QStringLiteral("Data File (*.BIN *.bin)"));
  if (file.isEmpty()) return;
  const PaneCommandResult r = loadRawData(chart_, target(), file.toStdString());
  if (!r.ok) showError(q(r.message));
}

void ChartCommands::ExportData(PaneExport kind) {
  // Text export uses the current pane, and the Excel kinds use target().
  TChartPane& pane = kind == PaneExport::Text ? currentPane() : target();
  const PaneCommandResult r = exportPaneData(chart_, pane, kind);
  if (!r.ok) {
    showError(q(r.message));
    return;
  }
  // The question says where the file went.
  if (askYesNo(q(r.message) + QStringLiteral("\n") + qpath(r.file))) openWithDesktop(qpath(r.file));
}

// --- pictures ---

void ChartCommands::SavePanePicture() {
  // The file is programDir/<instrumentName>_<instrumentCode>.BMP. For example, name "A" and code
  // "B" give A_B.BMP.
  const auto path = programDir() / (chart_.Options().instrumentName + "_" + chart_.Options().instrumentCode + ".BMP");
  std::string error;
  // A missing widget is reported as a failure with empty error text.
  if (!widget_ || !SaveToBmp(chart_, widget_->renderer(), path, &error)) {
    showError(QStringLiteral("保存失败!") + q(error));
    return;
  }
  showInfo(QStringLiteral("保存到:") + qpath(path));
}

void ChartCommands::SaveWholePicture() {
  const auto path =
      programDir() / (chart_.Options().instrumentName + "_" + chart_.Options().instrumentCode + "_ALL.BMP");
  std::string error;
  // Without a widget this returns quietly, unlike SavePanePicture.
  if (!widget_) return;
  // Compose is called before Frame is read, as in CopyPicture.
  widget_->Compose();
  if (!BmpSaveToFile(widget_->Frame(), path, &error)) {
    showError(QStringLiteral("保存失败!") + q(error));
    return;
  }
  showInfo(QStringLiteral("保存到:") + qpath(path));
}

void ChartCommands::CopyPicture() {
  if (!widget_) return;
  widget_->Compose();
  std::string error;
  if (!BmpSaveToclipboard(widget_->Frame(), &error)) showError(q(error));
}

// --- colours, styles, switches ---

void ChartCommands::ForegroundColour() {
  QColor c = ToQColor(chart_.Options().lineColor);
  if (!askColour(c)) return;
  // Written through SetOption rather than by direct assignment, unlike the fill colour below.
  chart_.SetOption(&ChartOptions::lineColor, FromQColor(c));
  redraw();
}

void ChartCommands::BackgroundColour() {
  QColor c = ToQColor(chart_.Look().fillColor);
  if (!askColour(c)) return;
  chart_.Look().fillColor = FromQColor(c);
  if (chart_.Look().fillStyle == wNone) chart_.Look().fillStyle = wTop;  // a colour alone would not show
  redraw();
}

}  // namespace corvane
