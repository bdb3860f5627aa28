// Payload coding of service messages: MessagePack maps, zlib-compressed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "net/value.h"

namespace corvane::net {

// A compressed payload may not inflate beyond this.
inline constexpr std::size_t kMaxInflatedSize = 16u << 20;
// Nesting and element limits for decoding (a service message has a handful of keys).
inline constexpr std::size_t kMaxDepth = 32;
inline constexpr std::size_t kMaxElements = 100'000;

std::string packValue(const Value& v);
// One MessagePack value taking all of `bytes`. Throws ProtocolError(kBadMessage)
// on malformed input, trailing bytes, ext types or when a limit is passed.
Value unpackValue(std::string_view bytes);

// zlib stream (RFC 1950), default level.
std::string deflateZlib(std::string_view bytes);
// Throws ProtocolError(kBadCompression) on a corrupt or truncated stream, trailing
// bytes, or output above maxSize.
std::string inflateZlib(std::string_view bytes, std::size_t maxSize = kMaxInflatedSize);

// The whole payload coding. encodeMessage compresses; decodeMessage inflates.
std::string encodeMessage(const Value& message);
Value decodeMessage(std::string_view payload);
// Replies of the event-driven login travel without compression.
inline std::string encodePlainMessage(const Value& message) { return packValue(message); }
inline Value decodePlainMessage(std::string_view payload) { return unpackValue(payload); }

}  // namespace corvane::net
