// FINDHIGH/FINDLOW(X,N,M,T) and their BARS forms: the T-th largest (smallest)
// value of the M bars that end N bars before the result bar, and its distance.
#include <algorithm>
#include <vector>

#include "formula/builtins/support.h"

namespace corvane::fn {
namespace {

struct Entry {
  double value;
  int bar;
};

// The argument labels of each form, as its messages have always read.
struct Labels {
  const char* x;
  const char* n;
  const char* m;
  const char* t;
};

Labels labelsOf(const std::string& name) {
  if (name == "FINDHIGH")
    return {"FINDHIGH(X,N,M,T)参数X:", "FINDHIGH(X,N,M,T)参数N:", "FindHIGH(X,N,M,T)参数M:", "FindHIGH(X,N,M,T)参数T:"};
  if (name == "FINDHIGHBARS")
    return {"FindHIGHBARS(X,N,M,T)参数X:", "FindHIGHBARS((X,N,M,T)参数N:", "FindHIGHBARS((X,N,M,T)参数M:",
            "FindHIGHBARS((X,N,M,T)参数T:"};
  if (name == "FINDLOW")
    return {"FINDLOW(X,N,M,T)参数X:", "FINDLOW(X,N,M,T)参数N:", "FINDLOW(X,N,M,T)参数M:", "FINDLOW(X,N,M,T)参数T:"};
  return {"FINDLOWBARS(X,N,M,T)参数X:", "FINDLOWBARS(X,N,M,T)参数N:", "FINDLOWBARS(X,N,M,T)参数M:",
          "FINDLOWBARS(X,N,M,T)参数T:"};
}

}  // namespace

CORVANE_BUILTIN(findHigh) {
  const std::string name = upper(func);
  const Labels labels = labelsOf(name);
  Operand x = resolve(gs, a[0]);
  if (!x.ok || !x.series()) return fail(gs, labels.x + a[0] + "未定义!");
  const char* countLabels[] = {labels.n, labels.m, labels.t};
  int count[3];
  for (int k = 0; k < 3; ++k) {
    Operand o = resolve(gs, a[k + 1]);
    if (!o.ok) return fail(gs, countLabels[k] + a[k + 1] + "未定义!");
    count[k] = toCount(o.single(gs.getdatalen()));  // a parameter read by name is a series
  }
  const int N = count[0], M = count[1], T = std::min(count[2], M);
  const bool highest = name.starts_with("FINDHIGH"), bars = name.ends_with("BARS");

  Output out(gs, target, {&x});
  const int len = out.size();
  const double* in = x.s->value.data();
  std::vector<double> result(static_cast<std::size_t>(len), kInvalid);
  // A negative N, or M or T below 1, picks no entry: every bar stays invalid.
  if (N >= 0 && T >= 1) {
    auto before = [highest](const Entry& e, double v) { return highest ? e.value >= v : e.value <= v; };
    std::vector<Entry> list;  // largest (smallest) first; a new value after equal ones
    list.reserve(static_cast<std::size_t>(std::min(M, len)) + 1);
    for (int s = 0; s + N < len; ++s) {
      if (s >= M) {
        auto gone = std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.bar == s - M; });
        if (gone != list.end()) list.erase(gone);
      }
      auto at = std::partition_point(list.begin(), list.end(), [&](const Entry& e) { return before(e, in[s]); });
      list.insert(at, {in[s], s});
      const Entry& pick = list[static_cast<std::size_t>(std::min(s, T - 1))];
      result[static_cast<std::size_t>(s + N)] = bars ? (s + N) - pick.bar : pick.value;
    }
  }
  std::copy(result.begin(), result.end(), out.data());
  return true;
}

}  // namespace corvane::fn
