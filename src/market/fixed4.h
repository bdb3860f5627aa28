// Fast "%.4f" for the bar numbers written by the import, the demo data and the tools.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// Appends v as "%.4f" would print it (exact for every float; "-0.0000" keeps its sign).
void appendFixed4(std::string& out, float v);
// Appends an integer as "%.4f" would print it ("12" -> "12.0000").
void appendFixed4(std::string& out, std::int64_t v);
// Appends a non-negative integer with at least `width` digits (leading zeros).
void appendPadded(std::string& out, std::int64_t v, int width);

}  // namespace corvane
