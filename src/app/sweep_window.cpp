/*
 * Runs a parameter sweep of a trading formula on a worker thread and lists each parameter set's
 * figures in a sortable table. A double-clicked set can then be turned into training archives on a
 * second worker thread. The form builds a SweepRequest; start hands it to RunSweep, whose
 * callbacks store progress and finished sets in a mutex-guarded SweepJob. A 100 ms timer polls
 * that job and the ArchiveJob on the GUI thread, feeds sets into SweepSetModel, moves the progress
 * bar and, once a job is done, joins its thread and reports. The sweep reads the shared cancel_
 * flag, and syncButtons enables controls according to which job is live.
 */
#include "app/sweep_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "chartview/pictures.h"
#include "common/format.h"
#include "common/paths.h"
#include "formula/editor_text.h"
#include "formula/formula_store.h"
#include "session/sweep_archive.h"
#include "session/sweep_report.h"
#include "trading/archive.h"

namespace corvane {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

// Returns above zero are shown in kGain and returns below zero in kLoss, as prices are.
const QColor kGain(200, 0, 0), kLoss(0, 130, 50);

// The figures of a set in kSweepSetColumns order, as numbers.
double figure(const SweepSetResult& r, int k) {
  // k is a column offset past the parameters, so the case order must follow kSweepSetColumns.
  // Every k from 6 upward falls to profitableShare.
  switch (k) {
    case 0: return r.meanReturn;
    case 1: return r.medianReturn;
    case 2: return r.worstDrawdown;
    case 3: return r.profitFactor;
    case 4: return r.winRate;
    case 5: return r.trades;
    default: return r.profitableShare;
  }
}

// The names of the grid's parameters as the formula writes them.
std::vector<std::string> parameterNames(const std::string& text, const SweepGrid& grid) {
  // Each axis keeps its own name unless an INPUT statement matches it ignoring case. An axis "n1"
  // with "INPUT N1" becomes the header "N1", and if several statements match, the last one wins.
  const auto inputs = findInputStatements(text);
  std::vector<std::string> names;
  for (const SweepAxis& axis : grid) {
    std::string name = axis.name;
    for (const InputStatement& st : inputs)
      if (equalsIgnoreCase(st.name, axis.name)) name = st.name;
    names.push_back(name);
  }
  return names;
}

// The order pictures of a session playing a run: the chart drawn by a renderer
// of its own, as the main window's chart draws its pictures.
TrainingSession::Snapshot chartPictures(TGP& chart) {
  // The renderer is installed on the chart before the snapshot writer is made from both of them.
  auto renderer = std::make_shared<ChartRenderer>();
  renderer->Install(chart);
  return MakeSnapshotWriter(chart, renderer);
}

}  // namespace

// --- the table ---

void SweepSetModel::reset(std::vector<std::string> paramNames) {
  // Columns and rows change together inside one reset, so attached views fetch everything again.
  beginResetModel();
  names_ = std::move(paramNames);
  sets_.clear();
  errorColumn_ = false;
  endResetModel();
}

void SweepSetModel::add(const std::vector<SweepSetResult>& sets) {
  // poll calls add on every tick, and most ticks bring no sets.
  if (sets.empty()) return;
  const bool failure = std::any_of(sets.begin(), sets.end(), [](const SweepSetResult& r) { return !r.error.empty(); });
  // The error column is added only once, at the end, the first time any batch contains a failed
  // set. It stays until the next reset.
  if (failure && !errorColumn_) {
    const int column = columnCount();
    beginInsertColumns({}, column, column);
    errorColumn_ = true;
    endInsertColumns();
  }
  const int first = rowCount();
  // Rows are appended: with 3 rows already shown and a batch of 2, rows 3 to 4 are inserted.
  beginInsertRows({}, first, first + static_cast<int>(sets.size()) - 1);
  sets_.insert(sets_.end(), sets.begin(), sets.end());
  endInsertRows();
}

