// The main window: a thin view over the training session. Every button, key,
// timer and menu item calls one session operation and then re-reads the
// session's display state (refresh); the timers' own changes arrive through the
// session's change notification.
#pragma once

#include <QDateEdit>
#include <QMainWindow>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "market/price.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTextBrowser;
class QToolBar;
class QToolButton;
class QTreeWidget;

namespace corvane {

class ChartCommands;
class ChartWidget;
class MultiPeriodWindow;
class FormulaTree;
class LookupPanel;
class SettingsPage;
class TfrmAbout;
class TrainingSession;
class BoxSink;
namespace net {
class LoginService;
}

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  MainWindow(TrainingSession& session, net::LoginService& service, BoxSink& sink, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The creation of the window: the login (modal), the formula tree from the
  // formula store. False when the program must end (login cancelled, or the
  // store missing: "数据库丢失!").
  bool create();
  // The first show: trading objects, settings, archive resume, first load.
  // Runs from the first showEvent; callable earlier (tests, benchmarks).
  void firstShow();
  // The one refresh routine of the views.
  void refresh();
  // "多周期同列": the multi-period view over the chart area (Esc leaves it).
  void showMultiPeriod();
  MultiPeriodWindow* multiPeriodWindow() const { return multiPeriod_; }

  void setAboutWindow(TfrmAbout* about) { about_ = about; }

  // --- for H8's pages and windows: places and hooks ---
  QTabWidget* leftPages() const { return pages_; }
  QTabWidget* rightPages() const { return rightPages_; }
  int equityPageIndex() const { return equityPage_; }
  int tradeLogPageIndex() const { return tradeLogPage_; }
  // Replaces the placeholder of a left page (index from the getters above) and enables it.
  void setPage(int index, QWidget* page);
  QAction* feeAction() const { return actFee_; }
  QAction* importAction() const { return actImport_; }
  QAction* downloadAction() const { return actDownload_; }
  QAction* sweepAction() const { return actSweep_; }  // "工具 → 策略扫描"
  // "删除", "重置" and "重新训练" of the archive list pop-up of the trade log page.
  void deleteArchive(const QString& archiveId);
  void resetArchives();
  void trainAgain(const QString& archiveId);
  TrainingSession& session() { return session_; }
  net::LoginService& service() { return service_; }

  // --- parts the tests and the benchmarks reach ---
  ChartWidget* chart() const { return chart_; }
  // The pane commands of the chart menu and the formula tree of the left bar.
  ChartCommands* chartCommands() const { return commands_; }
  FormulaTree* formulaTree() const { return formulaTree_; }
  QPlainTextEdit* positionMemo() const { return positionMemo_; }
  QLineEdit* quantityBox() const { return quantityBox_; }
  QLineEdit* stopBox() const { return stopBox_; }
  QLineEdit* targetBox() const { return targetBox_; }
  QComboBox* codeBox() const { return codeBox_; }
  QPushButton* nextButton() const { return nextButton_; }
  QPushButton* playButton() const { return playButton_; }
  LookupPanel* lookupPanel() const { return lookup_; }
  SettingsPage* settingsPage() const { return settings_; }
  QTimer& autoPlayTimer() { return autoPlayTimer_; }
  QTimer& tickTimer() { return tickTimer_; }
  QMenu* minutePopup() const { return minutePopup_; }
  QMenu* dayPopup() const { return dayPopup_; }
  QStatusBar* chartStatus() const { return chartStatus_; }
  QLabel* statusPanel() const { return statusPanel_; }
  // Whether the window's shortcuts see a key that goes to `target` (the focused
  // widget when null): off in entry fields and while the lookup panel is open.
  bool keyPreview(QWidget* target = nullptr) const;
  // Answers a window key as the window's key handler; true when it acted.
  bool windowKey(int key, Qt::KeyboardModifiers mods, const QString& text);

 signals:
  void refreshed();  // after every refresh of the views

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct PeriodButton {
    QAction* action;
    TWeekStyle period;
    bool minute;
  };
  void buildMenu();
  QWidget* buildChartPage();
  QWidget* buildTradingPage();
  QWidget* buildPositionPage();
  QWidget* buildInfoPage();
  QWidget* buildAboutPage();
  QMenu* buildPopup(bool minuteBase);
  void fillFormulaTree();
  void act(const std::function<void()>& work);  // one session call, then refresh
  void switchPeriod(TWeekStyle period);  // ratio from the period table
  void openLookup(const QString& first);
  void closeLookup();
  void pickEntry(const QString& entry);
  void newTraining();
  void openAccountWindow();
  void toggleDrawingTools(bool on);
  void toggleFormulaTree();
  void setTheme(bool black);
  void syncTimers();
  void installDragSurface(QWidget* w);

  TrainingSession& session_;
  net::LoginService& service_;
  BoxSink& sink_;
  TfrmAbout* about_ = nullptr;
  bool shown_ = false;

  QTabWidget *pages_ = nullptr, *rightPages_ = nullptr;
  int equityPage_ = -1, tradeLogPage_ = -1, settingsPageIndex_ = -1;
  ChartWidget* chart_ = nullptr;
  MultiPeriodWindow* multiPeriod_ = nullptr;  // the multi-period view over the chart area
  ChartCommands* commands_ = nullptr;
  std::array<ChartCommands*, 9> multiPeriodCommands_{};  // one per chart of the multi-period view
  FormulaTree* formulaTree_ = nullptr;
  QWidget* chartPage_ = nullptr;
  // The controls carry the form's names (glossary) as object names; see the constructor.
  QToolBar* toolBar_ = nullptr;     // new run, periods, views, "结束训练"
  QToolBar* drawingBar_ = nullptr;  // holds the drawing tool strip ("工具 → 划线")
  QTreeWidget* formulaTreeView_ = nullptr;
  QStatusBar* chartStatus_ = nullptr;
  QLabel* statusPanel_ = nullptr;
  QComboBox* codeBox_ = nullptr;   // the instrument code, at the right end of the status bar
  LookupPanel* lookup_ = nullptr;  // opened by typing a letter or digit
  SettingsPage* settings_ = nullptr;
  QMenu *minutePopup_ = nullptr, *dayPopup_ = nullptr;  // the chart menu over minute / daily base bars
  std::vector<PeriodButton> periodButtons_;
  std::vector<QAction*> minuteMenuItems_;
  QAction *actNew_ = nullptr, *actStop_ = nullptr, *actDraw_ = nullptr;
  QAction *actFee_ = nullptr, *actImport_ = nullptr, *actDownload_ = nullptr, *actSweep_ = nullptr;

  // trading page
  QPlainTextEdit* positionMemo_ = nullptr;
  QLineEdit *targetBox_ = nullptr, *stopBox_ = nullptr, *quantityBox_ = nullptr;  // "止盈价", "止损价", "买卖数量"
  QCheckBox* autoStopsBox_ = nullptr;                                              // "自动盈损"
  QPushButton *nextButton_ = nullptr, *playButton_ = nullptr, *previousButton_ = nullptr;  // "下一K线", "播放", "上一K线"
  QWidget* groupTrade_ = nullptr;
  // positioning page
  QLineEdit *barNumberBox_ = nullptr, *dateFormatBox_ = nullptr;  // "定位至前 N 组K"; "日期格式"
  QDateEdit* datePicker_ = nullptr;
  QWidget* groupPlace_ = nullptr;

  QTimer autoPlayTimer_, tickTimer_;  // automatic play; the time-sharing replay
  std::uint64_t shownNote_ = 0;
  int shownColour_ = -1;  // ProfitColour of the position text as shown
  int chartErrorListener_ = 0;
  QPoint dragFrom_;
  bool dragging_ = false;
};

}  // namespace corvane
