/*
 * Shows the user's archives on the left and the trades of one archive on the right, with that
 * archive's statistics text, a performance summary grid, an equity chart and a blind-return chart
 * along the bottom. The two table models hold plain vectors and skip the model reset when new
 * content equals the old, so repeated refreshes keep the selection and scroll position. refresh
 * runs on every show, after a download and after a delete; it reloads the archive list and the
 * blind returns, then hands the context's current archive to loadTrades, which fills the text, the
 * summary, the trade list and the curve. Buttons and context menus export the listed trades under
 * home(), move the archive file through files_, and delete or retrain the selected archive.
 * Transfers need files_ set, and trade pictures need pictureWindow_ set.
 */
#include "app/trade_log_page.h"

#include <QDesktopServices>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>
#include <chrono>
#include <iterator>

#include "app/equity_chart.h"
#include "app/trade_picture_window.h"
#include "common/format.h"
#include "common/paths.h"
#include "common/text.h"
#include "net/filetransfer.h"
#include "net/neterror.h"
#include "trading/performance.h"
#include "trading/tradeexport.h"

namespace corvane {

namespace fs = std::filesystem;

namespace {

// Each trade line is coloured by its direction: red for opening, blue for anything else.
const QColor kOpenColour(Qt::red);
const QColor kCloseColour(Qt::blue);
constexpr const char* kNotConnected = "未连接到服务器，无法传输文件！";

// The list's columns: the stored ones with "原因" after the direction. Each
// column's value in a line: -1 the running number, -2 the reason, else the index
// into TradeListLine::values.
constexpr int kNumberColumn = -1, kReasonColumn = -2;
// Thirteen columns come from twelve values, e.g. column 1 shows values[0], column 4 the reason
// text, and column 5 values[3].
constexpr int kColumnValues[] = {kNumberColumn, 0, 1, 2, kReasonColumn, 3, 4, 5, 6, 7, 8, 9, 10};
constexpr int kColumnCount = static_cast<int>(std::size(kColumnValues));
// Indices into TradeListLine::values: the date is rendered as bar time, the direction picks the
// row colour, the picture path feeds the tooltip and the double click, and the reason code only
// reaches the list through kReasonColumn.
constexpr int kDateValue = 1, kDirectionValue = 2, kPictureValue = 10, kReasonValue = 11;

// The running number and values 3 to 8, that is columns 0 and 5 to 10, are right-aligned as
// amounts.
bool isAmountColumn(int column) {
  const int v = kColumnValues[column];
  return v == kNumberColumn || (v >= 3 && v <= 8);
}

// kTradeListCaptions starts with the running number's caption, so value v takes entry v + 1, e.g.
// column 5 (value 3) takes entry 4; the reason column has its own caption.
QString columnCaption(int column) {
  const int v = kColumnValues[column];
  if (v == kReasonColumn) return qs(kTradeReasonColumnCaption);
  return qs(kTradeListCaptions[static_cast<std::size_t>(v == kNumberColumn ? 0 : v + 1)]);
}

// Turns each "\r\n" into one line break for the read-only text box, including the two that
// loadTrades puts before a score card.
QString displayText(const std::string& text) {
  QString s = qs(text);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s;
}

// Makes a read-only list that selects whole rows, allows several selected rows, uses fixed rows of
// font height plus 6 pixels, and raises customContextMenuRequested so the page can pop up its own
// menus. Widths apply to the leading columns, and the last column stretches.
void setupList(QTableView* view, const std::vector<int>& widths) {
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setShowGrid(true);
  view->setWordWrap(false);
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  view->verticalHeader()->hide();
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
  view->horizontalHeader()->setHighlightSections(false);
  view->horizontalHeader()->setStretchLastSection(true);
  for (std::size_t i = 0; i < widths.size(); ++i) view->setColumnWidth(static_cast<int>(i), widths[i]);
}

}  // namespace

// ---- models ----

namespace {
// Equal only if the counts match and every line has the same caption and values in the same order.
bool sameLines(const std::vector<TradeListLine>& a, const std::vector<TradeListLine>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].caption != b[i].caption || a[i].values != b[i].values) return false;
  return true;
}
// Compares just the four fields the archive list shows.
bool sameRows(const std::vector<ArchiveRow>& a, const std::vector<ArchiveRow>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].sSaveID != b[i].sSaveID || a[i].ncszj != b[i].ncszj || a[i].Zzc != b[i].Zzc || a[i].sMemo != b[i].sMemo)
      return false;
  return true;
}
}  // namespace

