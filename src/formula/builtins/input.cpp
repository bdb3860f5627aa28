// INPUT(min,max,default,value[,label]): declares a parameter of the formula.
#include <cmath>

#include "formula/builtins/support.h"

namespace corvane::fn {
namespace {

// Parameters are integers: a fraction is truncated, anything unreadable is 0.
std::int32_t integerArg(TGS& gs, const std::string& text) {
  double v = 0;
  if (!gs.teststr(text, v) || !std::isfinite(v) || std::fabs(v) > 2e9) return 0;
  return static_cast<std::int32_t>(v);
}

}  // namespace

CORVANE_BUILTIN(input) {
  for (Param& p : gs.ParamStr) {
    if (!p.Name.empty()) continue;
    p.Name = target;
    p.min1 = integerArg(gs, a[0]);
    p.max1 = integerArg(gs, a[1]);
    p.def1 = integerArg(gs, a[2]);
    if (p.val1 == 0) p.val1 = integerArg(gs, a[3]);
    gs.setScalar(target, std::to_string(p.val1));
    return true;
  }
  return true;
}

}  // namespace corvane::fn
