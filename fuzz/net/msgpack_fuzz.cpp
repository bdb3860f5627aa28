// MessagePack decoding into service values.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/codec.h"
#include "net/neterror.h"

using namespace corvane::net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Value v;
  try {
    v = unpackValue(bytes);
  } catch (const ProtocolError&) {
    return 0;
  }
  // What decodes packs again to something that decodes to the same packing.
  const std::string packed = packValue(v);
  if (packValue(unpackValue(packed)) != packed) std::abort();
  (void)v.getInt("cmd.index");
  (void)v.getString("__result.data");
  return 0;
}