void TradeListModel::setLines(std::vector<TradeListLine> lines) {
  // An unchanged list keeps the trader's selection and scroll position.
  if (sameLines(lines, lines_)) return;
  beginResetModel();
  lines_ = std::move(lines);
  endResetModel();
}

// A flat list: any valid parent has no children.
int TradeListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

int TradeListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant TradeListModel::data(const QModelIndex& index, int role) const {
  // Out-of-range indices give an empty value rather than touching lines_.
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumnCount) return {};
  const auto& line = lines_[static_cast<std::size_t>(index.row())];
  const int value = kColumnValues[index.column()];
  switch (role) {
    case Qt::DisplayRole:
      if (value == kNumberColumn) return qs(line.caption);
      if (value == kReasonColumn) return qs(tradeReasonText(line.values[kReasonValue]));
      if (value == kDateValue) return qs(tradeBarTimeText(line.values[kDateValue]));
      return qs(line.values[static_cast<std::size_t>(value)]);
    case Qt::ForegroundRole:
      // The colour covers the whole row, the running number included.
      return isOpeningDirection(line.values[kDirectionValue]) ? kOpenColour : kCloseColour;
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::AlignVCenter | (isAmountColumn(index.column()) ? Qt::AlignRight : Qt::AlignLeft));
    case Qt::ToolTipRole:
      // Only the picture column has a tooltip; it repeats the stored path, which the cell may cut
      // off since rows don't wrap.
      return value == kPictureValue ? qs(line.values[kPictureValue]) : QVariant();
    default:
      return {};
  }
}

QVariant TradeListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  // Value 5 (column 7) gets a tooltip explaining that the amount is margin with costs, not
  // turnover.
  if (role == Qt::ToolTipRole && kColumnValues[section] == 5)
    return QStringLiteral("开仓：占用的保证金加手续费与滑点；平仓：释放的保证金减手续费与滑点（不是成交额）");
  if (role != Qt::DisplayRole) return {};
  return columnCaption(section);
}

void ArchiveListModel::setRows(std::vector<ArchiveRow> rows) {
  if (sameRows(rows, rows_)) return;
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

int ArchiveListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

// Five columns: running number, archive name, initial funds, final funds, memo.
int ArchiveListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 5; }

QVariant ArchiveListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const auto& row = rows_[static_cast<std::size_t>(index.row())];
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue(Qt::AlignVCenter | (index.column() == 1 || index.column() == 4 ? Qt::AlignLeft : Qt::AlignRight));
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    // The running number is worked out from the row and is not stored.
    case 0: return index.row() + 1;
    case 1: return qs(row.sSaveID);
    case 2: return qs(row.ncszj);
    case 3: return qs(row.Zzc);
    default: return qs(row.sMemo);
  }
}

QVariant ArchiveListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  static const char* const captions[] = {"序号", "存档名称", "初始资金", "结束资金", "备注"};
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 5) return {};
  return qs(captions[section]);
}

// ---- page ----

