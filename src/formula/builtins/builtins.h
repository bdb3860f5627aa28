// The built-in functions of the formula language. Every one has the same
// signature (a SubFunc) and computes its whole result in one call.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "formula/funclist.h"

namespace corvane {

class TGS;

// The function table, filled once in its fixed order.
const TFunclist& builtinFunctions();
// How a name of a formula (a function, a word, a data name) changes with later
// bars (see LaterBars); Never for names that are not special.
LaterBars laterBarsOfName(std::string_view name);
// Functions whose work is drawn by the chart; a run only records them.
bool isDrawingDirective(std::string_view lowerName);
// Turning points at `percent` joined by straight lines (the "d" names, ZIG).
void zigzagLine(const double* x, int n, double percent, double* out);
// Only the turning points: their price on their bar, every other bar invalid.
void zigzagTurningPoints(const double* x, int n, double percent, double* out);

#define CORVANE_BUILTIN(fn) \
  bool fn(TGS& gs, const std::string& target, const std::string& func, const TXX& a)

namespace fn {

struct Operand;

// The arguments a built-in declares in its row of the function table. The
// shared prologue resolves and checks them by this declaration, so such a
// built-in starts with its operands ready (see runDeclared in support.h).
enum class ArgKind : std::uint8_t {
  Series,         // must name a series
  SeriesOrValue,  // a series or a single value
};
struct Signature {
  int arity = 0;
  std::array<const char*, 4> names{};  // as the messages show them: "F(X,N)参数N:…"
  std::array<ArgKind, 4> kinds{};
  bool zeroCountCopiesX = false;  // a single-value count (the second argument) of 0 gives X itself
};
// Window functions F(X,N).
inline constexpr Signature kWindow{2, {"X", "N"}, {ArgKind::Series, ArgKind::SeriesOrValue}, false};
inline constexpr Signature kWindowCopyingX{2, {"X", "N"}, {ArgKind::Series, ArgKind::SeriesOrValue}, true};

// A built-in whose arguments the prologue has resolved: args[k] for argument k.
#define CORVANE_DECLARED_BUILTIN(fn) \
  bool fn(TGS& gs, const std::string& target, const std::string& func, const Operand* args)
using DeclaredBody = bool (*)(TGS& gs, const std::string& target, const std::string& func, const Operand* args);

CORVANE_BUILTIN(biao);
// one argument
CORVANE_BUILTIN(math1);  // sin ... intpart
CORVANE_BUILTIN(barsCount);
CORVANE_BUILTIN(barsLast);
CORVANE_BUILTIN(barsSince);
CORVANE_BUILTIN(barsNext);
CORVANE_BUILTIN(topRange);  // toprange, lowrange
CORVANE_BUILTIN(barStatus);  // barstatus, currbarscount, totalbarscount, islastbar
// two arguments
CORVANE_BUILTIN(math2);  // max, min, pow, mod
CORVANE_BUILTIN(cross);
// moving averages
CORVANE_DECLARED_BUILTIN(ma);
CORVANE_DECLARED_BUILTIN(ema);      // ema, expma
CORVANE_DECLARED_BUILTIN(mema);     // mema, expmema
CORVANE_BUILTIN(sma);
CORVANE_DECLARED_BUILTIN(dma);
CORVANE_DECLARED_BUILTIN(wma);
CORVANE_DECLARED_BUILTIN(xma);
CORVANE_DECLARED_BUILTIN(forecast);
// windows and references
CORVANE_DECLARED_BUILTIN(hhv);      // hhv, llv
CORVANE_DECLARED_BUILTIN(hhvBars);  // hhvbars, llvbars
CORVANE_DECLARED_BUILTIN(ref);
CORVANE_DECLARED_BUILTIN(refx);
CORVANE_DECLARED_BUILTIN(sum);
CORVANE_DECLARED_BUILTIN(sumBars);
CORVANE_DECLARED_BUILTIN(count);
CORVANE_DECLARED_BUILTIN(filter);
CORVANE_DECLARED_BUILTIN(filterx);
CORVANE_DECLARED_BUILTIN(backset);
CORVANE_DECLARED_BUILTIN(hod);      // hod, lod
CORVANE_DECLARED_BUILTIN(barsSinceN);
// conditions
CORVANE_BUILTIN(iif);
CORVANE_BUILTIN(valueWhen);
CORVANE_BUILTIN(between);  // between, range
CORVANE_BUILTIN(longCross);
CORVANE_BUILTIN(last);
CORVANE_BUILTIN(barsLastCount);
CORVANE_BUILTIN(upNDay);   // upnday, downnday
CORVANE_BUILTIN(nday);
CORVANE_BUILTIN(exist);
CORVANE_BUILTIN(every);
// statistics
CORVANE_BUILTIN(stats);    // var, varp, std, stdp, devsq
CORVANE_BUILTIN(aveDev);
// parameters and drawing
CORVANE_BUILTIN(input);
CORVANE_BUILTIN(directive);
CORVANE_BUILTIN(drawLine);
// single values and information
CORVANE_BUILTIN(rgb);
CORVANE_BUILTIN(constValue);
CORVANE_BUILTIN(refDate);
CORVANE_BUILTIN(infoValue);  // dynainfo, finance
CORVANE_BUILTIN(setCode);
// text
CORVANE_BUILTIN(strCat);
CORVANE_BUILTIN(strCmp);   // strcmp, findstr
CORVANE_BUILTIN(con2Str);
// time filter and market
CORVANE_BUILTIN(tfilt);
CORVANE_BUILTIN(lfs);
// regression
CORVANE_BUILTIN(regression);  // forcast, slope
// trend and pattern
CORVANE_BUILTIN(sar);         // sar, sarturn
CORVANE_BUILTIN(zig);
CORVANE_BUILTIN(peak);        // peak, peakbars, trough, troughbars
CORVANE_BUILTIN(chips);       // cost, winner
CORVANE_BUILTIN(findHigh);    // findhigh, findhighbars, findlow, findlowbars
}  // namespace fn

// The declared arguments of a built-in (any case); null for one that reads its own.
const fn::Signature* declaredSignature(std::string_view name);

}  // namespace corvane