int SweepSetModel::rowCount(const QModelIndex& parent) const {
  // A flat table: no index has children.
  return parent.isValid() ? 0 : static_cast<int>(sets_.size());
}

int SweepSetModel::columnCount(const QModelIndex& parent) const {
  // Parameters come first, then the figure columns, then the optional error column. With 2
  // parameters and N figure columns, the error column is at index 2+N.
  return parent.isValid() ? 0 : static_cast<int>(names_.size() + kSweepSetColumns.size()) + (errorColumn_ ? 1 : 0);
}

QVariant SweepSetModel::data(const QModelIndex& index, int role) const {
  // Calls made while the error column is absent, or for rows or columns out of range, return an
  // empty variant.
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const SweepSetResult& r = sets_[static_cast<std::size_t>(index.row())];
  const int n = static_cast<int>(names_.size()), c = index.column();
  const bool parameter = c < n;
  // This index exists only when errorColumn_ is set, because otherwise columnCount stops before
  // it.
  if (c == n + static_cast<int>(kSweepSetColumns.size())) {  // "公式出错"
    switch (role) {
      case Qt::DisplayRole:
      case Qt::ToolTipRole:
      case kSortRole: return q(r.error);
      case Qt::ForegroundRole: return QColor(0xc0, 0, 0);
      case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
      default: return {};
    }
  }
  // A failed set still shows its parameter values, but its figure cells stay blank, with the error
  // as their tooltip.
  if (!parameter && !r.error.empty() && role != Qt::TextAlignmentRole) {
    if (role == Qt::ToolTipRole) return q(r.error);
    return {};  // no figures for a set whose formula failed
  }
  switch (role) {
    case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    case kSortRole:
      // The sort role yields raw numbers, so the sort is numeric: 10 sorts after 9, not before it.
      return parameter ? QVariant(r.values[static_cast<std::size_t>(c)]) : QVariant(figure(r, c - n));
    case Qt::DisplayRole: {
      if (parameter) return r.values[static_cast<std::size_t>(c)];
      const std::string cell = SweepSetCells(r)[static_cast<std::size_t>(c - n)];
      // The cell text "inf" is shown as "∞".
      return cell == "inf" ? QStringLiteral("∞") : q(cell);
    }
    case Qt::ForegroundRole:
      // The returns red above 0 and green below, as prices are.
      if (c == n || c == n + 1) {
        // Rounding to hundredths matches the shown text: 0.004 rounds to 0 and stays uncoloured,
        // while -0.006 rounds to -1 and turns green.
        const double v = std::round(figure(r, c - n) * 100);  // as shown: "0.00" stays uncoloured
        if (v > 0) return kGain;
        if (v < 0) return kLoss;
      }
      return {};
    default: return {};
  }
}

QVariant SweepSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Only horizontal headers have text; the vertical header is hidden anyway.
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignCenter);
  if (role != Qt::DisplayRole) return {};
  const int n = static_cast<int>(names_.size());
  if (section == n + static_cast<int>(kSweepSetColumns.size())) return q(kSweepErrorColumn);
  return section < n ? q(names_[static_cast<std::size_t>(section)])
                     : q(kSweepSetColumns[static_cast<std::size_t>(section - n)]);
}

// Sorted by any column, the sets whose formula failed stay below the others.
class SweepSortModel : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
    const auto* sets = static_cast<const SweepSetModel*>(sourceModel());
    // Rows are compared through the source model, which holds the failure flag for each set.
    const bool a = sets->failed(left.row()), b = sets->failed(right.row());
    // When only one row failed, the failed row counts as greater in ascending order and as less in
    // descending order. Because a descending sort reverses the order, failed rows end up at the
    // bottom either way.
    if (a != b) return (sortOrder() == Qt::AscendingOrder) == b;
    return QSortFilterProxyModel::lessThan(left, right);
  }
};

// --- what the worker threads hand over ---

