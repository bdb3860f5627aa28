/*
 * A dialog that shows the product title, the version, and a read-only list of lines that
 * DataSpanText builds from the home directory, with a button that opens a help page. The
 * constructor only builds the widgets. showEvent fills the version and the list each time the
 * dialog is shown, so reopening it reads the data again. versionText and memoText read the shown
 * text back.
 */
#include "app/about_window.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "common/paths.h"
#include "market/homedata.h"

namespace corvane {

TfrmAbout::TfrmAbout(std::filesystem::path home, QWidget* parent) : QDialog(parent), home_(std::move(home)) {
  setWindowTitle(QStringLiteral("关于Corvane"));
  // Clears only the context-help button flag and keeps the other window flags unchanged.
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

  title_ = new QLabel(QStringLiteral("Corvane期货版"), this);
  QFont big = title_->font();
  // Six points larger than the label's default font, and bold.
  big.setPointSize(big.pointSize() + 6);
  big.setBold(true);
  title_->setFont(big);
  version_ = new QLabel(this);
  memo_ = new QPlainTextEdit(this);
  memo_->setReadOnly(true);
  memo_->setMinimumSize(420, 260);

  auto* ok = new QPushButton(QStringLiteral("确定"), this);
  auto* help = new QPushButton(QStringLiteral("查看帮助"), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(help, &QPushButton::clicked, this, &TfrmAbout::openHelp);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(help);
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title_);
  layout->addWidget(version_);
  layout->addWidget(memo_);
  layout->addLayout(buttons);
}

QString TfrmAbout::versionText() const { return version_->text(); }
QString TfrmAbout::memoText() const { return memo_->toPlainText(); }

void TfrmAbout::showEvent(QShowEvent* event) {
  // Set on every show rather than in the constructor, so the text stays empty until the first
  // show.
  version_->setText(QStringLiteral("当前版本：") + QStringLiteral(CORVANE_VERSION));
  QStringList lines;
  for (const auto& line : DataSpanText(home_)) lines << QString::fromStdString(line);
  memo_->setPlainText(lines.join('\n'));
  // Moves the dialog so its centre sits on the parent's centre. For example, a parent centred at
  // (500,400) and a 440×300 dialog whose rect centre is (219,149) give the position (281,251).
  // With no parent, the position is left as it is.
  if (parentWidget()) move(parentWidget()->geometry().center() - rect().center());
  QDialog::showEvent(event);
}

void TfrmAbout::openHelp() {
  // Uses the path that resolveCi gives for help.html under the home directory and hands it, as a
  // local-file URL, to the desktop's default handler.
  auto page = resolveCi(home_, "help.html");
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(page.string())));
}

}  // namespace corvane