TradeLogPage::TradeLogPage(ArchiveStore& store, Prompter& prompts, QWidget* parent, fs::path homeDir)
    : QWidget(parent), store_(store), prompts_(prompts), homeDir_(std::move(homeDir)) {
  archiveModel_ = new ArchiveListModel(this);
  tradeModel_ = new TradeListModel(this);
  archives_ = new QTableView;
  archives_->setModel(archiveModel_);
  // Four widths for five columns, so the memo column takes the stretch.
  setupList(archives_, {40, 170, 90, 90});
  trades_ = new QTableView;
  trades_->setModel(tradeModel_);
  setupList(trades_, {50, 60, 130, 64, 70, 80, 64, 100, 70, 90, 100, 120});

  splitter_ = new QSplitter(Qt::Horizontal);
  splitter_->addWidget(archives_);
  splitter_->addWidget(trades_);
  // Extra width is split 37 to 63 between the archive list and the trade list.
  splitter_->setStretchFactor(0, 37);
  splitter_->setStretchFactor(1, 63);
  splitter_->setChildrenCollapsible(false);

  memo_ = new QPlainTextEdit;
  memo_->setReadOnly(true);
  // The bottom row fits the page of a 1280-pixel window with both charts shown:
  // the statistics text wraps, the summary keeps its width, the charts share the rest.
  memo_->setMinimumWidth(180);
  memo_->setMaximumWidth(320);

  auto* summaryBox = new QGroupBox(QStringLiteral("绩效摘要"));
  auto* grid = new QGridLayout(summaryBox);
  grid->setContentsMargins(6, 4, 6, 4);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(1);
  // The captions come from an empty summary, so the labels exist before any archive loads; each
  // value shows "-" until then.
  const auto captions = performanceSummaryRows(PerformanceSummary{});
  constexpr int kRowsPerColumn = 8;
  for (std::size_t i = 0; i < captions.size(); ++i) {
    auto* caption = new QLabel(qs(captions[i].first) + QStringLiteral("："));
    auto* value = new QLabel(QStringLiteral("-"));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Reserves room for a wide figure so the grid keeps its width as values change.
    value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("-0000000.00")));
    // Eight rows per column group, with three grid columns per group (caption, value, gap); e.g.
    // item 10 goes to row 2, caption in column 3 and value in column 4.
    const int r = static_cast<int>(i) % kRowsPerColumn, c = static_cast<int>(i) / kRowsPerColumn * 3;
    grid->addWidget(caption, r, c);
    grid->addWidget(value, r, c + 1);
    summary_.emplace_back(caption, value);
  }
  // Grid column 2 is the empty third column of the first group.
  grid->setColumnMinimumWidth(2, 14);  // a gap between the two columns of figures
  // Fixed at its natural width, so the charts, not the summary, absorb size changes.
  summaryBox->setMinimumWidth(summaryBox->sizeHint().width());
  summaryBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

  chart_ = new EquityChart(QStringLiteral("资金曲线"), false);
  chart_->setMinimumWidth(160);
  // The user's blind runs, one point per finished run in the order they were made.
  blindChart_ = new EquityChart(QStringLiteral("盲训收益率(%)"), false);
  blindChart_->setMinimumWidth(150);  // shown beside the curve, never over the summary
  // Stays hidden until refresh finds at least one blind return.
  blindChart_->hide();

  upload_ = new QPushButton(QStringLiteral("上传日志"));
  download_ = new QPushButton(QStringLiteral("下载日志"));
  refresh_ = new QPushButton(QStringLiteral("刷新"));
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(upload_);
  buttons->addWidget(download_);
  buttons->addWidget(refresh_);
  buttons->addStretch();

  auto* bottom = new QWidget;
  bottom->setFixedHeight(210);
  auto* bottomLayout = new QHBoxLayout(bottom);
  bottomLayout->setContentsMargins(0, 0, 0, 0);
  bottomLayout->addWidget(memo_);
  bottomLayout->addWidget(summaryBox);
  // Both charts get stretch 1 and share what the text and the summary leave.
  bottomLayout->addWidget(chart_, 1);
  bottomLayout->addWidget(blindChart_, 1);
  bottomLayout->addLayout(buttons);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(splitter_, 1);
  layout->addWidget(bottom);

  tradeMenu_ = new QMenu(this);
  tradeMenu_->addAction(QStringLiteral("刷新"), this, &TradeLogPage::refresh);
  tradeMenu_->addAction(QStringLiteral("导出"), this, [this] { exportTrades(false); });
  tradeMenu_->addAction(QStringLiteral("导出CSV"), this, [this] { exportTrades(true); });
  tradeMenu_->addAction(QStringLiteral("打开日志目录"), this, &TradeLogPage::openExportFolder);
  archiveMenu_ = new QMenu(this);
  archiveMenu_->addAction(QStringLiteral("删除"), this, &TradeLogPage::deleteSelectedArchive);
  archiveMenu_->addAction(QStringLiteral("重置"), this, &TradeLogPage::resetRequested);
  // Uses the first index the selection model returns, while delete takes the lowest selected row;
  // the name is passed on untrimmed.
  archiveMenu_->addAction(QStringLiteral("重新训练"), this, [this] {
    const auto selected = archives_->selectionModel()->selectedRows();
    if (selected.isEmpty()) return;
    emit trainAgainRequested(qs(archiveModel_->rows()[static_cast<std::size_t>(selected.front().row())].sSaveID));
  });

  connect(trades_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { tradeMenu_->popup(trades_->viewport()->mapToGlobal(p)); });
  connect(archives_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { archiveMenu_->popup(archives_->viewport()->mapToGlobal(p)); });
  // A single click loads that archive's trades without changing the context's current archive.
  connect(archives_, &QTableView::clicked, this, [this](const QModelIndex& i) { selectArchive(i.row()); });
  connect(trades_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { openPicture(i.row()); });
  connect(upload_, &QPushButton::clicked, this, &TradeLogPage::uploadLog);
  connect(download_, &QPushButton::clicked, this, &TradeLogPage::downloadLog);
  connect(refresh_, &QPushButton::clicked, this, &TradeLogPage::refresh);
}

