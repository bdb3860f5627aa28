// The about window: version, and how far the daily and minute data reach.
#pragma once

#include <QDialog>
#include <filesystem>

class QLabel;
class QPlainTextEdit;

namespace corvane {

class TfrmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAbout(std::filesystem::path home, QWidget* parent = nullptr);

  QString versionText() const;
  QString memoText() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void openHelp();

  std::filesystem::path home_;
  QLabel* title_ = nullptr;
  QLabel* version_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
};

}  // namespace corvane
