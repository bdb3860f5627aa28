// The 544-byte user-line record of the user-line files ("set\" + i + ".DGS"):
// little-endian integers, short strings as a length byte and GBK characters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "chart/chart_types.h"

namespace corvane {

inline constexpr std::size_t kXXLineSize = 544;

// One record (strings cut to their fields at a character boundary).
std::string EncodeXXLine(const XXLine& line);
// Reads one record from the first kXXLineSize bytes (false when shorter).
bool DecodeXXLine(std::string_view bytes, XXLine& line);

// A file: a 32-bit count, then the records.
std::string EncodeXXLineFile(const std::vector<XXLine>& lines);
// The records present, at most the count (a short or damaged file yields fewer).
std::vector<XXLine> DecodeXXLineFile(std::string_view bytes);

}  // namespace corvane
