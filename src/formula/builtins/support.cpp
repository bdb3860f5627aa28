/*
 * Shared helpers for the built-ins. Operands resolve either to a named series or to a number, and
 * errors go into the state's error string with a false return. Output gives each built-in a buffer
 * for its target series. When an input operand is the target series itself, Output writes into
 * scratch memory and copies the result into the target on destruction, so the inputs read
 * unchanged throughout. declaredArgs is the argument prologue for declared built-ins, and
 * movingAverage, prefixValid and constantCount are window helpers they share.
 */
#include "formula/builtins/support.h"

#include <algorithm>

#include "common/paths.h"

namespace corvane::fn {

// A name that gs.check knows gives a series, and any other text is parsed as a number; ok is false
// when neither works.
Operand resolve(TGS& gs, const std::string& text) {
  Operand o;
  if ((o.s = gs.check(text))) {
    o.ok = true;
    return o;
  }
  o.ok = gs.teststr(text, o.v);
  return o;
}

// Works like resolve, but looks the name up with GetBian instead of check.
Operand resolveInTables(TGS& gs, const std::string& text) {
  Operand o;
  if ((o.s = gs.GetBian(text))) {
    o.ok = true;
    return o;
  }
  o.ok = gs.teststr(text, o.v);
  return o;
}

bool fail(TGS& gs, std::string message) {
  gs.FErrorString = std::move(message);
  return false;
}

std::string upper(const std::string& s) { return toUpperAscii(s); }

bool storeScalar(TGS& gs, const std::string& target, double v) {
  gs.setScalar(target, formatScalar(v));
  return true;
}

// n_ is the target's length, which the built-ins use as their bar count through size().
Output::Output(TGS& gs, const std::string& target, std::initializer_list<const Operand*> inputs)
    : dst_(gs.targetSeries(target)), data_(dst_.value.data()), n_(dst_.len) {
  for (const Operand* in : inputs)
    if (in && in->s == &dst_) data_ = gs.scratch();
}

// The target changes only when Output goes out of scope, after the body has finished reading its
// inputs.
Output::~Output() {
  if (data_ != dst_.value.data()) std::copy(data_, data_ + n_, dst_.value.begin());
}

namespace {

// A single-value N of 0 makes a window function copy X; true when it did.
bool copiedForZero(TGS& gs, const std::string& target, const Operand& x, const Operand& n) {
  if (n.series() || toCount(n.v) != 0) return false;
  Output out(gs, target, {&x});
  std::copy(x.s->value.begin(), x.s->value.begin() + out.size(), out.data());
  return true;
}

}  // namespace

bool declaredArgs(TGS& gs, const std::string& target, const std::string& func, const TXX& a, const Signature& sig,
                  Operand* args, bool& finished) {
  finished = false;
  for (int k = 0; k < sig.arity; ++k) {
    args[k] = resolve(gs, a[k]);
    bool fits = args[k].ok && (sig.kinds[k] != ArgKind::Series || args[k].series());
    if (fits) continue;
    std::string shape = "(";
    for (int j = 0; j < sig.arity; ++j) shape += std::string(j ? "," : "") + sig.names[j];
    return fail(gs, upper(func) + shape + ")参数" + sig.names[k] + ":" + a[k] + "不存在!");
  }
  // finished set to true means the zero-count copy has already written the target, so the body
  // must not run.
  finished = sig.zeroCountCopiesX && sig.arity >= 2 && copiedForZero(gs, target, args[0], args[1]);
  return true;
}

bool constantCount(const Operand& n, int len, int& out) {
  if (!n.series()) {
    out = toCount(n.v);
    return true;
  }
  if (len == 0) return false;
  const double* v = n.s->value.data();
  const double first = v[0];
  bool differs = false;  // no early exit: the loop vectorizes
  for (int i = 1; i < len; ++i) differs |= v[i] != first;
  // An empty series, a series that changes, or an invalid first value all fall back to counts read
  // bar by bar.
  if (differs || !isValid(first)) return false;
  out = toCount(first);
  return true;
}

void prefixValid(const Tbian& x, int n, std::vector<double>& p) {
  p.assign(static_cast<std::size_t>(n) + 1, 0.0);
  for (int i = 0; i < n; ++i) p[i + 1] = p[i] + (isValid(x.value[i]) ? x.value[i] : 0.0);
}

void movingAverage(const double* x, int n, int N, double* out) {
  if (N <= 0) {
    std::fill(out, out + n, kInvalid);
    return;
  }
  bool gaps = false;  // no early exit: the scan vectorizes
  for (int i = 0; i < n; ++i) gaps |= !isValid(x[i]);
  if (!gaps) {
    // The same sums in the same order as below, without the tests.
    double sum = 0;
    const int head = std::min(N - 1, n);
    for (int i = 0; i < head; ++i) {
      sum += x[i];
      out[i] = kInvalid;
    }
    for (int i = head; i < n; ++i) {
      sum += x[i];
      if (i >= N) sum -= x[i - N];
      out[i] = sum / N;
    }
    return;
  }
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    if (isValid(x[i])) sum += x[i];
    if (i >= N && isValid(x[i - N])) sum -= x[i - N];
    // A window gives a value only when its first and last values are valid; invalid values in
    // between add 0 but the sum is still divided by N. For N=3 over 2, invalid, 4 this gives 6/3 =
    // 2.
    if (i < N - 1 || !isValid(x[i]) || !isValid(x[i - N + 1]))
      out[i] = kInvalid;
    else
      out[i] = sum / N;
  }
}

}  // namespace corvane::fn
