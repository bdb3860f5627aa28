/*
 * Builds the "系统设置" page as two columns of group boxes and binds each control to a setter of the
 * session's settings editor. Every change runs through act, which does nothing while load is
 * filling the controls and calls the refresh callback afterwards. load copies the session's
 * settings into the controls. showEvent updates the label with the current archive's funds. An
 * event filter limits the four line edits to digits, plus a point in the two distance boxes.
 */
#include "app/settings_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <utility>

#include "app/message_sink.h"
#include "common/format.h"
#include "session/session.h"

namespace corvane {
namespace {

// UTF-8 conversions between Qt and the settings editor's std::string values.
std::string s(const QString& t) { return t.toStdString(); }
QString q(const std::string& t) { return QString::fromStdString(t); }

// A group box with two (or more) radio items, side by side unless `vertical`.
QGroupBox* radioGroup(const QString& caption, const QStringList& items, QButtonGroup*& group, QWidget* parent,
                      bool vertical = false) {
  auto* box = new QGroupBox(caption, parent);
  // The cast gives both branches of the conditional one type, QBoxLayout*.
  QBoxLayout* layout = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(box)) : new QHBoxLayout(box);
  // group is an out-parameter: the caller's member pointer is set here, and the box owns the
  // QButtonGroup. Button ids follow item order from 0. load and the idClicked handlers rely on
  // this, so id 0 of a "显示/隐藏" pair means true.
  group = new QButtonGroup(box);
  for (int i = 0; i < items.size(); ++i) {
    auto* r = new QRadioButton(items[i], box);
    group->addButton(r, i);
    layout->addWidget(r);
  }
  // The stretch keeps the buttons packed at the start instead of spread across the box.
  layout->addStretch();
  return box;
}

void check(QButtonGroup* g, int id) {
  // An id with no button leaves the group unchanged. For example, a stored enum value of 2 in a
  // two-item group checks nothing.
  if (auto* b = g->button(id)) b->setChecked(true);
}

}  // namespace