struct SweepWindow::SweepJob {
  // Guards every field below; both the worker callbacks and poll take it.
  std::mutex lock;
  // poll swaps this vector out, so each set reaches the model exactly once.
  std::vector<SweepSetResult> sets;  // finished since the last look
  SweepProgress progress;
  bool progressed = false, done = false, ok = false;
  std::string error;
  // a finished sweep
  std::size_t starts = 0;
  double seconds = 0;
  std::string timing, formulaError;
  std::size_t failedSets = 0;
  std::vector<std::string> warnings;
  std::size_t totalSets = 0;  // of the grid
};

struct SweepWindow::ArchiveJob {
  std::mutex lock;
  bool done = false;
  // Stays empty when making the archives failed; error then holds the reason.
  std::optional<SweepArchives> made;
  std::string error;
};

// --- the window ---

SweepWindow::SweepWindow(const ArchiveContext& context, QWidget* parent) : QWidget(parent), context_(context) {
  setWindowTitle(QStringLiteral("策略扫描"));
  formula_ = new QComboBox(this);
  formula_->setMinimumContentsLength(24);
  grid_ = new QLineEdit(this);
  grid_->setPlaceholderText(QStringLiteral("如 N1=5:30:5,N2=20:120:10（名称=起:止:步长），留空为公式原值"));
  inputs_ = new QLabel(this);
  inputs_->setWordWrap(true);
  gridCheck_ = new QLabel(this);
  gridCheck_->setWordWrap(true);
  starts_ = new QSpinBox(this);
  // The start count and bars per segment are capped by the sweep's own limits.
  starts_->setRange(1, kMaxSweepStarts);
  starts_->setValue(10);
  bars_ = new QSpinBox(this);
  bars_->setRange(1, kMaxSweepBars);
  bars_->setValue(300);
  base_ = new QComboBox(this);
  base_->addItem(QStringLiteral("分钟"), static_cast<int>(BasePeriod::Minute));
  base_->addItem(QStringLiteral("日线"), static_cast<int>(BasePeriod::Day));
  codes_ = new QLineEdit(this);
  codes_->setPlaceholderText(QStringLiteral("留空为全部品种，如 RBL8,CUL8"));
  seed_ = new QSpinBox(this);
  seed_->setRange(0, 2147483647);
  seed_->setValue(1);
  jobs_ = new QSpinBox(this);
  jobs_->setRange(1, 1024);
  // hardware_concurrency may return 0, so at least one thread is offered.
  jobs_->setValue(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  funds_ = new QDoubleSpinBox(this);
  funds_->setRange(1, 1e12);
  funds_->setDecimals(0);
  funds_->setValue(1000000);
  lots_ = new QSpinBox(this);
  lots_->setRange(1, 100000);
  lots_->setValue(1);
  lots_->setToolTip(QStringLiteral("每次开仓的手数；扫描不按公式中的CW（仓位比例）开仓"));

  startButton_ = new QPushButton(QStringLiteral("开始"), this);
  cancelButton_ = new QPushButton(QStringLiteral("取消"), this);
  progress_ = new QProgressBar(this);
  // The bar counts in thousandths; poll scales its fraction by 1000.
  progress_->setRange(0, 1000);
  progress_->setFormat(QStringLiteral("%p%"));
  rate_ = new QLabel(this);
  rate_->setMinimumWidth(rate_->fontMetrics().horizontalAdvance(QStringLiteral("100%  000000 次/秒  剩余 00:00:00")));
  message_ = new QLabel(this);
  message_->setWordWrap(true);
  message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Room for four lines: the outcome, a hint and up to two warnings, with no jumping as the text
  // changes.
  message_->setMinimumHeight(message_->fontMetrics().lineSpacing() * 4 + 4);  // the outcome, a hint and warnings
  openBest_ = new QPushButton(QStringLiteral("查看最好存档"), this);
  openWorst_ = new QPushButton(QStringLiteral("查看最差存档"), this);

  model_ = new SweepSetModel(this);
  sorted_ = new SweepSortModel(this);
  sorted_->setSourceModel(model_);
  // The proxy sorts by kSortRole, so the numeric values decide the order rather than the display
  // text.
  sorted_->setSortRole(SweepSetModel::kSortRole);
  table_ = new QTableView(this);
  table_->setModel(sorted_);
  table_->setSortingEnabled(true);
  sorted_->sort(-1);  // the order the sets finish in until a header is clicked
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setWordWrap(false);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
  table_->horizontalHeader()->setStretchLastSection(false);
  table_->setToolTip(QStringLiteral("双击一行：把该组参数收益最好和最差的起点各生成一个训练存档（含交易图片）"));

  auto* form = new QGridLayout;
  // Literals are read as UTF-8 so the Chinese labels come out intact.
  auto label = [this](const char* text) { return new QLabel(QString::fromUtf8(text), this); };
  form->addWidget(label("公式"), 0, 0);
  form->addWidget(formula_, 0, 1, 1, 7);
  form->addWidget(label("参数范围"), 1, 0);
  form->addWidget(grid_, 1, 1, 1, 7);
  form->addWidget(inputs_, 2, 1, 1, 7);
  form->addWidget(gridCheck_, 3, 1, 1, 7);
  form->addWidget(label("起点数"), 4, 0);
  form->addWidget(starts_, 4, 1);
  form->addWidget(label("每段K线数"), 4, 2);
  form->addWidget(bars_, 4, 3);
  form->addWidget(label("基础周期"), 4, 4);
  form->addWidget(base_, 4, 5);
  form->addWidget(label("品种"), 4, 6);
  form->addWidget(codes_, 4, 7);
  form->addWidget(label("随机种子"), 5, 0);
  form->addWidget(seed_, 5, 1);
  form->addWidget(label("线程数"), 5, 2);
  form->addWidget(jobs_, 5, 3);
  form->addWidget(label("初始资金"), 5, 4);
  form->addWidget(funds_, 5, 5);
  form->addWidget(label("每次手数"), 5, 6);
  form->addWidget(lots_, 5, 7);
  form->setColumnStretch(7, 1);

  auto* run = new QHBoxLayout;
  run->addWidget(startButton_);
  run->addWidget(cancelButton_);
  run->addWidget(progress_, 1);
  run->addWidget(rate_);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(message_, 1);
  bottom->addWidget(openBest_, 0, Qt::AlignTop);
  bottom->addWidget(openWorst_, 0, Qt::AlignTop);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(run);
  layout->addWidget(table_, 1);
  layout->addLayout(bottom);

  connect(formula_, &QComboBox::currentIndexChanged, this, &SweepWindow::formulaChosen);
  connect(grid_, &QLineEdit::textChanged, this, &SweepWindow::checkGrid);
  // Changing the start count changes the run count shown under the ranges.
  connect(starts_, &QSpinBox::valueChanged, this, &SweepWindow::checkGrid);
  connect(startButton_, &QPushButton::clicked, this, &SweepWindow::start);
  connect(cancelButton_, &QPushButton::clicked, this, &SweepWindow::cancel);
  // The row is a proxy row; makeArchives maps it back to the model.
  connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { makeArchives(i.row()); });
  connect(openBest_, &QPushButton::clicked, this, [this] { emit archiveOpenRequested(best_); });
  connect(openWorst_, &QPushButton::clicked, this, [this] { emit archiveOpenRequested(worst_); });
  poll_.setInterval(100);
  connect(&poll_, &QTimer::timeout, this, &SweepWindow::poll);

  reloadFormulas();
  resize(980, 640);
}

