// Two-argument arithmetic: MAX, MIN, POW, MOD. The result is always a series.
#include <cmath>

#include "common/paths.h"
#include "formula/builtins/support.h"

namespace corvane::fn {

static bool twoArgs(TGS& gs, const std::string& func, const TXX& a, Operand& x, Operand& y) {
  x = resolve(gs, a[0]);
  if (!x.ok) return fail(gs, upper(func) + "(A,B)参数A:" + a[0] + "不存在!");
  y = resolve(gs, a[1]);
  if (!y.ok) return fail(gs, upper(func) + "(A,B)参数B:" + a[1] + "不存在!");
  return true;
}

CORVANE_BUILTIN(math2) {
  Operand x, y;
  if (!twoArgs(gs, func, a, x, y)) return false;
  std::string name = toLowerAscii(func);
  Output out(gs, target, {&x, &y});
  int n = out.size();
  if (name == "max")
    binary(x, y, n, out.data(), [](double p, double q) { return p > q ? p : q; });
  else if (name == "min")
    binary(x, y, n, out.data(), [](double p, double q) { return p > q ? q : p; });
  else if (name == "pow")
    binary(x, y, n, out.data(), [](double p, double q) { return std::pow(p, q); });
  else  // a divisor whose integer part is 0 gives the invalid value
    binary(x, y, n, out.data(), [](double p, double q) {
      long long d = toInt64(q);
      return d == 0 ? kInvalid : static_cast<double>(toInt64(p) % d);
    });
  return true;
}

CORVANE_BUILTIN(cross) {
  Operand x, y;
  if (!twoArgs(gs, func, a, x, y)) return false;
  Output out(gs, target, {&x, &y});
  int below = 0;  // consecutive bars with A < B up to the previous bar
  for (int i = 0; i < out.size(); ++i) {
    double p = x.at(i), q = y.at(i);
    if (i == 0) {
      out[i] = 0;
    } else if (!isValid(p) || !isValid(q)) {
      out[i] = kInvalid;
    } else if (p >= q) {
      out[i] = below > 0 ? 1 : 0;
      below = 0;
    } else {
      out[i] = 0;
      ++below;
    }
  }
  return true;
}

}  // namespace corvane::fn
