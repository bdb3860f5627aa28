// SAR(N,S,M) parabolic stop and reverse, and SARTURN(N,S,M), its reversal bars
// (-1 where an up trend turns down, 1 where a down trend turns up).
#include <algorithm>
#include <vector>

#include "formula/builtins/support.h"

namespace corvane::fn {
namespace {

// The HHV (LLV) rule over N bars, moved one bar later (bar 0 keeps its own).
std::vector<double> previousExtreme(const Tbian& x, int len, int N, bool highest) {
  // For each bar i, the extreme over bars max(0,i−N+1) through i, searched only when the bar's own
  // value is valid.
  std::vector<double> ext(static_cast<std::size_t>(len));
  for (int i = 0; i < len; ++i) {
    double best = x.value[i];
    if (i > 0 && isValid(best))
      for (int k = std::max(0, i - N + 1); k < i; ++k)
        best = highest ? std::max(best, x.value[k]) : std::min(best, x.value[k]);
    ext[i] = best;
  }
  // Shifting from the end downward lets each slot read its predecessor before that slot is
  // overwritten. With N=2 and highs 5,7,6, the window extremes are 5,7,7 and the result is 5,5,7.
  for (int i = len - 1; i > 0; --i) ext[i] = ext[i - 1];
  return ext;
}

struct SarMessages {
  const char* name;     // in the argument messages
  const char* noData;
  const char* badCount;
};

const SarMessages kSar = {"SAR", "没最高价或最低价数据!", "SAR 参数N小于1 或 数据长度小于N!"};
const SarMessages kSarTurn = {"SARTRUN", "没最高价或最低价原始数据!", "SARTRUN 参数N小于1 或 数据长度小于N!"};

}  // namespace

CORVANE_BUILTIN(sar) {
  const bool turns = toLowerAscii(func) == "sarturn";
  const SarMessages& msg = turns ? kSarTurn : kSar;
  const Tbian* high = gs.GetBian("high");
  const Tbian* low = gs.GetBian("low");
  if (!high || !low) return fail(gs, msg.noData);
  const std::string prefix = std::string(msg.name) + "(N,S,M)参数";
  const char* labels[] = {"N:", "S:", "M:"};
  Operand arg[3];
  for (int k = 0; k < 3; ++k) {
    arg[k] = resolve(gs, a[k]);
    if (!arg[k].ok) return fail(gs, prefix + labels[k] + a[k] + "未定义!");
  }
  const int len = std::min({gs.getdatalen(), high->len, low->len});
  const int N = toCount(arg[0].single(gs.getdatalen()));
  if (N < 1 || N > len) return fail(gs, msg.badCount);
  // S and M are percentages: S=2 and M=20 start the factor at 0.02, raise it by 0.02 on each new
  // extreme and cap it at 0.2.
  const double step = arg[1].single(len) / 100, maxAf = arg[2].single(len) / 100;

  const double* h = high->value.data();
  const double* l = low->value.data();
  std::vector<double> hh = previousExtreme(*high, len, N, true), ll = previousExtreme(*low, len, N, false);
  Output out(gs, target, {&arg[0], &arg[1], &arg[2]});
  std::fill(out.data(), out.data() + out.size(), turns ? 0.0 : kInvalid);
  // The starting trend is up unless the high and low changes from bar 0 to bar 1 sum to less than
  // zero.
  bool up = len < 2 || (h[1] - h[0]) + (l[1] - l[0]) >= 0;
  double af = step, prev = kInvalid;
  int sinceTurn = 0;
  for (int i = N; i < len; ++i) {
    double sar;
    // On bar N, and on the bar after each reversal, SAR restarts at the shifted N-bar low in an up
    // trend or the shifted N-bar high in a down trend.
    if (sinceTurn == 0) {
      sar = up ? ll[i] : hh[i];
    } else {
      bool extreme = up ? h[i] > hh[i] : l[i] <= ll[i];
      if (extreme) af = std::min(af + step, maxAf);
      double ep = up ? hh[i] : ll[i];
      sar = prev + (ep - prev) * af;
    }
    // A reversal flips the trend and resets the factor for the next bar; SARTURN marks only these
    // bars and leaves 0 elsewhere.
    bool reverses = up ? sar >= l[i] : sar < h[i];
    if (turns) {
      if (reverses) out[i] = up ? -1 : 1;
    } else {
      out[i] = sar;
    }
    if (reverses) {
      up = !up;
      af = step;
      sinceTurn = 0;
    } else {
      ++sinceTurn;
    }
    prev = sar;
  }
  return true;
}

}  // namespace corvane::fn
