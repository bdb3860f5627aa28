// FILTER, FILTERX and BACKSET: signals thinned out or spread backwards.
#include <algorithm>

#include "formula/builtins/support.h"

namespace corvane::fn {

// FILTER(X,0) is X with invalid bars as 0, so its row does not copy X.
CORVANE_DECLARED_BUILTIN(filter) {
  const Operand& x = args[0];
  const Operand& n = args[1];
  const double* in = x.s->value.data();
  // Only a non-series N counting as 0 comes here, and the output is built from X alone.
  if (!n.series() && toCount(n.v) == 0) {
    Output out(gs, target, {&x});
    for (int i = 0; i < out.size(); ++i) out[i] = isValid(in[i]) ? in[i] : 0;
    return true;
  }
  Output out(gs, target, {&x, &n});
  int len = out.size();
  int i = 0;
  while (i < len) {
    int N = 0;
    // A positive bar with a valid N gives 1 and zeroes the next N bars, clamped to the last bar,
    // with a negative N counting as 0. N=2 with signals on bars 0, 1 and 3 gives 1,0,0,1.
    if (in[i] > 0 && countAt(n, i, N)) {
      out[i] = 1;
      int end = std::min(len - 1, i + std::max(N, 0));
      for (int k = i + 1; k <= end; ++k) out[k] = 0;
      i = end + 1;
    } else {
      out[i++] = 0;
    }
  }
  return true;
}

CORVANE_DECLARED_BUILTIN(filterx) {
  const Operand& x = args[0];
  const Operand& n = args[1];
  Output out(gs, target, {&x, &n});
  const double* in = x.s->value.data();
  // The walk goes back from the last bar, so a later signal zeroes the N bars before it and wins
  // over earlier ones; an invalid X stays invalid.
  int i = out.size() - 1;
  while (i >= 0) {
    int N = 0;
    if (!isValid(in[i])) {
      out[i--] = kInvalid;
    } else if (in[i] > 0 && countAt(n, i, N)) {
      out[i] = 1;
      int end = std::max(0, i - std::max(N, 0));
      for (int k = i - 1; k >= end; --k) out[k] = 0;
      i = end - 1;
    } else {
      out[i--] = 0;
    }
  }
  return true;
}

CORVANE_DECLARED_BUILTIN(backset) {
  const Operand& x = args[0];
  const Operand& n = args[1];
  Output out(gs, target, {&x, &n});
  const double* in = x.s->value.data();
  int len = out.size();
  std::vector<double> result(len, 0.0);
  for (int i = 0; i < len; ++i) {
    int N;
    // Only an X of exactly 1 with a valid N marks bars i-N+1..i. N=3 at bar 5 marks bars 3 to 5,
    // and an N of 0 or less marks none.
    if (in[i] != 1 || !countAt(n, i, N)) continue;
    for (int k = std::max(0, i - N + 1); k <= i; ++k) result[k] = 1;
  }
  std::copy(result.begin(), result.end(), out.data());
  return true;
}

}  // namespace corvane::fn
