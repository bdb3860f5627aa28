// Any bytes as a TDX quote file (daily, or 1-minute with TDX_FUZZ_MINUTE): every whole
// 32-byte record gives the line printf would give and the bar-file reader takes it back;
// the bytes after the last record serve as a file name and a code filter.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "market/barline.h"
#include "market/tdx.h"

namespace {

std::int32_t le32(const unsigned char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);  // the fuzz machines are little-endian, as the files are
  return static_cast<std::int32_t>(v);
}
float leFloat(const unsigned char* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}

// "%.4f" with the spellings of the files' origin for what is not a number.
void appendPrintf(std::string& out, const char* format, double v) {
  if (std::isnan(v)) {
    out += "NAN";
    return;
  }
  if (std::isinf(v)) {
    out += v > 0 ? "INF" : "-INF";
    return;
  }
  char buf[400];
  std::snprintf(buf, sizeof buf, format, v);
  out += buf;
}

// The line as the printf formats of the two kinds spell it.
std::string reference(const unsigned char* r, bool minute) {
  char buf[64];
  std::string out;
  if (minute) {
    const unsigned d = r[0] | r[1] << 8, m = r[2] | r[3] << 8;
    std::snprintf(buf, sizeof buf, "%04u%02u%02u,%.2u%.2u", d / 2048 + 2004, (d % 2048) / 100,
                  (d % 2048) % 100, m / 60, m % 60);
  } else {
    std::snprintf(buf, sizeof buf, "%d", le32(r));
  }
  out = buf;
  for (int off = 4; off <= 16; off += 4) appendPrintf(out += ',', "%.4f", leFloat(r + off));
  appendPrintf(out += ',', "%.4f", le32(r + 20));
  appendPrintf(out += ',', "%.4f", le32(r + 24));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
#ifdef TDX_FUZZ_MINUTE
  constexpr bool minute = true;
#else
  constexpr bool minute = false;
#endif
  const std::size_t records = size / corvane::kTdxRecordSize;
  for (std::size_t i = 0; i < records; ++i) {
    const unsigned char* r = data + i * corvane::kTdxRecordSize;
    std::string line;
    if (minute)
      corvane::AppendTdxMinLine(line, r);
    else
      corvane::AppendTdxDayLine(line, r);
    if (line != reference(r, minute)) std::abort();

    // Finite prices make a line the bar files take back, with the date, time and
    // quantities as written.
    bool finite = true;
    for (int off = 4; off <= 16; off += 4) finite = finite && std::isfinite(leFloat(r + off));
    if (!finite) continue;
    corvane::Price bar;
    if (!corvane::ParseBarLine(line, 0, bar)) std::abort();
    const unsigned d = r[0] | r[1] << 8, m = r[2] | r[3] << 8;
    const std::int64_t date = minute ? std::int64_t{d / 2048 + 2004} * 10000 + (d % 2048) / 100 * 100 + (d % 2048) % 100
                                     : le32(r);
    if (bar.Srq != date || (minute && bar.Ssj != static_cast<int>(m / 60 * 100 + m % 60))) std::abort();
    if (bar.Scjl != static_cast<float>(le32(r + 20)) || bar.Scje != static_cast<float>(le32(r + 24))) std::abort();
  }

  const std::string_view rest(reinterpret_cast<const char*>(data) + records * corvane::kTdxRecordSize,
                              size % corvane::kTdxRecordSize);
  const std::string code = corvane::TdxCodeFromFileName(rest);
  if (code.find_first_of("#,.:;") != std::string::npos || (!code.empty() && (code.front() == ' ' || code.back() == ' ')))
    std::abort();
  const std::size_t half = rest.size() / 2;
  (void)corvane::TdxFilterMatches(rest.substr(0, half), rest.substr(half));
  if (!corvane::TdxFilterMatches("", rest)) std::abort();
  return 0;
}
