/*
 * The main window of the training program, built as a set of pages over one TrainingSession and
 * one login service. The constructor builds the pages, names the controls and hooks the session's
 * callbacks; create() runs the login and checks the formula store, and firstShow(), on the first
 * show event, starts the session and copies its saved settings into the controls. Nearly every
 * action of the trader goes through act(), which runs one session call and then refresh(), the
 * single routine that copies session state back into the widgets, keeps the timers in step and
 * emits refreshed(). An application-wide event filter routes keys to the session, limits what the
 * price boxes accept, handles double clicks and lets the window be dragged by its panels.
 */
#include "app/main_window.h"

#include <QAbstractSpinBox>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <utility>

#include "app/about_window.h"
#include "app/date_box.h"
#include "app/drawing_tool_strip.h"
#include "app/chart_commands.h"
#include "app/formula_tree.h"
#include "app/icons.h"
#include "chartview/multi_period_window.h"
#include "app/login_window.h"
#include "app/lookup_panel.h"
#include "app/message_sink.h"
#include "app/order_dialog.h"
#include "app/pending_orders_panel.h"
#include "app/settings_page.h"
#include "chart/chart_feed.h"
#include "chart/chart_config.h"
#include "chart/hittest.h"
#include "chartview/chart_widget.h"
#include "chartview/pictures.h"
#include "common/format.h"
#include "common/paths.h"
#include "formula/formula_store.h"
#include "market/periods.h"
#include "net/login.h"
#include "net/loginservice.h"
#include "session/order_menu.h"
#include "session/session.h"

namespace corvane {
namespace {

// Conversion helpers between std::string and QString; the session's strings are treated as UTF-8
// text both ways.
QString q(const std::string& s) { return QString::fromStdString(s); }
// The inverse of q(), used whenever a field's text is handed to the session.
std::string s(const QString& t) { return t.toStdString(); }

// The index roots of the information page's code list, in the form's order.
constexpr const char* kIndexRoots[] = {"IC", "IF", "IH", "TF", "T",  "CF", "FG", "JR", "LR", "MA", "ME",
                                       "OI", "PM", "RI", "RM", "RS", "SF", "SM", "SR", "TA", "TC", "WH",
                                       "ZC", "A",  "BB", "B",  "C",  "CS", "FB", "I",  "JD", "J",  "JM",
                                       "L",  "M",  "P",  "PP", "V",  "Y",  "AG", "AL", "AU", "BU", "CU",
                                       "FU", "HC", "NI", "PB", "RB", "RU", "SN", "WR", "ZN"};

// "新建一个训练任务": created each time it opens, not modal.
class Tfrmksxl : public QDialog {
 public:
  // The dialog deletes itself on close, so the one made on the heap by newTraining is freed once
  // the run starts or the window is shut.
  Tfrmksxl(QWidget* parent, std::function<void(const QString&, const QString&, bool)> start)
      : QDialog(parent), start_(std::move(start)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("新建存档"));
    auto* header = new QLabel(QStringLiteral("新建一个训练任务"), this);
    QFont f = header->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    header->setFont(f);
    fundsBox = new QComboBox(this);
    fundsBox->setEditable(true);
    fundsBox->addItems({"10000", "100000", "1000000", "10000000"});
    fundsBox->setEditText(QStringLiteral("1000000"));
    memo = new QPlainTextEdit(QStringLiteral("策略"), this);
    memo->setFixedHeight(90);
    blindBox = new QCheckBox(QStringLiteral("盲训"), this);
    blindBox->setToolTip(QStringLiteral("随机品种、随机起点；品种、日期和价位在结束训练前都不显示"));
    fundsBox->setObjectName(QStringLiteral("cbbCszj"));
    memo->setObjectName(QStringLiteral("Memo1"));
    blindBox->setObjectName(QStringLiteral("chkBlind"));
    auto* go = new QPushButton(QStringLiteral("开启新训练"), this);
    go->setDefault(true);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("初始资金："), this), 0, 0);
    auto* fundsRow = new QHBoxLayout;
    fundsRow->addWidget(fundsBox, 1);
    fundsRow->addWidget(new QLabel(QStringLiteral("元"), this));
    grid->addLayout(fundsRow, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("说明："), this), 1, 0, Qt::AlignTop);
    grid->addWidget(memo, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(blindBox);
    buttons->addStretch(1);
    buttons->addWidget(go);
    layout->addLayout(buttons);
    connect(go, &QPushButton::clicked, this, [this] {
      // The funds text goes out as typed in the editable box, so any text can reach the start
      // callback; it is called before close() while the fields still exist.
      start_(fundsBox->currentText(), memo->toPlainText(), blindBox->isChecked());
      close();
    });
  }
  QComboBox* fundsBox;     // "初始资金："
  QPlainTextEdit* memo;    // "说明：", the run's strategy note
  QCheckBox* blindBox;     // "盲训"

 private:
  std::function<void(const QString&, const QString&, bool)> start_;
};

// Text colour of one widget over whatever style is chosen; an invalid colour
// gives the style's own.
void setTextColour(QWidget* w, const QColor& c, QPalette::ColorRole role = QPalette::Text) {
  // An invalid colour sets a default-constructed palette, so the widget shows the application's
  // palette again and drops the earlier colour.
  if (!c.isValid()) {
    w->setPalette(QPalette());
    return;
  }
  // Only the one role is set in a fresh palette, so every other role still comes from the widget's
  // parent and the application.
  QPalette pal;
  pal.setColor(role, c);
  w->setPalette(pal);
}

QPushButton* orderButton(const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  // With no focus the button also takes none when clicked, so the chart or field that had the
  // focus keeps it and its keys.
  b->setFocusPolicy(Qt::NoFocus);  // not a tab stop
  b->setMinimumHeight(28);
  return b;
}

}  // namespace

