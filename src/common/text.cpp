/*
 * Converts between the byte encodings of text files and UTF-8, the form all text takes in memory.
 * decodeText picks a decoder from the byte-order mark: GBK goes through a per-thread iconv
 * Converter, and UTF-16 through hand-written surrogate handling. encodeText goes the other way,
 * and both directions meet at nextUtf8 and appendUtf8. Whole-file helpers read and write bytes,
 * and readTextLines and writeTextLines add decoding, line splitting, and GBK output with CR LF.
 */
#include "common/text.h"

#include "common/errortext.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>

namespace corvane {
namespace {

// Lets the GBK paths skip iconv entirely, since ASCII bytes mean the same in GBK and UTF-8.
bool isAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// Writes the shortest form; for example U+00E9 becomes C3 A9 and U+20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one UTF-8 sequence at s[i]. Anything but a shortest-form sequence of a
// Unicode scalar value (a cut or overlong sequence, a surrogate, a code above
// U+10FFFF) yields U+FFFD and advances one byte.
char32_t nextUtf8(std::string_view s, std::size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  // Lead bytes 110xxxxx, 1110xxxx and 11110xxx announce one, two or three continuation bytes; a
  // stray continuation byte or F8-FF gets -1.
  int extra = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  if (extra < 0 || i + extra >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  // Keeps the lead byte's payload bits, masked with 0x1F, 0x0F or 0x07 for one, two or three extra
  // bytes.
  char32_t cp = c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned char d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (d & 0x3F);
  }
  constexpr char32_t kShortest[] = {0, 0x80, 0x800, 0x10000};
  // C0 80, for instance, decodes to 0, which is below 0x80, so this overlong NUL is rejected.
  if (cp < kShortest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
    ++i;
    return 0xFFFD;
  }
  i += extra + 1;
  return cp;
}

// UTF-8 from a file that announced it: valid text as it is, each bad byte as U+FFFD
// (as undecodable GBK is), so nothing downstream meets malformed UTF-8.
std::string validatedUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t at = i;
    // A genuine U+FFFD consumes three bytes, so a one-byte advance marks the first invalid byte;
    // the valid prefix before it is copied whole.
    if (nextUtf8(s, i) == 0xFFFD && i - at == 1) {  // a real U+FFFD takes three bytes
      i = at;
      break;
    }
  }
  std::string out(s.substr(0, i));
  while (i < s.size()) appendUtf8(out, nextUtf8(s, i));
  return out;
}

// iconv descriptors are not thread-safe; each conversion opens its own pair lazily per thread.
class Converter {
 public:
  // iconv_open signals failure with (iconv_t)-1, which ok() and the destructor test for.
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // Converts as much as possible; on an invalid sequence calls onBad(byteOffset) which
  // appends a substitute and returns how many input bytes to skip.
  template <class OnBad>
  std::string run(std::string_view in, OnBad onBad) {
    std::string out;
    out.reserve(in.size() * 2);
    // Clears any shift state left on this descriptor by the previous conversion.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    char buf[4096];
    while (left > 0) {
      char* dst = buf;
      std::size_t room = sizeof buf;
      std::size_t rc = iconv(cd_, &src, &left, &dst, &room);
      out.append(buf, static_cast<std::size_t>(dst - buf));
      if (rc == static_cast<std::size_t>(-1)) {
        // E2BIG only means the 4096-byte buffer filled; what fit was already appended, so
        // conversion simply resumes.
        if (errno == E2BIG) continue;
        std::size_t skip = onBad(out, std::string_view(src, left));
        if (skip > left) skip = left;
        src += skip;
        left -= skip;
        // The descriptor is reset after the bad sequence so that leftover state does not affect
        // the next bytes.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    return out;
  }

 private:
  iconv_t cd_;
};

Converter& gbkDecoder() {
  // Thread-local, so each thread opens its own descriptor on first use and none is shared.
  thread_local Converter c("UTF-8", "GBK");
  return c;
}
Converter& gbkEncoder() {
  thread_local Converter c("GBK", "UTF-8");
  return c;
}

}  // namespace

TextEncoding detectBom(std::string_view b, std::size_t* bomLength) {
  auto set = [&](std::size_t n, TextEncoding e) {
    if (bomLength) *bomLength = n;
    return e;
  };
  // Without a mark the text is taken as GBK and bomLength is set to 0.
  if (b.size() >= 3 && b.substr(0, 3) == "\xEF\xBB\xBF") return set(3, TextEncoding::Utf8);
  if (b.size() >= 2 && b.substr(0, 2) == "\xFF\xFE") return set(2, TextEncoding::Utf16LE);
  if (b.size() >= 2 && b.substr(0, 2) == "\xFE\xFF") return set(2, TextEncoding::Utf16BE);
  return set(0, TextEncoding::Gbk);
}

std::string gbkToUtf8(std::string_view gbk) {
  if (isAscii(gbk)) return std::string(gbk);
  auto& conv = gbkDecoder();
  if (!conv.ok()) return std::string(gbk);
  // Every undecodable byte becomes one U+FFFD, and conversion resumes at the next byte.
  return conv.run(gbk, [](std::string& out, std::string_view) {
    appendUtf8(out, 0xFFFD);
    return std::size_t{1};
  });
}

std::string utf8ToGbk(std::string_view utf8) {
  if (isAscii(utf8)) return std::string(utf8);
  auto& conv = gbkEncoder();
  if (!conv.ok()) return std::string(utf8);
  return conv.run(utf8, [](std::string& out, std::string_view rest) {
    out += '?';
    std::size_t i = 0;
    // rest starts at the unencodable character, so nextUtf8 moves past all of its bytes, or past
    // one byte if it is malformed.
    nextUtf8(rest, i);  // skip one whole character
    return i;
  });
}

std::u16string utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = nextUtf8(s, i);
    // For example, U+1F600 leaves 0xF600 and yields the pair D83D DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      // In reverse, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600; a surrogate without
      // its partner becomes U+FFFD.
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    appendUtf8(out, c);
  }
  return out;
}

