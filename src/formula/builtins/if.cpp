// IF(X,A,B) and VALUEWHEN(COND,DATA).
#include "formula/builtins/support.h"

namespace corvane::fn {
namespace {

int firstValid(const Operand& x, int len) {
  for (int i = 0; i < len; ++i)
    if (isValid(x.at(i))) return i;
  return -1;
}

}  // namespace

CORVANE_BUILTIN(iif) {
  Operand x = resolve(gs, a[0]);
  if (!x.ok) return fail(gs, "IF(X,A,B)参数X:" + a[0] + "不存在!");
  Operand p = resolve(gs, a[1]);
  if (!p.ok) return fail(gs, "IF(X,A,B)参数A:" + a[1] + "错误!");
  Operand q = resolve(gs, a[2]);
  if (!q.ok) return fail(gs, "IF(X,A,B)参数B:" + a[2] + "错误!");
  // With three non-series operands a positive X picks A. The series path instead picks B only for
  // a valid X of exactly 0, so there a negative or invalid X picks A.
  if (!x.series() && !p.series() && !q.series()) return storeScalar(gs, target, x.v > 0 ? p.v : q.v);
  Output out(gs, target, {&x, &p, &q});
  int len = out.size();
  int start = firstValid(x, len);
  for (int i = 0; i < len; ++i) {
    double c = x.at(i);
    // Bars before the first valid X are invalid; with no valid X at all, every bar takes A.
    if (start >= 0 && i < start)
      out[i] = kInvalid;
    else
      out[i] = (isValid(c) && c == 0) ? q.at(i) : p.at(i);
  }
  return true;
}

CORVANE_BUILTIN(valueWhen) {
  Operand c = resolve(gs, a[0]);
  if (!c.ok) return fail(gs, "VALUEWHEN(COND,DATA)参数COND:" + a[0] + "不存在!");
  Operand d = resolve(gs, a[1]);
  if (!d.ok) return fail(gs, "VALUEWHEN(COND,DATA)参数DATA:" + a[1] + "错误!");
  // Two non-series operands give D for a positive COND and 0 otherwise.
  if (!c.series() && !d.series()) return storeScalar(gs, target, c.v > 0 ? d.v : 0);
  Output out(gs, target, {&c, &d});
  int len = out.size();
  int start = firstValid(c, len);
  for (int i = 0; i < len; ++i) {
    double v = c.at(i);
    // With no valid COND the output is D. After the first valid COND, a nonzero or invalid COND
    // takes D and a 0 repeats the last output, which is invalid on bars 0 and 1: COND 0,1,0 gives
    // invalid, D1, D1.
    if (start < 0)
      out[i] = d.at(i);
    else if (i < start)
      out[i] = kInvalid;
    else if (!isValid(v) || v != 0)
      out[i] = d.at(i);
    else
      out[i] = i <= 1 ? kInvalid : out[i - 1];
  }
  return true;
}

// BETWEEN(A,B,C): A strictly between B and C; RANGE(A,B,C): B < A < C.
CORVANE_BUILTIN(between) {
  std::string name = upper(func);
  const char* labels[] = {"A:", "B:", "C:"};
  Operand v[3];
  for (int k = 0; k < 3; ++k) {
    v[k] = resolveInTables(gs, a[k]);
    if (!v[k].ok) return fail(gs, name + "(A,B,C)参数" + labels[k] + a[k] + "不存在!");
  }
  bool range = name == "RANGE";
  Output out(gs, target, {&v[0], &v[1], &v[2]});
  for (int i = 0; i < out.size(); ++i) {
    double x = v[0].at(i), lo = v[1].at(i), hi = v[2].at(i);
    // Equal ends hold nothing. A=5, B=7, C=3 gives 1 for BETWEEN but 0 for RANGE.
    bool inside = range ? (lo < x && x < hi) : ((lo < x && x < hi) || (hi < x && x < lo));
    out[i] = inside ? 1 : 0;
  }
  return true;
}

}  // namespace corvane::fn
