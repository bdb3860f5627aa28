// The formula compiler: statements in, flat typed lines out. Each compiled line gives
// one name the result of exactly one built-in call, one BIAO operation or one
// plain operand. Names of variables are not looked up here; only function names
// are tested against the function table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formula/compiled_line.h"

namespace corvane {

class TFunclist;

// Where the compiled lines came from: the statement number (as the messages
// count them) of every compiled line, and the statement that failed (0: none).
struct CompileTrace {
  std::vector<int> statementOfLine;
  int failedStatement = 0;
  // The first message of the failure: where a moved-out part failed, its own
  // message ("运算符不配匹!") rather than the statement's ("第n行错误!").
  std::string cause;
};

class FormulaCompiler {
 public:
  explicit FormulaCompiler(const TFunclist& funcs) : funcs_(funcs) {}

  // Preprocesses the statements in `src` (rewritten in place, one statement a
  // line) and compiles them into `dst`, which is cleared first. On failure
  // `error` holds the message and `dst` the lines compiled before the failure.
  bool Compile(std::vector<std::string>& src, std::vector<CompiledLine>& dst, std::string& error,
               CompileTrace* trace = nullptr);
  // The same, giving the texts of the compiled lines.
  bool Compile(std::vector<std::string>& src, std::vector<std::string>& dst, std::string& error,
               CompileTrace* trace = nullptr);

 private:
  const TFunclist& funcs_;
};

// Text -> lines of one statement each (line breaks and tabs become spaces,
// every ';' ends a line, comments are stripped again).
std::vector<std::string> splitStatements(std::string_view text);
// One line made ready for compiling: "and"/"or" spellings, full-width
// characters, spaces and case outside quotes, the trailing ';'.
std::string normalizeStatement(std::string_view line);

// Operator occurrences outside quotes ("!=", "<=", ">=" count once; a '-' right
// after '(' or ',' does not count). Empty text and numbers count 0.
int operatorCount(std::string_view text);
bool isOperatorChar(char c);
// A plain number as the formula language reads one (sign, digits, point, exponent).
bool parseFormulaNumber(std::string_view text, double& out);

}  // namespace corvane
