// MD5 after RFC 1321, for short texts.
#include "formula/md5.h"

#include <cstring>

#include "common/text.h"

namespace corvane {
namespace {

constexpr std::uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// Every shift in kShift lies between 4 and 23, so neither shift here is by 0 or 32.
std::uint32_t rotl(std::uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

void block(std::uint32_t h[4], const unsigned char* p) {
  std::uint32_t m[16];
  // Sixteen 32-bit words are read little-endian from the 64-byte block.
  for (int i = 0; i < 16; ++i)
    m[i] = static_cast<std::uint32_t>(p[i * 4]) | static_cast<std::uint32_t>(p[i * 4 + 1]) << 8 |
           static_cast<std::uint32_t>(p[i * 4 + 2]) << 16 | static_cast<std::uint32_t>(p[i * 4 + 3]) << 24;
  std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
  for (int i = 0; i < 64; ++i) {
    std::uint32_t f;
    int g;
    // The four groups of 16 steps differ in mixing function and in the order of message words;
    // step 17, for example, uses word (5*17+1)%16 = 6.
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    std::uint32_t next = d;
    d = c;
    c = b;
    // The registers rotate one place per step: the new b is computed from the old a, and the old d
    // becomes a.
    b = b + rotl(a + f + kT[i] + m[g], kShift[i]);
    a = next;
  }
  // The block's result is added to the running state, wrapping modulo 2^32.
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The stored text as 16 digest bytes, when it has one of the accepted forms.
bool storedDigest(std::string_view s, Md5Digest& out) {
  if (s.size() == 32) {
    bool hex = true;
    for (int i = 0; i < 16 && hex; ++i) {
      int hi = hexValue(s[2 * i]), lo = hexValue(s[2 * i + 1]);
      hex = hi >= 0 && lo >= 0;
      // When a 32-character text is not all hex it falls through, and the UTF-8 reading below
      // writes `out` again from the start.
      out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    if (hex) return true;
  }
  if (s.size() == 16) {
    // Exactly 16 bytes are taken as the raw digest.
    std::memcpy(out.data(), s.data(), 16);
    return true;
  }
  // One UTF-8 character per byte value.
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++n) {
    // A 17th character fails at once, so a long text never writes past `out`.
    if (n == 16) return false;
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out[n] = c;
      i += 1;
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < s.size()) {
      // Only lead bytes C2 and C3 carry the values 0x80 to 0xFF: C3 A9 gives (3 << 6) | 0x29 =
      // 0xE9.
      out[n] = static_cast<std::uint8_t>(((c & 0x03) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F));
      i += 2;
    } else {
      return false;
    }
  }
  return n == 16;
}

}  // namespace

Md5Digest md5(std::string_view bytes) {
  std::uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  // Whole 64-byte blocks are hashed straight from the input; only the remainder is copied into
  // `tail`.
  std::size_t full = bytes.size() / 64;
  for (std::size_t i = 0; i < full; ++i) block(h, reinterpret_cast<const unsigned char*>(bytes.data()) + i * 64);
  unsigned char tail[128] = {};
  std::size_t rest = bytes.size() - full * 64;
  std::memcpy(tail, bytes.data() + full * 64, rest);
  tail[rest] = 0x80;
  // The 0x80 mark and the 8-byte length must fit after the remainder: up to 55 remaining bytes
  // need one block (55+1+8 = 64), while 56 to 63 need two.
  std::size_t tailLen = rest + 1 + 8 <= 64 ? 64 : 128;
  std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
  // The bit length goes into the last 8 bytes, low byte first.
  for (int i = 0; i < 8; ++i) tail[tailLen - 8 + i] = static_cast<unsigned char>(bits >> (8 * i));
  for (std::size_t off = 0; off < tailLen; off += 64) block(h, tail + off);
  Md5Digest out{};
  // The digest is the four state words, each written low byte first.
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) out[i * 4 + k] = static_cast<std::uint8_t>(h[i] >> (8 * k));
  return out;
}

std::string md5Hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (std::uint8_t b : md5(bytes)) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

// Any non-empty stored value asks for a password, even one storedDigest rejects; then no entered
// text matches.
bool formulaPasswordRequired(std::string_view stored) { return !stored.empty(); }

bool formulaPasswordMatches(std::string_view entered, std::string_view stored) {
  Md5Digest want{};
  if (!storedDigest(stored, want)) return false;
  // The entered text is hashed as GBK bytes, the same bytes formulaPasswordDigest hashes when a
  // password is stored.
  return md5(utf8ToGbk(entered)) == want;
}

// Produces 32 lower-case hex digits, one of the forms storedDigest accepts.
std::string formulaPasswordDigest(std::string_view password) { return md5Hex(utf8ToGbk(password)); }

}  // namespace corvane
