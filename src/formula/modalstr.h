// Comment stripping for the compiler and the runtime's own reading of formula text.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

// Strings ('...') and "{$...}" blocks are kept; "{...}", "(*...*)" and "//" up
// to the CR LF are dropped (a line comment keeps its CR LF). A '"' does not
// shield a comment opening here.
std::string GetModalStr(std::string_view source);

}  // namespace corvane