// An empty home directory falls back to programDir().
fs::path TradeLogPage::home() const { return homeDir_.empty() ? programDir() : homeDir_; }

// Matches the caption with the full-width colon the constructor adds; with no match it returns an
// empty string.
QString TradeLogPage::summaryValue(const QString& caption) const {
  for (const auto& [c, v] : summary_)
    if (c->text() == caption + QStringLiteral("：")) return v->text();
  return {};
}

void TradeLogPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  refresh();
}

void TradeLogPage::refresh() {
  auto rows = store_.ListArchives(store_.context().userName);
  // A failed listing shows an empty list rather than keeping the old rows.
  archiveModel_->setRows(rows ? std::move(*rows) : std::vector<ArchiveRow>{});
  std::vector<double> blindReturns;
  // Returns follow the list order; archives without the value are skipped, and a value that
  // doesn't parse counts as 0.
  for (const ArchiveRow& r : archiveModel_->rows())
    if (auto value = store_.LoadArchiveValue(r.sSaveID, kBlindReturnValue)) blindReturns.push_back(strToFloatDef(*value, 0));
  blindChart_->setValues(blindReturns);
  blindChart_->setVisible(!blindReturns.empty());
  // Always loads the context's current archive, so a refresh replaces the trades of an archive
  // picked by clicking.
  loadTrades(store_.context().currentArchive);
  // The list marks the archive whose trades are shown (several rows the trader
  // selected, e.g. to delete, are left alone).
  if (archives_->selectionModel()->selectedRows().size() > 1) return;
  const auto& listed = archiveModel_->rows();
  for (std::size_t i = 0; i < listed.size(); ++i)
    if (trimBlanks(listed[i].sSaveID) == trimBlanks(shownArchive_) &&
        !archives_->selectionModel()->isRowSelected(static_cast<int>(i), {}))
      archives_->selectRow(static_cast<int>(i));
}

void TradeLogPage::selectArchive(int row) {
  // Rows outside the list are ignored.
  if (row < 0 || row >= archiveModel_->rowCount()) return;
  loadTrades(archiveModel_->rows()[static_cast<std::size_t>(row)].sSaveID);
}

// The small chart always shows the equity of the archive whose trades are listed
// (after 重新训练 the new one, not the archive clicked before).
void TradeLogPage::loadTrades(const std::string& archive) {
  // Set first so refresh can mark this archive's row.
  shownArchive_ = archive;
  std::vector<TradeListLine> lines;
  // Fills lines and returns the statistics text; without it the text starts empty.
  auto text = store_.LoadArchiveTrades(archive, lines);
  std::string shown = text ? *text : std::string();
  // A finished blind run shows its score card under the statistics.
  if (auto card = store_.LoadArchiveValue(archive, kBlindScoreValue)) shown += "\r\n\r\n" + *card;
  memo_->setPlainText(displayText(shown));
  auto points = store_.LoadEquityCurve(archive);
  auto header = store_.LoadArchiveRow(archive);
  // Initial funds come from the archive row's ncszj, else from the first equity point, else 0;
  // e.g. an ncszj of "100000" gives 100000.
  const double initial = header ? strToFloatDef(header->ncszj, 0)
                                : (points && !points->empty() ? points->front().value : 0);
  const auto summary = performanceSummaryRows(
      computePerformance(lines, points ? *points : std::vector<EquityPoint>{}, initial));
  for (std::size_t i = 0; i < summary.size() && i < summary_.size(); ++i)
    summary_[i].second->setText(lines.empty() && !points ? QStringLiteral("-") : qs(summary[i].second));
  // Must follow computePerformance, which reads lines before they are moved away here.
  tradeModel_->setLines(std::move(lines));
  std::vector<double> values;
  if (points)
    for (const auto& p : *points) values.push_back(p.value);
  chart_->setValues(values);
}

