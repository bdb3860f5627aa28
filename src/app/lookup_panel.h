// The keyboard lookup panel: opened by typing a letter or digit in the main
// window, it lists the instruments whose entry begins with what was typed.
#pragma once

#include <QFrame>
#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QToolButton;

namespace corvane {

class LookupPanel : public QFrame {
  Q_OBJECT
 public:
  // entries: the CODE=NAME=KIND list; hidden: whether names are hidden ("隐藏  隐藏").
  LookupPanel(std::function<std::vector<std::string>()> entries, std::function<bool()> hidden,
              QWidget* parent = nullptr);

  // Shows the panel at the bottom-right of its parent with `first` typed.
  void open(const QString& first);
  QLineEdit* edit() const { return codeEdit_; }
  QListWidget* list() const { return entryList_; }
  QStringList shownEntries() const;

 signals:
  void picked(const QString& entry);  // Enter on a selected entry (or a double click)
  void closed();                      // hidden by Esc, Enter, the close button or an emptied edit

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void filter(const QString& text);
  void finish(bool pick);

  std::function<std::vector<std::string>()> entries_;
  std::function<bool()> hidden_;
  QLineEdit* codeEdit_;
  QListWidget* entryList_;
  QToolButton* close_;
};

}  // namespace corvane
