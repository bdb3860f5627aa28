// Bar counting over one argument: BARSCOUNT, BARSLAST, BARSSINCE, BARSNEXT,
// TOPRANGE and LOWRANGE. For a single value the others store the value itself.
#include "common/paths.h"
#include "formula/builtins/support.h"

namespace corvane::fn {
namespace {

enum class Arg { Failed, Single, Series };

// Resolves X; a single value is stored as it is.
Arg oneArg(TGS& gs, const std::string& target, const std::string& func, const TXX& a, Operand& x) {
  x = resolve(gs, a[0]);
  if (!x.ok) {
    fail(gs, upper(func) + "(X)参数X:" + a[0] + "不存在!");
    return Arg::Failed;
  }
  if (x.series()) return Arg::Series;
  storeScalar(gs, target, x.v);
  return Arg::Single;
}

}  // namespace

CORVANE_BUILTIN(barsCount) {
  Operand x = resolve(gs, a[0]);
  if (!x.ok) return fail(gs, upper(func) + "(X)参数X:" + a[0] + "不存在!");
  Output out(gs, target, {&x});
  for (int i = 0; i < out.size(); ++i) out[i] = isValid(x.at(i)) ? i : kInvalid;
  return true;
}

CORVANE_BUILTIN(barsLast) {
  Operand x;
  if (Arg r = oneArg(gs, target, func, a, x); r != Arg::Series) return r == Arg::Single;
  Output out(gs, target, {&x});
  int lastHit = -1;
  for (int i = 0; i < out.size(); ++i) {
    if (x.at(i) > 0) lastHit = i;
    out[i] = lastHit < 0 ? kInvalid : i - lastHit;
  }
  return true;
}

CORVANE_BUILTIN(barsSince) {
  Operand x;
  if (Arg r = oneArg(gs, target, func, a, x); r != Arg::Series) return r == Arg::Single;
  Output out(gs, target, {&x});
  int first = -1;
  for (int i = 0; i < out.size(); ++i) {
    if (first < 0 && x.at(i) != 0) first = i;
    out[i] = first < 0 ? 0 : i - first + 1;
  }
  return true;
}

CORVANE_BUILTIN(barsNext) {
  Operand x;
  if (Arg r = oneArg(gs, target, func, a, x); r != Arg::Series) return r == Arg::Single;
  Output out(gs, target, {&x});
  double counter = kInvalid;
  for (int i = out.size() - 1; i >= 0; --i) {
    double v = x.at(i);
    if (isValid(v) && v != 0) counter = 0;
    if (isValid(v) && isValid(counter)) {
      counter += 1;
      out[i] = counter;
    } else {
      out[i] = kInvalid;
    }
  }
  return true;
}

// TOPRANGE(X): preceding bars below the current X, counted back until one is not.
CORVANE_BUILTIN(topRange) {
  Operand x;
  if (Arg r = oneArg(gs, target, func, a, x); r != Arg::Series) return r == Arg::Single;
  bool top = toLowerAscii(func) == "toprange";
  Output out(gs, target, {&x});
  const double* in = x.s->value.data();
  for (int i = 0; i < out.size(); ++i) {
    if (!isValid(in[i])) {
      out[i] = 0;
      continue;
    }
    int k = i - 1;
    while (k >= 0 && (top ? in[k] < in[i] : in[k] > in[i])) --k;
    out[i] = i - 1 - k;
  }
  return true;
}

// BARSTATUS, CURRBARSCOUNT, TOTALBARSCOUNT, ISLASTBAR: position of each bar.
CORVANE_BUILTIN(barStatus) {
  std::string name = toLowerAscii(func);
  Output out(gs, target, {});
  int n = out.size();
  for (int i = 0; i < n; ++i) {
    if (name == "barstatus")
      out[i] = i == n - 1 ? 2 : (i == 0 ? 1 : 0);
    else if (name == "currbarscount")
      out[i] = n - i;
    else if (name == "totalbarscount")
      out[i] = n;
    else
      out[i] = i == n - 1 ? 1 : 0;
  }
  return true;
}

}  // namespace corvane::fn
