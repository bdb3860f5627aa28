// EMA/EXPMA and MEMA/EXPMEMA: recursive averages that restart after a gap.
#include <algorithm>

#include "common/paths.h"
#include "formula/builtins/support.h"

namespace corvane::fn {
namespace {

// N limited to the index of the last bar; false where N is invalid.
bool limitedCount(const Operand& n, int i, int len, int& N) {
  if (!countAt(n, i, N)) return false;
  N = std::min(N, len - 1);
  return true;
}

// Y = a·X + b·Y' restarting at Y = X on the first bar and after an invalid value.
void recurrence(const double* in, int len, double a, double b, double* out) {
  double y = kInvalid;
  for (int i = 0; i < len; ++i) {
    double x = in[i];
    if (!isValid(x))
      y = kInvalid;
    else
      y = isValid(y) ? a * x + b * y : x;
    out[i] = y;
  }
}

}  // namespace

CORVANE_DECLARED_BUILTIN(ema) {
  const Operand& x = args[0];
  const Operand& n = args[1];
  Output out(gs, target, {&x, &n});
  const double* in = x.s->value.data();
  int len = out.size();
  if (int N; constantCount(n, len, N)) {
    N = std::min(N, len - 1);
    if (N <= 0)
      std::copy(in, in + len, out.data());
    else
      recurrence(in, len, 2.0 / (N + 1), (N - 1.0) / (N + 1), out.data());
    return true;
  }
  for (int i = 0; i < len; ++i) {
    int N;
    if (!limitedCount(n, i, len, N) || !isValid(in[i])) {
      out[i] = kInvalid;
    } else if (i == 0 || !isValid(out[i - 1]) || N <= 0) {
      out[i] = in[i];
    } else {
      out[i] = (2 * in[i] + (N - 1) * out[i - 1]) / (N + 1);
    }
  }
  return true;
}

// MEMA: the running mean for the first N bars, then ((N-1)·Y + X) / N.
// EXPMEMA: the same start, then the EMA recurrence.
CORVANE_DECLARED_BUILTIN(mema) {
  const Operand& x = args[0];
  const Operand& n = args[1];
  bool expmema = toLowerAscii(func) == "expmema";
  Output out(gs, target, {&x, &n});
  const double* in = x.s->value.data();
  int len = out.size();
  double sum = 0;
  int counted = 0;
  for (int i = 0; i < len; ++i) {
    int N;
    bool valid = limitedCount(n, i, len, N) && isValid(in[i]);
    if (valid) {
      sum += in[i];
      ++counted;
    }
    if (!valid) {
      out[i] = kInvalid;
    } else if (i < N || N <= 0) {
      out[i] = sum / counted;
    } else if (!isValid(out[i - 1])) {
      out[i] = in[i];
    } else if (expmema) {
      out[i] = (2 * in[i] + (N - 1) * out[i - 1]) / (N + 1);
    } else {
      out[i] = ((N - 1) * out[i - 1] + in[i]) / N;
    }
  }
  return true;
}

// SMA(X,N,M): Y = (M·X + (N−M)·Y') / N.
CORVANE_BUILTIN(sma) {
  Operand x = resolve(gs, a[0]);
  if (!x.ok || !x.series()) return fail(gs, "SMA(X,N,M)参数X:" + a[0] + "没有定义!");
  Operand n = resolve(gs, a[1]);
  if (!n.ok) return fail(gs, "SMA(X,N,M)参数N:" + a[1] + "没有定义!");
  Operand m = resolve(gs, a[2]);
  if (!m.ok) return fail(gs, "SMA(X,N,M)参数M:" + a[2] + "没有定义!");
  Output out(gs, target, {&x, &n, &m});
  const double* in = x.s->value.data();
  if (int N, M; constantCount(n, out.size(), N) && constantCount(m, out.size(), M) && N != 0) {
    recurrence(in, out.size(), double(M) / N, double(N - M) / N, out.data());
    return true;
  }
  for (int i = 0; i < out.size(); ++i) {
    int N, M;
    if (!countAt(n, i, N) || !countAt(m, i, M) || !isValid(in[i]) || N == 0) {
      out[i] = kInvalid;  // N of 0 has no average
    } else if (i == 0 || !isValid(out[i - 1])) {
      out[i] = in[i];
    } else {
      out[i] = (M * in[i] + (N - M) * out[i - 1]) / N;
    }
  }
  return true;
}

// DMA(X,A): Y = A·X + (1−A)·Y'; A is a weight, not a count (its row is still
// the window's, so a refusal names it N, and A of 0 does not copy X).
CORVANE_DECLARED_BUILTIN(dma) {
  const Operand& x = args[0];
  const Operand& w = args[1];
  Output out(gs, target, {&x, &w});
  const double* in = x.s->value.data();
  if (!w.series() && w.v >= 1) {
    std::copy(in, in + out.size(), out.data());
    return true;
  }
  for (int i = 0; i < out.size(); ++i) {
    double A = w.at(i);
    if (!isValid(in[i]) || !isValid(A))
      out[i] = kInvalid;
    else if (A >= 1 || i == 0 || !isValid(out[i - 1]))
      out[i] = in[i];
    else
      out[i] = A * in[i] + (1 - A) * out[i - 1];
  }
  return true;
}

}  // namespace corvane::fn