SettingsPage::SettingsPage(TrainingSession& session, BoxSink& sink, std::function<void()> refresh, QWidget* parent)
    : QWidget(parent), session_(session), sink_(sink), refresh_(std::move(refresh)) {
  // --- first column ---
  auto* funds = new QGroupBox(QStringLiteral("初始资金设置"), this);
  fundsBox = new QComboBox(funds);
  // The box is editable, so typed amounts outside the list reach SetInitialFunds as text.
  fundsBox->setEditable(true);
  fundsBox->addItems({"10000", "100000", "1000000", "10000000"});
  // Defaults are set before any signal is connected, so building the page writes nothing to the
  // session.
  fundsBox->setEditText(QStringLiteral("10000"));
  initialiseButton = new QPushButton(QStringLiteral("账户初始化"), funds);
  auto* note = new QLabel(QStringLiteral("初始资金：可以选择也可以输入金额\n确定后，点击系统目录菜单->账户初始化"), funds);
  // The skins' note colour: the palette's link colour, set readable for each skin.
  note->setForegroundRole(QPalette::Link);
  // The box is not the running archive's money: both are shown, each named.
  archiveFunds = new QLabel(funds);
  archiveFunds->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* fundsLayout = new QGridLayout(funds);
  fundsLayout->addWidget(new QLabel(QStringLiteral("当前存档的初始资金："), funds), 0, 0);
  fundsLayout->addWidget(archiveFunds, 0, 1, 1, 2);
  fundsLayout->addWidget(new QLabel(QStringLiteral("账户初始化后的资金："), funds), 1, 0);
  fundsLayout->addWidget(fundsBox, 1, 1);
  fundsLayout->addWidget(initialiseButton, 1, 2);
  fundsLayout->addWidget(note, 2, 0, 1, 3);

  auto* speed = new QGroupBox(QStringLiteral("自动播放速度设置"), this);
  playIntervalBox = new QLineEdit(QStringLiteral("10"), speed);
  auto* speedLayout = new QHBoxLayout(speed);
  speedLayout->addWidget(new QLabel(QStringLiteral("播放间隔（x0.1 秒）"), speed));
  speedLayout->addWidget(playIntervalBox);

  auto* slip = new QGroupBox(QStringLiteral("滑点设置"), this);
  slippageBox = new QLineEdit(QStringLiteral("0"), slip);
  auto* slipLayout = new QGridLayout(slip);
  slipLayout->addWidget(new QLabel(QStringLiteral("数值（点数）"), slip), 0, 0);
  slipLayout->addWidget(slippageBox, 0, 1);
  // The account counts slippage in ten-thousandths of a price unit.
  auto* slipUnit = new QLabel(QStringLiteral("1 点 = 价格变动 0.0001，对之后的每笔成交生效"), slip);
  slipLayout->addWidget(slipUnit, 1, 0, 1, 2);

  auto* bars = new QGroupBox(QStringLiteral("初始k数量"), this);
  initialBarsBox = new QComboBox(bars);
  initialBarsBox->setEditable(true);
  initialBarsBox->addItems({"100", "300", "500", "1000", "10000", "30000"});
  initialBarsBox->setEditText(QStringLiteral("300"));
  auto* barsLayout = new QHBoxLayout(bars);
  // The box holds a number of bars: its label says so.
  barsLayout->addWidget(new QLabel(QStringLiteral("K线数量"), bars));
  barsLayout->addWidget(initialBarsBox);

  auto* fees = new QGroupBox(QStringLiteral("手续费设置"), this);
  auto* feesLayout = new QVBoxLayout(fees);
  // vertical is true here, so the two fee choices stack. Their ids 0 and 1 are cast straight to
  // FeeModel in the handler.
  feesLayout->addWidget(radioGroup(QStringLiteral("计费方式"), {QStringLiteral("按手收费"), QStringLiteral("按成交额(1：1w)")},
                                   feeModelChoice, fees, true));
  saveButton = new QPushButton(QStringLiteral("保存设置"), this);
  saveButton->setMinimumHeight(32);

  auto* col1 = new QVBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{funds, speed, slip, bars, fees}) col1->addWidget(w);
  col1->addWidget(saveButton);
  col1->addStretch();

  // --- second column ---
  auto* col2 = new QVBoxLayout;
  // Shared by three groups; in each one id 0 is the first item.
  const QStringList showHide{QStringLiteral("显示"), QStringLiteral("隐藏")};
  col2->addWidget(radioGroup(QStringLiteral("日期代码"), showHide, dateCodeChoice, this));
  col2->addWidget(radioGroup(QStringLiteral("高低点"), showHide, highLowChoice, this));
  col2->addWidget(radioGroup(QStringLiteral("步长"), {QStringLiteral("基础周期"), QStringLiteral("当前周期")}, stepChoice, this));
  col2->addWidget(radioGroup(QStringLiteral("基础周期"), {QStringLiteral("一分钟"), QStringLiteral("日线")}, basePeriodChoice, this));
  col2->addWidget(radioGroup(QStringLiteral("训练模式"), {QStringLiteral("二踢脚"), QStringLiteral("收盘价")}, trainingModeChoice, this));
  col2->addWidget(radioGroup(QStringLiteral("确认提示"), showHide, tipsChoice, this));
  auto* keys = new QGroupBox(QStringLiteral("快捷键"), this);
  keyMarksBox = new QCheckBox(QStringLiteral("快捷键下单标记"), keys);
  keyMarksBox->setToolTip(QStringLiteral("用 Ctrl+B / Ctrl+S / Ctrl+Z 下单时，在K线图上画买卖标记"));
  (new QHBoxLayout(keys))->addWidget(keyMarksBox);
  col2->addWidget(keys);
  col2->addWidget(radioGroup(QStringLiteral("盈损模式设置"), {QStringLiteral("按点位"), QStringLiteral("按百分比")}, stopModeChoice, this));
  auto* dist = new QGroupBox(QStringLiteral("盈损点位设置"), this);
  stopDistanceBox = new QLineEdit(QStringLiteral("0"), dist);
  targetDistanceBox = new QLineEdit(QStringLiteral("0"), dist);
  auto* distLayout = new QGridLayout(dist);
  distLayout->addWidget(new QLabel(QStringLiteral("止损点"), dist), 0, 0);
  distLayout->addWidget(stopDistanceBox, 0, 1);
  distLayout->addWidget(new QLabel(QStringLiteral("止盈点"), dist), 1, 0);
  distLayout->addWidget(targetDistanceBox, 1, 1);
  col2->addWidget(dist);
  col2->addStretch();

  auto* columns = new QHBoxLayout(this);
  columns->addLayout(col1, 1);
  columns->addLayout(col2, 1);
  // The trailing stretch gets a third of the spare width, so the two columns do not spread across
  // the whole page.
  columns->addStretch(1);

  // The controls answer to the names the settings and the help give them.
  const std::pair<QObject*, const char*> formNames[] = {
      {fundsBox, "cbbCszj"},          {initialBarsBox, "cbbCsk"},      {playIntervalBox, "edtbfjg"},
      {slippageBox, "edthdvalue"},    {stopDistanceBox, "edtSzsd"},    {targetDistanceBox, "edtSzyd"},
      {feeModelChoice, "rgjffs"},     {dateCodeChoice, "rgDate"},      {highLowChoice, "rghigh"},
      {stepChoice, "rgStep"},         {basePeriodChoice, "rgperiod"},  {trainingModeChoice, "rgMode"},
      {tipsChoice, "rgtips"},         {stopModeChoice, "rgYsSet"},     {initialiseButton, "btnInit"},
      {saveButton, "btnSave"},        {keyMarksBox, "chkKeyMarks"}};
  for (const auto& [control, name] : formNames) control->setObjectName(QString::fromLatin1(name));

  // Only these four line edits are filtered. The editable combo boxes accept any text.
  for (QLineEdit* e : {playIntervalBox, slippageBox, stopDistanceBox, targetDistanceBox}) {
    e->setMaximumWidth(120);
    // The page watches the keys of each box through its own eventFilter.
    e->installEventFilter(this);
  }

  // --- immediate effects ---
  connect(fundsBox, &QComboBox::currentTextChanged, this, [this](const QString& t) {
    act([&] { session_.settingsEditor().SetInitialFunds(s(t)); });
  });
  connect(initialBarsBox, &QComboBox::currentTextChanged, this, [this](const QString& t) {
    act([&] { session_.settingsEditor().SetInitialBars(s(t)); });
  });
  connect(playIntervalBox, &QLineEdit::textChanged, this, [this](const QString& t) {
    act([&] { session_.settingsEditor().SetPlayInterval(s(t)); });
  });
  connect(slippageBox, &QLineEdit::textChanged, this, [this](const QString& t) {
    // Each slippage change also re-applies the session's stored play interval through the editor.
    // Both calls are in one act, so refresh runs once.
    act([&] {
      session_.settingsEditor().SetSlippage(s(t));
      session_.settingsEditor().SetPlayInterval(session_.settings().playInterval);
    });
  });
  connect(stopDistanceBox, &QLineEdit::textChanged, this, [this](const QString& t) {
    act([&] { session_.settingsEditor().SetStopDistance(s(t)); });
  });
  connect(targetDistanceBox, &QLineEdit::textChanged, this, [this](const QString& t) {
    act([&] { session_.settingsEditor().SetTargetDistance(s(t)); });
  });
  connect(feeModelChoice, &QButtonGroup::idClicked, this, [this](int id) {
    // The id is cast directly to the enum, so item order must match FeeModel's values; load casts
    // back the same way. The step, base period, mode and stop mode groups follow the same rule.
    act([&] { session_.settingsEditor().SetFeeMode(static_cast<FeeModel>(id)); });
  });
  // Id 0 is the first item, "显示", so it maps to true; tips and high/low use the same mapping.
  connect(dateCodeChoice, &QButtonGroup::idClicked, this, [this](int id) { act([&] { session_.settingsEditor().SetShowDateCode(id == 0); }); });
  connect(highLowChoice, &QButtonGroup::idClicked, this, [this](int id) { act([&] { session_.settingsEditor().SetShowHighLow(id == 0); }); });
  connect(stepChoice, &QButtonGroup::idClicked, this,
          [this](int id) { act([&] { session_.settingsEditor().SetStep(static_cast<StepMode>(id)); }); });
  connect(basePeriodChoice, &QButtonGroup::idClicked, this,
          [this](int id) { act([&] { session_.settingsEditor().SetBasePeriod(static_cast<BasePeriod>(id)); }); });
  connect(trainingModeChoice, &QButtonGroup::idClicked, this,
          [this](int id) { act([&] { session_.settingsEditor().SetMode(static_cast<TrainingMode>(id)); }); });
  connect(tipsChoice, &QButtonGroup::idClicked, this, [this](int id) { act([&] { session_.settingsEditor().SetTips(id == 0); }); });
  connect(stopModeChoice, &QButtonGroup::idClicked, this,
          [this](int id) { act([&] { session_.settingsEditor().SetStopMode(static_cast<StopMode>(id)); }); });
  // This one writes the settings field directly rather than through the settings editor.
  connect(keyMarksBox, &QCheckBox::toggled, this, [this](bool on) { act([&] { session_.settings().keyOrderMarks = on; }); });
  // Saving goes through act as well, so the refresh callback still runs afterwards.
  connect(saveButton, &QPushButton::clicked, this, [this] { act([&] { session_.lifeCycle().SaveSettings(); }); });
  // Not routed through act, so it is not skipped by the loading guard.
  connect(initialiseButton, &QPushButton::clicked, this, &SettingsPage::initialiseAccount);
}

