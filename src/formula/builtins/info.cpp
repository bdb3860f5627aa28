// Single values from arguments and from the instrument's information records:
// RGB, CONST, REFDATE, DYNAINFO, FINANCE, SETCODE. Each is stored in ls.
#include <cstdio>

#include "common/format.h"
#include "formula/builtins/support.h"

namespace corvane::fn {

// RGB(R,G,B): the colour number 0x00BBGGRR, each part cut to a byte.
CORVANE_BUILTIN(rgb) {
  Operand r = resolve(gs, a[0]);
  if (!r.ok) return fail(gs, "RGB(R,G,B)参数R:" + a[0] + "未定义!");
  Operand g = resolve(gs, a[1]);
  if (!g.ok) return fail(gs, "RGB(R,G,B)参数G:" + a[1] + "未定义!");
  Operand b = resolve(gs, a[2]);
  if (!b.ok) return fail(gs, "");
  int n = gs.getdatalen();
  auto byte = [n](const Operand& o) { return toInt64(o.single(n)) & 0xFF; };
  gs.setScalar(target, std::to_string(byte(r) + 256 * byte(g) + 65536 * byte(b)));
  return true;
}

// CONST(X): the last value of a series, or the value itself.
CORVANE_BUILTIN(constValue) {
  Operand x = resolve(gs, a[0]);
  if (!x.ok) return fail(gs, "CONST(N)参数N:" + a[0] + "未定义!");
  gs.setScalar(target, formatFixed(x.single(gs.getdatalen()), 3));
  return true;
}

// REFDATE(X,A): X on the first bar dated A.
CORVANE_BUILTIN(refDate) {
  const Tbian* date = gs.GetBian("date");
  if (!date) return fail(gs, "没有Date原始数据,不能使用:REFDATE!");
  Operand x = resolve(gs, a[0]);
  if (!x.ok) return fail(gs, "REFDATE(X,A)参数X:" + a[0] + "未定义!");
  Operand day = resolve(gs, a[1]);
  if (!day.ok) return fail(gs, "REFDATE(X,A)参数A:" + a[1] + "未定义!");
  int n = gs.getdatalen();
  if (!x.series()) {
    gs.setScalar(target, formatFixed(x.v, 3));
    return true;
  }
  long long wanted = toInt64(day.single(n));
  for (int i = 0; i < n && i < date->len; ++i) {
    if (toInt64(date->value[i]) != wanted) continue;
    gs.setScalar(target, formatFixed(x.s->value[i], 3));
    return true;
  }
  return fail(gs, "");
}

// DYNAINFO(N), FINANCE(N): element N (1..64) of the quote or finance record.
CORVANE_BUILTIN(infoValue) {
  bool dyna = toLowerAscii(func) == "dynainfo";
  const auto& record = dyna ? gs.FDYNAINFO : gs.FFINANCE;
  if (!record) return fail(gs, dyna ? "没有设置DYNAINFO原始数据!" : "");
  Operand n = resolve(gs, a[0]);
  if (!n.ok) return fail(gs, dyna ? "DYNAINFO(N)参数N:" + a[0] + "未定义!" : "");
  long long k = toInt64(n.single(gs.getdatalen()));
  if (k < 1 || k > 64) return fail(gs, "");
  char text[64];
  std::snprintf(text, sizeof text, "%7s", formatFixed(record->value[static_cast<std::size_t>(k)], 3).c_str());
  gs.setScalar(target, text);
  return true;
}

// SETCODE: the market byte of the instrument.
CORVANE_BUILTIN(setCode) {
  if (!gs.FStockInfo) return fail(gs, "SETCODE 需要提供STOCKINFO数据!");
  gs.setScalar(target, std::to_string(gs.FStockInfo->FMARK));
  return true;
}

}  // namespace corvane::fn
