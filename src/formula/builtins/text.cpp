// Text functions: STRCAT, STRCMP, FINDSTR take their arguments as written;
// CON2STR formats a value with a given number of decimals.
#include <algorithm>

#include "common/format.h"
#include "formula/builtins/support.h"

namespace corvane::fn {
namespace {

// The argument as written: blanks around it and one pair of quotes removed.
std::string textArg(const std::string& arg) {
  std::string s(trimBlanks(arg));
  if (s.size() >= 2 && s.front() == '\'' && s.back() == '\'') s = s.substr(1, s.size() - 2);
  return s;
}

}  // namespace

CORVANE_BUILTIN(strCat) {
  gs.setScalar(target, textArg(a[0]) + textArg(a[1]));
  return true;
}

// STRCMP(A,B): 1 when equal; FINDSTR(A,B): 1 when B occurs in A.
CORVANE_BUILTIN(strCmp) {
  std::string x = textArg(a[0]), y = textArg(a[1]);
  bool hit = toLowerAscii(func) == "strcmp" ? x == y : x.find(y) != std::string::npos;
  gs.setScalar(target, hit ? "1" : "0");
  return true;
}

// CON2STR(X,N): the last value of X with N decimals.
CORVANE_BUILTIN(con2Str) {
  Operand x = resolve(gs, a[0]);
  if (!x.ok) return fail(gs, "CON2STR(X,N)参数X:[" + a[0] + "]未定义!");
  Operand d = resolve(gs, a[1]);
  if (!d.ok) return fail(gs, "CON2STR(X,N)参数N:[" + a[1] + "]未定义!");
  int n = gs.getdatalen();
  // Decimals outside 0..20 are brought to the nearest end (printf has no negative precision).
  int decimals = static_cast<int>(std::clamp<long long>(toInt64(d.single(n)), 0, 20));
  gs.setScalar(target, formatFixed(x.single(n), decimals));
  return true;
}

}  // namespace corvane::fn
