// The line format of the bar files.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "market/price.h"

namespace corvane {

// Parses one line of a bar file (7 fields daily, 8 or 9 minute). Returns false for a
// malformed line (any other field count); `bar` then holds what an all-empty line gives:
// date 2020, time 930, every number 0. rIndex is lineNo in both cases.
bool ParseBarLine(std::string_view line, int lineNo, Price& bar);

// Parses every line of a bar file's text (lines end with CR LF, CR or LF; a final break
// starts no extra line): bars gets one bar per line, onMalformed the number of each
// malformed line.
void ParseBarText(std::string_view text, std::vector<Price>& bars, const std::function<void(int)>& onMalformed);

namespace detail {
// The full field rules without the shortcut for plain lines (tests compare the two).
bool ParseBarLineGeneral(std::string_view line, int lineNo, Price& bar);
}  // namespace detail

// Splits a comma list the way bar lines are split: blanks (space and control
// characters) around commas are skipped, a blank inside a field ends it, a comma at
// the very end adds an empty field, "quoted ""text""" is one field.
std::vector<std::string> SplitCommaText(std::string_view text);

}  // namespace corvane
