// VAR, VARP, STD, STDP, DEVSQ from the population variance mean(X²) − mean(X)²,
// and AVEDEV.
#include <cmath>

#include "common/paths.h"
#include "formula/builtins/support.h"

namespace corvane::fn {

CORVANE_BUILTIN(stats) {
  std::string name = toLowerAscii(func);
  Operand x = resolve(gs, a[0]), n = resolve(gs, a[1]);
  if (!x.ok || !x.series() || !n.ok) return false;
  int len = gs.getdatalen();
  int N = toCount(n.single(len));
  const double* in = x.s->value.data();
  // A zero N makes STD, VAR and DEVSQ copy X itself, while VARP and STDP continue below with a
  // zero window.
  if (N == 0 && (name == "std" || name == "var" || name == "devsq")) {
    Output out(gs, target, {&x, &n});
    std::copy(in, in + out.size(), out.data());
    return true;
  }
  std::vector<double> squares(len), mean(len), meanSq(len);
  // The squares go through the same moving average, so the mean of X² minus the square of the mean
  // gives the population variance. Invalid bars stay invalid.
  for (int i = 0; i < len; ++i) squares[i] = isValid(in[i]) ? in[i] * in[i] : kInvalid;
  // Only VARP and STDP reach this branch, and P then comes out as 0 on every valid bar.
  if (N == 0) {  // the mean of a zero window is the value itself
    std::copy(in, in + len, mean.begin());
    std::copy(squares.begin(), squares.end(), meanSq.begin());
  } else {
    movingAverage(in, len, N, mean.data());
    movingAverage(squares.data(), len, N, meanSq.data());
  }
  Output out(gs, target, {&x, &n});
  for (int i = 0; i < len; ++i) {
    if (!isValid(mean[i]) || !isValid(meanSq[i])) {
      out[i] = kInvalid;
      continue;
    }
    double P = meanSq[i] - mean[i] * mean[i];
    // The sample value scales by N/(N−1). For X = 1,2,3 with N=3, P = 14/3 − 4 = 2/3 and the
    // sample variance is 1.
    double sample = N >= 2 ? P * N / (N - 1) : P;
    if (name == "varp")
      out[i] = P;
    else if (name == "stdp")
      out[i] = P > 0 ? std::sqrt(P) : 0;  // rounding can leave a tiny negative
    else if (name == "var")
      out[i] = sample;
    else if (name == "std")
      out[i] = N >= 2 ? (sample > 0 ? std::sqrt(sample) : 0) : P;
    else
      out[i] = P * N;
  }
  return true;
}

CORVANE_BUILTIN(aveDev) {
  Operand x = resolve(gs, a[0]), n = resolve(gs, a[1]);
  if (!x.ok || !x.series() || !n.ok) return false;
  int len = gs.getdatalen();
  int N = toCount(n.single(len));
  const double* in = x.s->value.data();
  std::vector<double> mean(len);
  // The mean covers the same N bars as the absolute deviations summed below. An N of 0 or less
  // leaves every bar invalid.
  movingAverage(in, len, N, mean.data());
  Output out(gs, target, {&x, &n});
  for (int i = 0; i < len; ++i) {
    if (N <= 0 || i < N - 1 || !isValid(mean[i])) {
      out[i] = kInvalid;
      continue;
    }
    double s = 0;
    for (int j = i - N + 1; j <= i; ++j) s += std::fabs(in[j] - mean[i]);
    out[i] = s / N;
  }
  return true;
}

}  // namespace corvane::fn
