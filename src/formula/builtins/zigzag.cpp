// Turning points of a price at N percent, joined by straight lines.
#include <limits>
#include <vector>

#include "formula/builtins/builtins.h"
#include "formula/tbian.h"

namespace corvane {
namespace {

// Marks the turning points in `out` (their price; every other bar invalid).
void turningPoints(const double* x, int n, double percent, double* out) {
  for (int i = 0; i < n; ++i) out[i] = kInvalid;
  if (n <= 0) return;
  out[0] = x[0];
  out[n - 1] = x[n - 1];
  const double inf = std::numeric_limits<double>::infinity();
  double maxV = -inf, minV = inf;
  int maxBar = -1, minBar = -1;
  bool rises = true, falls = true;
  int i = 0;
  while (i < n) {
    double p = x[i];
    if (!isValid(p) || p != p) {  // a value that is not a number is passed over too
      ++i;
      continue;
    }
    if (p > maxV) maxV = p, maxBar = i;
    if (p < minV) minV = p, minBar = i;
    if (minV == 0 || i == 0) {
      ++i;
      continue;
    }
    bool last = i == n - 1;
    if (rises && i != minBar && (p / minV > 1 + percent / 100 || last)) {
      out[minBar] = x[minBar];
      int resume = minBar + 1;
      maxV = -inf, minV = inf, maxBar = minBar = -1;
      rises = false, falls = true;
      if (last) break;
      i = resume;
    } else if (falls && i != maxBar && (p / maxV < 1 - percent / 100 || last)) {
      out[maxBar] = x[maxBar];
      int resume = maxBar + 1;
      maxV = -inf, minV = inf, maxBar = minBar = -1;
      rises = true, falls = false;
      if (last) break;
      i = resume;
    } else {
      ++i;
    }
  }
}

}  // namespace

void zigzagTurningPoints(const double* x, int n, double percent, double* out) {
  turningPoints(x, n, percent, out);
}

void zigzagLine(const double* x, int n, double percent, double* out) {
  turningPoints(x, n, percent, out);
  int prev = -1;
  for (int i = 0; i < n; ++i) {
    if (!isValid(out[i])) continue;
    if (prev >= 0)
      for (int k = prev + 1; k < i; ++k) out[k] = out[prev] + (out[i] - out[prev]) * (k - prev) / (i - prev);
    prev = i;
  }
}

}  // namespace corvane
