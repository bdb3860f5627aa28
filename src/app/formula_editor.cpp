/*
 * Builds and runs the formula editor dialog: a source editor above an output pane, the header
 * fields, a function list with help, and the command buttons. Changes to the source text are read
 * back into the name, description and DRAWK controls, and user edits of those controls become
 * byte-range replacements of the text through applyEdit; the syncing_ flag stops the two
 * directions from feeding each other. A formula test writes its report to the output pane and
 * marks the failing line and range in the source until the next text change. Message and input
 * dialogs go through the public callbacks, which the constructor sets to real dialogs and which
 * can be replaced afterwards.
 */
#include "app/formula_editor.h"

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <utility>

#include "app/formula_lexer.h"
#include "app/formula_windows.h"
#include "formula/editor_text.h"
#include "formula/function_help.h"
#include "formula/syntax.h"

namespace corvane {

namespace {
// Conversions between std::string and QString, both in UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }
// Marker number for the error line's background and indicator number for the squiggle under the
// error range; both are defined on the source editor only.
constexpr int kErrorMarker = 1;
constexpr int kErrorIndicator = 8;
}  // namespace

TEditFunc1::TEditFunc1(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("公式编辑器"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  resize(980, 680);

  // Default callbacks; because they are public members, they can be swapped out after
  // construction.
  showError = [this](const QString& m) { QMessageBox::warning(this, windowTitle(), m); };
  // Runs TFInput modally and copies its parameter out only when the dialog was accepted.
  askParameter = [this](InputParam& p) {
    TFInput input(this);
    if (input.exec() != QDialog::Accepted) return false;
    p = input.param();
    return true;
  };
  askColour = [this](QColor& c) {
    // getColor returns an invalid colour on cancel, which leaves `c` unchanged and reports false.
    QColor picked = QColorDialog::getColor(c, this, QStringLiteral("插入颜色"));
    if (!picked.isValid()) return false;
    c = picked;
    return true;
  };

  name_ = new QLineEdit(this);
  title_ = new QLineEdit(this);
  showBarsBox_ = new QCheckBox(QStringLiteral("显示K线"), this);
  // Checked here; the first sync from the text on show sets it to what the text says.
  showBarsBox_->setChecked(true);
  auto* fields = new QHBoxLayout;
  fields->addWidget(new QLabel(QStringLiteral("公式名称:"), this));
  fields->addWidget(name_, 1);
  fields->addSpacing(12);
  fields->addWidget(new QLabel(QStringLiteral("公式描述:"), this));
  fields->addWidget(title_, 2);
  fields->addSpacing(12);
  fields->addWidget(showBarsBox_);

  // makeEditor writes the lexer it creates into the member passed by reference, so each pane has
  // its own lexer.
  sourceEdit_ = makeEditor(sourceLexer_);
  outputEdit_ = makeEditor(outputLexer_);
  sourceEdit_->markerDefine(QsciScintilla::Background, kErrorMarker);
  sourceEdit_->setMarkerBackgroundColor(QColor(255, 200, 200), kErrorMarker);
  sourceEdit_->indicatorDefine(QsciScintilla::SquiggleIndicator, kErrorIndicator);
  sourceEdit_->setIndicatorForegroundColor(QColor(220, 0, 0), kErrorIndicator);
  // The caret line lets the error line's colour through.
  sourceEdit_->SendScintilla(QsciScintillaBase::SCI_SETCARETLINEBACKALPHA, 110L);
  sourceEdit_->setCallTipsStyle(QsciScintilla::CallTipsNoContext);
  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(sourceEdit_);
  split->addWidget(outputEdit_);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 1);

  funcList_ = new QListWidget(this);
  // The form's names.
  const std::pair<QObject*, const char*> formNames[] = {{name_, "Name"},         {title_, "Title"},
                                                        {showBarsBox_, "drawk"}, {sourceEdit_, "Memo1"},
                                                        {outputEdit_, "Memo2"},  {funcList_, "FuncList"}};
  for (const auto& [control, name] : formNames) control->setObjectName(QString::fromLatin1(name));
  funcList_->setFixedWidth(150);
  // The list is filled once; a change of the current item shows that function's help in the output
  // pane.
  for (const std::string& n : functionTableNames()) funcList_->addItem(q(n));
  connect(funcList_, &QListWidget::currentTextChanged, this, &TEditFunc1::showHelp);

  auto* buttons = new QHBoxLayout;
  auto add = [&](const char* caption, auto&& slot) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    // With autoDefault off, no button becomes the dialog's default, so pressing Enter does not
    // fire one.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, slot);
    buttons->addWidget(b);
  };
  add("大写", [this] { upperCase(); });
  add("清除", [this] { clearAll(); });
  add("插入参数", [this] { insertParameter(); });
  add("插入颜色", [this] { insertColour(); });
  add("测试公式", [this] { testFormula(); });
  add("转换", [this] { convert(); });
  buttons->addStretch(1);
  // OK and Cancel go after the stretch, so they sit at the right end of the row.
  add("确定", [this] { accept(); });
  add("取消", [this] { reject(); });

