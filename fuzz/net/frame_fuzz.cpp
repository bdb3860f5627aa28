// The buffered frame decoder and the blocking receive over arbitrary bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "net/frame.h"
#include "net/neterror.h"

using namespace corvane::net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the chunk size, 1 to 64. For example, 70 % 64 = 6 gives a step of 7. The
  // remaining bytes are the stream.
  const std::size_t step = 1 + data[0] % 64;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  FrameDecoder decoder(4096);
  for (std::size_t pos = 0; pos < bytes.size(); pos += step) {
    decoder.feed(std::string_view(bytes).substr(pos, step));
    std::string payload;
    // Drains every complete message after each chunk.
    for (;;) {
      const auto status = decoder.next(&payload);
      if (status == FrameDecoder::Status::Message) {
        const std::string again = encodeFrame(payload);  // what came out goes back in the same way
        FrameDecoder check;
        check.feed(again);
        std::string same;
        // Each payload, framed again and fed to a fresh decoder, must come back as the same single
        // message.
        if (check.next(&same) != FrameDecoder::Status::Message || same != payload) std::abort();
        continue;
      }
      if (status == FrameDecoder::Status::NeedMore) break;
      if (status == FrameDecoder::Status::BadTag || status == FrameDecoder::Status::BadLength) break;
    }
    // The buffered bytes must never exceed one maximum frame plus its header plus the last chunk.
    if (decoder.buffered() > 4096 + kFrameHeaderSize + step) std::abort();
  }

  std::size_t pos = 0;
  bool closed = false;
  // The second pass reads up to 16 frames through the blocking reader from the same bytes. The
  // reader throws NetError once the bytes run out.
  for (int frames = 0; frames < 16 && !closed; ++frames) {
    try {
      receiveFrame(
          [&](char* out, std::size_t n) {
            if (pos + n > bytes.size()) throw NetError("end of input");
            std::memcpy(out, bytes.data() + pos, n);
            pos += n;
          },
          [&] { closed = true; });
    } catch (const ProtocolError&) {
      // A ProtocolError is accepted only after the close callback has run.
      if (!closed) std::abort();
    } catch (const NetError&) {
      // Stops when the input is used up. Any other NetError goes on to the next frame.
      if (pos >= bytes.size()) break;
    }
  }
  return 0;
}
