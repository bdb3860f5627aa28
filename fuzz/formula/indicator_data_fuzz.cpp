// Fuzz target: any bytes as a raw indicator data file. The reader must refuse
// or accept without reading outside the bytes; an accepted file is installed
// in a formula object (its formula compiled and run) and written back.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/messages.h"
#include "formula/indicator_data.h"
#include "formula/tgs.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static NullSink sink;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  IndicatorData decoded;
  if (!decodeIndicatorData(bytes, decoded)) return 0;

  // What was read writes a file that reads back the same.
  std::string again = encodeIndicatorData(decoded);
  IndicatorData reread;
  if (!decodeIndicatorData(again, reread) || encodeIndicatorData(reread) != again) __builtin_trap();

  TGS gs;
  gs.sink = &sink;
  for (const auto& [name, values] : decoded.series)
    gs.AddAll(name, values.data(), static_cast<int>(values.size()));
  if (gs.SetProgText(decoded.text)) gs.Run();
  IndicatorData round = indicatorDataOf(gs);
  (void)encodeIndicatorData(round);
  return 0;
}