void TradeLogPage::openPicture(int row) {
  // Needs pictureWindow_; the view has no proxy, so the view row is the model row.
  if (row < 0 || row >= tradeModel_->rowCount() || !pictureWindow_) return;
  const auto& line = tradeModel_->lines()[static_cast<std::size_t>(row)];
  // The stored picture path is resolved against home() with resolveCi.
  const fs::path file = resolveCi(home(), line.values[10]);
  pictureWindow_->showPicture(QString::fromStdString(file.string()), window());
}

QString TradeLogPage::exportTrades(bool csv) {
  const auto now = std::chrono::system_clock::now();
  const std::string& user = store_.context().userName;
  const fs::path dir = resolveCi(home(), "Export");
  // The name comes from the user and the current time, with ".csv" or ".xls".
  const fs::path file = dir / tradeExportFileName(user, now, csv ? ".csv" : ".xls");
  std::string bytes;
  if (csv) {
    std::vector<std::pair<std::string, std::string>> summary;
    for (const auto& [c, v] : summary_) {
      QString caption = c->text();
      // Drops the "：" the constructor appended to each caption.
      caption.chop(1);
      summary.emplace_back(ss(caption), ss(v->text()));
    }
    // Only the CSV carries the summary figures next to the lines.
    bytes = tradeCsvText(tradeModel_->lines(), summary);
  } else {
    bytes = tradeExportText(tradeModel_->lines());
  }
  std::error_code ec;
  // A failure here is not reported itself; it shows up as the write below failing.
  fs::create_directories(dir, ec);
  std::string reason;
  if (!writeFileBytes(file, bytes, &reason)) {
    prompts_.show(MessageKind::Error, "导出失败：" + file.string() + "（" + reason + "）");
    // An empty result means the export failed; otherwise it is the written path.
    return {};
  }
  prompts_.show(MessageKind::Tip, "日志已经导出到" + file.string());
  return QString::fromStdString(file.string());
}

void TradeLogPage::openExportFolder() {
  const fs::path dir = resolveCi(home(), "Export");
  std::error_code ec;
  // Created first so the opened folder exists even before any export.
  fs::create_directories(dir, ec);
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(dir.string())));
}

void TradeLogPage::uploadLog() {
  // With no file connection, both transfers stop at this message.
  if (!files_) {
    prompts_.show(MessageKind::Error, kNotConnected);
    return;
  }
  const fs::path local = store_.path();
  std::error_code ec;
  // Everything committed goes into the main file first, so the copy is complete.
  if (fs::exists(local, ec) && !prepareArchiveForCopy(local, prompts_)) return;
  try {
    net::uploadArchive(*files_, store_.context().userName, local);
    prompts_.show(MessageKind::Tip, "上传文件成功!");
  } catch (const std::exception& e) {
    prompts_.show(MessageKind::Error, e.what());
  }
}

void TradeLogPage::downloadLog() {
  if (!files_) {
    prompts_.show(MessageKind::Error, kNotConnected);
    return;
  }
  // The download goes ahead only after the user confirms.
  if (!prompts_.ask(net::kDownloadArchiveQuestion, "提示")) return;
  try {
    net::downloadArchive(*files_, store_.context().userName, store_.path());
    prompts_.show(MessageKind::Tip, "下载文件成功!");
  } catch (const std::exception& e) {
    prompts_.show(MessageKind::Error, e.what());
    return;
  }
  // Reached only after a successful download, so the lists and the signal reflect the new file.
  refresh();
  emit archiveDownloaded();
}

void TradeLogPage::deleteSelectedArchive() {
  const auto selected = archives_->selectionModel()->selectedRows();
  // With nothing selected, it just refreshes.
  if (selected.isEmpty()) {
    refresh();
    return;
  }
  int row = selected.front().row();
  for (const auto& index : selected) row = std::min(row, index.row());  // only the first selected archive
  // The name is trimmed before it reaches the delete.
  const std::string id(trimBlanks(archiveModel_->rows()[static_cast<std::size_t>(row)].sSaveID));
  // A set onDelete handles the delete instead of the store, and the page refreshes whatever it
  // does; the store path refreshes only when DeleteArchive succeeds.
  if (onDelete) {
    onDelete(id);
    refresh();
  } else if (store_.DeleteArchive(id)) {
    refresh();
  }
}

}  // namespace corvane
