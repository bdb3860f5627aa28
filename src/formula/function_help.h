// The editor's help texts: one entry for every name of the function table, and
// one for each further word of the language (drawing attributes, colour names,
// the series the runtime knows by name). Shown when a name is picked in the
// function list, and as a call tip (the signature line) while typing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct FunctionHelp {
  const char* name;       // upper case
  const char* summary;    // what it is, in a few words
  const char* signature;  // how it is written: MA(X,N)
  const char* detail;     // what it computes
  const char* example;    // a statement that uses it
};

// One entry per name of the function table, in table order.
const std::vector<FunctionHelp>& functionHelpTable();
// The other words an editor colours as keywords or data names.
const std::vector<FunctionHelp>& languageWordHelpTable();

// The entry of a name (any case) from either table, or null.
const FunctionHelp* findHelp(std::string_view name);

// One entry as a block of lines (CR LF): "NAME 摘要", "用法: …", the detail,
// "例如: …". The first line begins with the name and a space.
std::string helpBlock(const FunctionHelp& entry);
// The whole help text: every block of both tables, separated by an empty line.
const std::string& helpText();
// The block of `name` taken from a help text as the function list does: the
// block whose first line begins with the name and a space, up to the next empty
// line, at most 101 lines. Empty when there is none.
std::string helpEntryFromText(std::string_view text, std::string_view name);
// The call tip: the signature line of a name, or empty.
std::string callTip(std::string_view name);

}  // namespace corvane
