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
#include "chartview/pictures.h"
#include "common/paths.h"
#include "formula/editor_text.h"
#include "formula/md5.h"

namespace corvane {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
QString qpath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }
std::uint32_t toColour(const QColor& c) {
  return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
         (static_cast<std::uint32_t>(c.blue()) << 16);
}
QColor fromColour(std::uint32_t v) { return QColor(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff); }

const char* const kSwitches[] = {"显示光标", "显示指标栏", "显示信息板", "切换分时图", "分时全高",
                                 "分时全宽", "显示上边", "显示下边", "显示右边", "显示左边"};
const char* const kFills[] = {"取消渐变", "左到右", "右到左", "上到下", "下到上",
                              "左上到右下", "左下到右上", "右上到左下", "右下到左上", "中间扩散"};
const char* const kCounts[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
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
    return QFileDialog::getOpenFileName(window_, caption, qpath(programDir()), filter);
  };
  askColour = [this](QColor& c) {
    QColor picked = QColorDialog::getColor(c, window_);
    if (!picked.isValid()) return false;
    c = picked;
    return true;
  };
  openWithDesktop = [](const QString& file) { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); };
  runDialog = [](QDialog& d) { return d.exec(); };
}

ChartCommands::~ChartCommands() = default;

TChartPane& ChartCommands::currentPane() {
  if (chart_.ShowFs()) return chart_.FCurWindow == &chart_.FS_VOL() ? chart_.FS_VOL() : chart_.FS_Main();
  return chart_.GS(chart_.CURGS());
}

TChartPane& ChartCommands::target() { return target_ ? *target_ : currentPane(); }

void ChartCommands::redraw() { chart_.ReDraw(); }

void ChartCommands::popup(const QPoint& at) {
  target_ = HitTest(chart_, at.x(), at.y()).pane;
  chart_.BLXHX = false;  // no continuous drawing while the menu is open
  menu()->exec(widget_ ? widget_->mapToGlobal(at) : at);
}

QMenu* ChartCommands::menu() {
  if (menu_) return menu_;
  menu_ = new QMenu(window_);
  QMenu* m = menu_;
  auto add = [this](QMenu* into, const char* caption, auto&& f) {
    QAction* a = into->addAction(QString::fromUtf8(caption));
    connect(a, &QAction::triggered, this, f);
    return a;
  };
  add(m, "指标用法注释", [this] { ShowNote(); });
  add(m, "调整指标参数", [this] { Tiao(); });
  add(m, "修改指标公式", [this] { EditFunc(); });
  add(m, "恢复默认指标", [this] { RestoreDefault(); });
  add(m, "加载指标公式", [this] { LoadFormulaFile(); });
  m->addSeparator();
  add(m, "保存原始数据", [this] { SaveRawData(); });
  add(m, "加载原始数据", [this] { LoadRawData(); });
  add(m, "保存指标数据", [this] { ExportData(PaneExport::Text); });
  add(m, "保存EXCEL", [this] { ExportData(PaneExport::Excel); });
  add(m, "保存全部EXCEL", [this] { ExportData(PaneExport::ExcelAll); });
  m->addSeparator();
  QAction* high = add(m, "高清图像", [this] { Toggle(QStringLiteral("高清图像")); });
  QAction* bar3d = add(m, "立体图", [this] { Toggle(QStringLiteral("立体图")); });
  high->setCheckable(true);
  bar3d->setCheckable(true);
  add(m, "保存指标图像", [this] { SavePanePicture(); });
  add(m, "保存整个图像", [this] { SaveWholePicture(); });
  add(m, "保存到粘贴板", [this] { CopyPicture(); });
  m->addSeparator();
  QMenu* fill = m->addMenu(QStringLiteral("背景渐变"));
  for (int i = 0; i < 10; ++i) add(fill, kFills[i], [this, i] { SetFill(static_cast<BackStyle>(i)); });
  add(m, "前景色", [this] { ForegroundColour(); });
  add(m, "背景色", [this] { BackgroundColour(); });
  add(m, "取消背景", [this] { CancelBackground(); });
  m->addSeparator();
  add(m, "普通K线", [this] { SetKStyle(ksBar); });
  add(m, "美国线", [this] { SetKStyle(ksAmericia); });
  m->addSeparator();
  QMenu* parts = m->addMenu(QStringLiteral("部分设置"));
  std::vector<QAction*> checks{high, bar3d};
  for (const char* caption : kSwitches) {
    const QString c = QString::fromUtf8(caption);
    QAction* a = add(parts, caption, [this, c] { Toggle(c); });
    a->setCheckable(true);
    checks.push_back(a);
  }
  QMenu* formulas = m->addMenu(QStringLiteral("技术指标"));
  connect(formulas, &QMenu::aboutToShow, this, [this, formulas] {
    formulas->clear();
    const auto& tabs = chart_.TabList();
    for (std::size_t i = 3; i < tabs.size(); ++i) {
      const QString name = q(tabs[i]);
      formulas->addAction(name, this, [this, name] { LoadFormula(name); });
    }
  });
  QMenu* counts = m->addMenu(QStringLiteral("窗口个数"));
  for (int n = 1; n <= 10; ++n) {
    QAction* a = add(counts, (std::string(kCounts[n - 1]) + "个窗口").c_str(), [this, n] { SetPaneCount(n); });
    a->setShortcut(QKeySequence(Qt::ALT | static_cast<Qt::Key>(Qt::Key_0 + n % 10)));
  }
  add(m, "删除窗口", [this] { DeleteWindow(); });
  connect(m, &QMenu::aboutToShow, this, [this, checks] {
    for (QAction* a : checks) a->setChecked(Switch(a->text()));
  });
  return menu_;
}

