/*
 * Runs the shared tokenizer over the text in plain mode and joins every token except comments, in
 * order.
 */
#include "formula/modalstr.h"

#include "formula/lexer.h"

namespace corvane {

std::string GetModalStr(std::string_view source) {
  std::string out;
  out.reserve(source.size());
  FormulaTokenizer lex(source, kLexPlain, kSourceRules);
  for (LexToken t; lex.next(t);)
    if (t.kind != LexKind::Comment) out += t.text(source);
  return out;
}

}  // namespace corvane
