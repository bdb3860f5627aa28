// Any bytes as a bar line: parsing must not crash, a failed parse gives the empty-line bar,
// and the shortcut for plain lines must agree with the general field rules.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "market/barline.h"

namespace {

bool sameBar(const corvane::Price& a, const corvane::Price& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  corvane::Price bar, general;
  const bool ok = corvane::ParseBarLine(text, 7, bar);
  if (bar.rIndex != 7) std::abort();
  if (!ok && (bar.Srq != 2020 || bar.Ssj != 930 || bar.Spk != 0 || bar.Scje != 0)) std::abort();
  if (corvane::detail::ParseBarLineGeneral(text, 7, general) != ok || !sameBar(bar, general)) std::abort();
  corvane::SplitCommaText(text);

  // The same bytes as a whole file: one bar per line, each as ParseBarLine gives it.
  std::vector<corvane::Price> bars;
  int malformed = 0;
  corvane::ParseBarText(text, bars, [&](int) { ++malformed; });
  std::size_t start = 0, line = 0;
  for (std::size_t i = 0; i <= size && line < bars.size(); ++i) {
    if (i < size && text[i] != '\r' && text[i] != '\n') continue;
    corvane::Price one;
    corvane::ParseBarLine(text.substr(start, i - start), static_cast<int>(line), one);
    if (!sameBar(one, bars[line])) std::abort();
    ++line;
    if (i < size && text[i] == '\r' && i + 1 < size && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (line != bars.size()) std::abort();
  return 0;
}
