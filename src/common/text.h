// Text files and encodings. Internally every text is UTF-8; files on disk are
// GBK with CR LF unless a byte-order mark says otherwise.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

enum class TextEncoding { Gbk, Utf8, Utf16LE, Utf16BE };

// Encoding announced by a byte-order mark (Gbk when there is none) and the mark's length.
TextEncoding detectBom(std::string_view bytes, std::size_t* bomLength = nullptr);

// GBK <-> UTF-8 through iconv. Undecodable input bytes become U+FFFD; characters
// GBK cannot hold become '?'. Pure ASCII passes through untouched.
std::string gbkToUtf8(std::string_view gbk);
std::string utf8ToGbk(std::string_view utf8);

std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

// Bytes of a text file -> UTF-8 (BOM selects UTF-8/UTF-16, GBK otherwise).
std::string decodeText(std::string_view bytes);
// UTF-8 -> bytes in the given encoding (no BOM is written for Gbk; a BOM is written for the others).
std::string encodeText(std::string_view utf8, TextEncoding encoding = TextEncoding::Gbk);

// Splits at CR LF, lone CR or lone LF. A final line break does not start an
// extra empty line; an empty text has no lines.
std::vector<std::string_view> splitLines(std::string_view text);
// Calls f(line, index) for every line without building a vector.
template <class F>
void forEachLine(std::string_view text, F&& f) {
  std::size_t i = 0, n = text.size(), index = 0;
  while (i < n) {
    std::size_t j = i;
    while (j < n && text[j] != '\r' && text[j] != '\n') ++j;
    f(text.substr(i, j - i), index++);
    if (j < n && text[j] == '\r' && j + 1 < n && text[j + 1] == '\n') ++j;
    i = j + 1;
  }
}

// Whole-file IO. On failure returns false / nullopt and fills *error with a reason.
bool readFileBytes(const std::filesystem::path& path, std::string& out, std::string* error = nullptr);
bool writeFileBytes(const std::filesystem::path& path, std::string_view bytes, std::string* error = nullptr);
// Writes beside the file ("<name>.part"), then renames it into place: a failed write
// leaves the old file as it was.
bool replaceFileBytes(const std::filesystem::path& path, std::string_view bytes, std::string* error = nullptr);

// Reads a text file as UTF-8 lines.
std::optional<std::vector<std::string>> readTextLines(const std::filesystem::path& path,
                                                      std::string* error = nullptr);
// Writes UTF-8 lines as GBK, each ended by CR LF.
bool writeTextLines(const std::filesystem::path& path, const std::vector<std::string>& lines,
                    std::string* error = nullptr);

}  // namespace corvane
