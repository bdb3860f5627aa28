// The instrument table "qhwinbase.dat": instrument code -> display name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/hashtable.h"

namespace corvane {

// One record of the file as the system reads it (texts in UTF-8).
struct InstrumentRec {
  std::string code;  // bytes 9..17, up to the first NUL
  std::string name;  // bytes 18..34 (GBK on disk), up to the first NUL
};

inline constexpr std::size_t kInstrumentRecSize = 690;
inline constexpr std::size_t kInstrumentCodeOffset = 9, kInstrumentCodeLength = 9;
inline constexpr std::size_t kInstrumentNameOffset = 18, kInstrumentNameLength = 17;
inline constexpr std::uint32_t kInstrumentTableCapacity = 50001;
inline constexpr std::size_t kInstrumentBuckets = 36000;

class TInstrumentTable {
 public:
  TInstrumentTable();

  // Loads the file once (only while no record is held). A missing file leaves the table
  // empty and returns false. At most 50,001 records and only whole records present are read.
  bool Load(const std::filesystem::path& file);
  bool Loaded() const { return loaded_; }
  std::uint32_t Count() const { return static_cast<std::uint32_t>(records_.size()); }
  const std::vector<InstrumentRec>& Records() const { return records_; }

  // Display name of a code; a code the table lacks yields the code itself.
  std::string NameOf(std::string_view code) const;

  // Builds the bytes of a table file (codes/names truncated to their fields).
  static std::string Encode(const std::vector<InstrumentRec>& records);

 private:
  std::vector<InstrumentRec> records_;
  THashTable names_;
  bool loaded_ = false;
};

}  // namespace corvane