// The tab order fixes the page numbers the menus use: 0 the chart, 1 the equity curve, 2 the trade
// log, 3 the information page, 4 the settings and 5 the about page.
MainWindow::MainWindow(TrainingSession& session, net::LoginService& service, BoxSink& sink, QWidget* parent)
    : QMainWindow(parent), session_(session), service_(service), sink_(sink) {
  setWindowTitle(QStringLiteral("Corvane"));
  setMinimumSize(800, 600);
  // The sink gets this window as its parent while the window lives; the destructor hands it back
  // to null.
  sink_.setParentWindow(this);

  buildMenu();
  pages_ = new QTabWidget;
  pages_->setTabPosition(QTabWidget::South);
  pages_->addTab(buildChartPage(), QStringLiteral("盘感训练"));
  // The equity and trade log tabs hold placeholder labels and stay disabled until setPage puts a
  // real page in and enables them.
  equityPage_ = pages_->addTab(new QLabel(QStringLiteral("资金曲线页尚未提供"), pages_), QStringLiteral("资金曲线"));
  tradeLogPage_ = pages_->addTab(new QLabel(QStringLiteral("交易日志页尚未提供"), pages_), QStringLiteral("交易日志"));
  pages_->setTabEnabled(equityPage_, false);
  pages_->setTabEnabled(tradeLogPage_, false);
  pages_->addTab(buildInfoPage(), QStringLiteral("说明"));
  settings_ = new SettingsPage(session_, sink_, [this] { refresh(); });
  settingsPageIndex_ = pages_->addTab(settings_, QStringLiteral("系统设置"));
  pages_->addTab(buildAboutPage(), QStringLiteral("关于"));

  rightPages_ = new QTabWidget;
  rightPages_->addTab(buildTradingPage(), QStringLiteral("期货交易"));
  rightPages_->addTab(new QWidget, QStringLiteral("股票交易"));
  rightPages_->addTab(buildPositionPage(), QStringLiteral("进度选择"));
  // The stock tab, index 1, is kept in the tab widget but hidden.
  rightPages_->setTabVisible(1, false);
  rightPages_->setFixedWidth(292);

  auto* central = new QWidget;
  auto* layout = new QHBoxLayout(central);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(4);
  layout->addWidget(pages_, 1);
  layout->addWidget(rightPages_);
  setCentralWidget(central);
  // Back on the chart page: a note given meanwhile shows now.
  connect(pages_, &QTabWidget::currentChanged, this, [this](int index) {
    if (index == 0) refresh();
  });
  // The controls answer to the names the settings and the help give them.
  const std::pair<QObject*, const char*> formNames[] = {
      {positionMemo_, "mmo1"},      {targetBox_, "edtzyj"},      {stopBox_, "edtzsj"},
      {quantityBox_, "edtqhmmsl"},  {autoStopsBox_, "chkZdzs"},  {nextButton_, "btnNext"},
      {playButton_, "btnPlay"},     {previousButton_, "btnPri"}, {barNumberBox_, "edtksh"},
      {dateFormatBox_, "edtrqgs"},  {datePicker_, "dtp1"},       {codeBox_, "edtgpdm"},
      {chartStatus_, "stat1"},      {toolBar_, "tlbTB"},         {drawingBar_, "pnltool"},
      {formulaTreeView_, "GSView"}, {minutePopup_, "pmMIN"},     {dayPopup_, "pmDay"},
      {lookup_, "kb"},              {&autoPlayTimer_, "tmrautorun"}, {&tickTimer_, "tmrtickrun"}};
  // All build steps above must have run before this, since every pointer in the table is
  // dereferenced; the names are the ones findChild and the settings look for.
  for (const auto& [control, name] : formNames) control->setObjectName(QString::fromLatin1(name));
  // These widgets are marked as handles for moving the window; the event filter reads the mark on
  // a left press.
  installDragSurface(central);
  installDragSurface(rightPages_);
  installDragSurface(groupTrade_);
  installDragSurface(chartStatus_);
  installDragSurface(groupPlace_);

  // Timers: ticks are held while a message box is open.
  connect(&autoPlayTimer_, &QTimer::timeout, this, [this] {
    // A tick that falls while a message box is open is skipped, not held back, so replay resumes
    // with the next tick after the box closes.
    if (!sink_.boxOpen()) session_.replay().AutoPlayTick();
  });
  connect(&tickTimer_, &QTimer::timeout, this, [this] {
    if (!sink_.boxOpen()) session_.replay().TickReplayTick();
  });
  // Any change the session reports on its own comes back through the same refresh as the window's
  // own actions.
  session_.onChanged = [this] { refresh(); };
  // The returned handle is kept so the destructor can take the listener off again.
  chartErrorListener_ = session_.AddChartErrorListener(
      [this](const std::string& error) { chartStatus_->showMessage(q(error), kStatusNoteMs); });
  // The picture of each order, through the one writer corvane-sim uses too.
  session_.snapshot = MakeSnapshotWriter(session_.chart(), chart_->renderer());
  // The filter is installed on the application, so it sees events of every widget, including other
  // windows; eventFilter checks the widget's window before acting.
  qApp->installEventFilter(this);
}

MainWindow::~MainWindow() {
  // The session outlives this window, so each callback that captures this is cleared here to keep
  // it from calling into a destroyed window.
  qApp->removeEventFilter(this);
  session_.RemoveChartErrorListener(chartErrorListener_);
  session_.onChanged = nullptr;
  session_.onPositionMoved = nullptr;
  session_.snapshot = nullptr;
  session_.chart().Trades().OnMoved = nullptr;
  session_.chart().Trades().OnCancelled = nullptr;
  sink_.setParentWindow(nullptr);
}

// --- building ---

void MainWindow::buildMenu() {
  QMenu* sys = menuBar()->addMenu(QStringLiteral("系统"));
  sys->addAction(QStringLiteral("账户管理"), this, &MainWindow::openAccountWindow);
  sys->addAction(QStringLiteral("账户初始化"), this, [this] { settings_->initialiseAccount(); });
  sys->addAction(QStringLiteral("系统目录"), this, [] {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(programDir().string())));
  });
  sys->addSeparator();
  sys->addAction(QStringLiteral("退出"), this, &QWidget::close);

  QMenu* look = menuBar()->addMenu(QStringLiteral("外观"));
  look->addAction(QStringLiteral("白色主题"), this, [this] { setTheme(false); });
  look->addAction(QStringLiteral("黑色主题"), this, [this] { setTheme(true); });
  look->addSeparator();
  // Each chart look entry is copied into its action, and commands_ is read only when the action
  // fires, after buildChartPage has made it.
  for (const ChartMenuEntry& e : chartLookMenu()) {
    const ChartCommandItem item = e.item;
    look->addAction(q(item.caption), this, [this, item] { commands_->run(item); });
  }

  QMenu* tools = menuBar()->addMenu(QStringLiteral("工具"));
  actDraw_ = tools->addAction(QStringLiteral("划线"));
  actDraw_->setCheckable(true);
  actDraw_->setChecked(true);
  connect(actDraw_, &QAction::toggled, this, &MainWindow::toggleDrawingTools);
  actFee_ = tools->addAction(QStringLiteral("费率设置"));
  actImport_ = tools->addAction(QStringLiteral("数据导入"));
  actDownload_ = tools->addAction(QStringLiteral("下载配置"));
  actSweep_ = tools->addAction(QStringLiteral("策略扫描"));
  // Their windows come with the fee and import windows.
  for (QAction* a : {actFee_, actImport_, actDownload_, actSweep_}) a->setEnabled(false);
  tools->addAction(QStringLiteral("指标树"), this, &MainWindow::toggleFormulaTree);

  QMenu* help = menuBar()->addMenu(QStringLiteral("帮助"));
  // Index 3 is the information page with the help browser.
  help->addAction(QStringLiteral("使用说明"), this, [this] { pages_->setCurrentIndex(3); });
  help->addAction(QStringLiteral("关于"), this, [this] {
    if (about_) about_->exec();
  });
  // The notice is the section of the about page at index 5.
  help->addAction(QStringLiteral("公告"), this, [this] { pages_->setCurrentIndex(5); });

  QMenu* skin = menuBar()->addMenu(QStringLiteral("皮肤"));
  auto* skins = new QActionGroup(this);
  const QString names[] = {QStringLiteral("传统"), QStringLiteral("尊贵"), QStringLiteral("高冷")};
  // The index i is at once the saved skin number, the VisualStyle value and the "skin%1" name
  // firstShow looks up, so the three names must follow the VisualStyle order.
  for (int i = 0; i < 3; ++i) {
    // The chosen skin is kept for the next start.
    QAction* a = skin->addAction(names[i], this, [this, i] {
      session_.settingsEditor().SetSkin(i);
      ApplyVisualStyle(static_cast<VisualStyle>(i));
    });
    a->setObjectName(QStringLiteral("skin%1").arg(i));
    a->setCheckable(true);
    // Skin 0 is only the first choice; firstShow checks the saved skin once the settings are
    // loaded.
    a->setChecked(i == 0);
    skins->addAction(a);
  }
}

