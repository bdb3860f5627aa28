/*
 * Builds and copies series columns, passing each length through clampLen so writes stay inside the
 * fixed array. Only the named constructor zero-fills; the others write just the counted prefix.
 */
#include "formula/tbian.h"

#include <algorithm>

namespace corvane {

Tbian::Tbian(std::string name1, int len1) : value{}, name(std::move(name1)), len(clampLen(len1)) {}

Tbian::Tbian(const Tbian& from, std::string name1, int len1) : name(std::move(name1)), len(clampLen(len1)) {
  const int copied = std::min(clampLen(from.len) + 1, kBianSize);
  std::copy(from.value.begin(), from.value.begin() + copied, value.begin());
}

void Tbian::SetValue(double f1, int len1) {
  len = clampLen(len1);
  // At most 10002 elements, the whole array, since len is clamped to 10001.
  std::fill(value.begin(), value.begin() + len + 1, f1);
}

void Tbian::SetBian(const Tbian& b1) {
  name = b1.name;
  len = clampLen(b1.len);
  std::copy(b1.value.begin(), b1.value.begin() + len, value.begin());
}

void Tbian::SetDouble(const double* values, int len1) {
  len = clampLen(len1);
  std::copy(values, values + len, value.begin());
}

void Tbian::Clone(const Tbian& other) {
  name = other.name;
  len = other.len;
  value = other.value;
}

}  // namespace corvane
