// BIAO(a,op,b): the operator function every compiled operation calls.
#include <cmath>

#include "formula/builtins/support.h"

namespace corvane::fn {
namespace {

// The enumerators follow the order of kOps, so the index opCode finds is the Op value.
enum Op { Ne, Le, Ge, Lt, Gt, Eq, And, Add, Sub, Mul, Div, Or, Xor };
const char* const kOps[] = {"!=", "<=", ">=", "<", ">", "=", "&", "+", "-", "*", "/", "|", "^"};

int opCode(const std::string& op) {
  // 13 is the number of entries in kOps; an unknown operator gives -1.
  for (int k = 0; k < 13; ++k)
    if (op == kOps[k]) return k;
  return -1;
}

// Used when both operands are single values; it applies no validity check, so kInvalid operands
// take part as plain numbers.
double single(int op, double a, double b) {
  switch (op) {
    case Ne: return a != b;
    case Le: return !(a > b);
    case Ge: return a >= b;
    case Lt: return !(a >= b);
    case Gt: return a > b;
    case Eq: return a == b;
    // A logical operand counts as true only from 1 upward, so 0.5 & 1 gives 0.
    case And: return a >= 1 && b >= 1;
    case Add: return a + b;
    case Sub: return a - b;
    case Mul: return a * b;
    case Div: return b == 0 ? kInvalid : a / b;
    // Or and Xor work on the toInt64 value of each operand.
    case Or: return static_cast<double>(toInt64(a) | toInt64(b));
    default: return static_cast<double>(toInt64(a) ^ toInt64(b));
  }
}

template <class F>
auto whenValid(F f) {
  // Any invalid operand makes the result kInvalid without calling f.
  return [f](double a, double b) { return isValid(a) && isValid(b) ? f(a, b) : kInvalid; };
}

void series(int op, const Operand& x, const Operand& y, int n, double* out) {
  switch (op) {
    // Equality of series allows a 0.000001 tolerance that single() lacks: 1 and 1.0000005 give 1
    // here but 0 there.
    case Eq: return binary(x, y, n, out, [](double a, double b) { return std::fabs(a - b) < 0.000001 ? 1.0 : 0.0; });
    // Like Eq, Ne is not wrapped by whenValid, so invalid values are compared as numbers.
    case Ne: return binary(x, y, n, out, [](double a, double b) { return a != b ? 1.0 : 0.0; });
    case Le: return binary(x, y, n, out, whenValid([](double a, double b) { return a > b ? 0.0 : 1.0; }));
    case Ge: return binary(x, y, n, out, whenValid([](double a, double b) { return a >= b ? 1.0 : 0.0; }));
    case Lt: return binary(x, y, n, out, whenValid([](double a, double b) { return a >= b ? 0.0 : 1.0; }));
    case Gt: return binary(x, y, n, out, whenValid([](double a, double b) { return a > b ? 1.0 : 0.0; }));
    case And: return binary(x, y, n, out, whenValid([](double a, double b) { return a >= 1 && b >= 1 ? 1.0 : 0.0; }));
    case Add: return binary(x, y, n, out, whenValid([](double a, double b) { return a + b; }));
    case Sub: return binary(x, y, n, out, whenValid([](double a, double b) { return a - b; }));
    case Mul: return binary(x, y, n, out, whenValid([](double a, double b) { return a * b; }));
    case Div:
      return binary(x, y, n, out, whenValid([](double a, double b) { return b == 0 ? kInvalid : a / b; }));
    case Or:
      return binary(x, y, n, out, [](double a, double b) {
        // An invalid operand gives 0 here, not kInvalid.
        return isValid(a) && isValid(b) ? static_cast<double>(toInt64(a) | toInt64(b)) : 0.0;
      });
    default:
      return binary(x, y, n, out, whenValid([](double a, double b) {
        return static_cast<double>(toInt64(a) ^ toInt64(b));
      }));
  }
}

}  // namespace

CORVANE_BUILTIN(biao) {
  const std::string& op = a[1];
  if (op.empty()) return fail(gs, "表达式计算没有运算符!");
  int code = opCode(op);
  if (code < 0) return fail(gs, "暂时不支持运算符号[" + op + "]错误!");
  // An empty left operand is read as 0, so ("", "-", "5") gives -5.
  Operand x = resolve(gs, a[0].empty() ? std::string("0") : a[0]);
  if (!x.ok) return fail(gs, "表达式计算参数1:" + a[0] + "错误!");
  Operand y = resolve(gs, a[2]);
  if (!y.ok) return fail(gs, "表达式计算参数2:" + a[2] + "错误!");
  // A single value is stored only when neither operand is a series; otherwise the result is
  // written per bar through Output.
  if (!x.series() && !y.series()) return storeScalar(gs, target, single(code, x.v, y.v));
  Output out(gs, target, {&x, &y});
  series(code, x, y, out.size(), out.data());
  return true;
}

}  // namespace corvane::fn
