// FORCAST(X,N) and SLOPE(X,N): a least-squares line through the last N values.
#include <algorithm>

#include "formula/builtins/support.h"

namespace corvane::fn {
namespace {

// Fits a + b*x over x = 1..N to y[0..N-1]; gives b and a + b*N.
void fitLine(const double* y, int N, double& slope, double& atEnd) {
  double sy = 0, sxy = 0;
  for (int j = 0; j < N; ++j) {
    sy += y[j];
    sxy += (j + 1) * y[j];
  }
  const double n = N, sx = n * (n + 1) / 2, sxx = n * (n + 1) * (2 * n + 1) / 6;
  slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  atEnd = (sy - slope * sx) / n + slope * n;
}

}  // namespace

CORVANE_BUILTIN(regression) {
  const std::string name = upper(func);
  Operand x = resolve(gs, a[0]);
  if (!x.ok) return fail(gs, name + "(X,N)参数X:" + a[0] + "未定义!");
  Operand n = resolve(gs, a[1]);
  if (!n.ok) return fail(gs, name + "(X,N)参数N:" + a[1] + "未定义!");
  // A count given as a series counts with its last value.
  const int N = toCount(n.single(gs.getdatalen()));
  if (N <= 1) return fail(gs, name + "(X,N)参数N必须大于1!");
  const bool slope = name == "SLOPE";
  Output out(gs, target, {&x, &n});
  std::vector<double> window(static_cast<std::size_t>(std::min(N, out.size())));
  int valid = 0;
  for (int i = 0; i < out.size(); ++i) {
    if (isValid(x.at(i))) ++valid;
    if (i < N - 1 || valid < N) {
      out[i] = kInvalid;
      continue;
    }
    for (int j = 0; j < N; ++j) window[j] = x.at(i - N + 1 + j);
    double b, end;
    fitLine(window.data(), N, b, end);
    out[i] = slope ? b : end;
  }
  return true;
}

}  // namespace corvane::fn