SweepWindow::~SweepWindow() {
  // Setting the flag makes RunSweep stop early. Both threads are joined before members they may
  // touch are destroyed, because destroying a joinable std::thread terminates the program.
  cancel_ = true;
  if (sweepThread_.joinable()) sweepThread_.join();
  if (archiveThread_.joinable()) archiveThread_.join();  // a run being played is finished first
}

void SweepWindow::closeEvent(QCloseEvent* event) {
  // Closing only hides this reused window. A running sweep winds down, and the timer keeps polling
  // until it ends.
  cancel();
  QWidget::closeEvent(event);
}

void SweepWindow::reloadFormulas() {
  // The chosen formula name, the typed ranges and the old formula text are saved before the list
  // is rebuilt.
  const QString chosen = formula_->currentData().toString(), typed = grid_->text();
  const int before = formula_->currentIndex();
  const std::string text = before >= 0 && before < static_cast<int>(formulas_.size())
                               ? formulas_[static_cast<std::size_t>(before)].text
                               : std::string();
  formulas_ = SweepFormulaChoices(FormulaStore::inProgramDir().file(), nullptr);
  {
    // Blocked so that clearing and refilling the box does not call formulaChosen for each item; it
    // runs once afterwards.
    QSignalBlocker quiet(formula_);
    formula_->clear();
    for (const SweepFormulaChoice& f : formulas_)
      formula_->addItem(q(f.description.empty() ? f.name : f.name + " " + f.description), q(f.name));
    // First time: the first formula with parameters to vary (a sweep of one set says little).
    int again = formula_->findData(chosen);
    if (again < 0) {
      const auto varied = std::find_if(formulas_.begin(), formulas_.end(), [](const SweepFormulaChoice& f) {
        return !findInputStatements(f.text).empty();
      });
      again = varied == formulas_.end() ? 0 : static_cast<int>(varied - formulas_.begin());
    }
    formula_->setCurrentIndex(again);
  }
  formulaChosen();
  // The same formula as before keeps the ranges typed for it.
  const int now = formula_->currentIndex();
  // formulaChosen has just filled in the default grid. The typed ranges come back only for the
  // same name with an identical text.
  if (!text.empty() && now >= 0 && formula_->currentData().toString() == chosen &&
      formulas_[static_cast<std::size_t>(now)].text == text)
    grid_->setText(typed);
}

