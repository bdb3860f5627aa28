// LFS: a turnover ratio from volume and the capital of the finance record.
#include "formula/builtins/support.h"

namespace corvane::fn {

CORVANE_BUILTIN(lfs) {
  if (!gs.FFINANCE) return fail(gs, "LFS需要提供FINANCE原始数据!");
  const Tbian* vol = gs.GetBian("vol");
  if (!vol) return fail(gs, "LFS需要提供成交量VOL的原始数据!");
  const double capital = gs.FFINANCE->value[7] / 100.0;
  Output out(gs, target, {});
  double s = 0, t = 0;
  for (int i = 0; i < out.size(); ++i) {
    double v = i < vol->len ? vol->value[i] : kInvalid;
    // Without a capital, or on a bar without volume, there is no ratio (S and T carry on).
    if (capital == 0 || !isValid(v)) {
      out[i] = kInvalid;
      continue;
    }
    double b = v / capital;
    s = b + s * (1 - b) * 12 / 13;
    t = b + t * (1 - b) * 0.8;
    double r = (1 - t / s) * 100;
    out[i] = s == 0 || !std::isfinite(r) ? kInvalid : r;  // a ratio that overflowed has no value
  }
  return true;
}

}  // namespace corvane::fn
