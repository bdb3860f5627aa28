// Comment stripping: one left-to-right walk with a current mode.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct TModalStr {
  std::string rBegin, rEnd, rAppend;
  int rSingle = 0;  // the mode number
};

// Strings ('...') and "{$...}" blocks are kept; "{...}", "(*...*)" and "//" to the
// line end are dropped (a line comment keeps its line break).
const std::vector<TModalStr>& defaultModalTable();
const std::set<int>& defaultKeptModes();

std::string GetModalStr(std::string_view source, const std::vector<TModalStr>& table,
                        const std::set<int>& kept);
inline std::string GetModalStr(std::string_view source) {
  return GetModalStr(source, defaultModalTable(), defaultKeptModes());
}

}  // namespace corvane
