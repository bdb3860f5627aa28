// Shared pieces of the built-ins: resolving arguments, writing results.
#pragma once

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/paths.h"
#include "formula/builtins/builtins.h"
#include "formula/tgs.h"

namespace corvane::fn {

// An argument resolved as a series (check) or else a single value (teststr).
struct Operand {
  const Tbian* s = nullptr;
  double v = 0;
  bool ok = false;
  bool series() const { return s != nullptr; }
  double at(int i) const { return s ? s->value[i] : v; }
  // The value a single-valued reading takes: the last bar of a series.
  double single(int n) const { return s ? (n > 0 ? s->value[n - 1] : kInvalid) : v; }
};

Operand resolve(TGS& gs, const std::string& text);
// Looked up by name in the series tables only (no short names), else a value.
Operand resolveInTables(TGS& gs, const std::string& text);

bool fail(TGS& gs, std::string message);
std::string upper(const std::string& s);
// Stores target=value with six decimals.
bool storeScalar(TGS& gs, const std::string& target, double v);

// Truncation toward zero that never overflows (NaN gives 0).
inline long long toInt64(double v) {
  if (!(v == v)) return 0;
  if (v > 9.2e18) return 9200000000000000000LL;
  if (v < -9.2e18) return -9200000000000000000LL;
  return static_cast<long long>(v);
}
inline int toCount(double v) {
  if (!(v == v)) return 0;
  if (v > 1e9) return 1000000000;
  if (v < -1e9) return -1000000000;
  return static_cast<int>(v);
}

// The result series of a built-in. When the target is one of the inputs the
// values are built in the scratch buffer and copied when the object goes away.
class Output {
 public:
  Output(TGS& gs, const std::string& target, std::initializer_list<const Operand*> inputs);
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  double& operator[](int i) { return data_[i]; }
  double* data() { return data_; }
  int size() const { return n_; }

 private:
  Tbian& dst_;
  double* data_;
  int n_;
};

// Element access without a branch per bar.
struct SeriesAt {
  const double* p;
  double operator[](int i) const { return p[i]; }
};
struct ConstAt {
  double v;
  double operator[](int) const { return v; }
};

template <class F>
void withAccess(const Operand& x, F&& f) {
  if (x.series())
    f(SeriesAt{x.s->value.data()});
  else
    f(ConstAt{x.v});
}

template <class F>
void binary(const Operand& x, const Operand& y, int n, double* out, F f) {
  withAccess(x, [&](auto ax) {
    withAccess(y, [&](auto ay) {
      for (int i = 0; i < n; ++i) out[i] = f(ax[i], ay[i]);
    });
  });
}

// The shared prologue of a declared built-in: resolves args[0..arity) by the
// declaration (refusing with "F(X,N)参数X:…不存在!"), and answers a count of 0
// by copying X when the declaration says so (`finished` is then true).
bool declaredArgs(TGS& gs, const std::string& target, const std::string& func, const TXX& a, const Signature& sig,
                  Operand* args, bool& finished);

// What the function table calls for a declared built-in.
template <DeclaredBody body, const Signature& sig>
bool runDeclared(TGS& gs, const std::string& target, const std::string& func, const TXX& a) {
  Operand args[4];
  bool finished = false;
  if (!declaredArgs(gs, target, func, a, sig, args, finished)) return false;
  return finished || body(gs, target, func, args);
}

// The count of N at bar i, false when N is invalid there.
inline bool countAt(const Operand& n, int i, int& out) {
  double v = n.at(i);
  if (!isValid(v)) return false;
  out = toCount(v);
  return true;
}

// True when N has one valid count on every bar (a single value, or a series
// holding one value, as a parameter read by name gives); the count in `out`.
bool constantCount(const Operand& n, int len, int& out);

// Running sums of valid values (invalid counted as 0): p[i] = sum of x[0..i-1].
void prefixValid(const Tbian& x, int n, std::vector<double>& p);
// MA with a fixed N into out (the rule of MA, N > 0).
void movingAverage(const double* x, int n, int N, double* out);

}  // namespace corvane::fn
