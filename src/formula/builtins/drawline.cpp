// DRAWLINE(C1,P1,C2,P2,EX): straight segments from a bar where C1 holds to a
// later bar where C2 holds, found walking back from the last bar.
#include <algorithm>
#include <vector>

#include "formula/builtins/support.h"

namespace corvane::fn {
namespace {

// The attributes slot of the argument array ("::" + attributes).
std::string attributesOf(const TXX& a) {
  for (const auto& arg : a)
    if (arg.starts_with("::")) return arg;
  return "::";
}

}  // namespace

CORVANE_BUILTIN(drawLine) {
  const char* labels[] = {"X1:", "V1:", "X2:", "V2:", "EX:"};
  Operand arg[5];
  for (int k = 0; k < 5; ++k) {
    arg[k] = resolve(gs, a[k]);
    if (!arg[k].ok) return fail(gs, std::string("DRAWLINE(X1,V1,X2,V2,EX)参数") + labels[k] + a[k] + "没定义!");
  }
  const Operand &c1 = arg[0], &p1 = arg[1], &c2 = arg[2], &p2 = arg[3];
  const int len = gs.getdatalen();
  const bool extend = arg[4].single(len) == 1;
  std::vector<double> line(static_cast<std::size_t>(len), kInvalid);
  int limit = len - 1;  // extensions stop before this bar
  int from = len - 1;
  while (from >= 1) {
    int e = from;
    while (e >= 1 && !(c2.at(e) >= 1)) --e;
    if (e < 1) break;
    int s = e - 1;
    while (s >= 0 && !(c1.at(s) > 0)) --s;
    if (s < 0) break;
    const double y0 = p1.at(s), slope = (p2.at(e) - y0) / (e - s);
    for (int k = s; k <= e; ++k) line[static_cast<std::size_t>(k)] = y0 + slope * (k - s);
    if (extend)
      for (int k = e + 1; k < limit; ++k) line[static_cast<std::size_t>(k)] = y0 + slope * (k - s);
    limit = s - 1;
    from = s;
  }
  Output out(gs, target, {&arg[0], &arg[1], &arg[2], &arg[3], &arg[4]});
  std::copy(line.begin(), line.end(), out.data());
  if (target.starts_with("@")) {
    DrawEntry entry = gs.LineEntry(target, attributesOf(a).substr(2));
    if (std::find(gs.LineName.begin(), gs.LineName.end(), entry.Text()) == gs.LineName.end())
      gs.AddDrawEntry(std::move(entry));
  }
  return true;
}

}  // namespace corvane::fn
