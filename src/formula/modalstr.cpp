#include "formula/modalstr.h"

namespace corvane {

const std::vector<TModalStr>& defaultModalTable() {
  static const std::vector<TModalStr> table = {
      {"'", "'", "", 1},
      {"{$", "}", "", 2},
      {"{", "}", "", 3},
      {"(*", "*)", "", 4},
      {"//", "\r\n", "\r\n", 5},
  };
  return table;
}

const std::set<int>& defaultKeptModes() {
  static const std::set<int> kept = {0, 1, 2};
  return kept;
}

std::string GetModalStr(std::string_view source, const std::vector<TModalStr>& table,
                        const std::set<int>& kept) {
  std::string out;
  out.reserve(source.size());
  const TModalStr* mode = nullptr;  // null: plain text
  std::size_t i = 0;
  while (i < source.size()) {
    std::string_view rest = source.substr(i);
    if (!mode) {
      const TModalStr* hit = nullptr;
      for (const auto& row : table)
        if (!row.rBegin.empty() && rest.starts_with(row.rBegin)) { hit = &row; break; }
      if (hit) {
        mode = hit;
        if (kept.count(hit->rSingle)) out += hit->rBegin;
        i += hit->rBegin.size();
      } else {
        out += source[i++];
      }
      continue;
    }
    bool keep = kept.count(mode->rSingle) > 0;
    if (!mode->rEnd.empty() && rest.starts_with(mode->rEnd)) {
      out += keep ? mode->rEnd : mode->rAppend;
      i += mode->rEnd.size();
      mode = nullptr;
    } else {
      if (keep) out += source[i];
      ++i;
    }
  }
  return out;
}

}  // namespace corvane
