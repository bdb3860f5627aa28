/*
 * Builds and reads frames. encodeHeader writes the 10-byte header, encodeFrame and sendFrame
 * produce whole frames, receiveFrame reads one over a blocking link, and FrameDecoder takes bytes
 * as they arrive and yields payloads. Both readers check the tag as soon as two bytes are there,
 * and they check the length before waiting for the payload.
 */
#include "net/frame.h"

#include <cstring>

#include "net/neterror.h"

namespace corvane::net {

namespace msg {
std::string payloadTooLarge() {
  return "数据包太大,请在业务层分拆发送,最大数据包[" + std::to_string(kMaxPayload) + "]!";
}
std::string remoteFileMissing(const std::string& remote) { return "远程文件[" + remote + "]不存在!"; }
std::string localFileMissing(const std::string& path) { return "指定的文件[" + path + "]不存在"; }
}  // namespace msg

std::uint32_t byteSum(std::string_view bytes) {
  std::uint32_t sum = 0;
  // The sum wraps modulo 2^32 through unsigned overflow; "AB" sums to 65 + 66 = 131.
  for (unsigned char c : bytes) sum += c;
  return sum;
}

namespace {
std::uint16_t parseTag(const char* h) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(h[0]) | (static_cast<unsigned char>(h[1]) << 8));
}
}  // namespace

FrameHeader parseHeader(const char* h) {
  auto b = [h](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(h[i])); };
  FrameHeader header;
  header.tag = static_cast<std::uint16_t>(b(0) | (b(1) << 8));
  header.checksum = b(2) | (b(3) << 8) | (b(4) << 16) | (b(5) << 24);
  header.length = (b(6) << 24) | (b(7) << 16) | (b(8) << 8) | b(9);
  return header;
}

std::string encodeHeader(std::string_view payload) {
  const std::uint32_t sum = byteSum(payload);
  const auto len = static_cast<std::uint32_t>(payload.size());
  std::string h(kFrameHeaderSize, '\0');
  // For "AB" the header in hex is 10 0D, 83 00 00 00, 00 00 00 02: the tag and checksum go low
  // byte first, the length high byte first.
  h[0] = static_cast<char>(kFrameTag & 0xFF);
  h[1] = static_cast<char>(kFrameTag >> 8);
  for (int i = 0; i < 4; ++i) h[2 + i] = static_cast<char>((sum >> (8 * i)) & 0xFF);
  for (int i = 0; i < 4; ++i) h[6 + i] = static_cast<char>((len >> (8 * (3 - i))) & 0xFF);
  return h;
}

std::string encodeFrame(std::string_view payload) {
  if (payload.size() > kMaxPayload) throw NetError(msg::payloadTooLarge());
  std::string frame = encodeHeader(payload);
  frame.append(payload);
  return frame;
}

void sendFrame(std::string_view payload, const std::function<void(std::string_view)>& write) {
  if (payload.size() > kMaxPayload) throw NetError(msg::payloadTooLarge());
  write(encodeHeader(payload));
  // A 20000-byte payload goes out after the header as 8192, 8192 and 3616 bytes.
  for (std::size_t pos = 0; pos < payload.size(); pos += kSendPieceSize)
    write(payload.substr(pos, kSendPieceSize));
}

std::string receiveFrame(const std::function<void(char*, std::size_t)>& readExact,
                         const std::function<void()>& closeConnection) {
  char h[kFrameHeaderSize];
  // Only the tag is read first, so a wrong stream is dropped without waiting for eight more bytes.
  readExact(h, 2);
  if (parseTag(h) != kFrameTag) {
    closeConnection();
    throw ProtocolError(msg::kBadHeader);
  }
  readExact(h + 2, kFrameHeaderSize - 2);
  const FrameHeader header = parseHeader(h);
  if (header.length > kMaxPayload) {
    closeConnection();
    throw ProtocolError(msg::kBadLength);
  }
  std::string payload(header.length, '\0');
  if (header.length > 0) readExact(payload.data(), payload.size());
  // The whole payload has been consumed, so a checksum error leaves the next frame aligned and the
  // link open.
  if (byteSum(payload) != header.checksum) throw NetError(msg::kBadChecksum);
  return payload;
}

void FrameDecoder::feed(std::string_view bytes) {
  if (failure_ != Status::NeedMore) return;
  // Consumed bytes are discarded before appending, so the buffer holds only unread data; after a
  // protocol error, input is ignored.
  compact();
  buffer_.append(bytes);
}

std::size_t FrameDecoder::missing() const {
  const std::size_t have = buffer_.size() - offset_;
  if (have == 0) return 0;
  // Before the header is complete, only the header's missing bytes are counted: holding 4 bytes
  // gives 6.
  if (have < kFrameHeaderSize) return kFrameHeaderSize - have;
  const FrameHeader h = parseHeader(buffer_.data() + offset_);
  const std::size_t total = kFrameHeaderSize + h.length;
  return total > have ? total - have : 0;
}

void FrameDecoder::compact() {
  if (offset_ == 0) return;
  buffer_.erase(0, offset_);
  offset_ = 0;
}

FrameDecoder::Status FrameDecoder::next(std::string* payload) {
  if (failure_ != Status::NeedMore) return failure_;
  const std::size_t have = buffer_.size() - offset_;
  const char* p = buffer_.data() + offset_;
  if (have >= 2 && parseTag(p) != kFrameTag) {
    // The failure is kept, and every later call returns it without looking at the buffer.
    return failure_ = Status::BadTag;
  }
  if (have < kFrameHeaderSize) return Status::NeedMore;
  const FrameHeader h = parseHeader(p);
  if (h.length > maxPayload_) {
    return failure_ = Status::BadLength;
  }
  if (have < kFrameHeaderSize + h.length) return Status::NeedMore;
  std::string_view body(p + kFrameHeaderSize, h.length);
  // The offset passes the frame before the empty and checksum cases return, so a skipped frame is
  // not seen again.
  offset_ += kFrameHeaderSize + h.length;
  if (h.length == 0) return Status::Empty;
  if (byteSum(body) != h.checksum) return Status::Dropped;
  payload->assign(body);
  return Status::Message;
}

}  // namespace corvane::net