  status_ = new QStatusBar(this);
  status_->setSizeGripEnabled(false);
  sourceCaretPanel_ = new QLabel(status_);
  outputCaretPanel_ = new QLabel(status_);
  sourceCaretPanel_->setMinimumWidth(120);
  status_->addWidget(sourceCaretPanel_);
  status_->addWidget(outputCaretPanel_);

  auto* middle = new QHBoxLayout;
  middle->addWidget(split, 1);
  middle->addWidget(funcList_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 0);
  layout->addLayout(fields);
  layout->addLayout(middle, 1);
  layout->addLayout(buttons);
  layout->addWidget(status_);

  // Every text change removes the error mark of the last test and re-reads the header fields from
  // the text.
  connect(sourceEdit_, &QsciScintilla::textChanged, this, [this] {
    clearErrorMark();
    syncFieldsFromText();
  });
  connect(sourceEdit_, &QsciScintilla::SCN_CHARADDED, this, &TEditFunc1::onCharAdded);
  connect(sourceEdit_, &QsciScintilla::cursorPositionChanged, this, [this] { updateCaret(); });
  // The output pane's caret puts its line in the first panel and its column in the second, so the
  // panels show whichever editor's caret moved last.
  connect(outputEdit_, &QsciScintilla::cursorPositionChanged, this, [this](int line, int col) {
    sourceCaretPanel_->setText(QString::number(line + 1));
    outputCaretPanel_->setText(QString::number(col + 1));
  });
  // textEdited fires only for user edits, not for setText, so the fields written by
  // syncFieldsFromText do not loop back here; an empty optional means the text needs no change.
  connect(name_, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (auto e = nameLineEdit(s(sourceEdit_->text()), s(t))) applyEdit(*e);
  });
  connect(title_, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (auto e = titleLineEdit(s(sourceEdit_->text()), s(t))) applyEdit(*e);
  });
  // clicked fires only for user clicks, not for setChecked.
  connect(showBarsBox_, &QCheckBox::clicked, this, [this](bool on) {
    if (auto e = drawkLineEdit(s(sourceEdit_->text()), on)) applyEdit(*e);
  });

  sourceEdit_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(sourceEdit_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("剪切"), sourceEdit_, &QsciScintilla::cut);
    menu.addAction(QStringLiteral("复制"), sourceEdit_, &QsciScintilla::copy);
    menu.addAction(QStringLiteral("粘贴"), sourceEdit_, &QsciScintilla::paste);
    menu.addAction(QStringLiteral("全选"), this, [this] { sourceEdit_->selectAll(); });
    menu.addAction(QStringLiteral("从文件中读取"), this, [this] {
      const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("从文件中读取"), QString(),
                                                        QStringLiteral("文本文件(*.TXT *.txt)"));
      // An empty name means the file dialog was cancelled.
      if (!file.isEmpty()) readTextFile(file);
    });
    menu.addAction(QStringLiteral("清空内容"), this, [this] { sourceEdit_->clear(); });
    menu.exec(sourceEdit_->mapToGlobal(at));
  });
  // Fills the caret panel before the user has moved the caret.
  updateCaret();
}

TEditFunc1::~TEditFunc1() = default;

