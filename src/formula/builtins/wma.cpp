// WMA (linearly weighted), XMA (centred) and FORECAST (3·WMA − 2·mean).
#include <algorithm>

#include "formula/builtins/support.h"

namespace corvane::fn {
namespace {

// The weighted mean at bar i with window N (weights 1..k on the oldest..newest).
double weightedAt(const double* x, int i, int N) {
  int first = i < N ? 0 : i - N + 1;
  double sum = 0;
  int w = 1;
  for (int k = first; k <= i; ++k, ++w) sum += w * x[k];
  double k = i - first + 1;
  return sum / (k * (k + 1) / 2);
}

// WMA for every bar; a constant N uses the sliding form W += N·X[i] − S.
void weighted(const Operand& n, const double* x, int len, double* out) {
  if (n.series()) {
    for (int i = 0; i < len; ++i) {
      int N;
      out[i] = countAt(n, i, N) && N > 0 ? weightedAt(x, i, N) : kInvalid;
    }
    return;
  }
  int N = toCount(n.v);
  if (N <= 0) {
    std::fill(out, out + len, kInvalid);
    return;
  }
  double W = 0, S = 0;  // weighted sum and plain sum of the window
  for (int i = 0; i < len; ++i) {
    if (i < N) {
      W += (i + 1) * x[i];
      S += x[i];
      out[i] = W / ((i + 1.0) * (i + 2.0) / 2);
    } else {
      W += N * x[i] - S;
      S += x[i] - x[i - N];
      out[i] = W / (N * (N + 1.0) / 2);
    }
  }
}

}  // namespace

CORVANE_DECLARED_BUILTIN(wma) {
  const Operand& x = args[0];
  const Operand& n = args[1];
  Output out(gs, target, {&x, &n});
  weighted(n, x.s->value.data(), out.size(), out.data());
  return true;
}

CORVANE_DECLARED_BUILTIN(xma) {
  const Operand& x = args[0];
  const Operand& n = args[1];
  Output out(gs, target, {&x, &n});
  int len = out.size();
  std::vector<double> p(len + 1, 0.0);
  for (int i = 0; i < len; ++i) p[i + 1] = p[i] + x.s->value[i];
  for (int i = 0; i < len; ++i) {
    int N;
    if (!countAt(n, i, N) || N <= 0) {
      out[i] = kInvalid;
      continue;
    }
    int half = N - (N / 2 + 1);
    int lo = std::max(0, i - half), hi = std::min(len - 1, i + half);
    out[i] = (p[hi + 1] - p[lo]) / (hi - lo + 1);
  }
  return true;
}

CORVANE_DECLARED_BUILTIN(forecast) {
  const Operand& x = args[0];
  const Operand& n = args[1];
  Output out(gs, target, {&x, &n});
  int len = out.size();
  const double* in = x.s->value.data();
  std::vector<double> w(len), p(len + 1, 0.0);
  weighted(n, in, len, w.data());
  for (int i = 0; i < len; ++i) p[i + 1] = p[i] + in[i];
  for (int i = 0; i < len; ++i) {
    int N;
    if (!countAt(n, i, N) || N <= 0 || !isValid(w[i])) {
      out[i] = kInvalid;
      continue;
    }
    int first = i < N ? 0 : i - N + 1;
    out[i] = 3 * w[i] - 2 * (p[i + 1] - p[first]) / (i - first + 1);
  }
  return true;
}

}  // namespace corvane::fn
