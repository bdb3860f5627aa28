// "工具 → 策略扫描": one formula with every parameter set of a grid, each traded
// on its signals over the same random starts (session/sweep.h). The runs go on
// worker threads; the table fills as the sets finish. A double click on a set
// plays its best and its worst start into two training archives of the user
// (session/sweep_archive.h) with their trade pictures.
#pragma once

#include <QAbstractTableModel>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "session/sweep.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;
class QSpinBox;
class QTableView;

namespace corvane {

struct ArchiveContext;

// The finished parameter sets: their values, then the figures of
// kSweepSetColumns. Numbers right-aligned; kSortRole holds them as numbers.
class SweepSetModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int kSortRole = Qt::UserRole;
  using QAbstractTableModel::QAbstractTableModel;

  void reset(std::vector<std::string> paramNames);
  // A set whose formula failed adds the column "公式出错" after the figures
  // (once); its figure cells stay empty.
  void add(const std::vector<SweepSetResult>& sets);
  bool failed(int row) const { return !sets_[static_cast<std::size_t>(row)].error.empty(); }
  const SweepSetResult& set(int row) const { return sets_[static_cast<std::size_t>(row)]; }
  const std::vector<std::string>& paramNames() const { return names_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<std::string> names_;
  std::vector<SweepSetResult> sets_;
  bool errorColumn_ = false;
};

class SweepWindow : public QWidget {
  Q_OBJECT
 public:
  // The archives it makes belong to the user logged in in `context`.
  explicit SweepWindow(const ArchiveContext& context, QWidget* parent = nullptr);
  ~SweepWindow() override;

  // The formulas of the formula store and the catalogue that trade on signals.
  void reloadFormulas();
  void start();                // "开始"
  void cancel();               // "取消"
  void makeArchives(int row);  // double click on a row of the table (as shown, sorted)
  bool running() const { return static_cast<bool>(sweep_); }
  bool makingArchives() const { return static_cast<bool>(making_); }

  QComboBox* formulaBox() const { return formula_; }
  QLineEdit* gridEdit() const { return grid_; }
  QLabel* gridLabel() const { return gridCheck_; }
  QSpinBox* startsBox() const { return starts_; }
  QSpinBox* barsBox() const { return bars_; }
  QComboBox* baseBox() const { return base_; }
  QLineEdit* codesEdit() const { return codes_; }
  QSpinBox* seedBox() const { return seed_; }
  QSpinBox* jobsBox() const { return jobs_; }
  QSpinBox* lotsBox() const { return lots_; }  // "每次手数"
  QPushButton* startButton() const { return startButton_; }
  QPushButton* cancelButton() const { return cancelButton_; }
  QProgressBar* progressBar() const { return progress_; }
  QLabel* progressLabel() const { return rate_; }
  QLabel* messageLabel() const { return message_; }
  QTableView* table() const { return table_; }
  SweepSetModel* model() const { return model_; }
  QSortFilterProxyModel* sortedModel() const { return sorted_; }
  QPushButton* openBestButton() const { return openBest_; }
  QPushButton* openWorstButton() const { return openWorst_; }

 signals:
  // "查看最好存档" / "查看最差存档": the archive is to be shown where the user's archives are.
  void archiveOpenRequested(const QString& archive);
  void archivesMade(const QString& best, const QString& worst);
  void sweepEnded();  // finished, failed or cancelled; the table keeps what finished

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  struct SweepJob;
  struct ArchiveJob;
  void formulaChosen();
  void checkGrid();
  // The request of the form; none (and the reason shown) when it does not hold.
  std::optional<SweepRequest> request();
  void poll();  // what the worker threads left, on the window's timer
  void endSweep();
  void endArchives();
  void showMessage(const QString& text, bool error);
  void syncButtons();

  const ArchiveContext& context_;
  std::vector<SweepFormulaChoice> formulas_;
  SweepRequest shownRequest_;  // of the sweep whose sets the table shows
  std::string shownFormula_;
  std::atomic<bool> cancel_{false};
  std::shared_ptr<SweepJob> sweep_;
  std::shared_ptr<ArchiveJob> making_;
  std::thread sweepThread_, archiveThread_;
  QTimer poll_;
  QString best_, worst_;

  QComboBox* formula_;
  QLineEdit* grid_;
  QLabel* inputs_;
  QLabel* gridCheck_;
  QSpinBox* starts_;
  QSpinBox* bars_;
  QComboBox* base_;
  QLineEdit* codes_;
  QSpinBox* seed_;
  QSpinBox* jobs_;
  QDoubleSpinBox* funds_;
  QSpinBox* lots_;
  QPushButton* startButton_;
  QPushButton* cancelButton_;
  QProgressBar* progress_;
  QLabel* rate_;
  QLabel* message_;
  QTableView* table_;
  SweepSetModel* model_;
  QSortFilterProxyModel* sorted_;
  QPushButton* openBest_;
  QPushButton* openWorst_;
};

}  // namespace corvane
