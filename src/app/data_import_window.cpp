/*
 * Builds a small always-on-top tool window that takes a code list and a TDX installation folder,
 * then runs one conversion per button press through RunTdxImport. The two fields round-trip
 * through config.ini section [set]. They are loaded whenever the window is shown, unless a run is
 * going. They are saved whenever it hides and, if it is still visible, when it is destroyed.
 * convert() guards against re-entry with running_ and disables the three buttons. Its idle and
 * progress callbacks keep the event loop turning so the window repaints during the run, and they
 * pass each progress step on to onProgress.
 */
#include "app/data_import_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "common/ini.h"
#include "common/paths.h"

namespace corvane {

namespace fs = std::filesystem;

// Every widget is created here; the QVBoxLayout built on this reparents them to the window, so
// none is deleted by hand.
DataImportWindow::DataImportWindow(Prompter& prompts, QWidget* parent, fs::path homeDir)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), prompts_(prompts), homeDir_(std::move(homeDir)) {
  setWindowTitle(QStringLiteral("数据更新插件"));
  auto* explanation = new QLabel(QStringLiteral(
      "说明：\r\n包含代码   为要导出的品种，留空为全部导出，支持多品种同时导出，逗号分隔（IF,RB,RU）等\r\n"
      "选择路径   为通达信主程序安装路径"));
  explanation->setWordWrap(true);
  name_ = new QLineEdit;
  name_->setPlaceholderText(QStringLiteral("例如 IF,RB,RU"));
  path_ = new QLineEdit;
  path_->setPlaceholderText(QStringLiteral("例如 C:\\new_tdx\\"));
  browse_ = new QPushButton(QStringLiteral("..."));
  browse_->setFixedWidth(32);
  day_ = new QPushButton(QStringLiteral("日线"));
  minute_ = new QPushButton(QStringLiteral("1分钟"));
  caption_ = new QLabel;
  caption_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  caption_->setMinimumWidth(100);
  caption_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  progress_ = new QProgressBar;
  progress_->setRange(0, 0);
  progress_->setValue(0);
  progress_->setRange(0, 100);
  progress_->setValue(0);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("包含代码")), 0, 0);
  grid->addWidget(name_, 0, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("选择路径")), 1, 0);
  grid->addWidget(path_, 1, 1);
  grid->addWidget(browse_, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(day_);
  buttons->addWidget(minute_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(explanation);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  layout->addWidget(caption_);
  layout->addWidget(progress_);
  resize(600, 260);

  connect(browse_, &QPushButton::clicked, this, &DataImportWindow::choosePath);
  // Both buttons share convert(); the kind alone chooses the source data and the output folder,
  // daydata or mindata.
  connect(day_, &QPushButton::clicked, this, [this] { convert(TdxKind::Day); });
  connect(minute_, &QPushButton::clicked, this, [this] { convert(TdxKind::Min); });
}

DataImportWindow::~DataImportWindow() {
  // Still open when the program ends: its settings are kept all the same.
  if (isVisible()) saveSettings();
}

// An empty homeDir_ means the program directory; a non-empty one moves config.ini and both output
// folders there.
fs::path DataImportWindow::home() const { return homeDir_.empty() ? programDir() : homeDir_; }

void DataImportWindow::loadSettings() {
  IniFile ini(resolveCi(home(), "config.ini"));
  path_->setText(qs(ini.readString("set", "path")));
  name_->setText(qs(ini.readString("set", "Name")));
}

void DataImportWindow::saveSettings() {
  IniFile ini(resolveCi(home(), "config.ini"));
  ini.writeString("set", "path", ss(path_->text()));
  ini.writeString("set", "Name", ss(name_->text()));
  std::string reason;
  if (!ini.save(&reason)) prompts_.show(MessageKind::Error, "无法保存设置：" + reason);
}

void DataImportWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // While a conversion runs, the fields are left as typed rather than refilled from config.ini.
  if (!running_) loadSettings();
}

void DataImportWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Every hide writes both fields back, so the next show reads the last values.
  saveSettings();
}

void DataImportWindow::choosePath() {
  const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("选择通达信主程序"), path_->text());
  if (file.isEmpty()) return;
  // The dialog picks the main program file, but only its folder is kept, with native separators
  // and a trailing separator: choosing C:/new_tdx/x.exe on Windows gives C:\new_tdx\.
  path_->setText(QDir::toNativeSeparators(QFileInfo(file).absolutePath()) + QDir::separator());
}

TdxImportSummary DataImportWindow::convert(TdxKind kind) {
  // The callbacks pump events, so a second click could otherwise start a nested run; such a click
  // gets an empty summary.
  if (running_) return {};
  running_ = true;
  day_->setEnabled(false);
  minute_->setEnabled(false);
  browse_->setEnabled(false);
  TdxImportRequest request;
  request.tdxDir = fs::path(ss(path_->text().trimmed()));
  request.kind = kind;
  request.codes = ss(name_->text());
  request.outDir = resolveCi(home(), kind == TdxKind::Day ? "daydata" : "mindata");
  TdxImportCallbacks callbacks;
  // Between chunks of work, pending events such as paints and clicks run for up to 20 ms.
  callbacks.idle = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); };
  callbacks.progress = [this](const TdxProgress& p) {
    // A step with maximum 0 sets the bar to 1 of 1, so it shows as full instead of a 0..0 range,
    // which Qt draws as a busy bar.
    progress_->setMaximum(std::max(p.maximum, 1));
    progress_->setValue(p.maximum == 0 ? 1 : p.position);
    caption_->setText(QString::fromStdString(p.file.string()));
    if (onProgress) onProgress(p);
    // Only a step that carries finalMessage raises a tip; other steps just move the bar and the
    // caption.
    if (!p.finalMessage.empty()) prompts_.show(MessageKind::Tip, p.finalMessage);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  };
  TdxImportSummary summary;
  try {
    // Zero files means nothing matched under the source folder that TdxSourceDir derives from the
    // chosen path and kind; that case is reported as a refusal.
    summary = RunTdxImport(request, callbacks);
    // Silence would leave the trader guessing whether the folder was the right one.
    if (summary.files == 0)
      prompts_.show(MessageKind::Refusal, "在" + TdxSourceDir(request.tdxDir, kind).string() +
                                              "下没有找到通达信数据文件，请检查选择路径！");
  } catch (const std::exception& e) {
    // An exception ends the run with an error prompt, and the returned summary stays
    // default-constructed.
    prompts_.show(MessageKind::Error, std::string("数据导出失败：") + e.what());
  }
  // Reached after success and after an exception alike, so the buttons and running_ are always
  // restored.
  day_->setEnabled(true);
  minute_->setEnabled(true);
  browse_->setEnabled(true);
  running_ = false;
  return summary;
}

}  // namespace corvane
