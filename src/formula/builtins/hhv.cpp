// HHV/LLV and HHVBARS/LLVBARS: window extremes, scanned per bar.
#include <algorithm>

#include "common/paths.h"
#include "formula/builtins/support.h"

namespace corvane::fn {
namespace {

// The bar of the extreme of x over [first, i]; ties keep the oldest bar.
int extremeBar(const double* x, int first, int i, bool highest) {
  int best = first;
  for (int k = first + 1; k <= i; ++k)
    if (highest ? x[k] > x[best] : x[k] < x[best]) best = k;
  return best;
}

int windowStart(int i, int N) { return N > 0 ? std::max(0, i - N + 1) : 0; }

}  // namespace

CORVANE_DECLARED_BUILTIN(hhv) {
  const Operand& x = args[0];
  const Operand& n = args[1];
  bool highest = toLowerAscii(func) == "hhv";
  Output out(gs, target, {&x, &n});
  const double* in = x.s->value.data();
  for (int i = 0; i < out.size(); ++i) {
    int N;
    if (i == 0 || !isValid(in[i]))
      out[i] = in[i];
    else if (!countAt(n, i, N))
      out[i] = in[0];
    else
      out[i] = in[extremeBar(in, windowStart(i, N), i, highest)];
  }
  return true;
}

CORVANE_DECLARED_BUILTIN(hhvBars) {
  const Operand& x = args[0];
  const Operand& n = args[1];
  bool highest = toLowerAscii(func) == "hhvbars";
  Output out(gs, target, {&x, &n});
  const double* in = x.s->value.data();
  for (int i = 0; i < out.size(); ++i) {
    int N;
    if (i == 0 || !isValid(in[i]))
      out[i] = 0;
    else if (!countAt(n, i, N))
      out[i] = kInvalid;
    else
      out[i] = i - extremeBar(in, windowStart(i, N), i, highest);
  }
  return true;
}

// REF(X,N): X N bars ago; the first bar's value while fewer bars exist.
CORVANE_DECLARED_BUILTIN(ref) {
  const Operand& x = args[0];
  const Operand& n = args[1];
  Output out(gs, target, {&x, &n});
  const double* in = x.s->value.data();
  int len = out.size();
  for (int i = 0; i < len; ++i) {
    int N;
    if (!countAt(n, i, N))
      out[i] = kInvalid;
    else if (i < N)
      out[i] = in[0];
    else if (i - N >= len)
      out[i] = kInvalid;  // a negative N looking past the last bar
    else
      out[i] = in[i - N];
  }
  return true;
}

// REFX(X,N): X N bars later; the last value once that runs past the end.
CORVANE_DECLARED_BUILTIN(refx) {
  const Operand& x = args[0];
  const Operand& n = args[1];
  Output out(gs, target, {&x, &n});
  const double* in = x.s->value.data();
  int len = out.size();
  for (int i = 0; i < len; ++i) {
    int N;
    if (!countAt(n, i, N))
      out[i] = kInvalid;
    else if (static_cast<long long>(i) + N >= len)
      out[i] = in[len - 1];
    else if (i + N < 0)
      out[i] = kInvalid;
    else
      out[i] = in[i + N];
  }
  return true;
}

}  // namespace corvane::fn
