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

  QComboBox *cbbCszj, *cbbCsk;
  QLineEdit *edtbfjg, *edthdvalue, *edtSzsd, *edtSzyd;
  QButtonGroup *rgjffs, *rgDate, *rghigh, *rgStep, *rgperiod, *rgMode, *rgtips, *rgYsSet;
  QPushButton *btnInit, *btnSave;
  QCheckBox* chkKeyMarks;  // "快捷键下单标记"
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
