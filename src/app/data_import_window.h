// "数据更新插件": converts the daily and 1-minute quote files of a TDX installation
// into the program's bar files. The conversion runs on a worker thread, file after
// file; the window keeps painting its progress meanwhile.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <filesystem>
#include <functional>

#include "app/review_prompts.h"
#include "market/tdx.h"

namespace corvane {

class DataImportWindow : public QWidget {
  Q_OBJECT
 public:
  // `homeDir` empty: the program directory (config.ini, daydata\, mindata\).
  explicit DataImportWindow(Prompter& prompts, QWidget* parent = nullptr, std::filesystem::path homeDir = {});
  ~DataImportWindow() override;

  // "日线" / "1分钟": one conversion run; returns what it did.
  TdxImportSummary convert(TdxKind kind);
  bool running() const { return running_; }

  QLineEdit* codeEdit() const { return name_; }
  QLineEdit* pathEdit() const { return path_; }
  QPushButton* dayButton() const { return day_; }
  QPushButton* minuteButton() const { return minute_; }
  QProgressBar* progressBar() const { return progress_; }
  QLabel* fileLabel() const { return caption_; }

  // Called after each file's progress update (tests watch the run through it).
  std::function<void(const TdxProgress&)> onProgress;

  void loadSettings();  // config.ini [set] path / Name
  void saveSettings();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  std::filesystem::path home() const;
  void choosePath();

  Prompter& prompts_;
  std::filesystem::path homeDir_;
  QLineEdit* name_;
  QLineEdit* path_;
  QPushButton* browse_;
  QPushButton* day_;
  QPushButton* minute_;
  QLabel* caption_;
  QProgressBar* progress_;
  bool running_ = false;
};

}  // namespace corvane
