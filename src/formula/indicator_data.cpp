// Indicator data files: the raw file of a formula object and its table exports.
#include "formula/indicator_data.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "common/format.h"
#include "common/paths.h"
#include "common/text.h"
#include "formula/tgs.h"

namespace corvane {
namespace {

constexpr char16_t kMagic[] = u"QUORVELLA";
// Nine UTF-16 units without the terminating zero of kMagic, so the magic takes 18 bytes in the
// file.
constexpr std::size_t kMagicChars = 9;

// --- little-endian blocks ---

void putInt(std::string& out, std::int32_t v) {
  // Lowest byte first: 258 is written as 02 01 00 00.
  auto u = static_cast<std::uint32_t>(v);
  for (int k = 0; k < 4; ++k) out += static_cast<char>((u >> (8 * k)) & 0xFF);
}

void putDouble(std::string& out, double v) {
  std::uint64_t u;
  // The bit pattern of the double is shifted out low byte first, so the file order does not depend
  // on the order the machine keeps its bytes in.
  std::memcpy(&u, &v, sizeof u);
  for (int k = 0; k < 8; ++k) out += static_cast<char>((u >> (8 * k)) & 0xFF);
}

void putText(std::string& out, std::u16string_view text) {
  for (char16_t c : text) {
    // Two bytes per UTF-16 unit, low byte first; no count is written here, so callers write it
    // before the text.
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
}

// Reads blocks from the front of a byte view; every read checks what is left.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes) {}
  std::size_t left() const { return rest_.size(); }

  // Fails without consuming anything when fewer than n bytes remain; the returned view points into
  // the caller's bytes.
  bool bytes(std::size_t n, std::string_view& out) {
    if (n > rest_.size()) return false;
    out = rest_.substr(0, n);
    rest_.remove_prefix(n);
    return true;
  }
  bool int32(std::int32_t& v) {
    std::string_view b;
    if (!bytes(4, b)) return false;
    std::uint32_t u = 0;
    // Rebuilds the value from the highest byte down, mirroring putInt.
    for (int k = 3; k >= 0; --k) u = (u << 8) | static_cast<unsigned char>(b[static_cast<std::size_t>(k)]);
    v = static_cast<std::int32_t>(u);
    return true;
  }
  bool float64(double& v) {
    std::string_view b;
    if (!bytes(8, b)) return false;
    std::uint64_t u = 0;
    for (int k = 7; k >= 0; --k) u = (u << 8) | static_cast<unsigned char>(b[static_cast<std::size_t>(k)]);
    std::memcpy(&v, &u, sizeof v);
    return true;
  }
  // `chars` UTF-16 units; a negative or too large count fails.
  bool text(std::int32_t chars, std::u16string& out) {
    std::string_view b;
    // The byte check comes before the resize, so a huge count from a damaged file fails without
    // allocating.
    if (chars < 0 || !bytes(static_cast<std::size_t>(chars) * 2, b)) return false;
    out.resize(static_cast<std::size_t>(chars));
    for (std::size_t i = 0; i < out.size(); ++i)
      out[i] = static_cast<char16_t>(static_cast<unsigned char>(b[2 * i]) |
                                     (static_cast<unsigned char>(b[2 * i + 1]) << 8));
    return true;
  }

 private:
  std::string_view rest_;
};

bool readSeries(Reader& in, std::pair<std::string, std::vector<double>>& s) {
  std::int32_t nameLen = 0, len = 0;
  std::u16string name;
  // A name must be 1 to kDataNameMax units long; an empty or overlong name rejects the whole file.
  if (!in.int32(nameLen) || nameLen < 1 || nameLen > kDataNameMax || !in.text(nameLen, name)) return false;
  // Checking len * 8 against the bytes left means the float64 reads below cannot run short, so
  // their results are not tested; for example len 3 needs 24 bytes.
  if (!in.int32(len) || len < 0 || len > kMaxBars || static_cast<std::size_t>(len) * 8 > in.left()) return false;
  // Names are lowered so the duplicate check in decodeIndicatorData treats ASCII case as equal.
  s.first = toLowerAscii(utf16ToUtf8(name));
  s.second.resize(static_cast<std::size_t>(len));
  for (double& v : s.second) in.float64(v);
  return true;
}

// --- tables ---

// Width of a text in the local code page (what the printf widths count).
std::size_t ansiWidth(std::string_view s) { return utf8ToGbk(s).size(); }

// Width counts GBK bytes, so "序号" is 4 wide; text already as wide or wider is returned whole and
// never cut.
std::string padLeft(std::string s, std::size_t width) {  // "%Ns"
  std::size_t w = ansiWidth(s);
  return w >= width ? s : std::string(width - w, ' ') + s;
}

std::string padRight(std::string s, std::size_t width) {  // "%-Ns"
  std::size_t w = ansiWidth(s);
  return w >= width ? s : s + std::string(width - w, ' ');
}

// Value of a series at a bar; beyond its length the bar has no value.
double valueAt(const Tbian& b, int i) { return i < b.len ? b.value[static_cast<std::size_t>(i)] : kInvalid; }

std::vector<const Tbian*> baseSeries(const TGS& gs) {
  std::vector<const Tbian*> out;
  // Pointers into gs.mainbian, in table order; they stay usable only while that table is not
  // changed.
  for (std::size_t i = 0; i < gs.mainbian->size(); ++i) out.push_back(&gs.mainbian->at(i));
  return out;
}

std::vector<const Tbian*> formulaSeries(const TGS& gs, bool withTemporaries) {
  std::vector<const Tbian*> out;
  for (std::size_t i = 0; i < gs.namebian.size(); ++i) {
    const Tbian& b = gs.namebian.at(i);
    // '@' names are compiler temporaries and are kept only when asked for; a series with an empty
    // name is always kept.
    if (withTemporaries || b.name.empty() || b.name[0] != '@') out.push_back(&b);
  }
  return out;
}

std::string joinCrLf(const std::vector<std::string>& lines) {
  std::string text;
  // Every line, the last included, ends in CR LF; the whole text is converted to GBK once at the
  // end.
  for (const auto& line : lines) (text += line) += "\r\n";
  return utf8ToGbk(text);
}

}  // namespace

std::string encodeIndicatorData(const IndicatorData& data) {
  std::string out;
  // Layout: magic, text length and text, series count, then for each series its name length, name,
  // value count and values; the optional previous close follows with no marker.
  putText(out, std::u16string_view(kMagic, kMagicChars));
  std::u16string text = utf8ToUtf16(data.text);
  // All lengths count UTF-16 units, not bytes or UTF-8 characters.
  putInt(out, static_cast<std::int32_t>(text.size()));
  putText(out, text);
  putInt(out, static_cast<std::int32_t>(data.series.size()));
  for (const auto& [name, values] : data.series) {
    std::u16string n = utf8ToUtf16(name);
    putInt(out, static_cast<std::int32_t>(n.size()));
    putText(out, n);
    putInt(out, static_cast<std::int32_t>(values.size()));
    for (double v : values) putDouble(out, v);
  }
  if (data.prevclose) putDouble(out, *data.prevclose);
  return out;
}

bool decodeIndicatorData(std::string_view bytes, IndicatorData& out) {
  Reader in(bytes);
  std::u16string magic, text;
  // A wrong magic rejects the file before any length in it is trusted.
  if (!in.text(kMagicChars, magic) || magic != std::u16string_view(kMagic, kMagicChars)) return false;
  std::int32_t textLen = 0, count = 0;
  // A negative or oversize text length fails inside Reader::text.
  if (!in.int32(textLen) || !in.text(textLen, text)) return false;
  if (!in.int32(count) || count < 0 || count > kDataSeriesMax) return false;
  IndicatorData data;
  data.text = utf16ToUtf8(text);
  // Series are read into a local object, so a failure part way through drops it and leaves `out`
  // as it was.
  data.series.resize(static_cast<std::size_t>(count));
  for (auto& s : data.series) {
    if (!readSeries(in, s)) return false;
    // Each series is compared only with those read before it; 128 series take at most 128*127/2 =
    // 8128 comparisons.
    for (const auto& other : data.series) {
      if (&other == &s) break;
      if (other.first == s.first) return false;  // two series of one name
    }
  }
  double prev = 0;
  // The previous close is present exactly when at least 8 bytes remain; bytes after it are
  // ignored.
  if (in.left() >= 8 && in.float64(prev)) data.prevclose = prev;
  // `out` is written only once the whole file has been read.
  out = std::move(data);
  return true;
}

IndicatorData indicatorDataOf(const TGS& gs) {
  IndicatorData data;
  data.text = gs.pg;
  // Only the first len values of each series are copied, which may be fewer than its vector holds.
  for (const Tbian* b : baseSeries(gs))
    data.series.emplace_back(b->name, std::vector<double>(b->value.begin(), b->value.begin() + b->len));
  data.prevclose = gs.Prevclose;
  return data;
}

bool DataToFile(const TGS& gs, const std::filesystem::path& filename1) {
  // An object without base series writes nothing and reports false.
  if (gs.mainbian->size() == 0) return false;
  return replaceFileBytes(filename1, encodeIndicatorData(indicatorDataOf(gs)));
}

bool DataFromFile(TGS& gs, const std::filesystem::path& filename1, bool* ran) {
  if (ran) *ran = false;
  std::error_code ec;
  auto size = std::filesystem::file_size(filename1, ec);
  // The size is checked before reading, so an oversize file is never loaded; a missing file also
  // fails here.
  if (ec || size > kDataFileMax) return false;
  std::string bytes;
  IndicatorData data;
  if (!readFileBytes(filename1, bytes) || !decodeIndicatorData(bytes, data)) return false;

  // A pane that shared its owner's bars gets bars of its own: the file's.
  if (gs.FComm) {
    // A new table, so the clearing and refilling below leave the owner's shared bars untouched.
    gs.mainbian = std::make_shared<SeriesTable>();
    gs.FComm = false;
  }
  // Cleared only after the file has decoded, so a bad file leaves the object as it was.
  gs.ClearData();
  for (const auto& [name, values] : data.series)
    gs.AddAll(name, values.data(), static_cast<int>(values.size()));
  // A file without previous close sets kInvalid instead of keeping the old value.
  gs.Prevclose = data.prevclose.value_or(kInvalid);
  bool ok = gs.SetProgText(data.text);
  if (ran) *ran = ok;
  // True means the file was loaded even when the formula failed to run; `ran` tells the two apart.
  return true;
}

std::string textTableOf(const TGS& gs) {
  auto base = baseSeries(gs);
  auto computed = formulaSeries(gs, true);
  std::string header = padRight("序号", 4) + "|";
  // Each series gets a right-aligned column 20 wide ending in '|', base series first, then every
  // computed one including '@' temporaries.
  for (const Tbian* b : base) header += padLeft(b->name, 20) + "|";
  for (const Tbian* b : computed) header += padLeft(b->name, 20) + "|";

  // The compiled lines come first, then a dash rule as wide as the header in GBK bytes.
  std::vector<std::string> lines(gs.pg1.begin(), gs.pg1.end());
  lines.push_back(std::string(ansiWidth(header), '-'));
  lines.push_back(header);
  char number[32];
  for (int i = 0; i < gs.getdatalen(); ++i) {
    std::snprintf(number, sizeof number, "%-6d|", i + 1);
    std::string line = number;
    // Base values are printed even when invalid; only computed values turn an invalid value into
    // 20 blanks.
    for (const Tbian* b : base) line += padLeft(formatFixed(valueAt(*b, i), 6), 20) + "|";
    for (const Tbian* b : computed) {
      double v = valueAt(*b, i);
      line += (isValid(v) ? padLeft(formatFixed(v, 6), 20) : std::string(20, ' ')) + "|";
    }
    lines.push_back(std::move(line));
  }
  return joinCrLf(lines);
}

std::string excelTableOf(const TGS& gs, bool ALL) {
  auto base = baseSeries(gs);
  auto computed = formulaSeries(gs, ALL);
  std::vector<std::string> lines;
  std::string header = padRight("序号", 8) + ",";
  for (const Tbian* b : base) header += padRight(b->name, 8) + ",";
  for (const Tbian* b : computed) header += padRight(b->name, 8) + ",";
  lines.push_back(std::move(header));
  for (int i = 0; i < gs.getdatalen(); ++i) {
    std::string line = std::to_string(i + 1) + ",";
    for (const Tbian* b : base) {
      double v = valueAt(*b, i);
      // An invalid base value leaves an empty, unpadded field, while computed values are padded to
      // 8.
      line += (isValid(v) ? formatFixed(v, 3) : std::string()) + ",";
    }
    for (const Tbian* b : computed) {
      double v = valueAt(*b, i);
      line += (isValid(v) ? padRight(formatFixed(v, 3), 8) : std::string(8, ' ')) + ",";
    }
    lines.push_back(std::move(line));
  }
  return joinCrLf(lines);
}

std::string tdxDumpOf(const TGS& gs) {
  auto base = baseSeries(gs);
  std::string out;
  // Four bytes per value, bar by bar, with no header.
  out.reserve(static_cast<std::size_t>(gs.getdatalen()) * base.size() * 4);
  for (int i = 0; i < gs.getdatalen(); ++i) {
    for (const Tbian* b : base) {
      // Rounding to single precision comes before scaling: 0.29 becomes 0.2899999916 as a float,
      // 28.99999916 after scaling, and truncates to 28.
      double v = static_cast<double>(static_cast<float>(valueAt(*b, i))) * 100.0;
      // Values outside 32 bits keep the nearest end; NaN becomes 0.
      if (std::isnan(v)) v = 0;
      // Clamping before the cast keeps the cast in range; 3e7 scales to 3e9 and is written as
      // 2147483647.
      v = std::trunc(std::fmax(std::fmin(v, 2147483647.0), -2147483648.0));
      putInt(out, static_cast<std::int32_t>(v));
    }
  }
  return out;
}

bool SaveToFile(const TGS& gs, const std::filesystem::path& FileName) {
  return replaceFileBytes(FileName, textTableOf(gs));
}

bool SaveToExcel(const TGS& gs, const std::filesystem::path& FileName, bool ALL) {
  return replaceFileBytes(FileName, excelTableOf(gs, ALL));
}

bool SavetoTDX(const TGS& gs, const std::filesystem::path& FileName) {
  return replaceFileBytes(FileName, tdxDumpOf(gs));
}

}  // namespace corvane