QWidget* MainWindow::buildChartPage() {
  chartPage_ = new QWidget;
  toolBar_ = new QToolBar(chartPage_);
  toolBar_->setIconSize(QSize(22, 22));
  actNew_ = toolBar_->addAction(MakeToolIcon(ToolIcon::New), QStringLiteral("新建存档"), this, &MainWindow::newTraining);
  toolBar_->addSeparator();
  // The period buttons of the period table; the minute ones work over 1-minute data only.
  for (const PeriodRow& p : PeriodTable()) {
    // Rows without a button caption get no toolbar button; those with a day ratio of 0 are the
    // minute periods that refresh enables only over 1-minute data.
    if (p.button.empty()) continue;
    QAction* a = toolBar_->addAction(MakeToolIcon(ToolIcon::Period, q(std::string(p.button))),
                                   q(std::string(p.chartCaption)));
    const TWeekStyle period = p.period;
    connect(a, &QAction::triggered, this, [this, period] { switchPeriod(period); });
    periodButtons_.push_back({a, period, p.dayRatio == 0});
  }
  toolBar_->addSeparator();
  toolBar_->addAction(MakeToolIcon(ToolIcon::Tree), QStringLiteral("指标树"), this, &MainWindow::toggleFormulaTree);
  toolBar_->addAction(MakeToolIcon(ToolIcon::TimeSharing), QStringLiteral("分时图"), this,
                    [this] { act([&] { session_.replay().ToggleTimeSharing(); }); })
      ->setToolTip(QStringLiteral("分时图（图表中按 F5 切换，空格暂停/继续回放）"));
  toolBar_->addAction(MakeToolIcon(ToolIcon::Bars), QStringLiteral("K线图"), this,
                    [this] { act([&] { session_.replay().LeaveTimeSharing(); }); })
      ->setToolTip(QStringLiteral("K线图（图表中按 F5 切换）"));
  toolBar_->addSeparator();
  // The multi-period view: save and load its configuration "dzq", show or hide it.
  QAction* saveViews = toolBar_->addAction(MakeToolIcon(ToolIcon::SaveViews), QStringLiteral("多周期保存"));
  // The drawing button shows and hides the drawing tool strip, as "工具 → 划线" does.
  toolBar_->addAction(MakeToolIcon(ToolIcon::Draw), QStringLiteral("画线工具"), this, [this] {
    if (actDraw_) actDraw_->toggle();
  });
  QAction* loadViews = toolBar_->addAction(MakeToolIcon(ToolIcon::LoadViews), QStringLiteral("多周期载入"));
  QAction* toggleViews = toolBar_->addAction(MakeToolIcon(ToolIcon::ToggleViews), QStringLiteral("多周期显隐"));
  saveViews->setToolTip(QStringLiteral("保存多周期设置"));
  loadViews->setToolTip(QStringLiteral("载入多周期设置"));
  toggleViews->setToolTip(QStringLiteral("显示/隐藏多周期同列（Esc 退出）"));
  toolBar_->addSeparator();
  actStop_ = toolBar_->addAction(MakeToolIcon(ToolIcon::Stop), QStringLiteral("结束训练"), this,
                               [this] {
                                 std::optional<std::string> card;
                                 act([&] {
                                   // Blind is read before the stop, so a card is made only when
                                   // this stop really ended a blind run; if the trader declines
                                   // the question the run stays blind and no card follows.
                                   const bool blind = session_.blind();
                                   session_.lifeCycle().StopTraining([this](const std::string& question) { return sink_.ask(q(question)); });
                                   if (blind && !session_.blind())
                                     card = session_.lifeCycle().BlindScore(session_.context().currentArchive);
                                 });
                                 // A blind run ends with its score card, given once the panels
                                 // and the chart show the real instrument and prices.
                                 if (card) {
                                   // The card is shown after act()'s refresh, and the chart is
                                   // repainted at once, so the revealed instrument and prices are
                                   // on screen under the box.
                                   chart_->repaint();
                                   sink_.show(MessageKind::Tip, *card);
                                 }
                               });
  toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // All buttons show only icons except the new and stop buttons, which also show their text.
  if (auto* b = toolBar_->widgetForAction(actNew_)) static_cast<QToolButton*>(b)->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  if (auto* b = toolBar_->widgetForAction(actStop_)) static_cast<QToolButton*>(b)->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

  chart_ = new ChartWidget(session_.chart(), chartPage_);
  chart_->setToolTip(QStringLiteral("按住鼠标左键可以拖动,键盘上下箭头放大缩小！"));
  multiPeriod_ = new MultiPeriodWindow(nullptr, chartPage_);
  multiPeriod_->setObjectName(QStringLiteral("frmDzq"));
  // The nine charts ask the replay for its newest whole bar through this callback.
  multiPeriod_->wholeNewest = [this] { return session_.replay().wholeBar(); };
  // The nine charts reach the pane commands of the control's own menu.
  for (int n = 0; n < kDzqCharts; ++n)
    multiPeriodCommands_[n] = new ChartCommands(multiPeriod_->chartWidget(n)->chart(), multiPeriod_->chartWidget(n), this);
  multiPeriod_->extendMenu = [this](QMenu* menu, int n) {
    ChartCommands* c = multiPeriodCommands_[n];
    // The target is the last pressed pane of that chart, so pane commands in the menu act on the
    // pane under the click.
    c->setTarget(c->chart()->Lines().LastPressed);
    menu->addSeparator();
    c->fillMenu(menu, multiPeriodChartMenu());
    QMenu* sub = c->menu();
    sub->setTitle(QStringLiteral("指标命令"));
    menu->addSeparator();
    menu->addMenu(sub);
  };
  // The view follows the main chart.
  multiPeriod_->Follow(chart_);
  // Every replay step and every other change of the run (trades, a new run)
  // refeeds the nine charts while they are shown.
  session_.onPositionMoved = [this] {
    // Redraws are asked for only while the view is on screen, so a hidden view costs nothing on
    // each step.
    if (multiPeriod_->isVisible()) multiPeriod_->RedrawLater();
  };
  connect(saveViews, &QAction::triggered, this, [this] {
    // A false result from saving means there was nothing shown to save, and the trader is told to
    // show the view first.
    if (!multiPeriod_->view().SaveConfig()) sink_.show(MessageKind::Refusal, "请先显示多周期同列，再保存其设置！");
  });
  connect(loadViews, &QAction::triggered, this, [this] {
    multiPeriod_->view().LoadConfig();
    multiPeriod_->Redraw();
  });
  connect(toggleViews, &QAction::triggered, this, [this] {
    if (multiPeriod_->isVisible()) multiPeriod_->hide();
    else showMultiPeriod();
  });
  chart_->setContextMenuPolicy(Qt::CustomContextMenu);
  commands_ = new ChartCommands(session_.chart(), chart_, this);
  commands_->openMultiPeriod = [this] { showMultiPeriod(); };
  // An order at the price under the menu, in its window; a refusal keeps the window open.
  commands_->placeOrder = [this](OrderKind kind, double price) {
    const TradeLinesScene& shown = session_.chart().Scene().trades;
    OrderDialog dialog(kind, q(FormatTradePrice(shown, price)), q(session_.settings().quantity), this);
    dialog.setMarket(session_.account().jsj(), shown.decimals);
    // A refusal is said in the window, under the fields (not in a box over it).
    dialog.place = [this, &dialog](const PendingOrder& order) {
      bool placed = false;
      QString why;
      act([&] {
        // While this route object lives, a refusal from PlaceOrder is written into why instead of
        // a message box; it ends with the act() lambda.
        const TrainingSession::RefusalRoute inTheWindow(session_, [&why](const std::string& t) { why = q(t); });
        placed = session_.orderDesk().PlaceOrder(order).has_value();
      });
      if (!placed) dialog.showRefusal(why);
      return placed;
    };
    commands_->runDialog(dialog);
  };
  // The trade lines: a drag moves the order, the stop or the target; the close
  // box or Delete cancels the order.
  session_.chart().Trades().OnMoved = [this](const TradeLine& line, double price) {
    act([&] {
      switch (line.kind) {
        // Dragging a pending order line moves that one order by its id; the stop and the target
        // are single lines that need no id.
        case TradeLineKind::PendingOrder: session_.orderDesk().MoveOrder(line.orderId, price); break;
        case TradeLineKind::Stop: session_.orderDesk().MoveStop(price); break;
        case TradeLineKind::Target: session_.orderDesk().MoveTarget(price); break;
        // A position line ignores drags.
        case TradeLineKind::Position: break;
      }
    });
  };
  session_.chart().Trades().OnCancelled = [this](const TradeLine& line) {
    // Only pending orders can be cancelled from their line; a cancel on any other line does
    // nothing.
    if (line.kind == TradeLineKind::PendingOrder) act([&] { session_.orderDesk().CancelOrder(line.orderId); });
  };
  // The popups need commands_ and chart_, so they are built only after both exist.
  minutePopup_ = buildPopup(true);
  dayPopup_ = buildPopup(false);
  connect(chart_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    const bool minute = session_.settings().basePeriod == BasePeriod::Minute;
    session_.chart().Pointer().SetContinuousDrawing(false);  // no continuous drawing while the menu is open
    for (QAction* a : minuteMenuItems_) a->setEnabled(minute);
    // Before the menu opens, drawing is stopped, the minute items follow the base data, the
    // commands aim at the pane under the click and the click point is recorded for the order
    // prices, all before exec() blocks.
    commands_->setTarget(HitTest(session_.chart(), at.x(), at.y()).pane);
    session_.chart().Pointer().PlaceMenu(at.x(), at.y());  // the order items read the price there
    (minute ? minutePopup_ : dayPopup_)->exec(chart_->mapToGlobal(at));
  });
  connect(chart_, &ChartWidget::keyPressed, this, [this](int key, Qt::KeyboardModifiers) {
    // F5 and the space bar act only while the chart has the focus, since they come from the
    // chart's own key signal.
    if (key == Qt::Key_F5) act([&] { session_.replay().ToggleTimeSharing(); });
    else if (key == Qt::Key_Space) act([&] { session_.SpaceInChart(); });
  });

  formulaTreeView_ = new QTreeWidget(chartPage_);
  formulaTreeView_->setHeaderHidden(true);
  formulaTreeView_->setFixedWidth(180);
  formulaTreeView_->hide();
  // The tree's nodes run their commands through the main chart's command object.
  formulaTree_ = new FormulaTree(formulaTreeView_, FormulaStore::inProgramDir().file(), *commands_);
  // The drawing tool strip ("工具 → 划线" shows it).
  drawingBar_ = new QToolBar(chartPage_);
  drawingBar_->setOrientation(Qt::Vertical);
  drawingBar_->setIconSize(QSize(20, 20));
  (new DrawingToolStrip(drawingBar_, chart_, this))->setObjectName(QStringLiteral("drawingToolStrip"));

  chartStatus_ = new QStatusBar(chartPage_);
  chartStatus_->setSizeGripEnabled(false);
  statusPanel_ = new QLabel(chartStatus_);
  statusPanel_->setMinimumWidth(160);
  chartStatus_->addWidget(statusPanel_);
  codeBox_ = new QComboBox(chartStatus_);
  codeBox_->setEditable(true);
  // NoInsert keeps codes typed in the box out of its drop-down list, which firstShow fills from
  // the session's code list.
  codeBox_->setInsertPolicy(QComboBox::NoInsert);
  codeBox_->setMinimumWidth(110);
  codeBox_->setToolTip(QStringLiteral("更换品种后，请在代码框点击回车载入数据"));
  connect(codeBox_->lineEdit(), &QLineEdit::textEdited, codeBox_->lineEdit(),
          [this](const QString& t) {
            // Upper-casing is done on the trader's edits only and puts the cursor back where it
            // was, so typing "rb" in the middle of a code keeps its place.
            if (t != t.toUpper()) {
              const int at = codeBox_->lineEdit()->cursorPosition();
              codeBox_->lineEdit()->setText(t.toUpper());
              codeBox_->lineEdit()->setCursorPosition(at);
            }
          });
  connect(codeBox_->lineEdit(), &QLineEdit::returnPressed, this, [this] {
    const std::string code = s(codeBox_->currentText());
    act([&] { session_.instrumentLoader().EnterCode(code); });
    // After loading, the box shows whatever code the account now holds, so a code that did not
    // load gives way to the current instrument.
    codeBox_->setEditText(q(session_.account().scode));
  });
  chartStatus_->addPermanentWidget(codeBox_);

  auto* middle = new QHBoxLayout;
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(0);
  middle->addWidget(formulaTreeView_);
  middle->addWidget(drawingBar_);
  middle->addWidget(chart_, 1);
  auto* layout = new QVBoxLayout(chartPage_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(toolBar_);
  layout->addLayout(middle, 1);
  layout->addWidget(chartStatus_);

  // The entry list is fetched afresh each time the panel filters, and names are hidden when the
  // date and code display is off.
  lookup_ = new LookupPanel([this] { return session_.instrumentLoader().funclist(); }, [this] { return !session_.settings().showDateCode; },
                        chartPage_);
  // closed() comes before picked(), so the focus returns to the chart before a picked entry is
  // loaded.
  connect(lookup_, &LookupPanel::closed, this, &MainWindow::closeLookup);
  connect(lookup_, &LookupPanel::picked, this, &MainWindow::pickEntry);
  return chartPage_;
}

