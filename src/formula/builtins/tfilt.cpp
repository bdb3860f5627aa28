// TFILT(X,day1,time1,day2,time2): X on the bars dated day1..day2; the times are not used.
#include "formula/builtins/support.h"

namespace corvane::fn {

CORVANE_BUILTIN(tfilt) {
  const Tbian* date = gs.GetBian("date");
  if (!date) return fail(gs, "没有为TFLIT提供日期原始数据!");
  const std::string prefix = "TFILT(X,day1,time1,day2,time2)参数";
  Operand x = resolve(gs, a[0]);
  if (!x.ok) return fail(gs, prefix + "X:" + a[0] + "未定义!");
  Operand from = resolve(gs, a[1]);
  if (!from.ok) return fail(gs, prefix + "day1:" + a[1] + "未定义!");
  // Only the day arguments a[1] and a[3] are resolved; time1 and time2 (a[2], a[4]) are never
  // read, so an undefined time raises no error.
  Operand to = resolve(gs, a[3]);
  if (!to.ok) return fail(gs, prefix + "day2:" + a[3] + "未定义!");
  Output out(gs, target, {&x, &from, &to});
  for (int i = 0; i < out.size(); ++i) {
    // Bars past the end of the date series count as undated and come out invalid, as do bars whose
    // date is invalid.
    double d = i < date->len ? date->value[i] : kInvalid;
    bool inside = isValid(d) && d >= from.at(i) && d <= to.at(i);
    out[i] = inside ? x.at(i) : kInvalid;
  }
  return true;
}

}  // namespace corvane::fn
