/*
 * Turns Value trees into service payloads and back. packInto writes MessagePack through
 * msgpack-cxx with its own handling of doubles, and deflateZlib compresses the result. The reverse
 * path inflates under a size cap and lets msgpack-cxx drive ValueBuilder, which rebuilds the tree
 * under depth and element limits. encodeMessage and decodeMessage chain the two stages, and bad
 * input surfaces as ProtocolError.
 */
#include "net/codec.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include <zlib.h>

#include <msgpack.hpp>

#include "net/neterror.h"

namespace corvane::net {

namespace {

// msgpack-cxx's pack_double writes whole numbers as integers, but its range test
// lets 2^64 (a uint64 above the int64 range decodes to that double) into a
// double -> uint64 conversion, which is undefined. Same bytes here, safe bounds.
void packDouble(msgpack::packer<msgpack::sbuffer>& pk, msgpack::sbuffer& buffer, double d) {
  constexpr double kTwo63 = 9223372036854775808.0, kTwo64 = 18446744073709551616.0;
  // Whole numbers in [0, 2^64) go out as unsigned integers, so 3.0 becomes uint 3. -0.0 also
  // passes this test and goes out as 0.
  if (d >= 0 && d < kTwo64 && d == std::trunc(d)) {
    pk.pack_uint64(static_cast<std::uint64_t>(d));
    return;
  }
  // Negative whole numbers down to -2^63 go out as int64, so -2.0 becomes -2.
  if (d < 0 && d >= -kTwo63 && d == std::trunc(d)) {
    pk.pack_int64(static_cast<std::int64_t>(d));
    return;
  }
  // Fractions, NaN, infinities and anything at or beyond 2^64 are written by hand: the MessagePack
  // float64 marker 0xcb, then the eight bytes of the bit pattern, most significant first.
  const auto bits = std::bit_cast<std::uint64_t>(d);
  char out[9];
  out[0] = static_cast<char>(0xcb);
  for (int i = 0; i < 8; ++i) out[1 + i] = static_cast<char>(bits >> (56 - 8 * i));
  buffer.write(out, sizeof out);
}

void packInto(msgpack::packer<msgpack::sbuffer>& pk, msgpack::sbuffer& buffer, const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Nil: pk.pack_nil(); break;
    case Value::Kind::Bool: v.asBool() ? pk.pack_true() : pk.pack_false(); break;
    case Value::Kind::Int: pk.pack_int64(v.asInt()); break;
    case Value::Kind::Double: packDouble(pk, buffer, v.asDouble()); break;
    case Value::Kind::Str:
      pk.pack_str(static_cast<uint32_t>(v.bytes().size()));
      pk.pack_str_body(v.bytes().data(), static_cast<uint32_t>(v.bytes().size()));
      break;
    case Value::Kind::Bin:
      pk.pack_bin(static_cast<uint32_t>(v.bytes().size()));
      pk.pack_bin_body(v.bytes().data(), static_cast<uint32_t>(v.bytes().size()));
      break;
    case Value::Kind::Array:
      pk.pack_array(static_cast<uint32_t>(v.items().size()));
      for (const Value& item : v.items()) packInto(pk, buffer, item);
      break;
    case Value::Kind::Map:
      pk.pack_map(static_cast<uint32_t>(v.entries().size()));
      // Map keys are always written as strings.
      for (const auto& [key, item] : v.entries()) {
        pk.pack_str(static_cast<uint32_t>(key.size()));
        pk.pack_str_body(key.data(), static_cast<uint32_t>(key.size()));
        packInto(pk, buffer, item);
      }
      break;
  }
}

// Builds a Value tree while msgpack-cxx parses. Containers are created when the
// parser announces them; counts are checked against the bytes left and the
// element budget before anything is reserved.
class ValueBuilder {
 public:
  explicit ValueBuilder(std::size_t inputSize) : inputSize_(inputSize) {}
  Value result;

  bool visit_nil() { return put(Value()); }
  bool visit_boolean(bool b) { return put(Value(b)); }
  bool visit_positive_integer(uint64_t u) {
    // An unsigned value above INT64_MAX becomes a double: 2^63 arrives as 9223372036854775808.0,
    // which packDouble writes back as uint64.
    return put(u > static_cast<uint64_t>(INT64_MAX) ? Value(static_cast<double>(u))
                                                    : Value(static_cast<std::int64_t>(u)));
  }
  bool visit_negative_integer(int64_t i) { return put(Value(static_cast<std::int64_t>(i))); }
  bool visit_float32(float f) { return put(Value(static_cast<double>(f))); }
  bool visit_float64(double d) { return put(Value(d)); }
  bool visit_str(const char* p, uint32_t n) { return put(Value(std::string(p, n))); }
  bool visit_bin(const char* p, uint32_t n) { return put(Value::binary(std::string(p, n))); }
  // Returning false stops the parse, so an ext type makes unpackValue throw.
  bool visit_ext(const char*, uint32_t) { return false; }