QMenu* MainWindow::buildPopup(bool minuteBase) {
  auto* menu = new QMenu(this);
  QMenu* periods = menu->addMenu(QStringLiteral("周期切换"));
  // The period items of the period table: the minute periods in the menu for
  // 1-minute data only; the ratio follows the base data whichever route is taken.
  auto add = [&](const PeriodRow& p) {
    const TWeekStyle period = p.period;
    return periods->addAction(q(std::string(p.caption)), this, [this, period] { switchPeriod(period); });
  };
  if (minuteBase) {
    for (const PeriodRow& p : PeriodTable()) {
      // Rows with no caption or with a day ratio above 0 are left out here; the day-based rows are
      // added after the separator in both menus.
      if (p.caption.empty() || p.dayRatio > 0) continue;
      QAction* a = add(p);
      // The 10- and 3-minute items and any minute ratio of 240 or more stay enabled at all times;
      // the rest are enabled by the context menu only over 1-minute data.
      if (p.period != wsmin10 && p.period != wsMin3 && p.minuteRatio < 240) minuteMenuItems_.push_back(a);
    }
    periods->addSeparator();
  }
  for (const PeriodRow& p : PeriodTable())
    if (!p.caption.empty() && p.dayRatio > 0) add(p);

  // Orders at the price under the menu, right after the periods.
  menu->addSeparator();
  commands_->fillMenu(menu, chartOrderMenu(OrderMenuItems()));
  menu->addSeparator();
  commands_->fillMenu(menu, chartWindowMenu());
  // buildPopup runs twice, and the shortcuts are added only in the minute call so each Alt digit
  // is bound once; the widget context makes them work only while the chart has the focus.
  if (minuteBase) {  // Alt+1 ... Alt+0 on the chart itself, once
    for (int digit = 0; digit <= 9; ++digit) {
      const ChartCommandItem item = paneCountKey(digit);
      auto* key = new QAction(chart_);
      key->setShortcut(QKeySequence::fromString(q(item.shortcut)));
      key->setShortcutContext(Qt::WidgetShortcut);
      connect(key, &QAction::triggered, this, [this, item] { commands_->run(item); });
      chart_->addAction(key);
    }
  }
  return menu;
}

