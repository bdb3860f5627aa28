// Compiled lines: reading a line into its typed parts, and writing it back.
#include "formula/compiled_line.h"

#include <cstring>

#include "common/paths.h"
#include "formula/builtins/builtins.h"
#include "formula/tgs.h"

namespace corvane {
namespace {

// Any byte up to the space, control characters included, is a blank; the unsigned cast keeps bytes
// of 0x80 and above, which a signed char would make negative, from counting as blanks.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Rejoins cut arguments with ','; {"C","5"} gives "C,5" and an empty list gives an empty text, so
// Text writes "F()" for a call with no arguments.
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += ',';
    out += parts[i];
  }
  return out;
}

// The run's reading of the line: lower-case parts, the function looked up.
void prepareRun(CompiledLine& l) {
  l.runTarget = toLowerAscii(l.target);
  l.runAttributes = toLowerAscii(l.attributes);
  l.hasColour = l.runAttributes.find("color") != std::string::npos;
  if (!l.runAttributes.empty()) l.style = ParseAttributes(l.runAttributes);
  // These three keep the whole expression as one lower-case text; DRAWK is true only when that
  // text is exactly "true", so "DRAWK:= TRUE" with a blank after ":=" reads as false.
  if (l.runTarget == "techtitle" || l.runTarget == "techname" || l.runTarget == "drawk") {
    l.runExpr = toLowerAscii(l.call ? l.name + "(" + joined(l.args) + ")" + l.tail : l.operand);
    l.action = l.runTarget == "techtitle" ? LineAction::TechTitle
               : l.runTarget == "techname" ? LineAction::TechName
                                           : LineAction::DrawK;
    l.drawK = l.runExpr == "true";
    return;
  }
  if (!l.call) {
    l.runExpr = toLowerAscii(l.operand);
    l.action = LineAction::Operand;
    return;
  }
  l.runName = toLowerAscii(l.name);
  l.runArgText = toLowerAscii(joined(l.args));
  l.runArgs.reserve(l.args.size());
  for (const auto& a : l.args) l.runArgs.push_back(toLowerAscii(a));
  l.runExpr = l.runName + "(" + l.runArgText + ")" + toLowerAscii(l.tail);
  // A name the built-in table knows is run as a built-in; only names it does not know are taken as
  // catalogue references.
  if ((l.function = builtinFunctions().getfunc(l.runName))) {
    l.action = LineAction::BuiltIn;
    l.directive = isDrawingDirective(l.runName);
    return;
  }
  l.action = LineAction::Reference;
  // Quotes are dropped and the first '.' splits formula from output: the quoted name "kdj.k" gives
  // formula kdj and output k; with no '.' the output stays empty.
  for (char c : l.runName)
    if (c != '"') l.formula += c;
  if (std::size_t dot = l.formula.find('.'); dot != std::string::npos) {
    l.output = l.formula.substr(dot + 1);
    l.formula.resize(dot);
  }
}

}  // namespace

std::string CompiledLine::Text() const {
  // A skipped line keeps its whole text in operand, so it is written back unchanged, blanks and
  // all.
  if (action == LineAction::Skip) return lead + operand + trail;
  std::string out = lead + target;
  if (assign == LineAssign::Define) out += ":=";
  if (assign == LineAssign::Output) out += ':';
  if (call) {
    out += name;
    out += '(';
    out += joined(args);
    out += ')';
    out += tail;
  } else {
    out += operand;
  }
  // hasAttributes, not a non-empty attributes text, decides the ',' so a trailing comma survives
  // reading and writing back.
  if (hasAttributes) out += ',' + attributes;
  return out + trail;
}

// The reading the run has always given a line: ":=" anywhere first, else a ':'
// with no quote before it; the attributes after the first ',' behind the last
// ')'; a call from the first '(' to the last ')'.
CompiledLine CompiledLine::FromText(std::string_view text) {
  CompiledLine l;
  std::size_t b = 0, e = text.size();
  while (b < e && isBlank(text[b])) ++b;
  while (e > b && isBlank(text[e - 1])) --e;
  l.lead = std::string(text.substr(0, b));
  l.trail = std::string(text.substr(e));
  const std::string line(text.substr(b, e - b));
  // Comment lines start with '#', '*' or '{'; an empty line is skipped the same way.
  if (line.empty() || std::strchr("#*{", line[0]) != nullptr) {
    l.operand = line;
    l.action = LineAction::Skip;
    return l;
  }
  std::string expr;
  if (std::size_t p = line.find(":="); p != std::string::npos) {
    l.target = line.substr(0, p);
    l.assign = LineAssign::Define;
    expr = line.substr(p + 2);
  } else if (std::size_t p = line.find(':'); p != std::string::npos && !(line.find('\'') < p)) {
    l.target = line.substr(0, p);
    l.assign = LineAssign::Output;
    expr = line.substr(p + 1);
  } else {
    expr = line;
  }
  std::size_t lastClose = expr.rfind(')');
  // The search starts at the last ')' so commas inside a call stay arguments: "MA(C,5),COLORRED"
  // gets attributes COLORRED; with no ')' the first comma anywhere starts them.
  std::size_t comma = expr.find(',', lastClose == std::string::npos ? 0 : lastClose);
  if (comma != std::string::npos) {
    l.hasAttributes = true;
    l.attributes = expr.substr(comma + 1);
    expr.resize(comma);
  }
  std::size_t open = expr.find('('), close = expr.rfind(')');
  if (open != std::string::npos && close != std::string::npos && close > open) {
    l.call = true;
    l.name = expr.substr(0, open);
    std::string argText = expr.substr(open + 1, close - open - 1);
    // An empty text between the parentheses gives no arguments rather than one empty argument.
    if (!argText.empty()) l.args = splitOutsideQuotes(argText, ',');
    l.tail = expr.substr(close + 1);
  } else {
    l.operand = std::move(expr);
  }
  prepareRun(l);
  return l;
}

std::vector<std::string> CompiledTexts(const std::vector<CompiledLine>& lines) {
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (const auto& l : lines) out.push_back(l.Text());
  return out;
}

}  // namespace corvane
