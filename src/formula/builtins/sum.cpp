// SUM, COUNT and SUMBARS: sums over windows.
#include <algorithm>

#include "formula/builtins/support.h"

namespace corvane::fn {

// SUM(X,N): invalid values are summed as they are.
CORVANE_DECLARED_BUILTIN(sum) {
  const Operand& x = args[0];
  const Operand& n = args[1];
  Output out(gs, target, {&x, &n});
  const double* in = x.s->value.data();
  int len = out.size();
  if (!n.series()) {
    int N = toCount(n.v);
    double s = 0;
    for (int i = 0; i < len; ++i) {
      s += in[i];
      if (N > 0 && i >= N) s -= in[i - N];
      out[i] = s;
    }
    return true;
  }
  std::vector<double> p(len + 1, 0.0);
  for (int i = 0; i < len; ++i) p[i + 1] = p[i] + in[i];
  for (int i = 0; i < len; ++i) {
    int N;
    int first = countAt(n, i, N) && N > 0 ? std::max(0, i - N + 1) : 0;
    out[i] = p[i + 1] - p[first];
  }
  return true;
}

// COUNT(X,N): bars with X > 0 among the last N.
CORVANE_DECLARED_BUILTIN(count) {
  const Operand& x = args[0];
  const Operand& n = args[1];
  Output out(gs, target, {&x, &n});
  const double* in = x.s->value.data();
  int len = out.size();
  std::vector<int> p(len + 1, 0);
  for (int i = 0; i < len; ++i) p[i + 1] = p[i] + (in[i] > 0 ? 1 : 0);
  for (int i = 0; i < len; ++i) {
    int N;
    if (!countAt(n, i, N)) {
      out[i] = kInvalid;
      continue;
    }
    int first = N > 0 ? std::max(0, i - N + 1) : 0;
    out[i] = p[i + 1] - p[first];
  }
  return true;
}

// SUMBARS(X,A): how many valid bars back the sum of X first reaches A.
CORVANE_DECLARED_BUILTIN(sumBars) {
  const Operand& x = args[0];
  const Operand& n = args[1];
  Output out(gs, target, {&x, &n});
  const double* in = x.s->value.data();
  for (int i = 0; i < out.size(); ++i) {
    double goal = n.at(i);
    if (!isValid(goal)) {
      out[i] = kInvalid;
      continue;
    }
    double s = 0;
    int added = 0;
    for (int k = i; k >= 0; --k) {
      if (!isValid(in[k])) continue;
      s += in[k];
      ++added;
      if (s >= goal) break;
    }
    out[i] = added;
  }
  return true;
}

}  // namespace corvane::fn
