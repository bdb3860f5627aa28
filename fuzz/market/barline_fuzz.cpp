// Any bytes as a bar line: parsing must not crash, and a failed parse gives the empty-line bar.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "market/barline.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  corvane::Price bar;
  const bool ok = corvane::ParseBarLine(line, 7, bar);
  if (bar.rIndex != 7) std::abort();
  if (!ok && (bar.Srq != 2020 || bar.Ssj != 930 || bar.Spk != 0 || bar.Scje != 0)) std::abort();
  corvane::SplitCommaText(line);
  return 0;
}