// Every control handler funnels through here: it runs the work and then the page's refresh
// callback.
void SettingsPage::act(const std::function<void()>& work) {
  // load sets texts and checks, and those fire the handlers above. Without this guard each load
  // would write every value back and refresh once per control.
  if (loading_) return;
  work();
  if (refresh_) refresh_();
}

void SettingsPage::initialiseAccount() {
  // The editor receives a question callback and decides for itself when to ask; the answer comes
  // from the sink's yes/no box.
  session_.settingsEditor().InitialiseAccount(
      [this](const std::string& question) { return sink_.ask(q(question), QStringLiteral("提示"), true); });
  // Initialisation can change the settings and the archive's funds, so the controls and the funds
  // label are reloaded before the refresh.
  load();
  if (refresh_) refresh_();
}

void SettingsPage::showArchiveFunds() {
  const std::string funds = session_.settingsEditor().ArchiveInitialFunds();
  // An empty answer shows "（无存档）"; otherwise the amount is followed by " 元", as in "10000 元".
  archiveFunds->setText(funds.empty() ? QStringLiteral("（无存档）") : q(funds) + QStringLiteral(" 元"));
}

// Another archive may have been started or resumed since the page was last shown.
void SettingsPage::showEvent(QShowEvent* event) {
  // The base handler runs first, then the label is updated for whatever archive is current now.
  QWidget::showEvent(event);
  showArchiveFunds();
}

