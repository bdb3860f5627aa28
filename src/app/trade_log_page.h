// Page "交易日志": the user's archives and, for one archive, its trades with their
// pictures, the statistics, a performance summary and a small equity chart; the
// trade list's export and the archive database's copy to and from the service.
#pragma once

#include <QAbstractTableModel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/review_prompts.h"
#include "trading/archive.h"

class QLabel;

namespace corvane {

namespace net {
class TDiocpFileOperator;
}
class EquityChart;
class TradePictureWindow;

// The trade list: one row per trade, the text red for openings and blue otherwise.
class TradeListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;
  void setLines(std::vector<TradeListLine> lines);
  const std::vector<TradeListLine>& lines() const { return lines_; }
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<TradeListLine> lines_;
};

// The archive list: "序号", "存档名称", "初始资金", "结束资金", "备注".
class ArchiveListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;
  void setRows(std::vector<ArchiveRow> rows);
  const std::vector<ArchiveRow>& rows() const { return rows_; }
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<ArchiveRow> rows_;
};

class TradeLogPage : public QWidget {
  Q_OBJECT
 public:
  // `homeDir` empty: the program directory.
  TradeLogPage(ArchiveStore& store, Prompter& prompts, QWidget* parent = nullptr,
               std::filesystem::path homeDir = {});

  void setPictureWindow(TradePictureWindow* window) { pictureWindow_ = window; }
  // "删除" of the archive list goes here when set (the main window deletes through
  // its training session); otherwise straight to the store.
  std::function<void(const std::string& archive)> onDelete;
  // The file channel of the login ("上传日志", "下载日志"); null: not connected.
  void setFileOperator(net::TDiocpFileOperator* files) { files_ = files; }

  // "刷新": the archive list and the current archive's trades, statistics and equity points.
  void refresh();
  // A click in the archive list: that archive's trades, statistics and equity points.
  void selectArchive(int row);
  // Double click on a trade: its picture in the picture window.
  void openPicture(int row);
  // "导出" (tab text, ".xls") or "导出CSV"; returns the file written (empty on failure).
  QString exportTrades(bool csv);
  void openExportFolder();
  void uploadLog();    // "上传日志"
  void downloadLog();  // "下载日志"
  void deleteSelectedArchive();  // "删除" of the archive list

  QTableView* archiveView() const { return archives_; }
  QTableView* tradeView() const { return trades_; }
  TradeListModel* tradeModel() const { return tradeModel_; }
  ArchiveListModel* archiveModel() const { return archiveModel_; }
  QString statisticsText() const { return memo_->toPlainText(); }
  QString summaryValue(const QString& caption) const;
  EquityChart* smallChart() const { return chart_; }
  QMenu* tradeMenu() const { return tradeMenu_; }
  QMenu* archiveMenu() const { return archiveMenu_; }
  QString shownArchive() const { return qs(shownArchive_); }

 signals:
  void resetRequested();      // "重置" of the archive list: the main window initialises again
  void trainAgainRequested(const QString& archiveId);  // "重新训练" of the archive list
  void archiveDownloaded();   // the local archive database was replaced

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void loadTrades(const std::string& archive);
  std::filesystem::path home() const;

  ArchiveStore& store_;
  Prompter& prompts_;
  std::filesystem::path homeDir_;
  TradePictureWindow* pictureWindow_ = nullptr;
  net::TDiocpFileOperator* files_ = nullptr;
  std::string shownArchive_;

  QSplitter* splitter_;
  QTableView* archives_;
  QTableView* trades_;
  ArchiveListModel* archiveModel_;
  TradeListModel* tradeModel_;
  QPlainTextEdit* memo_;
  std::vector<std::pair<QLabel*, QLabel*>> summary_;
  EquityChart* blindChart_ = nullptr;
  EquityChart* chart_;
  QPushButton* upload_;
  QPushButton* download_;
  QPushButton* refresh_;
  QMenu* tradeMenu_;
  QMenu* archiveMenu_;
};

}  // namespace corvane
