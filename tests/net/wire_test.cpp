// Frames, MessagePack maps with dotted keys, and bounded zlib inflation.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "net/codec.h"
#include "net/frame.h"
#include "net/neterror.h"

using namespace corvane::net;

namespace {

// Gives a fixed byte string for a seed: each char keeps the low byte of one mt19937 draw, so equal
// seeds give equal payloads.
std::string randomBytes(std::size_t n, unsigned seed = 7) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

// A byte source over a string, as the blocking receive reads a socket.
struct Source {
  std::string data;
  std::size_t pos = 0;
  bool closed = false;
  std::string receive() {
    // The read callback must fill exactly n bytes or throw. The close callback only records that
    // receiveFrame asked for the connection to be dropped.
    return receiveFrame(
        [this](char* out, std::size_t n) {
          // Reads are all or nothing: a short stream throws before any byte is copied or pos
          // moves.
          if (pos + n > data.size()) throw NetError("eof");
          std::memcpy(out, data.data() + pos, n);
          pos += n;
        },
        [this] { closed = true; });
  }
};

// Returns what() of the first E thrown by f. Any other exception type propagates. "<no error>"
// turns a missing throw into a visible mismatch in EXPECT_EQ.
template <class E>
std::string errorText(const std::function<void()>& f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  }
  return "<no error>";
}

}  // namespace

TEST(Frame, HeaderLayout) {
  const std::string frame = encodeFrame(std::string("\x01\xff\x10", 3));
  ASSERT_EQ(frame.size(), 13u);
  EXPECT_EQ(frame.substr(0, 2), std::string("\x10\x0d", 2));                  // 3344 little-endian
  EXPECT_EQ(frame.substr(2, 4), std::string("\x10\x01\x00\x00", 4));          // 0x110 little-endian
  EXPECT_EQ(frame.substr(6, 4), std::string("\x00\x00\x00\x03", 4));          // length big-endian
  // 20,000,000 × 255 = 5.1e9 exceeds 2^32, so this checks that byteSum wraps modulo 2^32 rather
  // than saturating or widening.
  EXPECT_EQ(byteSum(std::string(20'000'000, '\xff')), static_cast<std::uint32_t>(20'000'000ull * 255));
}

TEST(Frame, SendsAtTheLimitInPiecesAndRefusesOneByteMore) {
  std::vector<std::size_t> pieces;
  auto write = [&](std::string_view p) { pieces.push_back(p.size()); };
  sendFrame(std::string(kMaxPayload, 'a'), write);
  // One write for the header, then one per full piece. Every piece equals kSendPieceSize, so
  // kMaxPayload must be a whole multiple of it.
  ASSERT_EQ(pieces.size(), 1 + kMaxPayload / kSendPieceSize);
  EXPECT_EQ(pieces.front(), kFrameHeaderSize);
  for (std::size_t i = 1; i < pieces.size(); ++i) EXPECT_EQ(pieces[i], kSendPieceSize);

  pieces.clear();
  EXPECT_EQ(errorText<NetError>([&] { sendFrame(std::string(kMaxPayload + 1, 'a'), write); }),
            "数据包太大,请在业务层分拆发送,最大数据包[10485760]!");
  EXPECT_TRUE(pieces.empty());
}

TEST(Frame, BlockingReceiveFailures) {
  const std::string good = encodeFrame("hello");
  {  // checksum off by one: refused, the stream stays in step
    std::string bad = good;
    // Bumping the low checksum byte leaves the length intact. The whole bad frame is still
    // consumed, so the next frame starts on its header and the connection stays open.
    bad[2] = static_cast<char>(bad[2] + 1);
    Source s{bad + good};
    EXPECT_EQ(errorText<NetError>([&] { s.receive(); }), "错误的数据包，校验失败!");
    EXPECT_FALSE(s.closed);
    EXPECT_EQ(s.receive(), "hello");
  }
  {
    // A wrong first header byte is a protocol error: the stream can no longer be trusted, so close
    // is called.
    Source s{"\x11\x0d" + good.substr(2)};
    EXPECT_EQ(errorText<ProtocolError>([&] { s.receive(); }), "错误的包头数据,断开与服务器的连接");
    EXPECT_TRUE(s.closed);
  }
  {
    std::string over = encodeHeader("");
    // Length bytes 6..9 are big-endian: 0x00A00001 = 10,485,761, one above the 10,485,760 limit.
    over[6] = 0, over[7] = static_cast<char>(0xA0), over[8] = 0, over[9] = 1;  // 10,485,761
    Source s{over};
    EXPECT_EQ(errorText<ProtocolError>([&] { s.receive(); }), "错误的数据,断开与服务器的连接");
    EXPECT_TRUE(s.closed);
  }
  {  // exactly the limit is accepted
    const std::string payload = randomBytes(kMaxPayload);
    Source s{encodeFrame(payload)};
    EXPECT_EQ(s.receive(), payload);
  }
}

