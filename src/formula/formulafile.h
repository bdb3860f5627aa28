// Formula files: the formula text (local ANSI code page) as one Base64 block.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

// Decodes a file's bytes into the text loadprogram compiles: line breaks are
// removed and every ';' ends a line. Characters outside the Base64 alphabet
// are skipped.
std::string decodeFormulaFile(std::string_view bytes);
// The file bytes for a formula text (GBK, standard alphabet with padding).
std::string encodeFormulaFile(std::string_view text);
// Reads and decodes FileName (relative names below the program directory);
// false when the file does not exist.
bool readFormulaFile(const std::string& FileName, std::string& text);
// True when the bytes consist of Base64 only (what a formula file holds).
bool looksLikeFormulaFile(std::string_view bytes);

}  // namespace corvane
