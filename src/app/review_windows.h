// The review and tool windows inside the main window: the pages "资金曲线" and
// "交易日志", the trade picture window, the fee settings and data import windows,
// "下载配置" and "策略扫描" of the tools menu.
#pragma once

#include <QObject>
#include <memory>

#include "app/review_prompts.h"

namespace corvane {

class MainWindow;
class TradeLogPage;
class EquityCurvePage;
class TradePictureWindow;
class DataImportWindow;
class FeeSettingsWindow;
class SweepWindow;

class ReviewWindows : public QObject {
  Q_OBJECT
 public:
  // Puts the pages into their places, connects the menu items and enables them.
  // Owned by the main window.
  static ReviewWindows* install(MainWindow& window);

  TradeLogPage* tradeLog() const { return tradeLog_; }
  EquityCurvePage* equity() const { return equity_; }
  TradePictureWindow* picture() const { return picture_; }
  DataImportWindow* dataImport() const { return import_; }
  // "费率设置": a new window each time it opens.
  FeeSettingsWindow* openFeeSettings();
  // "策略扫描": one window, made the first time it opens.
  SweepWindow* openSweep();
  // An archive of the user in the trade log page: its trades, pictures and statistics.
  void showArchive(const QString& archive);

 private:
  explicit ReviewWindows(MainWindow& window);

  MainWindow& window_;
  std::unique_ptr<Prompter> prompts_;
  TradeLogPage* tradeLog_ = nullptr;
  EquityCurvePage* equity_ = nullptr;
  TradePictureWindow* picture_ = nullptr;
  DataImportWindow* import_ = nullptr;
  SweepWindow* sweep_ = nullptr;
};

}  // namespace corvane
