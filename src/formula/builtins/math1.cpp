// One-argument arithmetic: SIN ... INTPART. A single value gives a single value.
#include <cmath>
#include <numbers>

#include "formula/builtins/support.h"

namespace corvane::fn {
namespace {

using Unary = double (*)(double);
// Pairs a lowercase function name with the plain double-to-double function that is applied to each
// value.
struct Entry {
  const char* name;
  Unary f;
};

// The three trigonometric entries take X in degrees and convert it with this factor, while ASIN,
// ACOS and ATAN return radians unconverted. For example, SIN(30) computes sin(0.5236) = 0.5.
constexpr double kDegree = std::numbers::pi / 180.0;
const Entry kEntries[] = {
    {"sin", [](double x) { return std::sin(x * kDegree); }},
    {"cos", [](double x) { return std::cos(x * kDegree); }},
    {"tan", [](double x) { return std::tan(x * kDegree); }},
    {"asin", [](double x) { return std::asin(x); }},
    {"acos", [](double x) { return std::acos(x); }},
    {"atan", [](double x) { return std::atan(x); }},
    {"abs", [](double x) { return std::fabs(x); }},
    {"sqrt", [](double x) { return std::sqrt(x); }},
    {"log", [](double x) { return std::log10(x); }},
    {"ln", [](double x) { return std::log10(x); }},  // both are base 10 in this language
    {"exp", [](double x) { return std::exp(x); }},
    {"reverse", [](double x) { return -x; }},
    {"sgn", [](double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }},
    {"not", [](double x) { return x == 0 ? 1.0 : 0.0; }},
    {"round", [](double x) { return std::nearbyint(x); }},  // ties to even
    {"ceiling", [](double x) { return std::ceil(x); }},
    {"floor", [](double x) { return std::floor(x); }},
    {"intpart", [](double x) { return std::trunc(x); }},
};

// Uses exact matching, so the caller must lowercase the name first. An unknown name returns
// nullptr, which math1 reports with the same message as a missing argument.
Unary find(const std::string& func) {
  for (const auto& e : kEntries)
    if (func == e.name) return e.f;
  return nullptr;
}

}  // namespace

CORVANE_BUILTIN(math1) {
  // Lowercasing lets the table's "ROUND" row reach the "round" entry.
  std::string name = toLowerAscii(func);
  Unary f = find(name);
  Operand x = resolve(gs, a[0]);
  if (!f || !x.ok) return fail(gs, upper(name) + "(X)参数X:" + a[0] + "不存在!");
  if (!x.series()) return storeScalar(gs, target, f(x.v));
  Output out(gs, target, {&x});
  const double* in = x.s->value.data();
  // Invalid bars stay invalid instead of being passed to the function.
  for (int i = 0; i < out.size(); ++i) out[i] = isValid(in[i]) ? f(in[i]) : kInvalid;
  return true;
}

}  // namespace corvane::fn