void SweepWindow::formulaChosen() {
  const int i = formula_->currentIndex();
  // An empty formula list leaves no choice, so the grid is cleared and the start button is
  // disabled.
  if (i < 0 || i >= static_cast<int>(formulas_.size())) {
    inputs_->setText(QStringLiteral("公式库中没有带买卖信号（B/S）的公式"));
    grid_->clear();
    syncButtons();
    return;
  }
  const std::string& text = formulas_[static_cast<std::size_t>(i)].text;
  QString hint;
  // Builds a hint such as "公式参数：N1 5～30（默认10），N2 …" from the formula's INPUT statements.
  for (const InputStatement& st : findInputStatements(text))
    hint += (hint.isEmpty() ? QStringLiteral("公式参数：") : QStringLiteral("，")) +
            QStringLiteral("%1 %2～%3（默认%4）").arg(q(st.name)).arg(st.min).arg(st.max).arg(st.def);
  inputs_->setText(hint.isEmpty() ? QStringLiteral("公式没有INPUT参数：按公式原值扫描") : hint);
  // The grid is filled from the formula's default ranges, replacing whatever was typed.
  grid_->setText(q(SweepGridText(DefaultSweepGrid(text))));
  checkGrid();
  syncButtons();
}

void SweepWindow::checkGrid() {
  const int i = formula_->currentIndex();
  if (i < 0 || i >= static_cast<int>(formulas_.size())) {
    gridCheck_->clear();
    return;
  }
  std::string why;
  // Checked in two stages, syntax and then the formula; why holds the message from whichever stage
  // fails.
  auto grid = ParseSweepGrid(s(grid_->text()), &why);
  if (grid && !CheckSweepFormula(formulas_[static_cast<std::size_t>(i)].text, *grid, nullptr, &why)) grid.reset();
  gridCheck_->setStyleSheet(grid ? QString() : QStringLiteral("color: #c00000;"));
  if (!grid) {
    gridCheck_->setText(q(why));
    return;
  }
  // The count is kept as a double so the product with the starts does not overflow. For example, 6
  // sets × 10 starts shows 60 runs.
  const double sets = static_cast<double>(SweepSets(*grid).size());
  gridCheck_->setText(QStringLiteral("共 %1 组参数 × %2 个起点 = %3 次运行")
                          .arg(sets, 0, 'f', 0)
                          .arg(starts_->value())
                          .arg(sets * starts_->value(), 0, 'f', 0));
}

