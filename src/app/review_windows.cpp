/*
 * Builds the main window's review pages and tool windows once, then wires them. The constructor
 * makes the trade picture and data import windows and the equity curve and trade log pages over
 * the session's archive store. It puts the pages into their slots, ties the window's refreshed
 * signal to both pages and connects the four tool-menu actions. All of these windows share one
 * BoxSinkPrompter whose tips follow the session's live setting. The sweep window is created on
 * first open and kept; a fee settings window is made anew on each open.
 */
#include "app/review_windows.h"

#include <QAction>
#include <QTableView>
#include <QTabWidget>

#include "app/data_import_window.h"
#include "app/equity_curve_page.h"
#include "app/fee_settings_window.h"
#include "app/file_commands.h"
#include "app/main_window.h"
#include "app/message_sink.h"
#include "app/sweep_window.h"
#include "app/trade_log_page.h"
#include "app/trade_picture_window.h"
#include "net/loginservice.h"
#include "session/session.h"

namespace corvane {

// The constructor makes the object a QObject child of the window, so the caller never deletes the
// returned pointer.
ReviewWindows* ReviewWindows::install(MainWindow& window) { return new ReviewWindows(window); }

// The tips lambda reads the session on every tip, so a change to "确认提示" takes effect without
// rebuilding the prompter.
ReviewWindows::ReviewWindows(MainWindow& window)
    : QObject(&window),
      window_(window),
      prompts_(std::make_unique<BoxSinkPrompter>(BoxSink::instance(),
                                                  [&window] { return window.session().tips(); })) {
  ArchiveStore& store = window.session().archive();
  picture_ = new TradePictureWindow(&window);
  // The picture window is a separate top-level window that stays above the others; the import
  // window is a tool window that also stays on top.
  picture_->setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
  import_ = new DataImportWindow(*prompts_, &window);
  import_->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);

  equity_ = new EquityCurvePage(store);
  tradeLog_ = new TradeLogPage(store, *prompts_);
  tradeLog_->setPictureWindow(picture_);
  tradeLog_->setFileOperator(&window.service().files());
  // Deletion requested in the trade log goes through the main window, which takes the archive name
  // as a QString.
  tradeLog_->onDelete = [this](const std::string& archive) { window_.deleteArchive(qs(archive)); };
  connect(tradeLog_, &TradeLogPage::resetRequested, &window, &MainWindow::resetArchives);
  connect(tradeLog_, &TradeLogPage::trainAgainRequested, &window, &MainWindow::trainAgain);
  window.setPage(window.equityPageIndex(), equity_);
  window.setPage(window.tradeLogPageIndex(), tradeLog_);
  // The trade log follows the run while it is on screen.
  connect(&window, &MainWindow::refreshed, tradeLog_, [this] {
    if (tradeLog_->isVisible()) tradeLog_->refresh();
  });
  // Hidden pages skip the reload. For that reason showArchive refreshes the trade log itself
  // before it searches its rows.
  connect(&window, &MainWindow::refreshed, equity_, [this] {
    if (equity_->isVisible()) equity_->reload();
  });

  connect(window.feeAction(), &QAction::triggered, this, [this] { openFeeSettings(); });
  connect(window.importAction(), &QAction::triggered, this, [this] {
    import_->adjustSize();
    // adjustSize runs first, so rect is the final size. With a frame centre of (800,450) and a
    // 400×300 window, the top-left lands at (600,300).
    import_->move(window_.frameGeometry().center() - import_->rect().center());
    import_->show();
    import_->raise();
  });
  connect(window.downloadAction(), &QAction::triggered, this,
          [this] { downloadFeeConfig(&window_.service().files(), *prompts_); });
  connect(window.sweepAction(), &QAction::triggered, this, [this] { openSweep(); });
  // The four actions are enabled only after every handler above is connected.
  for (QAction* a : {window.feeAction(), window.importAction(), window.downloadAction(), window.sweepAction()})
    a->setEnabled(true);
}

SweepWindow* ReviewWindows::openSweep() {
  // The first open creates the window as a child of the main window; later opens reuse it.
  if (!sweep_) {
    sweep_ = new SweepWindow(window_.session().context(), &window_);
    sweep_->setWindowFlags(Qt::Window);
    connect(sweep_, &SweepWindow::archiveOpenRequested, this, &ReviewWindows::showArchive);
    sweep_->move(window_.frameGeometry().center() - sweep_->rect().center());
  } else if (!sweep_->isVisible()) {
    sweep_->reloadFormulas();  // the formulas may have been edited since
  }
  sweep_->show();
  sweep_->raise();
  sweep_->activateWindow();
  return sweep_;
}

// Switches to the trade log page and refreshes it, so an archive just made by a sweep is listed.
// It then selects each row whose name matches the argument.
void ReviewWindows::showArchive(const QString& archive) {
  window_.leftPages()->setCurrentIndex(window_.tradeLogPageIndex());
  tradeLog_->refresh();
  const auto& rows = tradeLog_->archiveModel()->rows();
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (qs(rows[i].sSaveID).trimmed() == archive.trimmed()) {
      tradeLog_->archiveView()->selectRow(static_cast<int>(i));
      tradeLog_->selectArchive(static_cast<int>(i));
    }
  // The request comes from the sweep window, which is a separate window, so the main window is
  // brought forward.
  window_.raise();
  window_.activateWindow();
}

FeeSettingsWindow* ReviewWindows::openFeeSettings() {
  auto* fee = new FeeSettingsWindow(*prompts_, &window_);
  // The window frees itself when closed, so the returned pointer stays valid only until the user
  // closes it.
  fee->setAttribute(Qt::WA_DeleteOnClose);
  fee->loadInstruments();
  fee->move(window_.frameGeometry().center() - fee->rect().center());
  fee->show();
  return fee;
}

}  // namespace corvane
