// MA(X,N): simple moving average with a running sum over valid values.
#include "formula/builtins/support.h"

namespace corvane::fn {

CORVANE_DECLARED_BUILTIN(ma) {
  const Operand& x = args[0];
  const Operand& n = args[1];
  Output out(gs, target, {&x, &n});
  int len = out.size();
  const double* in = x.s->value.data();
  if (!n.series()) {
    movingAverage(in, len, toCount(n.v), out.data());
    return true;
  }
  // A count series holding one count on every bar (a parameter) runs as that count.
  if (int N; constantCount(n, len, N) && N > 0) {
    movingAverage(in, len, N, out.data());
    return true;
  }
  std::vector<double> p;
  prefixValid(*x.s, len, p);
  for (int i = 0; i < len; ++i) {
    int N;
    if (!countAt(n, i, N) || N < 0) {
      out[i] = kInvalid;
    } else if (N == 0) {
      out[i] = p[i + 1] / (i + 1);
    } else if (i < N - 1 || !isValid(in[i]) || !isValid(in[i - N + 1])) {
      out[i] = kInvalid;
    } else {
      out[i] = (p[i + 1] - p[i - N + 1]) / N;
    }
  }
  return true;
}

}  // namespace corvane::fn