QsciScintilla* TEditFunc1::makeEditor(FormulaLexer*& lexer) {
  auto* ed = new QsciScintilla(this);
  ed->setUtf8(true);
  lexer = new FormulaLexer(ed);
  ed->setLexer(lexer);
  // Line-number margin wide enough for five digits; lines are ended with CR LF.
  ed->setMarginType(0, QsciScintilla::NumberMargin);
  ed->setMarginWidth(0, QStringLiteral("00000"));
  ed->setMarginLineNumbers(0, true);
  ed->setMarginsBackgroundColor(QColor(236, 236, 236));
  ed->setWrapMode(QsciScintilla::WrapNone);
  ed->setEolMode(QsciScintilla::EolWindows);
  ed->setCaretLineVisible(true);
  ed->setCaretLineBackgroundColor(QColor(245, 245, 230));
  ed->setBraceMatching(QsciScintilla::SloppyBraceMatch);
  return ed;
}

QString TEditFunc1::text() const { return sourceEdit_->text(); }
void TEditFunc1::setText(const QString& text) { sourceEdit_->setText(text); }
QString TEditFunc1::formulaName() const { return name_->text(); }
QString TEditFunc1::formulaTitle() const { return title_->text(); }

// The first child push button whose caption matches exactly, or nullptr when there is none.
QPushButton* TEditFunc1::button(const QString& caption) const {
  for (QPushButton* b : findChildren<QPushButton*>())
    if (b->text() == caption) return b;
  return nullptr;
}

void TEditFunc1::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Re-reading on each show brings the fields back in line with the text, whatever happened to
  // them while the dialog was hidden.
  syncFieldsFromText();
  sourceEdit_->setFocus();
}

void TEditFunc1::syncFieldsFromText() {
  // Skipped while applyEdit is replacing text. DRAWK is always taken from the text; name and title
  // are written only when the text has them and they differ, so a missing header line leaves the
  // field as it is.
  if (syncing_) return;
  syncing_ = true;
  const HeaderFields f = readHeaderFields(s(sourceEdit_->text()));
  showBarsBox_->setChecked(f.drawk);
  if (f.name && q(*f.name) != name_->text()) name_->setText(q(*f.name));
  if (f.title && q(*f.title) != title_->text()) title_->setText(q(*f.title));
  syncing_ = false;
}

// One undoable replacement in the text's bytes; the caret stays where it was.
void TEditFunc1::applyEdit(const TextEdit& edit) {
  // Raised so that the textChanged fired by the replacement does not re-read the fields and
  // overwrite the line edit the user is typing in.
  syncing_ = true;
  const long caret = sourceEdit_->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
  // Target positions are byte offsets into the UTF-8 text, matching TextEdit's offsets.
  sourceEdit_->SendScintilla(QsciScintillaBase::SCI_SETTARGETSTART, static_cast<unsigned long>(edit.offset));
  sourceEdit_->SendScintilla(QsciScintillaBase::SCI_SETTARGETEND,
                        static_cast<unsigned long>(edit.offset + edit.length));
  sourceEdit_->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, static_cast<unsigned long>(edit.text.size()),
                        edit.text.c_str());
  // A caret after the edit's start shifts by the change in length: caret 20, an edit at offset 5
  // replacing 3 bytes with 7 moves it to 24; a caret at or before the offset stays put.
  long moved = caret;
  if (static_cast<std::size_t>(caret) > edit.offset)
    moved = caret + static_cast<long>(edit.text.size()) - static_cast<long>(edit.length);
  sourceEdit_->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(std::max(0L, moved)));
  syncing_ = false;
}

void TEditFunc1::onCharAdded(int ch) {
  // Only '(' opens a call tip and ')' closes one; every other character is ignored.
  if (ch != '(') {
    if (ch == ')') sourceEdit_->SendScintilla(QsciScintillaBase::SCI_CALLTIPCANCEL);
    return;
  }
  // The call tip: the signature of the name before the bracket.
  const long pos = sourceEdit_->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
  // Start of the word ending just before the bracket: for "MA(" with the caret at 3, pos-1 is 2
  // and start is 0, so the word is "MA". With no word there, start reaches pos-1 and no tip is
  // shown.
  const long start = sourceEdit_->SendScintilla(QsciScintillaBase::SCI_WORDSTARTPOSITION,
                                           static_cast<unsigned long>(pos - 1), 1L);
  if (start >= pos - 1) return;
  QByteArray word(pos - 1 - start, '\0');
  sourceEdit_->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, start, pos - 1, word.data());
  // An empty tip means callTip has no signature for the word.
  const std::string tip = callTip(word.toStdString());
  if (!tip.empty())
    sourceEdit_->SendScintilla(QsciScintillaBase::SCI_CALLTIPSHOW, static_cast<unsigned long>(start), tip.c_str());
}