std::optional<SweepRequest> SweepWindow::request() {
  const int i = formula_->currentIndex();
  if (i < 0 || i >= static_cast<int>(formulas_.size())) {
    showMessage(QStringLiteral("请选择一个带买卖信号（B/S）的公式"), true);
    return std::nullopt;
  }
  const SweepFormulaChoice& f = formulas_[static_cast<std::size_t>(i)];
  std::string why;
  auto grid = ParseSweepGrid(s(grid_->text()), &why);
  if (!grid || !CheckSweepFormula(f.text, *grid, nullptr, &why)) {
    showMessage(q(why), true);
    return std::nullopt;
  }
  SweepRequest rq;
  rq.formulaText = f.text;
  rq.grid = std::move(*grid);
  rq.starts = starts_->value();
  rq.bars = bars_->value();
  rq.base = static_cast<BasePeriod>(base_->currentData().toInt());
  rq.codes = ParseSweepCodes(s(codes_->text()));
  rq.seed = static_cast<std::uint64_t>(seed_->value());
  rq.jobs = jobs_->value();
  rq.funds = funds_->value();
  rq.lots = lots_->value();
  rq.keepDetail = false;  // the table needs the figures only; the archives run their set again
  return rq;
}

void SweepWindow::start() {
  // Only one sweep at a time; the start button is disabled as well.
  if (sweep_) return;
  auto rq = request();
  if (!rq) return;
  // A copy of the request and the formula name are kept, so archives made later replay exactly
  // what the table shows, even if the form has changed since.
  shownRequest_ = *rq;
  shownFormula_ = formulas_[static_cast<std::size_t>(formula_->currentIndex())].name;
  model_->reset(parameterNames(rq->formulaText, rq->grid));
  // Stretch stays off until an error column appears, and the sort indicator is cleared so new rows
  // arrive in the order they finish.
  table_->horizontalHeader()->setStretchLastSection(false);
  table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  sorted_->sort(-1);
  // Wide enough for the caption and for figures like "-1234.56".
  const QFontMetrics fm = table_->horizontalHeader()->fontMetrics();
  const int figures = table_->fontMetrics().horizontalAdvance(QStringLiteral("-00000.00"));
  for (int c = 0; c < model_->columnCount(); ++c) {
    const QString caption = model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    // Each column is as wide as the wider of a figure like "-00000.00" and its caption, plus 28
    // pixels.
    table_->setColumnWidth(c, std::max(figures, fm.horizontalAdvance(caption)) + 28);
  }
  best_.clear();
  worst_.clear();
  progress_->setValue(0);
  rate_->setText(q(SweepProgressText({0, 1, 0})));

  // The flag is cleared before the thread exists, so a previous cancel does not stop the new
  // sweep.
  cancel_ = false;
  auto job = std::make_shared<SweepJob>();
  job->totalSets = SweepSets(rq->grid).size();
  sweep_ = job;
  // The sweep reads the window's flag through this pointer. The destructor joins the thread before
  // the flag is destroyed.
  rq->cancel = &cancel_;
  // This callback runs on the worker thread, so it only stores the progress under the lock; poll
  // shows it later.
  rq->progress = [job](const SweepProgress& p) {
    std::lock_guard<std::mutex> hold(job->lock);
    job->progress = p;
    job->progressed = true;
  };
  // Finished sets pile up here between polls; the set index is not used.
  rq->setDone = [job](std::size_t, const SweepSetResult& set) {
    std::lock_guard<std::mutex> hold(job->lock);
    job->sets.push_back(set);
  };
  // The thread holds the job through a shared pointer and owns the request, so it never touches
  // the window itself.
  sweepThread_ = std::thread([job, run = std::move(*rq)] {
    std::string error;
    auto result = RunSweep(run, &error);
    // done is set last under the lock, so poll never sees it before the result fields are written.
    std::lock_guard<std::mutex> hold(job->lock);
    job->ok = result.has_value();
    job->error = error;
    if (result) {
      job->starts = result->starts.size();
      job->seconds = result->seconds;
      job->timing = SweepTimingText(result->timing);
      job->formulaError = result->formulaError;
      job->failedSets = result->failedSets;
      job->warnings = result->warnings;
    }
    job->done = true;
  });
  showMessage(QStringLiteral("正在扫描…"), false);
  syncButtons();
  poll_.start();
}

