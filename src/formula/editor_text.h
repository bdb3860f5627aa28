// The text rules of the formula editor, the parameter windows and the usage
// notes, without any window code. Texts are UTF-8; offsets are bytes. Every
// rule that changes the text hands back one TextEdit, so an editor can apply it
// as one undoable replacement and keep its caret.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class TGS;

// Replace `length` bytes at `offset` with `text`.
struct TextEdit {
  std::size_t offset = 0;
  std::size_t length = 0;
  std::string text;
  bool operator==(const TextEdit&) const = default;
};
std::string applyEdit(std::string_view text, const TextEdit& edit);

// --- the name, description and DRAWK fields ---------------------------------

// The values of the lines beginning "TECHNAME:", "TECHTITLE:" and "DRAWK:"
// (any case, blanks allowed before the ':'): the text after ":=" up to the first
// ';', trimmed. A missing line gives no value; `drawk` is set exactly when the
// DRAWK line contains TRUE.
struct HeaderFields {
  std::optional<std::string> name, title;
  bool drawk = false;
};
HeaderFields readHeaderFields(std::string_view text);

// The edit that makes the text follow a field, or nothing when the line already
// says so. The line becomes "TECHNAME:=" + upper-case name + ";" (the title as
// typed; "DRAWK:=TRUE;" or "DRAWK:=FALSE;"); what followed the line's first
// ';' stays. Without such a line one is inserted at the top (TECHTITLE after
// TECHNAME, DRAWK after both); an empty name or title inserts nothing.
std::optional<TextEdit> nameLineEdit(std::string_view text, std::string_view name);
std::optional<TextEdit> titleLineEdit(std::string_view text, std::string_view title);
std::optional<TextEdit> drawkLineEdit(std::string_view text, bool drawk);

// --- parameters (INPUT statements) --------------------------------------------

// What the parameter input window asks for ("参数名：", "最小值：", "最大值：", "缺省值：").
struct InputParam {
  std::string name;
  int min = 1, max = 100, def = 1;
};
// "" when the window may close, else the refusal: "请输入参数名！",
// "参数名不合法！" (an operator, bracket, quote, point, blank or '@' in it, or a
// digit first), "最大值不能小于最小值！", "缺省值必须在最小值与最大值之间！".
std::string checkInputParam(const InputParam& p);

// NAME:=INPUT(min,max,default,value[,label]); with the name in upper case.
std::string inputStatement(std::string_view name, int min, int max, int def, int value,
                           std::string_view label = {});

// One INPUT statement of a text: where it stands (from its name to its ';'
// inclusive, or to the end of its line) and its numbers.
struct InputStatement {
  std::string name;  // as written
  std::size_t offset = 0, length = 0;
  int min = 0, max = 0, def = 0, value = 0;
  std::string label;  // the fifth argument as written (a quoted text), or empty
};
std::vector<InputStatement> findInputStatements(std::string_view text);

// "插入参数": the statement as the new first line; when the text already holds
// an INPUT statement of that name (any case) it is replaced instead, so a
// parameter is never declared twice.
TextEdit insertInputEdit(std::string_view text, const InputParam& p);
// The parameter window: the INPUT statement of `name` (any case) gets the new
// numbers (a label is kept). Nothing when the text has no such statement.
std::optional<TextEdit> replaceInputEdit(std::string_view text, std::string_view name, int min, int max, int def,
                                         int value);
// All parameters at once (the window's 恢复缺省 or a changed row): every slot
// with a name rewrites its statement with the slot's current value.
struct ParamValue {
  std::string name;
  int min = 0, max = 0, def = 0, value = 0;
};
std::string withParameterValues(std::string_view text, const std::vector<ParamValue>& params);
// The named parameter slots of a formula object, in order.
std::vector<ParamValue> parameterValues(const TGS& gs);

// --- 插入颜色, 大写, 转换 -------------------------------------------------------

// ",COLOR" + blue, green, red as two upper-case hexadecimal digits each.
std::string colourAttribute(int red, int green, int blue);
// Upper case outside strings, comments, "{$…}" blocks and skipped statements
// (the usage notes keep their wording).
std::string upperCaseFormula(std::string_view text);
// The output pane's compiled lines in readable form: in each line holding
// "BIAO(" the part up to the first ')' loses "BIAO(", ")" and ",", "|" becomes
// " or ", "&" " and ", and the rest of the line follows; every non-empty line
// ends with ';' (the "=====" separators of a test report stay as they are).
std::string convertCompiledText(std::string_view text);

// --- usage notes ("*" lines) --------------------------------------------------

// The notes of a formula text: every line that, trimmed, begins with '*' and has
// at least two characters, without the '*', in order.
std::vector<std::string> readNotes(std::string_view text);
// The text with its note lines replaced by `notes` (the notes window's text
// box; every non-empty line becomes "*" + line at the end of the text). A ';' in
// a note becomes the full-width '；' so that the compiler still skips the whole
// note, and a last statement without ';' gets one so the notes cannot run into it.
std::string writeNotes(std::string_view text, std::string_view notes);

// --- statements and where they stand ------------------------------------------

// Where statement n (1-based, counted as the compiler's messages count them)
// stands in the text: from its first character that is no blank or comment to
// its ';' (inclusive) or the end of the text.
struct SourceLocation {
  int statement = 0;           // 0: unknown
  std::size_t offset = 0;      // byte offset of the statement's first character
  std::size_t endOffset = 0;   // byte offset after its ';'
  int line = 0;                // 0-based line of `offset`
  int column = 0;              // byte column of `offset` in its line
  int charColumn = 0;          // the same in characters
  bool valid() const { return statement > 0; }
};
SourceLocation locateStatement(std::string_view text, int statement);

// --- 测试公式 ------------------------------------------------------------------

// The six daily sample bars (date, time, open, high, low, close, vol, amount)
// and fixed finance, quote and index breadth records, so the information
// functions run too.
void feedSampleBars(TGS& gs);

struct FormulaTestResult {
  bool ok = false;
  std::string message;                // the compiler's or the run's message on failure
  std::vector<std::string> compiled;  // the compiled lines (on failure those before it)
  int outputCount = 0;                // output entries of the run
  std::size_t textLength = 0;         // characters of the text
  std::string report;                 // the output pane's text, CR LF lines
  SourceLocation where;               // the statement the message points at, when known
  int compiledLine = 0;               // 1-based compiled line of a run failure, else 0
  // A failure as the editor shows it (message box and output pane): "第L行第C列: "
  // + the statement as typed, then the cause; L and C count in the text as
  // typed and point at the name the cause blames, else at the statement.
  // Without a place, the cause alone.
  std::string shown;
  int line = 0, column = 0;           // 1-based place `shown` names (0: none)
};
// Compiles the text as a pane would and runs it on the sample bars.
FormulaTestResult testFormula(std::string_view text);

// --- small things of the window -------------------------------------------------

// "%d行,%d列" for the status bar.
std::string caretText(int line, int column);
// A text file read by "从文件中读取": UTF-8 (with or without a byte-order mark),
// UTF-16 with a mark, else GBK; the result is UTF-8.
std::string decodeEditorTextFile(std::string_view bytes);

}  // namespace corvane
