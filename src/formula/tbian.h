// Tbian: one named column of bar values, oldest bar first, in a fixed array.
#pragma once

#include <array>
#include <string>

namespace corvane {

// Marks a bar without a value in every series.
inline constexpr double kInvalid = -10000000.0;
// A series holds at most this many meaningful values (the chart's window).
inline constexpr int kMaxBars = 10001;
inline constexpr int kBianSize = 10002;

inline bool isValid(double v) { return v != kInvalid; }

class Tbian {
 public:
  explicit Tbian(std::string name1 = {}, int len1 = 0);
  // A copy of the first len + 1 values of `from` (the element past the length
  // too, which some writers fill) without zero-filling the rest of the array:
  // frozen copies are made at every step and never read past their length.
  Tbian(const Tbian& from, std::string name1, int len1);

  // Writes f1 into elements 0 .. len1 (one more than the length) and sets len.
  void SetValue(double f1, int len1);
  // Copies name, length and the first len values of b1.
  void SetBian(const Tbian& b1);
  // Copies the first len1 elements of the array and sets len.
  void SetDouble(const double* values, int len1);
  // Copies name, length and all values.
  void Clone(const Tbian& other);
  double* GETVALUE() { return value.data(); }
  const double* GETVALUE() const { return value.data(); }
  double last() const { return len > 0 ? value[len - 1] : kInvalid; }

  std::array<double, kBianSize> value;  // zero-filled by the first constructor
  std::string name;
  int len = 0;
};

// Lengths are kept inside the fixed array whatever a caller asks for.
inline int clampLen(int len) { return len < 0 ? 0 : (len > kMaxBars ? kMaxBars : len); }

}  // namespace corvane
