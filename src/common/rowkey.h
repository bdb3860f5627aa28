// Row keys: a fresh random GUID's text without braces and hyphens, cut to 27
// upper-case hexadecimal digits (its last five digits dropped).
#pragma once

#include <string>

namespace corvane {

std::string newGuidText();  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
std::string newRowKey();    // 27 upper-case hex digits

}  // namespace corvane
