/*
 * Builds the fee settings dialog: a table of codes showing multiplier, margin rate, open fee and
 * close fee, beside a form for editing them. loadInstruments fills the code list from the data
 * folders, and reloadRows fills the values from the fee file, which FeeListModel shows as numbers.
 * Clicking a row or querying a code copies values into the form. checkedValues validates the form,
 * then modifySelected or modifyAll writes it through TSxf to the selected codes or to all of them.
 * After each write the table is reloaded from the file.
 */
#include "app/fee_settings_window.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>
#include <QValidator>
#include <charconv>

#include "common/format.h"
#include "common/paths.h"

namespace corvane {

namespace fs = std::filesystem;

namespace {

// Letters typed into the code box come out in upper case.
class UpperCaseValidator : public QValidator {
 public:
  using QValidator::QValidator;
  // Nothing is ever rejected; typed text is only upper-cased, so "rb" becomes "RB".
  State validate(QString& input, int&) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

std::string shortest(double v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : formatNum(v);
}

// Text that does not parse reads as 0, so the cell shows the stored value as formatNum prints it.
QString storedAsNumber(const std::string& text) { return qs(formatNum(strToFloatDef(text, 0))); }

}  // namespace

// Resetting makes attached views fetch every row again; codes fix the rows and their order, and
// rows supplies values looked up by code.
void FeeListModel::setContents(std::vector<std::string> codes, std::map<std::string, SxfTexts> rows) {
  beginResetModel();
  codes_ = std::move(codes);
  rows_ = std::move(rows);
  endResetModel();
}

int FeeListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(codes_.size());
}
int FeeListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 5; }

QString FeeListModel::cell(int row, int column) const {
  // A row out of range gives an empty cell.
  if (row < 0 || row >= rowCount()) return {};
  const std::string& code = codes_[static_cast<std::size_t>(row)];
  if (column == 0) return qs(code);
  const auto it = rows_.find(code);
  // A code with no entry in the fee file shows "0" in every value column.
  if (it == rows_.end()) return QStringLiteral("0");
  const SxfTexts& t = it->second;
  switch (column) {
    case 1: return storedAsNumber(t.shycs);
    case 2: return storedAsNumber(t.sbzjbl);
    case 3: return storedAsNumber(t.smrf);
    // Column 4 lands here.
    default: return storedAsNumber(t.smcf);
  }
}

QVariant FeeListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::DisplayRole) return cell(index.row(), index.column());
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue(Qt::AlignVCenter | (index.column() == 0 ? Qt::AlignLeft : Qt::AlignRight));
  return {};
}

QVariant FeeListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  static const char* const captions[] = {"代码", "合约乘数", "保证金比率", "开仓费率", "平仓费率"};
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 5) return {};
  return qs(captions[section]);
}

