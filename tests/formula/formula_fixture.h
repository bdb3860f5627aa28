// Small bar sets and helpers shared by the formula tests.
#pragma once

#include <string>
#include <vector>

#include "formula/tgs.h"

namespace corvane::testing {

inline constexpr double kNone = kInvalid;

// Feeds close (and open/high/low/vol when given) plus date and time.
void feed(TGS& gs, const std::vector<double>& close, const std::vector<double>& open = {},
          const std::vector<double>& high = {}, const std::vector<double>& low = {},
          const std::vector<double>& vol = {});
// The first `len` values of a series resolved by name (empty when it does not resolve).
std::vector<double> values(TGS& gs, const std::string& name);
// Compiles one text and returns the compiled lines (the error on failure).
std::vector<std::string> compiled(const std::string& text, std::string* error = nullptr);
// Compares series with a tolerance; invalid must match exactly.
void expectSeries(const std::vector<double>& got, const std::vector<double>& want, const std::string& what);

}  // namespace corvane::testing
