// The compiled form of a formula: one typed line per assignment, output or call.
// The compiler makes the lines once; a run executes them in order and builds the
// pane's drawing list from them. The text of a line (what the text tables hold
// and `corvane-formula compile` prints) is written from its fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formula/draw_entry.h"
#include "formula/funclist.h"

namespace corvane {

// How a line names its result: "NAME:=" (a variable), "NAME:" (an output line)
// or not at all.
enum class LineAssign : std::uint8_t { None, Define, Output };

// What a run does with a line.
enum class LineAction : std::uint8_t {
  Skip,       // a comment line
  TechTitle,  // TECHTITLE:=text
  TechName,   // TECHNAME:=text
  DrawK,      // DRAWK:=TRUE / FALSE
  BuiltIn,    // a built-in function or drawing directive
  Reference,  // a formula of the catalogue ("KDJ.K"(9,3,3))
  Operand,    // a series, a number or a single value
};

struct CompiledLine {
  // --- the line as written (case kept) ---
  std::string lead, trail;  // blanks around the line (the compiler writes none)
  std::string target;       // before ":=" or ":"
  LineAssign assign = LineAssign::None;
  bool call = false;               // NAME(ARGS): name, args and tail; else operand
  std::string name;                // text before the first '('
  std::vector<std::string> args;   // between the parentheses, cut at ',' outside quotes
  std::string tail;                // after the last ')' (the ';' of a temporary)
  std::string operand;             // the expression of a line without a call
  bool hasAttributes = false;      // a ',' after the last ')' starts the attributes
  std::string attributes;          // after that ','

  // --- what a run reads: lower case, looked up once ---
  LineAction action = LineAction::Skip;
  std::string runTarget;       // lower-case target
  std::string runExpr;         // lower-case expression (attributes cut off)
  std::string runName;         // lower-case function or formula name
  std::vector<std::string> runArgs;  // lower-case arguments
  std::string runArgText;      // lower-case text between the parentheses
  std::string runAttributes;   // lower-case attributes
  bool hasColour = false;      // the attributes name a colour
  bool drawK = false;          // DrawK: TRUE
  bool directive = false;      // BuiltIn: a drawing directive
  SubFunc function = nullptr;  // BuiltIn
  std::string formula, output; // Reference: formula and output names
  PlotAttributes style;        // the attributes, typed

  // The text of the line.
  std::string Text() const;
  // The typed line a text reads as (what the compiler writes is read this way).
  static CompiledLine FromText(std::string_view text);
};

std::vector<std::string> CompiledTexts(const std::vector<CompiledLine>& lines);

}  // namespace corvane
