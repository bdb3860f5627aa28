// Any bytes as a text file: decoding (GBK, or UTF-8/UTF-16 by byte-order mark) gives
// valid UTF-8, and what decodes encodes and decodes again to the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/text.h"

namespace {

// Strict UTF-8: shortest forms, no surrogates, nothing above U+10FFFF.
bool validUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int extra;
    char32_t cp, min;
    if (c < 0x80) { ++i; continue; }
    if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; min = 0x10000; }
    else return false;
    if (i + extra >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = cp << 6 | (d & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = decodeText(bytes);
  if (!validUtf8(text)) std::abort();

  // The encodings with a byte-order mark carry every character.
  for (TextEncoding e : {TextEncoding::Utf8, TextEncoding::Utf16LE, TextEncoding::Utf16BE}) {
    const std::string encoded = encodeText(text, e);
    if (detectBom(encoded) != e || decodeText(encoded) != text) std::abort();
  }
  // GBK loses what it cannot hold ('?'), once: the second round changes nothing. Read
  // back without the mark test: GBK bytes may start like a UTF-8 mark (EF BB BF).
  const std::string gbk = encodeText(text, TextEncoding::Gbk);
  const std::string back = gbkToUtf8(gbk);
  if (!validUtf8(back) || utf8ToGbk(back) != gbk) std::abort();

  // Any bytes taken as UTF-8 (the raw converters see such from other sources).
  if (!validUtf8(utf16ToUtf8(utf8ToUtf16(bytes)))) std::abort();
  (void)utf8ToGbk(bytes);

  std::size_t lines = 0;
  forEachLine(text, [&](std::string_view line, std::size_t) {
    if (line.find_first_of("\r\n") != std::string_view::npos) std::abort();
    ++lines;
  });
  if (lines != splitLines(text).size()) std::abort();
  return 0;
}