FeeSettingsWindow::FeeSettingsWindow(Prompter& prompts, QWidget* parent, fs::path homeDir)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint),
      prompts_(prompts),
      homeDir_(std::move(homeDir)) {
  setWindowTitle(QStringLiteral("手续费设置"));
  resize(1122, 521);

  code_ = new QComboBox;
  code_->setEditable(true);
  code_->setMinimumWidth(160);
  // The validator is parented to the combo box and deleted with it.
  code_->lineEdit()->setValidator(new UpperCaseValidator(code_));
  // Typed codes are never added to the list, so the list stays as loadInstruments filled it;
  // modifyAll writes exactly that list.
  code_->setInsertPolicy(QComboBox::NoInsert);
  auto* queryButton = new QPushButton(QStringLiteral("查询"));
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("商品代码")));
  top->addWidget(code_);
  top->addWidget(queryButton);
  top->addStretch();

  model_ = new FeeListModel(this);
  list_ = new QTableView;
  list_->setModel(model_);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->verticalHeader()->hide();
  list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 6);
  list_->horizontalHeader()->setStretchLastSection(false);
  for (int c = 0; c < 5; ++c) list_->setColumnWidth(c, 100);
  // The width fits five 100-px columns plus 24 px.
  list_->setFixedWidth(5 * 100 + 24);

  multiplier_ = new QLineEdit;
  margin_ = new QLineEdit;
  openFee_ = new QLineEdit;
  closeFee_ = new QLineEdit;
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("合约乘数"), multiplier_);
  form->addRow(QStringLiteral("保证金比率(%)"), margin_);
  form->addRow(QStringLiteral("买入费率(%%)"), openFee_);
  form->addRow(QStringLiteral("卖出费率(%%)"), closeFee_);
  auto* note = new QLabel(QStringLiteral("按手收费时费率为每手金额；按成交额收费时单位为万分之一。"));
  note->setWordWrap(true);

  auto* load = new QPushButton(QStringLiteral("载入商品"));
  auto* setSelected = new QPushButton(QStringLiteral("修改选中"));
  auto* saveAll = new QPushButton(QStringLiteral("全部修改"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(load);
  buttons->addWidget(setSelected);
  buttons->addWidget(saveAll);

  auto* right = new QVBoxLayout;
  right->addLayout(form);
  right->addWidget(note);
  right->addSpacing(12);
  right->addLayout(buttons);
  right->addStretch();

  auto* rightPanel = new QWidget;
  rightPanel->setLayout(right);
  rightPanel->setMaximumWidth(400);
  auto* middle = new QHBoxLayout;
  middle->addWidget(list_);
  middle->addSpacing(16);
  middle->addWidget(rightPanel, 1);
  middle->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(middle, 1);

  connect(queryButton, &QPushButton::clicked, this, &FeeSettingsWindow::query);
  connect(load, &QPushButton::clicked, this, &FeeSettingsWindow::loadInstruments);
  connect(setSelected, &QPushButton::clicked, this, &FeeSettingsWindow::modifySelected);
  connect(saveAll, &QPushButton::clicked, this, &FeeSettingsWindow::modifyAll);
  connect(list_, &QTableView::clicked, this, [this](const QModelIndex& i) { lineClicked(i.row()); });
  // The margin is corrected when its editing finishes, and again by checkedValues before any save.
  connect(margin_, &QLineEdit::editingFinished, this, &FeeSettingsWindow::fixMargin);
}

fs::path FeeSettingsWindow::sxfPath() const {
  return resolveCi(homeDir_.empty() ? programDir() : homeDir_, kSxfFileName);
}

void FeeSettingsWindow::reloadRows() {
  std::map<std::string, SxfTexts> rows;
  if (auto all = readAllSxfRows(sxfPath(), prompts_))
    for (auto& [code, texts] : *all) rows.emplace(code, std::move(texts));
  // Keeps the current code list and refreshes only the values, so after a write the table shows
  // what the file now holds.
  model_->setContents(model_->codes(), std::move(rows));
}

void FeeSettingsWindow::loadInstruments() {
  auto codes = feeCodesFromDataFolders(homeDir_.empty() ? programDir() : homeDir_);
  code_->clear();
  for (const auto& c : codes) code_->addItem(qs(c));
  // The first code is selected so that query has something to look up.
  if (!codes.empty()) code_->setCurrentIndex(0);
  // Values are cleared first, then reloadRows fills them from the file.
  model_->setContents(std::move(codes), {});
  reloadRows();
}

void FeeSettingsWindow::lineClicked(int row) {
  if (row < 0 || row >= model_->rowCount()) return;
  multiplier_->setText(model_->cell(row, 1));
  margin_->setText(model_->cell(row, 2));
  openFee_->setText(model_->cell(row, 3));
  closeFee_->setText(model_->cell(row, 4));
}

void FeeSettingsWindow::query() {
  // TSxf is built with the same four numbers and the fee file path here and in both write paths.
  // If getSxf fails, the form is left untouched.
  TSxf lookup(10, 0.2, 0.003, 0.003, prompts_, sxfPath());
  if (!lookup.getSxf(ss(code_->currentText().trimmed().toUpper()))) return;
  multiplier_->setText(qs(shortest(lookup.cursxf.nhycs)));
  // The margin is shown times 100 and the fees times 10000, so a stored fee of 0.0003 becomes 3
  // before formatting.
  margin_->setText(qs(formatNum(lookup.cursxf.fBzjbl * 100)));
  openFee_->setText(qs(formatNum(lookup.cursxf.fmrf * 10000)));
  closeFee_->setText(qs(formatNum(lookup.cursxf.fMcf * 10000)));
}

void FeeSettingsWindow::fixMargin() {
  // A margin rate that is not above 0.001 % (or nothing at all) falls back to 5 %.
  if (strToFloatDef(ss(margin_->text()), 0) <= 0.001) margin_->setText(QStringLiteral("5"));
}

std::optional<SxfTexts> FeeSettingsWindow::checkedValues() {
  // Runs first, so an empty or tiny margin is saved as 5.
  fixMargin();
  // Empty or non-numeric text reads as 0 here and fails, just like any value up to 0.001.
  if (strToFloatDef(ss(multiplier_->text()), 0) <= 0.001) {
    prompts_.show(MessageKind::Refusal, "合约乘数，有效值不能小于0，请修改！");
    return std::nullopt;
  }
  // A fee that is no number would silently trade with the default fee later.
  const std::pair<QLineEdit*, const char*> fees[] = {{openFee_, "买入费率"}, {closeFee_, "卖出费率"}};
  for (const auto& [edit, name] : fees) {
    // Text that is not a number fails, and so does a negative one; exactly 0 is accepted.
    const auto v = parseDouble(ss(edit->text()));
    if (!v || *v < 0) {
      prompts_.show(MessageKind::Refusal, std::string(name) + "必须是不小于0的数字，请修改！");
      edit->setFocus();
      return std::nullopt;
    }
  }
  // The values are stored as the trimmed text the user typed, not as re-printed numbers.
  return SxfTexts{ss(multiplier_->text().trimmed()), ss(margin_->text().trimmed()), ss(openFee_->text().trimmed()),
                  ss(closeFee_->text().trimmed())};
}

bool FeeSettingsWindow::modifySelected() {
  auto values = checkedValues();
  if (!values) return false;
  std::vector<int> rows;
  // Only whole selected rows count, which the row-selection behaviour set on the table ensures.
  for (const auto& index : list_->selectionModel()->selectedRows()) rows.push_back(index.row());
  if (rows.empty()) {
    prompts_.show(MessageKind::Refusal, "请先在列表中选择要修改的品种！");
    return false;
  }
  if (!prompts_.ask("修改选中列表？", "提示")) return false;
  // Sorting makes the codes follow table order rather than the order in which they were clicked.
  std::sort(rows.begin(), rows.end());
  std::vector<std::string> codes;
  for (int r : rows) codes.push_back(model_->codes()[static_cast<std::size_t>(r)]);
  TSxf store(10, 0.2, 0.003, 0.003, prompts_, sxfPath());
  const bool ok = store.writeRows(codes, *values);  // all or nothing; a failure is reported
  // Reloaded even after a failure, so the table shows the file's actual contents.
  reloadRows();
  if (!ok) return false;
  // The selection is cleared only after a successful write.
  list_->clearSelection();
  prompts_.show(MessageKind::Tip, "手续费保存成功！");
  return true;
}

bool FeeSettingsWindow::modifyAll() {
  auto values = checkedValues();
  if (!values) return false;
  if (!prompts_.ask("确认全部修改？此操作无法恢复", "提示")) return false;
  std::vector<std::string> codes;
  // Takes every code in the combo box, the list loadInstruments loaded, and passes it to
  // rewriteTable with the same values.
  for (int i = 0; i < code_->count(); ++i) codes.push_back(ss(code_->itemText(i)));
  TSxf store(10, 0.2, 0.003, 0.003, prompts_, sxfPath());
  const bool ok = store.rewriteTable(codes, *values);
  reloadRows();
  if (!ok) return false;
  prompts_.show(MessageKind::Tip, "手续费保存成功！");
  return true;
}

}  // namespace corvane
