// Bounded zlib inflation and whole message decoding.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/codec.h"
#include "net/neterror.h"

using namespace corvane::net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    // The output is capped at 64 KiB, and a longer result aborts. A ProtocolError counts as a
    // normal refusal.
    const std::string out = inflateZlib(bytes, 64 * 1024);
    if (out.size() > 64 * 1024) std::abort();
  } catch (const ProtocolError&) {
  }
  try {
    // Only a ProtocolError may leave whole-message decoding.
    decodeMessage(bytes);
  } catch (const ProtocolError&) {
  }
  return 0;
}
