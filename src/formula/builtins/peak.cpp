// ZIG(K,N), PEAK/PEAKBARS(K,N,M), TROUGH/TROUGHBARS(K,N,M): the zigzag of a
// price at N percent and the peaks and troughs among its turning points.
#include <algorithm>
#include <vector>

#include "formula/builtins/support.h"

namespace corvane::fn {
namespace {

const char* const kPriceNames[] = {"open", "high", "low", "close", "vol"};

// The price chosen by K and the percent N; false with the message set.
bool zigArgs(TGS& gs, const std::string& func, const TXX& a, const Tbian*& price, double& percent) {
  const std::string name = upper(func);
  const std::string sig = name + (name == "ZIG" ? "(K,N)" : "(K,N,M)");
  Operand k = resolve(gs, a[0]);
  if (!k.ok) return fail(gs, sig + "参数K:" + a[0] + "未定义!");
  Operand n = resolve(gs, a[1]);
  if (!n.ok) return fail(gs, sig + "参数N:" + a[1] + "未定义!");
  long long which = toInt64(k.single(gs.getdatalen()));
  if (which < 0 || which > 4) return fail(gs, sig + "参数K:" + a[0] + "在0到3之间!");
  price = gs.GetBian(kPriceNames[which]);
  if (!price) return fail(gs, sig + "需要开盘价,最高价,最低价,收盘价原始数据!");
  percent = n.single(gs.getdatalen());
  return true;
}

}  // namespace

CORVANE_BUILTIN(zig) {
  const Tbian* price;
  double percent;
  if (!zigArgs(gs, func, a, price, percent)) return false;
  Output out(gs, target, {});
  int n = std::min(out.size(), price->len);
  std::fill(out.data(), out.data() + out.size(), kInvalid);
  zigzagLine(price->value.data(), n, percent, out.data());
  return true;
}

// Walking forward over the turning points, each one higher (PEAK) or lower
// (TROUGH) than the one before is recorded; a bar shows the M-th most recent.
CORVANE_BUILTIN(peak) {
  const Tbian* price;
  double percent;
  if (!zigArgs(gs, func, a, price, percent)) return false;
  const std::string name = upper(func);
  Operand m = resolve(gs, a[2]);
  if (!m.ok) return fail(gs, name + "(K,N,M)参数M:" + a[2] + "未定义!");
  const long long M = toInt64(m.single(gs.getdatalen()));
  if (M < 1) return fail(gs, name + "(K,N,M)参数M:" + a[2] + "必须大于等于1!");
  const bool peaks = name.starts_with("PEAK"), bars = name.ends_with("BARS");

  std::vector<double> points(static_cast<std::size_t>(gs.getdatalen()), kInvalid);
  int n = std::min(gs.getdatalen(), price->len);
  zigzagTurningPoints(price->value.data(), n, percent, points.data());
  Output out(gs, target, {});
  std::vector<int> found;  // bars of the peaks (troughs) so far
  double before = kInvalid;
  bool any = false;
  for (int i = 0; i < out.size(); ++i) {
    double p = points[static_cast<std::size_t>(i)];
    if (isValid(p)) {
      if (any && (peaks ? p > before : p < before)) found.push_back(i);
      before = p;
      any = true;
    }
    if (static_cast<long long>(found.size()) < M) {
      out[i] = kInvalid;
      continue;
    }
    int bar = found[found.size() - static_cast<std::size_t>(M)];
    out[i] = bars ? i - bar : points[static_cast<std::size_t>(bar)];
  }
  return true;
}

}  // namespace corvane::fn
