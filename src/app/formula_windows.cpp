/*
 * Builds the small dialogs used around formulas. TFlatGP styles a flat push button whose hover
 * gradient starts from the side chosen by FlatSide. TFInput collects a parameter's name, minimum,
 * maximum and default, and refuses to close on accept while checkInputParam returns a non-empty
 * message. TTTiao shows one spin box per parameter from paneParameters and writes every change
 * back through applyParameters at once. TNotes edits a pane's notes text and saves it through
 * saveNotes.
 */
#include "app/formula_windows.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "chart/pane_commands.h"
#include "chart/tgp.h"

namespace corvane {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

TFlatGP::TFlatGP(const QString& caption, QWidget* parent, FlatSide side) : QPushButton(caption, parent) {
  setCursor(Qt::PointingHandCursor);
  setFlat(true);
  setAutoDefault(false);
  setMinimumSize(72, 26);
  // These are gradient directions indexed by FlatSide (FxLeft 0, FxTop 1, FxRight 2, FxBottom 3).
  // Each string gives the start and end points of qlineargradient, so the stop-0 grey sits on the
  // chosen side; FxTop, for example, runs from top to bottom.
  static const char* dirs[] = {"x1:0,y1:0,x2:1,y2:0", "x1:0,y1:0,x2:0,y2:1", "x1:1,y1:0,x2:0,y2:0",
                               "x1:0,y1:1,x2:0,y2:0"};
  setStyleSheet(QStringLiteral("QPushButton{border:1px solid #2e8b2e;background:#d4d4d4;padding:3px 10px}"
                               "QPushButton:hover{background:qlineargradient(%1,stop:0 #a0a0a0,stop:1 #ffffff)}")
                    .arg(QString::fromLatin1(dirs[side])));
}

// --- 可调变量辅助输入 ---

TFInput::TFInput(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("可调变量辅助输入"));
  // This is the default reporter. done checks it for emptiness before calling, so clearing it
  // silences refusals.
  showError = [this](const QString& m) { QMessageBox::warning(this, windowTitle(), m); };
  name_ = new QLineEdit(this);
  // Spin-box factory with a wide symmetric range, so the boxes themselves hardly limit values.
  // Read-only boxes also lose their arrow buttons.
  auto spin = [this](int v, bool ro = false) {
    auto* s = new QSpinBox(this);
    s->setRange(-99999999, 99999999);
    s->setValue(v);
    s->setReadOnly(ro);
    if (ro) s->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return s;
  };
  minBox = spin(1);
  maxBox = spin(100);
  defaultBox = spin(1);
  currentBox = spin(1, true);
  minBox->setObjectName(QStringLiteral("Fmin"));  // the form's names
  maxBox->setObjectName(QStringLiteral("Fmax"));
  defaultBox->setObjectName(QStringLiteral("FValue"));
  currentBox->setObjectName(QStringLiteral("Fcur"));
  // Every change of the default is copied into the read-only current box, so 当前值 stays equal to
  // 缺省值.
  connect(defaultBox, &QSpinBox::valueChanged, currentBox, &QSpinBox::setValue);
  auto* grid = new QGridLayout;
  const char* captions[] = {"参数名：", "最小值：", "最大值：", "缺省值：", "当前值："};
  QWidget* fields[] = {name_, minBox, maxBox, defaultBox, currentBox};
  // Row i pairs captions[i] with fields[i], so both arrays must keep the same order and five
  // entries.
  for (int i = 0; i < 5; ++i) {
    grid->addWidget(new QLabel(QString::fromUtf8(captions[i]), this), i, 0);
    grid->addWidget(fields[i], i, 1);
  }
  auto* ok = new QPushButton(QStringLiteral("确定"), this);
  auto* cancel = new QPushButton(QStringLiteral("取消"), this);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(ok);
  row->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(row);
}

// The name is trimmed, and the three numbers are taken as they stand. Their relation is judged by
// checkInputParam in done.
InputParam TFInput::param() const {
  return {name_->text().trimmed().toStdString(), minBox->value(), maxBox->value(), defaultBox->value()};
}

// Overriding done makes every accept path pass the check, not just the OK button. An accept with a
// non-empty refusal shows it and keeps the dialog open; a reject closes without checking.
void TFInput::done(int r) {
  if (r == QDialog::Accepted) {
    const std::string refusal = checkInputParam(param());
    if (!refusal.empty()) {
      if (showError) showError(q(refusal));
      return;
    }
  }
  QDialog::done(r);
}

