// The colouring of the formula editor's panes: a thin QScintilla lexer over
// classifyLine. Each line keeps its end state, so a key press re-colours from
// the changed line only until a line ends in the state it had before.
#pragma once

#include <Qsci/qscilexercustom.h>

namespace corvane {

class FormulaLexer : public QsciLexerCustom {
  Q_OBJECT
 public:
  explicit FormulaLexer(QObject* parent = nullptr);
  const char* language() const override { return "Corvane formula"; }
  QString description(int style) const override;
  QColor defaultColor(int style) const override;
  QFont defaultFont(int style) const override;
  void styleText(int start, int end) override;
  // Lines classified by the last styleText calls (for the typing benchmark).
  long linesStyled = 0;
};

}  // namespace corvane
