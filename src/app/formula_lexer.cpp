/*
 * Styles formula text for the QScintilla editors line by line: each line is classified starting
 * from the lexer state left at the end of the line before it, and the state after the line is
 * stored as that line's state. Styling carries on past the requested range until a line's stored
 * state comes out unchanged, so an edit that alters the state is carried down to the lines below.
 */
#include "app/formula_lexer.h"

#include <Qsci/qsciscintilla.h>

#include <vector>

#include "formula/syntax.h"

namespace corvane {

namespace {
// Style numbers are the TokenKind values themselves, one for each kind up to and including
// Identifier.
constexpr int kStyleCount = static_cast<int>(TokenKind::Identifier) + 1;
// Line states are stored with this bit so that a line never styled (state 0)
// differs from every real state.
constexpr int kStyledBit = 0x100;
}  // namespace

FormulaLexer::FormulaLexer(QObject* parent) : QsciLexerCustom(parent) {}

QString FormulaLexer::description(int style) const {
  // The names follow TokenKind order, one for each style number.
  static const char* names[] = {"默认", "注释", "用法注释", "跳过", "指令", "字符串", "公式名",
                                "数字", "函数", "数据", "关键字", "运算符", "标识符"};
  return style >= 0 && style < kStyleCount ? QString::fromUtf8(names[style]) : QString();
}

QColor FormulaLexer::defaultColor(int style) const {
  if (style < 0 || style >= kStyleCount) return QsciLexerCustom::defaultColor(style);
  // tokenColour packs red in the low byte, then green, then blue: 0x0000ff gives QColor(255, 0,
  // 0). A negative value means no colour and is drawn black.
  const std::int32_t c = tokenColour(static_cast<TokenKind>(style));
  if (c < 0) return QColor(Qt::black);
  return QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff);
}

QFont FormulaLexer::defaultFont(int style) const {
  QFont f(QStringLiteral("Monospace"), 10);
  f.setStyleHint(QFont::TypeWriter);
  if (style == static_cast<int>(TokenKind::Function) || style == static_cast<int>(TokenKind::Keyword)) f.setBold(true);
  return f;
}

void FormulaLexer::styleText(int start, int end) {
  QsciScintilla* ed = editor();
  if (!ed) return;
  const long lines = ed->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
  const long line0 = ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start));
  const long lastLine = ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(end));
  LexState st;
  // The first line starts from the default state; a previous line's state is used only if it
  // carries the styled bit.
  if (line0 > 0) {
    const long prev = ed->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, static_cast<unsigned long>(line0 - 1));
    if (prev & kStyledBit) st = LexState::unpack(static_cast<int>(prev & 0xff));
  }
  std::vector<TokenSpan> spans;
  QByteArray bytes;
  for (long line = line0; line < lines; ++line) {
    const long ls = ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long le = ed->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    const long next = line + 1 < lines
                          ? ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1))
                          : le;
    // The line's bytes without its line end; an empty line gives an empty view.
    bytes.resize(le - ls);
    if (le > ls) ed->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, ls, le, bytes.data());
    spans.clear();
    st = classifyLine(std::string_view(bytes.constData(), bytes.size()), st, spans);
    // Counts every line classified, across calls.
    ++linesStyled;
    startStyling(ls);
    int at = 0;
    for (const TokenSpan& s : spans) {
      // Gaps between spans and the rest of the line, line end included, get default style 0.
      if (s.start > at) setStyling(s.start - at, 0);
      setStyling(s.length, static_cast<int>(s.kind));
      at = s.start + s.length;
    }
    if (next > ls + at) setStyling(static_cast<int>(next - ls - at), 0);
    const long old = ed->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, static_cast<unsigned long>(line));
    const long now = st.pack() | kStyledBit;
    ed->SendScintilla(QsciScintillaBase::SCI_SETLINESTATE, static_cast<unsigned long>(line), now);
    // Past the requested range, an unchanged stored state means every later line was styled from
    // the same state and needs no restyling.
    if (line >= lastLine && old == now) break;
  }
}

}  // namespace corvane