void MainWindow::showMultiPeriod() {
  TGP& chart = session_.chart();
  // The main chart's layout is saved as "Main" before the view opens, and the view is placed over
  // the chart's own geometry with base 0 for minute data and 1 otherwise.
  SaveChartConfig(chart, "Main");
  const int base = session_.settings().basePeriod == BasePeriod::Minute ? 0 : 1;
  multiPeriod_->ShowOver(chart_->geometry(), base, chart.TechWindows(), session_.stock(), chart.Options().instrumentName,
                         chart.Options().instrumentCode);
}

QWidget* MainWindow::buildTradingPage() {
  auto* page = new QWidget;
  auto* group = new QGroupBox(QStringLiteral("交易"), page);
  groupTrade_ = group;
  positionMemo_ = new QPlainTextEdit(QStringLiteral("交易参数"), group);
  positionMemo_->setReadOnly(true);
  positionMemo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  positionMemo_->setMinimumHeight(200);  // room for the order panel below in an 800-pixel-high window
  // The filter goes on the viewport, since that is the widget that receives the mouse clicks;
  // eventFilter compares with it for the double click.
  positionMemo_->viewport()->installEventFilter(this);

  nextButton_ = new QPushButton(QStringLiteral("下一K线&N"), group);
  playButton_ = new QPushButton(QStringLiteral("播放"), group);
  for (auto* b : {nextButton_, playButton_}) b->setMinimumHeight(30);
  connect(nextButton_, &QPushButton::clicked, this, [this] { act([&] { session_.replay().NextBar(); }); });
  connect(playButton_, &QPushButton::clicked, this, [this] {
    // The multi-period view stays and follows the play, its charts no longer live.
    if (multiPeriod_ && multiPeriod_->isVisible()) multiPeriod_->HideLiveCharts();
    act([&] { session_.replay().TogglePlay(); });
  });

  targetBox_ = new QLineEdit(QStringLiteral("0"), group);
  stopBox_ = new QLineEdit(QStringLiteral("0"), group);
  quantityBox_ = new QLineEdit(QStringLiteral("0"), group);
  setTextColour(targetBox_, Qt::red);
  setTextColour(stopBox_, Qt::blue);
  // The filter limits the keys these boxes take and turns a double click in the quantity box into
  // a session action.
  for (QLineEdit* e : {targetBox_, stopBox_, quantityBox_}) e->installEventFilter(this);
  connect(targetBox_, &QLineEdit::textEdited, this, [this](const QString& t) {
    session_.orderDesk().TypeTarget(s(t));
    // Typed prices go straight to the order desk, and the chart is updated so the target and stop
    // lines follow each keystroke.
    chart_->update();
  });
  connect(stopBox_, &QLineEdit::textEdited, this, [this](const QString& t) {
    session_.orderDesk().TypeStop(s(t));
    chart_->update();
  });
  // The quantity is stored as the raw text, with no check here; the key filter is what keeps it to
  // digits.
  connect(quantityBox_, &QLineEdit::textEdited, this, [this](const QString& t) { session_.settings().quantity = s(t); });
  autoStopsBox_ = new QCheckBox(QStringLiteral("自动盈损"), group);
  connect(autoStopsBox_, &QCheckBox::toggled, this, [this](bool on) { session_.settings().autoStops = on; });

  auto* fields = new QGridLayout;
  auto label = [group](const char* text) { return new QLabel(QString::fromUtf8(text), group); };
  fields->addWidget(label("止盈价"), 0, 0);
  fields->addWidget(targetBox_, 0, 1);
  fields->addWidget(label("止损价"), 1, 0);
  fields->addWidget(stopBox_, 1, 1);
  fields->addWidget(autoStopsBox_, 2, 1);
  fields->addWidget(label("买卖数量"), 3, 0);
  fields->addWidget(quantityBox_, 3, 1);

  auto* buttons = new QGridLayout;
  QPushButton* longOpen = orderButton(QStringLiteral("多开"), group);
  QPushButton* shortOpen = orderButton(QStringLiteral("空开"), group);
  QPushButton* longClose = orderButton(QStringLiteral("多平"), group);
  QPushButton* shortClose = orderButton(QStringLiteral("空平"), group);
  QPushButton* reverse = orderButton(QStringLiteral("反手"), group);
  QPushButton* closeAll = orderButton(QStringLiteral("一键平仓"), group);
  // Buying keys red on pink, selling keys green on pale green, in every style.
  for (QPushButton* b : {longOpen, shortClose, shortOpen, longClose}) {
    const bool buy = b == longOpen || b == shortClose;
    QPalette pal;
    pal.setColor(QPalette::ButtonText, buy ? QColor(190, 0, 0) : QColor(0, 120, 45));
    pal.setColor(QPalette::Button, buy ? QColor(255, 232, 232) : QColor(228, 246, 234));
    b->setPalette(pal);
  }
  for (QPushButton* b : {longOpen, shortOpen}) {
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
  }
  buttons->addWidget(longOpen, 0, 0);
  buttons->addWidget(shortOpen, 0, 1);
  buttons->addWidget(longClose, 1, 0);
  buttons->addWidget(shortClose, 1, 1);
  buttons->addWidget(reverse, 2, 0);
  buttons->addWidget(closeAll, 2, 1);
  connect(longOpen, &QPushButton::clicked, this, [this] { act([&] { session_.orderDesk().PressLongOpen(); }); });
  connect(shortOpen, &QPushButton::clicked, this, [this] { act([&] { session_.orderDesk().PressShortOpen(); }); });
  connect(longClose, &QPushButton::clicked, this, [this] { act([&] { session_.orderDesk().PressLongClose(); }); });
  connect(shortClose, &QPushButton::clicked, this, [this] { act([&] { session_.orderDesk().PressShortClose(); }); });
  connect(reverse, &QPushButton::clicked, this, [this] { act([&] { session_.orderDesk().PressReverse(); }); });
  connect(closeAll, &QPushButton::clicked, this, [this] { act([&] { session_.orderDesk().PressCloseAll(); }); });

  auto* random = new QPushButton(QStringLiteral("随机训练"), group);
  random->setFocusPolicy(Qt::NoFocus);
  connect(random, &QPushButton::clicked, this, [this] {
    act([&] { session_.instrumentLoader().RandomTraining(); });
    codeBox_->setEditText(q(session_.account().scode));
  });

  auto* steps = new QHBoxLayout;
  steps->addWidget(nextButton_);
  steps->addWidget(playButton_);
  auto* layout = new QVBoxLayout(group);
  layout->addWidget(positionMemo_, 1);
  layout->addLayout(steps);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  layout->addWidget(random);
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(2, 2, 2, 2);
  outer->addWidget(group);
  auto* orders = new PendingOrdersPanel(session_, sink_, [this] { refresh(); }, page);
  // The orders panel redraws itself on every refresh through the refreshed signal and asks for a
  // refresh through its own callback.
  connect(this, &MainWindow::refreshed, orders, &PendingOrdersPanel::showState);
  outer->addWidget(orders);
  return page;
}

