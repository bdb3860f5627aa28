// Numbers in texts, files and SQL: point as decimal separator, whatever the locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// printf("%.Nf") without the locale: formatFixed(1.5, 4) == "1.5000".
std::string formatFixed(double value, int decimals);
// The same for a figure a trader reads: a value that rounds to zero reads "0.00",
// never "-0.00".
std::string formatShown(double value, int decimals);
inline std::string formatNum(double value) { return formatFixed(value, 4); }  // "%.4f"
// A price, an amount or a lot count as a trader writes it: four decimals at most,
// no trailing zeros ("3500", "3500.5", "0" for -0).
std::string formatShort(double value);

// Parsing that ignores the locale. Leading/trailing blanks are allowed, a leading
// '+' too; anything else that is not part of the number makes the parse fail.
std::optional<double> parseDouble(std::string_view text);
std::optional<std::int64_t> parseInt(std::string_view text);
double strToFloatDef(std::string_view text, double def);
int strToIntDef(std::string_view text, int def);

std::string_view trimBlanks(std::string_view s);  // space and control characters

}  // namespace corvane