TEST(FrameDecoder, BufferedStream) {
  const std::string a = encodeFrame("first"), b = encodeFrame("second");
  std::string corrupt = encodeFrame("third");
  corrupt.back() = static_cast<char>(corrupt.back() + 1);
  // The stream is a good frame, an empty-payload header (Empty), a frame whose last payload byte
  // breaks the checksum (Dropped), and another good frame.
  const std::string stream = a + encodeHeader("") + corrupt + b;

  // Byte by byte: every state boundary is crossed.
  FrameDecoder d;
  std::vector<std::string> got;
  std::vector<FrameDecoder::Status> events;
  for (char c : stream) {
    d.feed(std::string_view(&c, 1));
    std::string payload;
    // Drains every complete frame buffered so far. Feeding one byte at a time means header and
    // payload splits fall at every offset.
    for (auto st = d.next(&payload); st != FrameDecoder::Status::NeedMore; st = d.next(&payload)) {
      events.push_back(st);
      if (st == FrameDecoder::Status::Message) got.push_back(payload);
    }
  }
  EXPECT_EQ(got, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(events, (std::vector<FrameDecoder::Status>{FrameDecoder::Status::Message, FrameDecoder::Status::Empty,
                                                      FrameDecoder::Status::Dropped, FrameDecoder::Status::Message}));
  // Nothing is left over once all four frames are handled, so the dropped frame's payload was
  // discarded too.
  EXPECT_EQ(d.buffered(), 0u);
}

TEST(FrameDecoder, ProtocolErrors) {
  struct Case {
    std::string bytes;
    FrameDecoder::Status expected;
  } cases[] = {
      {"\x10\x0e", FrameDecoder::Status::BadTag},
      {std::string("\x10\x0d\0\0\0\0\x00\xA0\x00\x01", 10), FrameDecoder::Status::BadLength},
      {std::string("\x10\x0d\0\0\0\0\x00\xA0\x00\x00", 10), FrameDecoder::Status::NeedMore},  // the limit itself
      {std::string("\x10\x0d\0\0\0", 5), FrameDecoder::Status::NeedMore},
  };
  for (const auto& c : cases) {
    FrameDecoder d;
    d.feed(c.bytes);
    std::string payload;
    EXPECT_EQ(d.next(&payload), c.expected);
    if (c.expected != FrameDecoder::Status::NeedMore) {
      // A decoder that reported BadTag or BadLength keeps reporting it, even for a valid frame fed
      // afterwards.
      d.feed(encodeFrame("x"));  // a broken stream stays broken
      EXPECT_EQ(d.next(&payload), c.expected);
    }
  }
}

TEST(Codec, DottedKeysAreNestedMaps) {
  Value m;
  // A dotted key nests: "cmd.index" and "cmd.checksum" land in one "cmd" map with two entries.
  m.set("cmd.index", 203);
  m.set("cmd.checksum", true);
  m.set("fileName", "kvtlog\\kvtalice\\Log.mt3");
  m.set("data", Value::binary(std::string("\0\1\2", 3)));
  // 5e9 needs more than 32 bits and must round-trip without truncation.
  m.set("info.size", std::int64_t{5'000'000'000});

  const Value back = decodeMessage(encodeMessage(m));
  EXPECT_EQ(back, m);
  ASSERT_TRUE(back.find("cmd") && back.find("cmd")->isMap());
  EXPECT_EQ(back.find("cmd")->entries().size(), 2u);
  // Both the segment lookup and the nesting ignore letter case.
  EXPECT_EQ(back.getInt("CMD.Index"), 203);  // keys ignore case
  EXPECT_EQ(back.getInt("info.size"), 5'000'000'000);
  EXPECT_EQ(back.find("data")->kind(), Value::Kind::Bin);
  EXPECT_EQ(back.getString("missing.key", "def"), "def");
}

TEST(Codec, RejectsMalformedMessagePack) {
  // Each input must raise ProtocolError rather than crash, over-allocate or return a partial
  // value.
  const std::string cases[] = {
      "",                                      // nothing
      "\xc1",                                  // never used
      std::string("\x81\xa1k", 3),             // map value missing
      std::string("\xdd\xff\xff\xff\xff", 5),  // array of 4 billion announced in 5 bytes
      std::string("\xc7\x01\x05x", 4),         // ext type
      std::string("\x81\x90\x01", 3),          // array as key
      std::string("\x80\x80", 2),              // trailing bytes
      std::string(40, '\x91') + "\xc0",        // nested deeper than allowed
  };
  for (const auto& bytes : cases)
    EXPECT_THROW(unpackValue(bytes), ProtocolError) << "input size " << bytes.size();
}

TEST(Codec, InflationIsBounded) {
  const std::string zeros(kMaxInflatedSize, '\0');
  EXPECT_EQ(inflateZlib(deflateZlib(zeros)).size(), kMaxInflatedSize);
  const std::string bomb = deflateZlib(std::string(kMaxInflatedSize + 1, '\0'));
  EXPECT_LT(bomb.size(), 40'000u);
  EXPECT_EQ(errorText<ProtocolError>([&] { inflateZlib(bomb); }), msg::kBadCompression);

  const std::string good = deflateZlib("some text");
  // A truncated stream, trailing garbage and non-zlib input are each rejected.
  for (const std::string& bad : {good.substr(0, good.size() - 3), good + "x", std::string("not zlib")})
    EXPECT_THROW(inflateZlib(bad), ProtocolError);
  EXPECT_EQ(static_cast<unsigned char>(good[0]), 0x78);  // RFC 1950 header
}

// Whole doubles travel as integers, others as float64. A uint64 above the int64 range
// decodes to a double; packing it again must not go through a double -> uint64
// conversion of 2^64 (undefined; the sanitizer builds stop there).
TEST(Codec, DoublesAtTheIntegerLimitsPackAgain) {
  const struct {
    std::string wire;      // what arrives
    std::string repacked;  // what packing the decoded value gives
  } cases[] = {
      {std::string("\xcf\xff\xff\xff\xff\xff\xff\xff\xff", 9), std::string("\xcb\x43\xf0\x00\x00\x00\x00\x00\x00", 9)},
      {std::string("\xcf\x80\x00\x00\x00\x00\x00\x00\x00", 9), std::string("\xcf\x80\x00\x00\x00\x00\x00\x00\x00", 9)},
      {std::string("\xcb\xc3\xe0\x00\x00\x00\x00\x00\x00", 9), std::string("\xd3\x80\x00\x00\x00\x00\x00\x00\x00", 9)},
      {std::string("\xcb\xc3\xf0\x00\x00\x00\x00\x00\x00", 9), std::string("\xcb\xc3\xf0\x00\x00\x00\x00\x00\x00", 9)},
      {std::string("\xcb\x40\x08\x00\x00\x00\x00\x00\x00", 9), std::string("\x03", 1)},  // 3.0
      {std::string("\xcb\x3f\xf8\x00\x00\x00\x00\x00\x00", 9), std::string("\xcb\x3f\xf8\x00\x00\x00\x00\x00\x00", 9)},
      {std::string("\xcb\x7f\xf0\x00\x00\x00\x00\x00\x00", 9), std::string("\xcb\x7f\xf0\x00\x00\x00\x00\x00\x00", 9)},
  };
  for (const auto& c : cases) {
    const std::string packed = packValue(unpackValue(c.wire));
    EXPECT_EQ(packed, c.repacked) << "input byte 1: " << int(static_cast<unsigned char>(c.wire[1]));
    EXPECT_EQ(packValue(unpackValue(packed)), packed);
  }
  // The largest uint64 decodes to the nearest double, 2^64.
  EXPECT_EQ(unpackValue(std::string("\xcf\xff\xff\xff\xff\xff\xff\xff\xff", 9)).asDouble(), 18446744073709551616.0);
}