// Records the press point relative to the window's top-left, so mouseMoveEvent can drag the window
// by any spot while the left button is held.
void TFInput::mousePressEvent(QMouseEvent* e) { dragFrom_ = e->globalPosition().toPoint() - frameGeometry().topLeft(); }
void TFInput::mouseMoveEvent(QMouseEvent* e) {
  if (e->buttons() & Qt::LeftButton) move(e->globalPosition().toPoint() - dragFrom_);
}

// --- 指标参数调整 ---

TTTiao::TTTiao(TGP& chart, TChartPane& pane, QWidget* parent) : QDialog(parent), chart_(chart), pane_(pane) {
  setWindowTitle(QStringLiteral("指标参数调整"));
  setMinimumWidth(280);
  // rows_ is the dialog's own vector. Spin handlers update its entries, and apply sends the whole
  // vector each time.
  rows_ = paneParameters(pane);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("请设置计算参数:"), this));
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(10);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const ParamValue& p = rows_[i];
    auto* spin = new QSpinBox(this);
    // Min and max are ordered before use, so a parameter stored as 50 and 5 still gets the range
    // 5..50. The label beside it shows the values as stored.
    spin->setRange(std::min(p.min, p.max), std::max(p.min, p.max));
    spin->setValue(p.value);
    spin->setMinimumWidth(90);
    // The captured index ties each spin box to its row. rows_ and spins_ are filled in the same
    // order and never resized afterwards.
    connect(spin, &QSpinBox::valueChanged, this, [this, i](int v) {
      rows_[i].value = v;
      if (!filling_) apply();
    });
    spins_.push_back(spin);
    const int r = static_cast<int>(i);
    grid->addWidget(new QLabel(q(p.name).toUpper() + QStringLiteral(":"), this), r, 0);
    grid->addWidget(spin, r, 1);
    grid->addWidget(new QLabel(QStringLiteral("%1--%2").arg(p.min).arg(p.max), this), r, 2);
  }
  // A pane without parameters gets a note instead of rows. 恢复缺省 then only performs a single apply.
  if (rows_.empty()) grid->addWidget(new QLabel(QStringLiteral("该指标没有可调参数"), this), 0, 0);
  layout->addLayout(grid);
  layout->addStretch(1);
  auto* restore = new QPushButton(QStringLiteral("恢复缺省"), this);
  auto* close = new QPushButton(QStringLiteral("关闭"), this);
  restore->setAutoDefault(false);
  connect(restore, &QPushButton::clicked, this, &TTTiao::restoreDefaults);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(restore);
  row->addWidget(close);
  layout->addLayout(row);
}

void TTTiao::apply() { applyParameters(chart_, pane_, rows_); }

// filling_ keeps each setValue from applying on its own, so resetting n rows applies once instead
// of n times. rows_ still receives each default through the spin handlers, clamped to the box's
// range.
void TTTiao::restoreDefaults() {
  filling_ = true;
  for (std::size_t i = 0; i < rows_.size(); ++i) spins_[i]->setValue(rows_[i].def);
  filling_ = false;
  apply();
}

// --- 指标用法 ---

TNotes::TNotes(TGP& chart, TChartPane& pane, QWidget* parent) : QDialog(parent), chart_(chart), pane_(pane) {
  // Caption and text come from the pane. 清除 only empties the editor; nothing is stored until 保存.
  setWindowTitle(q(notesCaption(pane)));
  resize(460, 340);
  showError = [this](const QString& m) { QMessageBox::warning(this, windowTitle(), m); };
  memo_ = new QPlainTextEdit(this);
  memo_->setPlainText(q(notesText(pane)));
  auto* clear = new TFlatGP(QStringLiteral("清除"), this);
  auto* save = new TFlatGP(QStringLiteral("保存"), this);
  auto* close = new TFlatGP(QStringLiteral("关闭"), this);
  connect(clear, &QPushButton::clicked, memo_, &QPlainTextEdit::clear);
  connect(save, &QPushButton::clicked, this, [this] { this->save(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(clear);
  row->addWidget(save);
  row->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(memo_, 1);
  layout->addLayout(row);
}

// Returns the save result. An error is shown only when the save fails with a non-empty message and
// showError is set.
bool TNotes::save() {
  const PaneCommandResult r = saveNotes(chart_, pane_, memo_->toPlainText().toStdString());
  if (!r.ok && !r.message.empty() && showError) showError(q(r.message));
  return r.ok;
}

}  // namespace corvane