void TEditFunc1::updateCaret() {
  int line = 0, col = 0;
  sourceEdit_->getCursorPosition(&line, &col);
  // In the first panel: a status message would hide both panels, and with
  // them the output pane's line and column.
  sourceCaretPanel_->setText(q(caretText(line + 1, col + 1)));
  outputCaretPanel_->clear();
}

void TEditFunc1::clearErrorMark() {
  // Does nothing when no error is marked; otherwise removes the marker and clears the squiggle
  // over the whole text.
  if (errorLine_ < 0) return;
  sourceEdit_->markerDeleteAll(kErrorMarker);
  sourceEdit_->SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, static_cast<unsigned long>(kErrorIndicator));
  sourceEdit_->SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0UL,
                        sourceEdit_->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
  errorLine_ = -1;
}

// The whole text is replaced, so the error mark is cleared and the fields are re-read as for any
// other text change.
void TEditFunc1::upperCase() { sourceEdit_->setText(q(upperCaseFormula(s(sourceEdit_->text())))); }

void TEditFunc1::clearAll() {
  sourceEdit_->clear();
  name_->clear();
  title_->clear();
  // Unchecked after the text is cleared, so the box ends unchecked whatever the textChanged
  // re-read set.
  showBarsBox_->setChecked(false);
}

void TEditFunc1::insertParameter() {
  InputParam p;
  // An unset or cancelled callback inserts nothing.
  if (!askParameter || !askParameter(p)) return;
  // Going through applyEdit keeps the insertion to a single undo step and keeps the caret in
  // place.
  applyEdit(insertInputEdit(s(sourceEdit_->text()), p));
}

void TEditFunc1::insertColour() {
  QColor c(Qt::red);
  if (!askColour || !askColour(c)) return;
  // Replaces the selection, or inserts at the caret when nothing is selected.
  sourceEdit_->replaceSelectedText(q(colourAttribute(c.red(), c.green(), c.blue())));
}

bool TEditFunc1::testFormula() {
  const std::string text = s(sourceEdit_->text());
  // Qualified to reach the namespace's test function rather than this member of the same name.
  const FormulaTestResult r = corvane::testFormula(text);
  outputEdit_->setText(q(r.report));
  // Filling the output pane does not change the source text, so the previous mark has to be
  // removed explicitly before a new one is set.
  clearErrorMark();
  if (r.ok) return true;
  outputEdit_->ensureLineVisible(outputEdit_->lines() - 1);  // the error block ends the report
  if (r.where.valid()) {
    errorLine_ = r.line > 0 ? r.line - 1 : r.where.line;  // the line the message names
    sourceEdit_->markerAdd(errorLine_, kErrorMarker);
    sourceEdit_->SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, static_cast<unsigned long>(kErrorIndicator));
    // The same byte range gets the squiggle and becomes the selection, so the caret lands on the
    // error.
    sourceEdit_->SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(r.where.offset),
                          static_cast<long>(r.where.endOffset - r.where.offset));
    sourceEdit_->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(r.where.offset),
                          static_cast<long>(r.where.endOffset));
    sourceEdit_->ensureLineVisible(errorLine_);
  }
  // The message box gets the short form; the full report is already in the output pane.
  if (showError) showError(q(r.shown));
  return false;
}

// Rewrites the output pane's text in place; the source text is left untouched.
void TEditFunc1::convert() { outputEdit_->setText(q(convertCompiledText(s(outputEdit_->text())))); }

bool TEditFunc1::readTextFile(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) {
    if (showError) showError(QStringLiteral("读取文件失败:") + file);
    return false;
  }
  const QByteArray bytes = f.readAll();
  // The bytes are decoded by decodeEditorTextFile rather than taken as UTF-8, and replace the
  // whole text.
  sourceEdit_->setText(q(decodeEditorTextFile(std::string_view(bytes.constData(), bytes.size()))));
  return true;
}

void TEditFunc1::showHelp(const QString& name) {
  // An empty name, as when the list's current item is cleared, shows nothing.
  if (name.isEmpty()) return;
  std::string block = helpEntryFromText(helpText(), s(name));
  // A function with no help entry shows its name followed by "暂无说明".
  outputEdit_->setText(block.empty() ? name + QStringLiteral(" 暂无说明") : q(block));
}

}  // namespace corvane
