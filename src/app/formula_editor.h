// The formula editor (公式编辑器): the formula text above the output pane, the
// name, description and DRAWK fields kept in step with the text, the function
// list with its help, and the buttons of the editor. The text rules are those
// of formula/editor_text.h; the window only applies them.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QStatusBar;
class QsciScintilla;
class QPushButton;

namespace corvane {

class FormulaLexer;
struct FormulaTestResult;

class TEditFunc1 : public QDialog {
  Q_OBJECT
 public:
  explicit TEditFunc1(QWidget* parent = nullptr);
  ~TEditFunc1() override;

  QString text() const;
  void setText(const QString& text);
  QString formulaName() const;
  QString formulaTitle() const;

  // Message boxes go through these (tests answer them).
  std::function<void(const QString&)> showError;
  // The parameter input window; false when cancelled.
  std::function<bool(struct InputParam&)> askParameter;
  // The colour dialog; false when cancelled.
  std::function<bool(QColor&)> askColour;

  // The commands of the buttons and the context menu.
  void upperCase();                 // 大写
  void clearAll();                  // 清除
  void insertParameter();           // 插入参数
  void insertColour();              // 插入颜色
  bool testFormula();               // 测试公式: true when it passed
  void convert();                   // 转换
  bool readTextFile(const QString& file);  // 从文件中读取
  void showHelp(const QString& name);      // the function list's click

  // Parts the tests and the pictures reach.
  QsciScintilla* sourceEdit() const { return sourceEdit_; }
  QsciScintilla* outputEdit() const { return outputEdit_; }
  QLineEdit* nameEdit() const { return name_; }
  QLineEdit* titleEdit() const { return title_; }
  QCheckBox* showBarsBox() const { return showBarsBox_; }
  QListWidget* funcList() const { return funcList_; }
  QPushButton* button(const QString& caption) const;
  // The line (0-based) marked by the last failed test, or -1.
  int errorLine() const { return errorLine_; }
  // The status bar's first two panels (the caret of the text or of the output pane).
  QLabel* statusPanel(int i) const { return i == 0 ? sourceCaretPanel_ : outputCaretPanel_; }
  FormulaLexer* lexer() const { return sourceLexer_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QsciScintilla* makeEditor(FormulaLexer*& lexer);
  void syncFieldsFromText();
  void applyEdit(const struct TextEdit& edit);
  void onCharAdded(int ch);
  void updateCaret();
  void clearErrorMark();

  QLineEdit *name_ = nullptr, *title_ = nullptr;
  QCheckBox* showBarsBox_ = nullptr;
  QsciScintilla *sourceEdit_ = nullptr, *outputEdit_ = nullptr;
  FormulaLexer *sourceLexer_ = nullptr, *outputLexer_ = nullptr;
  QListWidget* funcList_ = nullptr;
  QStatusBar* status_ = nullptr;
  QLabel *sourceCaretPanel_ = nullptr, *outputCaretPanel_ = nullptr;
  bool syncing_ = false;
  int errorLine_ = -1;
};

}  // namespace corvane