  bool start_array(uint32_t n) { return open(Value::array(), n); }
  bool start_array_item() { return true; }
  bool end_array_item() { return true; }
  bool end_array() { return close(); }
  bool start_map(uint32_t n) { return open(Value::map(), n); }
  bool start_map_key() { inKey_ = true; return true; }
  bool end_map_key() { inKey_ = false; return true; }
  bool start_map_value() { return true; }
  bool end_map_value() { return true; }
  bool end_map() { return close(); }
  void parse_error(size_t, size_t) {}
  void insufficient_bytes(size_t, size_t) {}
  bool referenced() const { return false; }
  void set_referenced(bool) {}

 private:
  // Each scalar and container placed adds one, and the running total is capped at kMaxElements.
  bool count(std::size_t n) {
    elements_ += n;
    return elements_ <= kMaxElements;
  }

  // Places a finished scalar (or container) where the parser is.
  bool put(Value v) {
    if (!count(1)) return false;
    if (stack_.empty()) {
      result = std::move(v);
      return true;
    }
    Value* top = stack_.back();
    if (top->kind() == Value::Kind::Array) {
      top->items().push_back(std::move(v));
      return true;
    }
    if (inKey_) {  // keys are texts; integer keys are accepted as their decimal text
      if (v.kind() != Value::Kind::Str && v.kind() != Value::Kind::Int) return false;
      top->entries().emplace_back(v.asString(), Value());
      return true;
    }
    if (top->entries().empty()) return false;
    top->entries().back().second = std::move(v);
    return true;
  }

  bool open(Value container, uint32_t n) {
    // An announced count is only pre-checked here, not added, because each child counts itself in
    // put as it arrives. A count above the input size is refused, since every element takes at
    // least one byte.
    if (stack_.size() >= kMaxDepth || n > inputSize_ || elements_ + n > kMaxElements) return false;
    if (inKey_) return false;
    if (!put(std::move(container))) return false;
    // put has just placed the container, so it is result at the root, and otherwise the last array
    // item or the value of the last map entry.
    Value* placed = &result;
    if (!stack_.empty()) {
      Value* top = stack_.back();
      placed = top->kind() == Value::Kind::Array ? &top->items().back() : &top->entries().back().second;
    }
    // The stored pointers stay valid because only the container on top is appended to. Its
    // parents' vectors cannot grow, and so cannot reallocate, until it is popped.
    stack_.push_back(placed);
    return true;
  }

  bool close() {
    // An end with no open container is refused.
    if (stack_.empty()) return false;
    stack_.pop_back();
    return true;
  }

  std::size_t inputSize_;
  std::size_t elements_ = 0;
  bool inKey_ = false;
  std::vector<Value*> stack_;
};

}  // namespace

std::string packValue(const Value& v) {
  msgpack::sbuffer buffer;
  msgpack::packer<msgpack::sbuffer> pk(buffer);
  packInto(pk, buffer, v);
  return std::string(buffer.data(), buffer.size());
}

Value unpackValue(std::string_view bytes) {
  ValueBuilder builder(bytes.size());
  std::size_t offset = 0;
  bool ok = false;
  try {
    // Empty input is refused before parsing, and any exception from the parser counts as malformed
    // input.
    ok = !bytes.empty() && msgpack::parse(bytes.data(), bytes.size(), offset, builder);
  } catch (const std::exception&) {
    ok = false;
  }
  // offset must reach the end, so bytes after one complete value are refused.
  if (!ok || offset != bytes.size()) throw ProtocolError(msg::kBadMessage);
  return std::move(builder.result);
}

std::string deflateZlib(std::string_view bytes) {
  // compressBound gives the worst-case size, so one compress2 call always fits. bound then
  // receives the real length, which trims the output.
  uLongf bound = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(bound, '\0');
  const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &bound,
                           reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()),
                           Z_DEFAULT_COMPRESSION);
  if (rc != Z_OK) throw NetError(msg::kBadCompression);
  out.resize(bound);
  return out;
}

std::string inflateZlib(std::string_view bytes, std::size_t maxSize) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw NetError(msg::kBadCompression);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  zs.avail_in = static_cast<uInt>(bytes.size());
  std::string out;
  char chunk[65536];
  int rc = Z_OK;
  while (rc == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef*>(chunk);
    zs.avail_out = sizeof chunk;
    rc = inflate(&zs, Z_NO_FLUSH);
    const std::size_t produced = sizeof chunk - zs.avail_out;
    // A chunk that would pass maxSize is dropped and the result is forced to an error, so an
    // oversized payload fails without the output growing further.
    if (out.size() + produced > maxSize) rc = Z_MEM_ERROR;
    else out.append(chunk, produced);
    if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;  // truncated stream
  }
  // Success needs the end of the zlib stream with no input left over, so bytes after the stream
  // fail. inflateEnd runs before the throw to release zlib's state.
  const bool complete = rc == Z_STREAM_END && zs.avail_in == 0;
  inflateEnd(&zs);
  if (!complete) throw ProtocolError(msg::kBadCompression);
  return out;
}

// Packs, then compresses. decodeMessage reverses this, and each stage applies its own limits.
std::string encodeMessage(const Value& message) { return deflateZlib(packValue(message)); }

Value decodeMessage(std::string_view payload) { return unpackValue(inflateZlib(payload)); }

}  // namespace corvane::net