QWidget* MainWindow::buildPositionPage() {
  auto* page = new QWidget;
  previousButton_ = new QPushButton(QStringLiteral("上一K线"), page);
  previousButton_->setMinimumHeight(30);
  connect(previousButton_, &QPushButton::clicked, this, [this] { act([&] { session_.replay().StepBack(); }); });

  auto* place = new QGroupBox(QStringLiteral("按位置"), page);
  groupPlace_ = place;
  barNumberBox_ = new QLineEdit(QStringLiteral("1"), place);
  barNumberBox_->installEventFilter(this);
  auto* go = new QPushButton(QStringLiteral("确定"), place);
  auto positionToBar = [this] {
    // The box's text is stored in the settings first, since PositionToBar reads the bar number
    // from there.
    session_.settings().barNumber = s(barNumberBox_->text());
    act([&] { session_.replay().PositionToBar(); });
  };
  connect(go, &QPushButton::clicked, this, positionToBar);
  connect(barNumberBox_, &QLineEdit::returnPressed, this, positionToBar);
  // The box and the session's bar number stay one: what the trader types goes in at
  // once, and "账户初始化" or "重置" show theirs through refresh.
  connect(barNumberBox_, &QLineEdit::textEdited, this, [this](const QString& t) { session_.settings().barNumber = s(t); });
  auto* placeRow = new QHBoxLayout(place);
  placeRow->addWidget(new QLabel(QStringLiteral("定位至前"), place));
  placeRow->addWidget(barNumberBox_);
  placeRow->addWidget(new QLabel(QStringLiteral("组K"), place));
  placeRow->addWidget(go);

  auto* byDate = new QGroupBox(QStringLiteral("按日期"), page);
  dateFormatBox_ = new QLineEdit(QStringLiteral("yyyymmdd"), byDate);
  // The date starts a year back, and create() sets the same date again once the login has passed.
  datePicker_ = new QDateEdit(QDate::currentDate().addDays(-365), byDate);
  datePicker_->setCalendarPopup(true);
  datePicker_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  selectPartOnClick(datePicker_);
  auto* goDate = new QPushButton(QStringLiteral("确定"), byDate);
  connect(goDate, &QPushButton::clicked, this, [this] {
    const QDate d = datePicker_->date();
    // The date format text is passed with the picked date, so the replay reads its dates in that
    // format.
    act([&] { session_.replay().PositionToPickedDate(d.year(), d.month(), d.day(), s(dateFormatBox_->text())); });
  });
  auto* dateGrid = new QGridLayout(byDate);
  dateGrid->addWidget(new QLabel(QStringLiteral("日期格式"), byDate), 0, 0);
  dateGrid->addWidget(dateFormatBox_, 0, 1);
  dateGrid->addWidget(new QLabel(QStringLiteral("日期"), byDate), 1, 0);
  dateGrid->addWidget(datePicker_, 1, 1);
  dateGrid->addWidget(goDate, 2, 1, Qt::AlignRight);

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(previousButton_);
  layout->addWidget(place);
  layout->addWidget(byDate);
  layout->addStretch();
  return page;
}

QWidget* MainWindow::buildInfoPage() {
  auto* page = new QWidget;
  auto* browser = new QTextBrowser(page);
  // This name and "codeMemo" below are how firstShow finds these widgets later.
  browser->setObjectName(QStringLiteral("helpBrowser"));
  browser->setOpenExternalLinks(true);
  auto* memo = new QPlainTextEdit(page);
  memo->setObjectName(QStringLiteral("codeMemo"));
  memo->setReadOnly(true);
  memo->setFixedWidth(200);
  auto* side = new QVBoxLayout;
  side->addWidget(new QLabel(QStringLiteral("代码参考"), page));
  side->addWidget(memo, 1);
  auto* layout = new QHBoxLayout(page);
  layout->addWidget(browser, 1);
  layout->addLayout(side);
  return page;
}

QWidget* MainWindow::buildAboutPage() {
  auto* browser = new QTextBrowser;
  browser->setObjectName(QStringLiteral("aboutBrowser"));
  browser->setHtml(QStringLiteral(
                       "<h2>Corvane期货版</h2><p>当前版本：%1</p>"
                       "<p>Corvane 是一套期货盘感训练系统：选择品种和起点，逐根揭示历史K线，"
                       "在模拟期货账户上开平仓，记录每一笔交易与图片，复盘资金曲线。</p>"
                       "<h3>公告</h3><p>本机服务已内置：首次使用请先“注册账号”，再登录。"
                       "演示数据为程序生成的行情，仅供练习。</p>")
                       .arg(QStringLiteral(CORVANE_VERSION)));
  // The browser is the whole page, with the version text filled in from the build macro.
  return browser;
}

void MainWindow::fillFormulaTree() { formulaTree_->Fill(); }

// --- start-up ---

bool MainWindow::create() {
  {
    // The login sits in its own scope so the dialog is gone before start-up goes on; anything but
    // an accept ends start-up with false.
    TFrmLogin login(service_);
    if (login.exec() != QDialog::Accepted) return false;
  }
  // Without the formula store the window refuses to start, after saying why.
  if (!FormulaStore::inProgramDir().exists()) {
    sink_.show(MessageKind::Error, kStoreMissing);
    return false;
  }
  fillFormulaTree();
  datePicker_->setDate(QDate::currentDate().addDays(-365));
  return true;
}

void MainWindow::firstShow() {
  // Only the first show does the start-up work; later shows, such as after a restore, return at
  // once.
  if (shown_) return;
  shown_ = true;
  // The session starts before any control reads its settings, so the controls below show the saved
  // values.
  session_.lifeCycle().Startup();
  codeBox_->clear();
  for (const std::string& code : session_.instrumentLoader().codeList()) codeBox_->addItem(q(code));
  settings_->load();
  barNumberBox_->setText(q(session_.settings().barNumber));
  autoStopsBox_->setChecked(session_.settings().autoStops);
  // A saved skin with no matching action is left as it is, and the style stays at its default.
  if (auto* skin = findChild<QAction*>(QStringLiteral("skin%1").arg(session_.settings().skin))) {
    skin->setChecked(true);
    ApplyVisualStyle(static_cast<VisualStyle>(session_.settings().skin));
  }
  actDraw_->setChecked(session_.settings().drawingTools);
  drawingBar_->setVisible(session_.settings().drawingTools);
  pages_->setCurrentIndex(0);
  rightPages_->setCurrentIndex(0);
  if (!service_.caption().empty()) setWindowTitle(q(service_.caption()));
  // The code list of the information page.
  QStringList lines{QStringLiteral("代码,名称")};
  for (const char* root : kIndexRoots) {
    // Each root gets "L9" added, so "IF" gives the code "IFL9", and its name comes from the
    // instrument table.
    const std::string code = std::string(root) + "L9";
    lines << q(code) + ',' + q(session_.instruments().NameOf(code));
  }
  if (auto* memo = findChild<QPlainTextEdit*>(QStringLiteral("codeMemo"))) memo->setPlainText(lines.join('\n'));
  if (auto* help = findChild<QTextBrowser*>(QStringLiteral("helpBrowser"))) {
    // resolveCi finds help.html in the program folder; if it is not there, a short note shows in
    // its place.
    const auto page = resolveCi(programDir(), "help.html");
    if (std::filesystem::exists(page)) help->setSource(QUrl::fromLocalFile(QString::fromStdString(page.string())));
    else help->setHtml(QStringLiteral("<p>使用说明文件 help.html 不在程序目录中。</p>"));
  }
  // The order desk reads its state before the first refresh puts it in the fields.
  session_.orderDesk().GetCondition();
  refresh();
  chart_->setFocus();
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  firstShow();
}

// --- the refresh routine ---