void SettingsPage::load() {
  // The label has no change signal, so it is updated before the guard is raised.
  showArchiveFunds();
  // Nothing between raising and lowering the flag returns early, so it is always cleared again.
  loading_ = true;
  const SessionSettings& st = session_.settings();
  fundsBox->setEditText(q(st.initialFunds));
  initialBarsBox->setEditText(q(st.initialBars));
  playIntervalBox->setText(q(st.playInterval));
  slippageBox->setText(q(st.slippage));
  // The distances are stored as numbers and formatted with formatNum; the other boxes hold the
  // settings' strings as they are.
  stopDistanceBox->setText(q(formatNum(st.stopDistance)));
  targetDistanceBox->setText(q(formatNum(st.targetDistance)));
  check(feeModelChoice, static_cast<int>(st.feeMode));
  // true checks id 0 ("显示") and false checks id 1, matching the handlers' id == 0 test.
  check(dateCodeChoice, st.showDateCode ? 0 : 1);
  check(highLowChoice, st.showHighLow ? 0 : 1);
  check(stepChoice, static_cast<int>(st.step));
  check(basePeriodChoice, static_cast<int>(st.basePeriod));
  check(trainingModeChoice, static_cast<int>(st.mode));
  check(tipsChoice, st.tips ? 0 : 1);
  check(stopModeChoice, static_cast<int>(st.stopMode));
  // setChecked fires toggled, which the loading guard also absorbs.
  keyMarksBox->setChecked(st.keyOrderMarks);
  loading_ = false;
}

// The number boxes take digits (and the point of a distance) only.
bool SettingsPage::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses are inspected; all other events go to the base filter.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QString t = key->text();
    // Keys with empty or non-printable text, such as Backspace and the arrows, pass through
    // unchecked. So do Ctrl combinations like Ctrl+C and Ctrl+V.
    if (!t.isEmpty() && t[0].isPrint() && !(key->modifiers() & Qt::ControlModifier)) {
      // The point is accepted only in the stop and target distance boxes; the play interval and
      // slippage boxes take digits alone.
      const bool point = t == QStringLiteral(".") && (watched == stopDistanceBox || watched == targetDistanceBox);
      // Returning true consumes the key, so a letter or "-" never reaches the box.
      if (!t[0].isDigit() && !point) return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace corvane
