/*
 * Converts formula files between their stored form (one Base64 block of encoded text) and the text
 * the compiler takes, with one statement per line. Reading goes readFormulaFile →
 * decodeFormulaFile → base64Decode → decodeText. Writing goes encodeText with GBK, then libsodium
 * Base64 with padding. looksLikeFormulaFile only checks the character set and decodes nothing.
 */
#include "formula/formulafile.h"

#include <sodium.h>

#include <filesystem>

#include "common/paths.h"
#include "common/text.h"

namespace corvane {
namespace {

bool isBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Returns an empty string when libsodium rejects the cleaned input, so corrupt bytes become empty
// text instead of an error.
std::string base64Decode(std::string_view encoded) {
  std::string clean;
  clean.reserve(encoded.size());
  // Keeping only alphabet characters also drops '=' padding, spaces and line breaks, which is why
  // the no-padding variant is used below.
  for (char c : encoded)
    if (isBase64Char(c)) clean += c;
  // A lone trailing character carries no whole byte.
  if (clean.size() % 4 == 1) clean.pop_back();
  // The unused low bits of a short last group are ignored, as other decoders do.
  if (std::size_t rest = clean.size() % 4; rest != 0) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // clean.back() passed the filter above, so find always succeeds.
    int value = static_cast<int>(std::string_view(kAlphabet).find(clean.back()));
    // libsodium rejects a last character whose unused bits are set; the mask keeps only the bits
    // that carry data. Example: "QR" has rest 2 and 'R' is 17; 17 & 0x30 = 16 = 'Q', and "QQ"
    // decodes to the single byte 0x41.
    clean.back() = kAlphabet[value & (rest == 2 ? 0x30 : 0x3C)];
  }
  // Three bytes per full group, plus room for the at most two bytes of a short last group.
  std::string out(clean.size() / 4 * 3 + 3, '\0');
  std::size_t len = 0;
  // The null end pointer makes libsodium require that the whole cleaned input is consumed.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), clean.data(), clean.size(),
                        nullptr, &len, nullptr, sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0)
    return {};
  out.resize(len);
  return out;
}

}  // namespace

std::string decodeFormulaFile(std::string_view bytes) {
  std::string text = decodeText(base64Decode(bytes));
  std::string out;
  out.reserve(text.size() + 32);
  for (char c : text) {
    // Example: "A:C;\r\nB:O;" becomes "A:C;\r\nB:O;\r\n"; a ';' inside a quoted text splits the
    // line as well.
    if (c == '\r' || c == '\n') continue;
    out += c;
    if (c == ';') out += "\r\n";
  }
  return out;
}

std::string encodeFormulaFile(std::string_view text) {
  std::string raw = encodeText(text, TextEncoding::Gbk);
  // ENCODED_LEN counts the terminating zero, so 3 bytes give a size of 5 for 4 characters.
  std::string out(sodium_base64_ENCODED_LEN(raw.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(raw.data()), raw.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

bool readFormulaFile(const std::string& FileName, std::string& text) {
  std::filesystem::path path(FileName);
  // Relative names are passed to homePath; absolute ones are used as given.
  if (path.is_relative()) path = homePath(FileName);
  std::error_code ec;
  // The error_code overload keeps a missing or unreadable path from throwing. On every false
  // return, text is left unchanged.
  if (FileName.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
  std::string bytes;
  if (!readFileBytes(path, bytes)) return false;
  text = decodeFormulaFile(bytes);
  return true;
}

bool looksLikeFormulaFile(std::string_view bytes) {
  bool any = false;
  for (char c : bytes) {
    if (isBase64Char(c)) {
      any = true;
    } else if (c != '=' && c != '\r' && c != '\n' && c != ' ' && c != '\t') {
      return false;
    }
  }
  // Empty input, or input of only padding and whitespace, gives false.
  return any;
}

}  // namespace corvane