void MainWindow::act(const std::function<void()>& work) {
  // The refresh runs after every piece of work, so the widgets never keep state from before the
  // call.
  work();
  refresh();
}

void MainWindow::refresh() {
  QString text = q(session_.positionText());
  // The session's line ends become plain newlines so the comparison with the memo's text matches,
  // and the memo is rewritten only when its text really changed, keeping its scroll position.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (positionMemo_->toPlainText() != text) positionMemo_->setPlainText(text);
  const ProfitColour colour = session_.positionColour();
  // Black at 0 is the style's own text colour (dark in every style's fields).
  if (static_cast<int>(colour) != shownColour_) {
    shownColour_ = static_cast<int>(colour);
    setTextColour(positionMemo_, colour == ProfitColour::Red ? QColor(Qt::red) : colour == ProfitColour::Blue ? QColor(Qt::blue) : QColor());
  }
  const SessionSettings& st = session_.settings();
  // A box is rewritten only when its text differs, so a box the trader is typing in keeps its
  // cursor.
  auto put = [](QLineEdit* e, const std::string& v) {
    const QString t = q(v);
    if (e->text() != t) e->setText(t);
  };
  put(targetBox_, st.targetPrice);
  put(stopBox_, st.stopPrice);
  put(quantityBox_, st.quantity);
  put(barNumberBox_, st.barNumber);
  if (autoStopsBox_->isChecked() != st.autoStops) autoStopsBox_->setChecked(st.autoStops);
  // When the trading page itself holds the focus, it passes to the next-bar button so that
  // button's shortcut and Enter work.
  if (QApplication::focusWidget() == rightPages_->widget(0)) nextButton_->setFocus();
  statusPanel_->setText(q(ChartStatusText(session_.chart())));
  actStop_->setEnabled(session_.lifeCycle().stopEnabled());
  actNew_->setEnabled(session_.lifeCycle().newEnabled());
  playButton_->setText(q(session_.replay().playCaption()));
  const bool minute = st.basePeriod == BasePeriod::Minute;
  for (const PeriodButton& b : periodButtons_)
    if (b.minute) b.action->setEnabled(minute);
  codeBox_->setVisible(st.showDateCode);
  // The code box is left alone while it has the focus or its list is open, so a code being typed
  // or chosen is not overwritten.
  if (!codeBox_->hasFocus() && !codeBox_->view()->isVisible() && codeBox_->currentText() != q(session_.account().scode))
    codeBox_->setEditText(q(session_.account().scode));
  const StatusNote& note = session_.statusNote();
  // A message given to a hidden status bar would later show over its panel: a
  // note waits until the chart page is on screen (see the page switch).
  if (note.serial != shownNote_ && chartStatus_->isVisible()) {
    shownNote_ = note.serial;
    chartStatus_->showMessage(q(note.text), note.showMs);
  }
  // The timers are brought in line with the replay on every refresh, so starting or stopping play
  // takes effect here.
  syncTimers();
  // The multi-period view asks for a later redraw instead of drawing at once.
  if (multiPeriod_ && multiPeriod_->isVisible()) multiPeriod_->RedrawLater();
  emit refreshed();
}

void MainWindow::syncTimers() {
  // The interval never drops below 1 ms, so a replay interval of 0 still ticks once per
  // millisecond.
  const int interval = std::max(1, session_.replay().intervalMs());
  if (autoPlayTimer_.interval() != interval) autoPlayTimer_.setInterval(interval);
  if (tickTimer_.interval() != interval) tickTimer_.setInterval(interval);
  // Timers are started or stopped only when their state differs, since start() on a running timer
  // would restart its countdown.
  if (session_.replay().autoPlayOn() != autoPlayTimer_.isActive()) {
    if (session_.replay().autoPlayOn()) autoPlayTimer_.start();
    else autoPlayTimer_.stop();
  }
  if (session_.replay().tickReplayOn() != tickTimer_.isActive()) {
    if (session_.replay().tickReplayOn()) tickTimer_.start();
    else tickTimer_.stop();
  }
}

// --- actions ---

void MainWindow::switchPeriod(TWeekStyle period) {
  act([&] { session_.replay().SwitchPeriod(period); });
}

void MainWindow::openLookup(const QString& first) { lookup_->open(first); }

void MainWindow::closeLookup() {
  // Closing the panel returns the keys to the chart.
  if (chart_) chart_->setFocus();
}

void MainWindow::pickEntry(const QString& entry) {
  // The entry goes to the loader as the panel showed it, and the code box then shows the account's
  // code, whatever the pick changed it to.
  act([&] { session_.instrumentLoader().PickListEntry(s(entry)); });
  codeBox_->setEditText(q(session_.account().scode));
  chart_->setFocus();
}

void MainWindow::newTraining() {
  // The start callback runs inside act(), so the new run shows as soon as the dialog's button is
  // pressed; the ask lambda lets the life cycle put questions to the trader.
  auto* w = new Tfrmksxl(this, [this](const QString& funds, const QString& memo, bool blind) {
    act([&] {
      const auto ask = [this](const std::string& question) { return sink_.ask(q(question)); };
      if (blind)
        session_.lifeCycle().StartBlindTraining(s(funds), s(memo), ask);
      else
        session_.lifeCycle().NewTraining(s(funds), s(memo), ask);
    });
  });
  w->show();
  // The dialog is centred after show() because its size is settled only once it is shown.
  w->move(geometry().center() - w->rect().center());
}

void MainWindow::openAccountWindow() {
  // The account window is modal and lives only for this call; it is given the shown form of the
  // current user's name.
  TFrmAdd add(service_, q(net::shownUserName(session_.context().userName)), this);
  add.exec();
}

void MainWindow::toggleDrawingTools(bool on) {
  // The choice is kept in the settings as well as shown, so firstShow brings the strip back the
  // same way next time.
  session_.settings().drawingTools = on;
  drawingBar_->setVisible(on);
}

void MainWindow::toggleFormulaTree() { formulaTreeView_->setVisible(!formulaTreeView_->isVisible()); }

void MainWindow::setTheme(bool black) {
  // The main chart and each of the nine charts of the multi-period view are redrawn with the new
  // background.
  session_.chart().Look().background = black ? clBlack : clWhite;
  session_.chart().ReDraw();
  // The nine charts of the multi-period view wear the same theme.
  for (int n = 0; multiPeriod_ && n < kDzqCharts; ++n) {
    multiPeriod_->view().Chart(n).Look().background = black ? clBlack : clWhite;
    multiPeriod_->view().Chart(n).ReDraw();
  }
}

void MainWindow::deleteArchive(const QString& archiveId) {
  // The id is trimmed before the life cycle deletes the archive.
  act([&] { session_.lifeCycle().DeleteArchive(s(archiveId.trimmed())); });
}

void MainWindow::trainAgain(const QString& archiveId) {
  bool started = false;
  act([&] {
    const auto ask = [this](const std::string& question) { return sink_.ask(q(question)); };
    started = session_.lifeCycle().TrainAgain(s(archiveId.trimmed()), ask);
  });
  // When the run did not start, for example because the trader said no, the window stays on the
  // page it was on.
  if (!started) return;
  codeBox_->setEditText(q(session_.account().scode));
  pages_->setCurrentIndex(0);  // back to the chart to trade it
  chart_->setFocus();
}

void MainWindow::resetArchives() {
  act([&] {
    // The archives are reset, the order desk reads its state again and the settings page reloads
    // after the refresh.
    session_.lifeCycle().xtcsh();
    session_.orderDesk().GetCondition();
  });
  settings_->load();
}

