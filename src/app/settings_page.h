// The page "系统设置": each control acts at once through the session; "保存设置"
// writes everything.
#pragma once

#include <QWidget>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane {

class TrainingSession;
class BoxSink;

class SettingsPage : public QWidget {
  Q_OBJECT
 public:
  // `refresh` runs after every change (the window's refresh routine).
  SettingsPage(TrainingSession& session, BoxSink& sink, std::function<void()> refresh, QWidget* parent = nullptr);

  // Puts the session's settings into the controls (after start-up and "重置").
  void load();
  // "账户初始化" (button and menu item).
  void initialiseAccount();

  // Each control carries its form name (glossary) as its object name.
  QComboBox* fundsBox;        // "账户初始化后的资金：", the funds of the next initialisation
  QComboBox* initialBarsBox;  // "K线数量": the bars shown before a new run's first step
  QLineEdit* playIntervalBox;  // "播放间隔（x0.1 秒）"
  QLineEdit* slippageBox;      // "滑点设置", in points
  QLineEdit *stopDistanceBox, *targetDistanceBox;  // "止损点", "止盈点"
  QButtonGroup* feeModelChoice;      // "计费方式": per lot or by turnover
  QButtonGroup* dateCodeChoice;      // "日期代码": dates and the code box shown or hidden
  QButtonGroup* highLowChoice;       // "高低点": the high/low marks
  QButtonGroup* stepChoice;          // "步长": one base bar or one bar of the chart's period per step
  QButtonGroup* basePeriodChoice;    // "基础周期": 1-minute or daily base bars
  QButtonGroup* trainingModeChoice;  // "训练模式": two-step or close price
  QButtonGroup* tipsChoice;          // "确认提示"
  QButtonGroup* stopModeChoice;      // "盈损模式设置": distances in points or percent
  QPushButton *initialiseButton, *saveButton;  // "账户初始化", "保存设置"
  QCheckBox* keyMarksBox;  // "快捷键下单标记"
  QLabel* archiveFunds;  // the current archive's initial funds, beside the box for the next initialisation

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void showArchiveFunds();
  void act(const std::function<void()>& work);
  TrainingSession& session_;
  BoxSink& sink_;
  std::function<void()> refresh_;
  bool loading_ = false;
};

}  // namespace corvane