void SweepWindow::cancel() {
  // Ignored when no sweep is running or a cancel is already under way.
  if (!sweep_ || cancel_) return;
  cancel_ = true;
  showMessage(QStringLiteral("正在取消…"), false);
  syncButtons();
}

void SweepWindow::makeArchives(int row) {
  // Archives need the sweep's request and the model's rows settled, so they wait until the sweep
  // ends.
  if (sweep_) {
    showMessage(QStringLiteral("扫描进行中：请等扫描完成或取消后再生成存档"), true);
    return;
  }
  if (making_) {
    showMessage(QStringLiteral("正在生成存档，请稍候"), true);
    return;
  }
  if (row < 0 || row >= sorted_->rowCount()) return;
  if (context_.userName.empty()) {
    showMessage(QStringLiteral("请先登录，再生成存档"), true);
    return;
  }
  // The view row is mapped through the proxy, so a sorted table still picks the clicked set.
  const SweepSetResult& set = model_->set(sorted_->mapToSource(sorted_->index(row, 0)).row());
  QString label;
  // Builds a label such as "N1=5 N2=20"; it stays empty when the grid has no parameters.
  for (std::size_t i = 0; i < model_->paramNames().size(); ++i)
    label += QStringLiteral("%1%2=%3")
                 .arg(i ? QStringLiteral(" ") : QString(), q(model_->paramNames()[i]))
                 .arg(set.values[i]);
  best_.clear();
  worst_.clear();
  auto job = std::make_shared<ArchiveJob>();
  making_ = job;
  const SweepArchiveOwner owner{context_.userName, chartPictures};
  // Everything the thread needs is captured by value, so closing or reusing the form does not
  // affect it.
  archiveThread_ = std::thread([job, rq = shownRequest_, values = set.values, name = shownFormula_, owner] {
    std::string error;
    auto made = MakeSweepArchives(rq, values, name, owner, &error);
    std::lock_guard<std::mutex> hold(job->lock);
    job->made = std::move(made);
    job->error = error;
    job->done = true;
  });
  showMessage(QStringLiteral("正在生成存档：%1 收益最好和最差的起点…").arg(label.isEmpty() ? QStringLiteral("公式原值") : label),
              false);
  syncButtons();
  poll_.start();
}

void SweepWindow::poll() {
  if (sweep_) {
    std::vector<SweepSetResult> sets;
    SweepProgress p;
    bool progressed = false, done = false;
    {
      std::lock_guard<std::mutex> hold(sweep_->lock);
      // Swapping drains the batch while the lock is held only briefly; the model is updated
      // outside the lock.
      sets.swap(sweep_->sets);
      p = sweep_->progress;
      progressed = sweep_->progressed;
      done = sweep_->done;
    }
    const int columns = model_->columnCount();
    model_->add(sets);
    // The failures' column, when it comes, takes the rest of the width.
    if (model_->columnCount() != columns) table_->horizontalHeader()->setStretchLastSection(true);
    if (progressed) {
      // While the starts are prepared the bar shows that (the label says so), then the runs.
      const double share = p.starts > 0 && p.done == 0 ? static_cast<double>(p.prepared) / static_cast<double>(p.starts)
                           : p.total ? static_cast<double>(p.done) / static_cast<double>(p.total)
                                     : 1;
      progress_->setValue(static_cast<int>(1000 * share));
      rate_->setText(q(SweepProgressText(p)));
    }
    if (done) endSweep();
  }
  if (making_) {
    bool done = false;
    {
      std::lock_guard<std::mutex> hold(making_->lock);
      done = making_->done;
    }
    if (done) endArchives();
  }
  // The timer stops once neither job is live, and start or makeArchives starts it again.
  if (!sweep_ && !making_) poll_.stop();
}

