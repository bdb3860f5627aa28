/*
 * Creates a home's working directories and lists the span of each bar file. For every .txt file
 * under daydata and mindata, appendSpans writes "name:first-last" with up to 8 characters of the
 * file's first and last line. peekFirstLast reads large files only in part: the first kPeek bytes
 * for the first line and the last kPeek bytes for the last.
 */
#include "market/homedata.h"

#include <fstream>
#include <system_error>

#include "common/paths.h"
#include "common/text.h"
#include "market/tdx.h"

namespace corvane {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kPeek = 4096;

std::string readRange(std::ifstream& in, std::uintmax_t offset, std::size_t length) {
  std::string s(length, '\0');
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(s.data(), static_cast<std::streamsize>(length));
  // A short read leaves the string at the bytes actually read.
  s.resize(static_cast<std::size_t>(in.gcount()));
  return s;
}

// First up to 8 characters of a UTF-8 text.
std::string first8(std::string_view utf8) {
  std::size_t i = 0;
  // Counts characters by skipping UTF-8 continuation bytes (10xxxxxx), so a Chinese character is
  // never cut in half.
  for (int chars = 0; i < utf8.size() && chars < 8; ++chars) {
    ++i;
    while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
  }
  return std::string(utf8.substr(0, i));
}

struct FirstLast {
  std::string first, last;
};

FirstLast firstAndLastLine(std::string_view text) {
  const auto lines = splitLines(text);
  // An empty text gives empty first and last lines.
  if (lines.empty()) return {};
  return {std::string(lines.front()), std::string(lines.back())};
}

// Reads only the head and the tail of large GBK / UTF-8 files.
FirstLast peekFirstLast(const fs::path& file) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  std::ifstream in(file, std::ios::binary);
  // A missing or unreadable file yields two empty lines.
  if (ec || !in) return {};
  std::string head = readRange(in, 0, static_cast<std::size_t>(std::min<std::uintmax_t>(size, kPeek)));
  const TextEncoding enc = detectBom(head);
  // Small files and UTF-16 files are decoded whole; the tail is decoded alone, without the head's
  // BOM.
  if (size <= 2 * kPeek || enc == TextEncoding::Utf16LE || enc == TextEncoding::Utf16BE) {
    std::string all = readRange(in, 0, static_cast<std::size_t>(size));
    return firstAndLastLine(decodeText(all));
  }
  std::string tail = readRange(in, size - kPeek, kPeek);
  std::string_view t = tail;
  // Dropping one final CR LF, CR or LF keeps the last line from reading empty.
  if (!t.empty() && t.back() == '\n') t.remove_suffix(1);
  if (!t.empty() && t.back() == '\r') t.remove_suffix(1);
  const std::size_t brk = t.find_last_of("\r\n");
  if (brk == std::string_view::npos) {  // a last line longer than the peek: read it all
    std::string all = readRange(in, 0, static_cast<std::size_t>(size));
    return firstAndLastLine(decodeText(all));
  }
  FirstLast fl = firstAndLastLine(decodeText(head));
  // Only the bytes after the last break in the tail are decoded, which is the whole last line
  // since a break precedes it.
  fl.last = decodeText(std::string(t.substr(brk + 1)));
  return fl;
}

void appendSpans(std::vector<std::string>& lines, const fs::path& dir) {
  for (const auto& file : ListFilesBreadthFirst(dir, ".txt")) {
    const FirstLast fl = peekFirstLast(file);
    lines.push_back(file.filename().string() + ":" + first8(fl.first) + "-" + first8(fl.last));
  }
}

}  // namespace

bool MakeDirs(const fs::path& homeDir, std::string* error) {
  for (const char* name : kWorkDirs) {
    const fs::path dir = resolveCi(homeDir, name);
    std::error_code ec;
    if (fs::is_directory(dir, ec)) continue;
    // create_directories returns false when the directory already exists, so it is checked again
    // before failing.
    if (!fs::create_directories(dir, ec) && !fs::is_directory(dir, ec)) {
      if (error) *error = "无法创建目录：" + dir.string();
      return false;
    }
  }
  return true;
}

std::vector<std::string> DataSpanText(const fs::path& homeDir) {
  std::vector<std::string> lines{"日线数据跨度"};
  appendSpans(lines, resolveCi(homeDir, "daydata"));
  lines.emplace_back("分钟数据跨度");
  appendSpans(lines, resolveCi(homeDir, "mindata"));
  return lines;
}

}  // namespace corvane
