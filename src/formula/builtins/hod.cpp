// HOD/LOD (rank within the window) and BARSSINCEN.
#include <algorithm>

#include "common/paths.h"
#include "formula/builtins/support.h"

namespace corvane::fn {

CORVANE_DECLARED_BUILTIN(hod) {
  const Operand& x = args[0];
  const Operand& n = args[1];
  bool fromTop = toLowerAscii(func) == "hod";
  Output out(gs, target, {&x, &n});
  const double* in = x.s->value.data();
  for (int i = 0; i < out.size(); ++i) {
    int N;
    if (i == 0 || !countAt(n, i, N)) {
      out[i] = kInvalid;
      continue;
    }
    // The window reaches back N-1 bars from i, or to bar 0 while i is at most N. The result is N
    // less the earlier window bars below X (HOD) or above it (LOD): N=3 over 5,7,6 gives 3-1=2.
    int first = i <= N ? 0 : i - N + 1;
    int passed = 0;
    for (int k = first; k < i; ++k) passed += fromTop ? (in[k] < in[i]) : (in[k] > in[i]);
    out[i] = N - passed;
  }
  return true;
}

CORVANE_DECLARED_BUILTIN(barsSinceN) {
  const Operand& x = args[0];
  const Operand& n = args[1];
  Output out(gs, target, {&x, &n});
  const double* in = x.s->value.data();
  for (int i = 0; i < out.size(); ++i) {
    int N;
    out[i] = kInvalid;
    if (i == 0 || !countAt(n, i, N)) continue;
    // The scan runs forward, so the result is the distance to the oldest nonzero bar from i-N to
    // i, and stays invalid when there is none.
    for (int k = i <= N ? 0 : i - N; k <= i; ++k)
      if (in[k] != 0) {
        out[i] = i - k;
        break;
      }
  }
  return true;
}

}  // namespace corvane::fn