bool ChartCommands::CallMenu(const QString& caption) {
  const QString want = caption.trimmed();
  std::function<QAction*(QMenu*)> find = [&](QMenu* m) -> QAction* {
    if (m == nullptr) return nullptr;
    if (m->title() == QStringLiteral("技术指标")) emit m->aboutToShow();
    for (QAction* a : m->actions()) {
      if (a->menu()) {
        if (QAction* hit = find(a->menu())) return hit;
      } else if (!a->isSeparator() && a->text() == want) {
        return a;
      }
    }
    return nullptr;
  };
  QAction* a = find(menu());
  if (!a) return false;
  a->trigger();
  return true;
}

// --- formula windows ---

void ChartCommands::ShowNote() {
  TNotes notes(chart_, currentPane(), window_);
  runDialog(notes);
}

void ChartCommands::Tiao() {
  TTTiao tiao(chart_, target(), window_);
  runDialog(tiao);
}

bool ChartCommands::EditFunc() {
  if (formulaPasswordRequired(chart_.SPassWord)) {
    QString entered;
    if (!askPassword(entered)) return false;
    if (!formulaPasswordMatches(entered.toStdString(), chart_.SPassWord)) {
      showError(QString::fromUtf8(kPasswordWrong));
      return false;
    }
  }
  TChartPane& pane = target();
  TEditFunc1 editor(window_);
  editor.setWindowTitle(editor.windowTitle() + QStringLiteral(" - ") + q(pane.FFileName));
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

void ChartCommands::LoadFormula(const QString& name) { loadFormulaByName(chart_, target(), name.toStdString()); }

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
  TChartPane& pane = kind == PaneExport::Text ? currentPane() : target();
  const PaneCommandResult r = exportPaneData(chart_, pane, kind);
  if (!r.ok) {
    showError(q(r.message));
    return;
  }
  if (askYesNo(q(r.message))) openWithDesktop(qpath(r.file));
}

// --- pictures ---

void ChartCommands::SavePanePicture() {
  const auto path = programDir() / (chart_.StkName() + "_" + chart_.StkLabel() + ".BMP");
  std::string error;
  if (!widget_ || !SaveToBmp(chart_, widget_->renderer(), path, &error)) {
    showError(QStringLiteral("保存失败!") + q(error));
    return;
  }
  showInfo(QStringLiteral("保存到:") + qpath(path));
}

void ChartCommands::SaveWholePicture() {
  const auto path = programDir() / (chart_.StkName() + "_" + chart_.StkLabel() + "_ALL.BMP");
  std::string error;
  if (!widget_) return;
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

void ChartCommands::SetFill(BackStyle style) {
  chart_.FillStyle = style;
  redraw();
}

void ChartCommands::ForegroundColour() {
  QColor c = fromColour(chart_.LineColor());
  if (!askColour(c)) return;
  chart_.SetLineColor(toColour(c));
  redraw();
}

void ChartCommands::BackgroundColour() {
  QColor c = fromColour(chart_.FillColor);
  if (!askColour(c)) return;
  chart_.FillColor = toColour(c);
  if (chart_.FillStyle == wNone) chart_.FillStyle = wTop;  // a colour alone would not show
  redraw();
}

void ChartCommands::CancelBackground() { SetFill(wNone); }

void ChartCommands::SetKStyle(TKStyple style) { chart_.SetKStyle(style); }

bool ChartCommands::Switch(const QString& c) const {
  const TGP& g = chart_;
  if (c == QStringLiteral("显示光标")) return g.ShowCursor();
  if (c == QStringLiteral("显示指标栏")) return g.ShowTab();
  if (c == QStringLiteral("显示信息板")) return g.ShowCurWindow();
  if (c == QStringLiteral("切换分时图")) return g.ShowFs();
  if (c == QStringLiteral("分时全高")) return g.FsFull;
  if (c == QStringLiteral("分时全宽")) return g.FsAll;
  if (c == QStringLiteral("显示上边")) return g.ShowTop();
  if (c == QStringLiteral("显示下边")) return g.ShowBottom();
  if (c == QStringLiteral("显示右边")) return g.ShowRight();
  if (c == QStringLiteral("显示左边")) return g.ShowLeft();
  if (c == QStringLiteral("高清图像")) return g.High();
  if (c == QStringLiteral("立体图")) return g.ShowBar3d();
  return false;
}

void ChartCommands::Toggle(const QString& c) {
  const bool v = !Switch(c);
  TGP& g = chart_;
  if (c == QStringLiteral("显示光标")) {
    if (widget_) widget_->SetShowCursor(v);
    else g.SetShowCursor(v);
  } else if (c == QStringLiteral("显示指标栏")) g.SetShowTab(v);
  else if (c == QStringLiteral("显示信息板")) g.SetShowCurWindow(v);
  else if (c == QStringLiteral("切换分时图")) g.SetShowFs(v);
  else if (c == QStringLiteral("分时全高")) { g.FsFull = v; redraw(); }
  else if (c == QStringLiteral("分时全宽")) { g.FsAll = v; redraw(); }
  else if (c == QStringLiteral("显示上边")) g.SetShowTop(v);
  else if (c == QStringLiteral("显示下边")) g.SetShowBottom(v);
  else if (c == QStringLiteral("显示右边")) g.SetShowRight(v);
  else if (c == QStringLiteral("显示左边")) g.SetShowLeft(v);
  else if (c == QStringLiteral("高清图像")) g.SetHigh(v);
  else if (c == QStringLiteral("立体图")) g.SetShowBar3d(v);
}

void ChartCommands::SetPaneCount(int n) {
  if (chart_.ShowFs()) return;  // no pane count in the time-sharing view
  chart_.SetTechWindows(n);
}

void ChartCommands::DeleteWindow() { chart_.DelCurWin(); }

}  // namespace corvane