void SweepWindow::endSweep() {
  // poll sees done only at the end of the thread's work, so this join returns almost at once.
  if (sweepThread_.joinable()) sweepThread_.join();
  const std::shared_ptr<SweepJob> job = std::move(sweep_);
  // sweep_ is empty before syncButtons runs, so the form is enabled again.
  sweep_.reset();
  if (job->ok) {
    progress_->setValue(1000);
    QString text = QStringLiteral("完成：%1 组参数 × %2 个起点，用时 %3 秒。%4")
                       .arg(job->totalSets)
                       .arg(job->starts)
                       .arg(job->seconds, 0, 'f', job->seconds < 10 ? 2 : 1)
                       .arg(q(job->timing));
    for (const std::string& w : job->warnings) text += QStringLiteral("\n提示：") + q(w);
    if (job->failedSets > 0)
      text += QStringLiteral("\n%1 组参数的公式运行出错，不计收益：").arg(job->failedSets) + q(job->formulaError);
    text += QStringLiteral("\n双击一行，把该组参数收益最好和最差的起点生成训练存档。");
    showMessage(text, false);
  } else if (job->error == kSweepCancelled) {
    showMessage(QStringLiteral("已取消：完成 %1 / %2 组参数，表中保留已完成的组。")
                    .arg(model_->rowCount())
                    .arg(job->totalSets),
                false);
  } else {
    showMessage(q(job->error), true);
  }
  syncButtons();
  emit sweepEnded();
}

void SweepWindow::endArchives() {
  if (archiveThread_.joinable()) archiveThread_.join();
  const std::shared_ptr<ArchiveJob> job = std::move(making_);
  making_.reset();
  // Without archives best_ and worst_ stay cleared, so both open buttons remain disabled.
  if (!job->made) {
    showMessage(QStringLiteral("生成存档失败：") + q(job->error), true);
    syncButtons();
    return;
  }
  const SweepArchives& m = *job->made;
  auto where = [](const SweepArchivedRun& r) {
    return QStringLiteral("%1（%2第%3行起，收益%4%）")
        .arg(q(r.archive), q(r.start.code))
        .arg(r.start.row)
        .arg(r.returnPct, 0, 'f', 2);
  };
  best_ = q(m.best.archive);
  worst_ = q(m.worst.archive);
  // With one archive, best and worst are the same, so a single message is shown.
  if (m.oneArchive())
    showMessage(QStringLiteral("已生成存档：%1，各起点收益相同，最好即最差").arg(where(m.best)), false);
  else
    showMessage(QStringLiteral("已生成存档：最好 %1 / 最差 %2").arg(where(m.best), where(m.worst)), false);
  syncButtons();
  emit archivesMade(best_, worst_);
}

void SweepWindow::showMessage(const QString& text, bool error) {
  // Errors are shown in red; any other message resets the style.
  message_->setStyleSheet(error ? QStringLiteral("color: #c00000;") : QString());
  message_->setText(text);
}

void SweepWindow::syncButtons() {
  const bool idle = !sweep_;
  // Start also needs at least one formula to choose from.
  startButton_->setEnabled(idle && !formulas_.empty());
  // Cancel can be pressed only once per running sweep.
  cancelButton_->setEnabled(!idle && !cancel_);
  QWidget* const form[] = {formula_, grid_, starts_, bars_, base_, codes_, seed_, jobs_, funds_, lots_};
  for (QWidget* w : form) w->setEnabled(idle);
  openBest_->setEnabled(!best_.isEmpty() && !making_);
  // When worst names the same archive as best, only the best button is offered.
  openWorst_->setEnabled(!worst_.isEmpty() && worst_ != best_ && !making_);
}

}  // namespace corvane
