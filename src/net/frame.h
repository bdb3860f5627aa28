// Frames of the remote service: a 10-byte header and a payload.
//   offset 0: tag 3344, 16-bit little-endian
//   offset 2: byte sum of the payload, 32-bit little-endian (wrapping)
//   offset 6: payload length, 32-bit big-endian
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace corvane::net {

inline constexpr std::uint16_t kFrameTag = 3344;
inline constexpr std::size_t kFrameHeaderSize = 10;
inline constexpr std::size_t kMaxPayload = 10'485'760;
inline constexpr std::size_t kSendPieceSize = 8'192;

std::uint32_t byteSum(std::string_view bytes);

struct FrameHeader {
  std::uint16_t tag = 0;
  std::uint32_t checksum = 0;
  std::uint32_t length = 0;
};

FrameHeader parseHeader(const char* header10);
std::string encodeHeader(std::string_view payload);

// Header + payload. Throws NetError (before anything is produced) when the
// payload exceeds kMaxPayload.
std::string encodeFrame(std::string_view payload);

// Writes one frame through `write` in pieces of at most kSendPieceSize bytes.
void sendFrame(std::string_view payload, const std::function<void(std::string_view)>& write);

// The blocking receive. `readExact(buf, n)` fills exactly n bytes or throws;
// `closeConnection()` drops the link.
//   bad tag          -> closeConnection(), ProtocolError kBadHeader
//   length > limit   -> closeConnection(), ProtocolError kBadLength
//   checksum differs -> NetError kBadChecksum; the link stays usable.
std::string receiveFrame(const std::function<void(char*, std::size_t)>& readExact,
                         const std::function<void()>& closeConnection);

// The buffered decoder of the event-driven connection: bytes go in as they
// arrive, whole payloads come out.
class FrameDecoder {
 public:
  enum class Status {
    NeedMore,     // wait for more bytes
    Message,      // *payload holds one payload
    Dropped,      // a frame with a wrong checksum was skipped
    Empty,        // a frame of length 0 was skipped (it yields no message)
    BadTag,       // protocol error: the stream cannot be resynchronised
    BadLength,    // protocol error: announced length above the limit
  };

  explicit FrameDecoder(std::size_t maxPayload = kMaxPayload) : maxPayload_(maxPayload) {}

  void feed(std::string_view bytes);
  // Call repeatedly after feed() until NeedMore (or a protocol error).
  Status next(std::string* payload);
  std::size_t buffered() const { return buffer_.size() - offset_; }
  // Bytes the decoder still waits for to finish the frame it has started (0 if none).
  std::size_t missing() const;

 private:
  void compact();
  std::string buffer_;
  std::size_t offset_ = 0;
  std::size_t maxPayload_;
  Status failure_ = Status::NeedMore;  // BadTag/BadLength once the stream broke
};

}  // namespace corvane::net
