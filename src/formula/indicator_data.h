// Writing what a formula object holds (its bars and every computed series) to
// files, and reading back its own raw data file with the formula that ran.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

class TGS;

// The content of a raw indicator data file.
struct IndicatorData {
  std::string text;  // the formula text without comments
  std::vector<std::pair<std::string, std::vector<double>>> series;  // base series, lower-case names
  std::optional<double> prevclose;
};

// Limits a raw file must keep; anything beyond them is refused.
inline constexpr int kDataNameMax = 2000;
inline constexpr int kDataSeriesMax = 128;
inline constexpr std::uintmax_t kDataFileMax = 64u << 20;

// Raw file bytes: magic "QUORVELLA" in UTF-16, then little-endian blocks.
std::string encodeIndicatorData(const IndicatorData& data);
// Reads raw file bytes; false (with `out` untouched) for anything that is not a
// complete file of this kind. Never reads outside `bytes`.
bool decodeIndicatorData(std::string_view bytes, IndicatorData& out);
// The raw content of a formula object: its stripped text and its base series.
IndicatorData indicatorDataOf(const TGS& gs);

// Raw file. False when there are no base series or the file cannot be written.
bool DataToFile(const TGS& gs, const std::filesystem::path& filename1);
// Replaces the object's data with the file's and installs its formula, which
// compiles and runs it (`ran` tells whether that run succeeded). False, with
// nothing changed, when the file cannot be read or is not a complete raw file.
bool DataFromFile(TGS& gs, const std::filesystem::path& filename1, bool* ran = nullptr);

// Text table: compiled lines, a rule, a header and one line per bar (GBK, CR LF).
bool SaveToFile(const TGS& gs, const std::filesystem::path& FileName);
// Comma-separated table; ALL false leaves out the compiler temporaries ("@" names).
bool SaveToExcel(const TGS& gs, const std::filesystem::path& FileName, bool ALL);
// Integer dump: per bar and base series, trunc(single(value) * 100) as a 32-bit integer.
bool SavetoTDX(const TGS& gs, const std::filesystem::path& FileName);

// The same contents as bytes (what the functions above write).
std::string textTableOf(const TGS& gs);
std::string excelTableOf(const TGS& gs, bool ALL);
std::string tdxDumpOf(const TGS& gs);

}  // namespace corvane
