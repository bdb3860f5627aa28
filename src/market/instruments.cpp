/*
 * Reads and writes the binary instrument table: an 8-byte header whose last four bytes hold a
 * little-endian record count, then fixed 690-byte records with NUL-padded GBK code and name
 * fields. Load converts each record to UTF-8, keeps the records in file order and also indexes
 * each name by its code in the hash table that NameOf queries. Encode runs the same layout in
 * reverse to build file bytes from records.
 */
#include "market/instruments.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "common/text.h"

namespace corvane {
namespace {

// A field without a NUL is read to its full length, so a 9-character code that fills its field is
// still read whole.
std::string fieldText(const char* field, std::size_t length) {
  const void* nul = std::memchr(field, '\0', length);
  const std::size_t n = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : length;
  return gbkToUtf8(std::string_view(field, n));
}

// Copies as many whole GBK characters as the field holds.
void putField(std::string& out, std::size_t offset, std::size_t length, std::string_view utf8) {
  const std::string gbk = utf8ToGbk(utf8);
  std::size_t n = 0;
  while (n < gbk.size()) {
    // A GBK byte of 0x81 or more leads a two-byte character, and counting by characters keeps a
    // name from being cut inside one. For example, a 17-byte field holds eight Chinese characters
    // (16 bytes) and drops the ninth.
    const std::size_t step = static_cast<unsigned char>(gbk[n]) >= 0x81 ? 2 : 1;
    if (n + step > length) break;
    n += step;
  }
  // The count can pass the end by one when the converted text ends in a lone lead byte; the
  // minimum keeps the copy inside the converted text.
  std::memcpy(out.data() + offset, gbk.data(), std::min(n, gbk.size()));
}

std::uint32_t readLe32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

TInstrumentTable::TInstrumentTable() : names_(kInstrumentBuckets) {}

bool TInstrumentTable::Load(const std::filesystem::path& file) {
  // A table that already holds records is not read again, so a second Load cannot double the
  // records or the name index.
  if (!records_.empty()) return true;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  unsigned char header[8] = {};
  in.read(reinterpret_cast<char*>(header), 8);
  if (in.gcount() < 8) return false;
  // The count in the header is capped at the capacity, so a file that announces more still yields
  // at most 50,001 records.
  const std::uint32_t announced = std::min(readLe32(header + 4), kInstrumentTableCapacity);
  std::string rec(kInstrumentRecSize, '\0');
  for (std::uint32_t i = 0; i < announced; ++i) {
    in.read(rec.data(), kInstrumentRecSize);
    if (static_cast<std::size_t>(in.gcount()) < kInstrumentRecSize) break;  // whole records only
    InstrumentRec r{fieldText(rec.data() + kInstrumentCodeOffset, kInstrumentCodeLength),
                    fieldText(rec.data() + kInstrumentNameOffset, kInstrumentNameLength)};
    names_.Put(r.code, r.name);
    records_.push_back(std::move(r));
  }
  loaded_ = true;
  return true;
}

std::string TInstrumentTable::NameOf(std::string_view code) const { return names_.Get(code); }

std::string TInstrumentTable::Encode(const std::vector<InstrumentRec>& records) {
  std::string out(8 + records.size() * kInstrumentRecSize, '\0');
  const auto n = static_cast<std::uint32_t>(records.size());
  // Header bytes 0..3 stay zero; only the count is written, low byte first, in the order readLe32
  // reads it.
  for (int b = 0; b < 4; ++b) out[4 + b] = static_cast<char>((n >> (8 * b)) & 0xFF);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::size_t base = 8 + i * kInstrumentRecSize;
    putField(out, base + kInstrumentCodeOffset, kInstrumentCodeLength, records[i].code);
    putField(out, base + kInstrumentNameOffset, kInstrumentNameLength, records[i].name);
  }
  return out;
}

}  // namespace corvane
