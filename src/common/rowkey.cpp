/*
 * Builds random identifiers: two draws from a per-thread Mersenne Twister give 32 hex digits
 * marked as a version-4 GUID, which newRowKey then strips and shortens.
 */
#include "common/rowkey.h"

#include <cstdint>
#include <random>

namespace corvane {
namespace {

std::mt19937_64& generator() {
  thread_local std::mt19937_64 gen([] {
    std::random_device rd;
    std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd()};
    return std::mt19937_64(seq);
  }());
  return gen;
}

std::string hexDigits() {
  static const char* hex = "0123456789ABCDEF";
  std::uint64_t hi = generator()(), lo = generator()();
  // Bits 12-15 of hi become string digit 12, so the third group of the GUID always starts with
  // '4'.
  hi = (hi & ~0xF000ULL) | 0x4000ULL;                        // version 4
  lo = (lo & ~(0xC0ULL << 56)) | (0x80ULL << 56);            // variant 10xx
  std::string out(32, '0');
  for (int i = 0; i < 16; ++i) out[i] = hex[(hi >> (60 - 4 * i)) & 0xF];
  for (int i = 0; i < 16; ++i) out[16 + i] = hex[(lo >> (60 - 4 * i)) & 0xF];
  return out;
}

}  // namespace

std::string newGuidText() {
  std::string d = hexDigits();
  return "{" + d.substr(0, 8) + "-" + d.substr(8, 4) + "-" + d.substr(12, 4) + "-" + d.substr(16, 4) + "-" +
         d.substr(20, 12) + "}";
}

std::string newRowKey() {
  std::string guid = newGuidText();
  std::string key;
  key.reserve(27);
  // Characters 1 to 31 hold 27 digits and four hyphens, stopping seven digits into the last group.
  for (char c : guid.substr(1, 31))
    if (c != '-') key += c;
  return key;
}

}  // namespace corvane
