// Conditions counted over consecutive bars: LONGCROSS, LAST, BARSLASTCOUNT,
// UPNDAY/DOWNNDAY, NDAY, EXIST, EVERY.
#include "common/paths.h"
#include "formula/builtins/support.h"

namespace corvane::fn {
namespace {

// Resolves the arguments in order; the message names the failing one.
bool args(TGS& gs, const TXX& a, std::initializer_list<const char*> labels, const std::string& head,
          const std::string& tail, Operand* out) {
  // Resolves the arguments in the order of the labels and stops at the first one that fails. out
  // must hold as many Operands as there are labels.
  int k = 0;
  for (const char* label : labels) {
    out[k] = resolve(gs, a[k]);
    if (!out[k].ok) return fail(gs, head + label + a[k] + tail);
    ++k;
  }
  return true;
}

}  // namespace

// Gives 1 where X reaches A after being below A on at least N consecutive bars; an invalid bar
// resets the count. For N=2, where X is below, below, then at or above A, the results are 0,0,1.
CORVANE_BUILTIN(longCross) {
  Operand v[3];
  if (!args(gs, a, {"X:", "A:", "B:"}, "LONGCROSS(X,A,B)参数", "未定义!", v)) return false;
  Output out(gs, target, {&v[0], &v[1], &v[2]});
  int below = 0;
  for (int i = 0; i < out.size(); ++i) {
    double p = v[0].at(i), q = v[1].at(i);
    int N;
    if (!isValid(p) || !isValid(q) || !countAt(v[2], i, N)) {
      out[i] = kInvalid;
      below = 0;
    } else if (p < q) {
      out[i] = 0;
      ++below;
    } else {
      out[i] = below >= N ? 1 : 0;
      below = 0;
    }
  }
  return true;
}

// Gives 1 on a bar i ≥ A where X has equaled 1 on exactly the last A−B bars. With A=5 and B=2 this
// needs a run of exactly 3. B must be above 0 and below A, or every bar is 0.
CORVANE_BUILTIN(last) {
  Operand v[3];
  if (!args(gs, a, {"X:", "A:", "B:"}, "LAST(X,A,B)参数", "未定义!", v)) return false;
  Output out(gs, target, {&v[0], &v[1], &v[2]});
  int n = out.size();
  int A = toCount(v[1].single(n)), B = toCount(v[2].single(n));
  int run = 0;
  for (int i = 0; i < n; ++i) {
    run = v[0].at(i) == 1 ? run + 1 : 0;
    out[i] = (0 < B && B < A && i >= A && run == A - B) ? 1 : 0;
  }
  return true;
}

CORVANE_BUILTIN(barsLastCount) {
  Operand x = resolve(gs, a[0]);
  if (!x.ok) return fail(gs, "BARSLASTCOUNT(X)参数X:" + a[0] + "未定义!");
  Output out(gs, target, {&x});
  int run = 0;
  for (int i = 0; i < out.size(); ++i) {
    // Any value other than 0 extends the run.
    run = x.at(i) != 0 ? run + 1 : 0;
    out[i] = run;
  }
  return true;
}

// UPNDAY(X,N) / DOWNNDAY(X,N): X rose (fell) on at least N consecutive bars.
CORVANE_BUILTIN(upNDay) {
  std::string name = upper(func);
  Operand v[2];
  if (!args(gs, a, {"X:", "N:"}, name + "(X,N)参数", "未定义!", v)) return false;
  bool up = name == "UPNDAY";
  Output out(gs, target, {&v[0], &v[1]});
  int run = 0;
  for (int i = 0; i < out.size(); ++i) {
    // Bar 0 has no bar before it, so it always gives 0, and the run starts counting at bar 1.
    if (i == 0) {
      out[i] = 0;
      continue;
    }
    double now = v[0].at(i), before = v[0].at(i - 1);
    run = (up ? now > before : now < before) ? run + 1 : 0;
    int N;
    out[i] = countAt(v[1], i, N) ? (run >= N ? 1 : 0) : kInvalid;
  }
  return true;
}

// NDAY(X1,X2,N): X1 > X2 on each of the last N bars.
CORVANE_BUILTIN(nday) {
  Operand v[3];
  if (!args(gs, a, {"X1:", "X2:", "N:"}, "NDAY(X1,X2,N)参数", "未定义!", v)) return false;
  // NDAY needs X1 and X2 as series; a single number is reported as undefined.
  if (!v[0].series()) return fail(gs, "NDAY(X1,X2,N)参数X1:" + a[0] + "未定义!");
  if (!v[1].series()) return fail(gs, "NDAY(X1,X2,N)参数X2:" + a[1] + "未定义!");
  Output out(gs, target, {&v[0], &v[1], &v[2]});
  int run = 0;
  for (int i = 0; i < out.size(); ++i) {
    run = v[0].at(i) > v[1].at(i) ? run + 1 : 0;
    int N;
    out[i] = countAt(v[2], i, N) ? (run >= N ? 1 : 0) : kInvalid;
  }
  return true;
}

// EXIST(X,N): the sum of X over the last N bars, in single precision, is positive.
CORVANE_BUILTIN(exist) {
  Operand x = resolve(gs, a[0]);
  if (!x.ok) return fail(gs, "EXIST(X,N)参数X:" + a[0] + " 未定义!");
  Operand n = resolve(gs, a[1]);
  if (!n.ok) return fail(gs, "EXIST(X,N)参数N:" + a[1] + "未定义!");
  int N = toCount(n.single(gs.getdatalen()));
  if (N < 1) return fail(gs, "EXIST(X,N)参数N不能小于1!");
  Output out(gs, target, {&x, &n});
  // The window sum is updated incrementally: each step adds bar i and, once the window is full,
  // subtracts bar i−N.
  float sum = 0;
  for (int i = 0; i < out.size(); ++i) {
    sum += static_cast<float>(x.at(i));
    if (i >= N) sum -= static_cast<float>(x.at(i - N));
    out[i] = sum > 0 ? 1 : 0;
  }
  return true;
}

// EVERY(X,N): exactly N consecutive bars with X = 1 end here.
CORVANE_BUILTIN(every) {
  Operand v[2];
  if (!args(gs, a, {"X:", "N:"}, "EVERY(X,N)参数", "未定义!", v)) return false;
  Output out(gs, target, {&v[0], &v[1]});
  int n = out.size();
  int N = toCount(v[1].single(n));
  int run = 0;
  for (int i = 0; i < n; ++i) {
    double x = v[0].at(i);
    if (!isValid(x)) {
      out[i] = kInvalid;
      continue;
    }
    run = x == 1 ? run + 1 : 0;
    // The run must equal N exactly, so a longer run gives 0. Bars before index N give 0 even when
    // the run already fits: with N=3, bar 2 ending a run of 3 still gives 0.
    out[i] = i >= N && run == N ? 1 : 0;
  }
  return true;
}

}  // namespace corvane::fn