void MainWindow::setPage(int index, QWidget* page) {
  // An index outside the tabs is ignored; otherwise the tab keeps its caption, is enabled, and its
  // old widget is deleted after removal because removeTab does not delete it.
  if (index < 0 || index >= pages_->count()) return;
  const QString caption = pages_->tabText(index);
  QWidget* old = pages_->widget(index);
  pages_->removeTab(index);
  pages_->insertTab(index, page, caption);
  pages_->setTabEnabled(index, true);
  delete old;
}

// --- keys ---

bool MainWindow::keyPreview(QWidget* target) const {
  // While the lookup panel is open the window shortcuts are off, so every key reaches the panel.
  if (lookup_->isVisible()) return false;
  QWidget* f = target ? target : QApplication::focusWidget();
  if (!f || f->window() != this) return true;
  // The code box is an exception: keys typed in it still go through the window's shortcuts first.
  if (f == codeBox_ || f == codeBox_->lineEdit()) return true;  // the code box keeps the shortcuts
  // Other line edits and spin boxes keep their keys, and a plain text box gives them to the window
  // only when it is read-only, as the position memo is.
  if (qobject_cast<QLineEdit*>(f) || qobject_cast<QAbstractSpinBox*>(f)) return false;
  if (auto* pe = qobject_cast<QPlainTextEdit*>(f)) return pe->isReadOnly();
  return true;
}

bool MainWindow::windowKey(int key, Qt::KeyboardModifiers mods, const QString& text) {
  // A press of a modifier alone is never handled, so Ctrl, Shift, Alt or Meta pass through.
  if (key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta) return false;
  WindowKey k = WindowKey::Other;
  char ch = 0;
  if (key >= Qt::Key_A && key <= Qt::Key_Z) {
    k = WindowKey::Letter;
    // Qt's letter codes do not depend on Shift, so Key_C gives 'C' whether or not Shift is held.
    ch = static_cast<char>('A' + (key - Qt::Key_A));
  } else if (key >= Qt::Key_0 && key <= Qt::Key_9) {  // keypad digits arrive as digits
    k = WindowKey::Digit;
    ch = static_cast<char>('0' + (key - Qt::Key_0));
  } else if (key == Qt::Key_PageDown) {
    k = WindowKey::PageDown;
  } else if (key == Qt::Key_PageUp) {
    k = WindowKey::PageUp;
  } else if (key == Qt::Key_Backspace) {
    k = WindowKey::Backspace;
  } else if (key == Qt::Key_Escape) {
    k = WindowKey::Escape;
  }
  (void)text;
  // The session decides what the key does, knowing whether Ctrl or Alt is held and whether the
  // multi-period view is open.
  const WindowKeyResult r = session_.WindowKeyDown(k, ch, mods & Qt::ControlModifier, mods & Qt::AltModifier,
                                                   multiPeriod_ && multiPeriod_->isVisible());
  if (r.closeMultiPeriod) multiPeriod_->Leave();
  // A key that opens the lookup panel passes its character as the text already typed, for example
  // 'R' for R.
  if (r.lookupChar) openLookup(QString(QChar(r.lookupChar)));
  refresh();
  // Only a handled key is swallowed by the event filter; the refresh runs either way.
  return r.handled;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyPress) {
    auto* w = qobject_cast<QWidget*>(watched);
    auto* key = static_cast<QKeyEvent*>(event);
    // The filter sees the whole application, so keys are acted on only for widgets inside this
    // window.
    if (w && w->window() == this) {
      // Esc leaves the multi-period view wherever the focus is (an open lookup panel takes it first).
      const bool escLeaves = key->key() == Qt::Key_Escape && multiPeriod_ && multiPeriod_->isVisible() && !lookup_->isVisible();
      // Esc is sent to the window even from a field that keeps its keys, so it leaves the
      // multi-period view wherever the focus is.
      if ((keyPreview(w) || escLeaves) && windowKey(key->key(), key->modifiers(), key->text())) return true;
      // Price and quantity boxes: Backspace, digits and the point only.
      const QString t = key->text();
      // Only the first code point of the key's text is tested.
      const char32_t typed = t.isEmpty() ? 0 : t.toUcs4().value(0);
      // Control characters such as Backspace at 0x08, and keys with no text such as the arrows,
      // are below 0x20 or 0, so they always pass.
      const bool character = typed >= 0x20 && typed != 0x7F;  // keys without a character pass
      if ((watched == quantityBox_ || watched == stopBox_ || watched == targetBox_) && character &&
          !PriceBoxKeyAllowed(typed)) {
        // A refused character is not typed; the trader is shown the digits-only message.
        sink_.show(MessageKind::Refusal, kDigitsOnly);
        return true;
      }
      // Bar number: other characters become "0".
      if (watched == barNumberBox_ && character) {
        // A character the mapping changes is inserted in its mapped form and the original press is
        // dropped; a character it keeps is typed as normal.
        const char32_t passed = BarNumberBoxKey(typed);
        if (passed != typed) {
          barNumberBox_->insert(QString::fromUcs4(&passed, 1));
          return true;
        }
      }
    }
    // A key press is never handed to the base filter here; returning false lets it reach its
    // widget.
    return false;
  }
  if (type == QEvent::MouseButtonDblClick) {
    if (watched == quantityBox_) {
      // A double click on the quantity box or the position memo is swallowed and becomes a session
      // action with a refresh.
      act([&] { session_.orderDesk().QuantityDoubleClick(); });
      return true;
    }
    if (watched == positionMemo_->viewport()) {
      act([&] { session_.orderDesk().PositionTextDoubleClick(); });
      return true;
    }
  }
  if (type == QEvent::MouseButtonPress && watched->property("dragSurface").toBool()) {
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() == Qt::LeftButton) {
      // The system move is tried first; only when the platform cannot start one does the window
      // follow the mouse by hand.
      if (windowHandle() && windowHandle()->startSystemMove()) return true;
      dragging_ = true;
      // The offset from the frame's top-left is kept: a press at (500, 300) with the frame at
      // (100, 50) keeps (400, 250), so a move to (520, 310) puts the window at (120, 60).
      dragFrom_ = me->globalPosition().toPoint() - frameGeometry().topLeft();
      return true;
    }
  }
  if (type == QEvent::MouseMove && dragging_) {
    auto* me = static_cast<QMouseEvent*>(event);
    move(me->globalPosition().toPoint() - dragFrom_);
    // The move event is not swallowed, so the widget under the mouse still receives it.
    return false;
  }
  // The release ends a hand drag and is still passed on to the base filter.
  if (type == QEvent::MouseButtonRelease && dragging_) dragging_ = false;
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::installDragSurface(QWidget* w) {
  if (!w) return;
  // The mark is a dynamic property read by the event filter on each left press.
  w->setProperty("dragSurface", true);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // The panel's parent is the chart page, so it is kept in that page's bottom-right corner, the
  // spot open() chose.
  if (lookup_ && lookup_->isVisible()) lookup_->move(chartPage_->width() - lookup_->width(), chartPage_->height() - lookup_->height());
}


// --- shut-down ---

void MainWindow::closeEvent(QCloseEvent* event) {
  // Declining the close question ignores the event, and the window stays open with the run as it
  // was.
  if (!sink_.ask(q(session_.lifeCycle().CloseQuestion()))) {
    event->ignore();
    return;
  }
  // The timers stop first so no replay tick runs while the life cycle closes the run and shuts
  // down.
  autoPlayTimer_.stop();
  tickTimer_.stop();
  session_.lifeCycle().xttc();
  session_.lifeCycle().Shutdown();
  event->accept();
}

}  // namespace corvane