std::string decodeText(std::string_view bytes) {
  std::size_t bom = 0;
  switch (detectBom(bytes, &bom)) {
    case TextEncoding::Utf8:
      return validatedUtf8(bytes.substr(bom));
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
      // Called again because both UTF-16 cases share this branch and must know which mark was
      // found.
      bool le = detectBom(bytes) == TextEncoding::Utf16LE;
      std::u16string units;
      units.reserve((bytes.size() - bom) / 2);
      for (std::size_t i = bom; i + 1 < bytes.size(); i += 2) {
        auto lo = static_cast<unsigned char>(bytes[i]), hi = static_cast<unsigned char>(bytes[i + 1]);
        // After an FF FE mark, bytes 41 00 give unit 0x0041; read big-endian, the same bytes would
        // give 0x4100.
        units += static_cast<char16_t>(le ? (hi << 8 | lo) : (lo << 8 | hi));
      }
      if ((bytes.size() - bom) % 2) units += u'\uFFFD';  // a lone last byte
      return utf16ToUtf8(units);
    }
    case TextEncoding::Gbk:
      break;
  }
  return gbkToUtf8(bytes);
}

std::string encodeText(std::string_view utf8, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Gbk:
      return utf8ToGbk(utf8);
    case TextEncoding::Utf8:
      return "\xEF\xBB\xBF" + std::string(utf8);
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
      bool le = encoding == TextEncoding::Utf16LE;
      std::string out = le ? "\xFF\xFE" : "\xFE\xFF";
      for (char16_t u : utf8ToUtf16(utf8)) {
        char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        out += le ? lo : hi;
        out += le ? hi : lo;
      }
      return out;
    }
  }
  return std::string(utf8);
}

// The views point into text, which must outlive the returned vector.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  forEachLine(text, [&](std::string_view line, std::size_t) { lines.push_back(line); });
  return lines;
}

bool readFileBytes(const std::filesystem::path& path, std::string& out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = fileOpenFailedText(path, std::error_code(errno, std::generic_category()));
    return false;
  }
  // The size comes from seeking to the end; tellg returns -1 when that fails.
  in.seekg(0, std::ios::end);
  auto size = in.tellg();
  if (size < 0) {
    if (error) *error = fileReadFailedText(path);
    return false;
  }
  out.resize(static_cast<std::size_t>(size));
  in.seekg(0);
  in.read(out.data(), size);
  if (in.gcount() != size) {
    // On a short read, out keeps only the bytes actually read.
    out.resize(static_cast<std::size_t>(in.gcount()));
    if (error) *error = fileReadFailedText(path);
    return false;
  }
  return true;
}

bool writeFileBytes(const std::filesystem::path& path, std::string_view bytes, std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // close() flushes the stream, so a failing final write also shows in the state checked next.
  if (out) out.close();
  if (!out) {
    if (error) *error = fileWriteFailedText(path, std::error_code(errno, std::generic_category()));
    return false;
  }
  return true;
}

bool replaceFileBytes(const std::filesystem::path& path, std::string_view bytes, std::string* error) {
  std::filesystem::path temp = path;
  temp += ".part";
  if (!writeFileBytes(temp, bytes, error)) {
    std::error_code ec;
    // The partial temporary file is removed; the old file at path has not been touched.
    std::filesystem::remove(temp, ec);
    return false;
  }
  std::error_code ec;
  // std::filesystem::rename replaces an existing file at path in one step.
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    if (error) *error = fileWriteFailedText(path, ec);
    return false;
  }
  return true;
}

std::optional<std::vector<std::string>> readTextLines(const std::filesystem::path& path, std::string* error) {
  std::string bytes;
  if (!readFileBytes(path, bytes, error)) return std::nullopt;
  std::string text = decodeText(bytes);
  std::vector<std::string> lines;
  // Lines are copied because text is local and views into it would dangle.
  forEachLine(text, [&](std::string_view line, std::size_t) { lines.emplace_back(line); });
  return lines;
}

bool writeTextLines(const std::filesystem::path& path, const std::vector<std::string>& lines, std::string* error) {
  std::string text;
  for (const auto& l : lines) {
    text += l;
    // Every line, the last one included, gets CR LF; the whole text is then encoded as GBK without
    // a mark.
    text += "\r\n";
  }
  return writeFileBytes(path, utf8ToGbk(text), error);
}

}  // namespace corvane
