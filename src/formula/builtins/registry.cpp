// The function table: every name of the language in its fixed order.
#include "formula/builtins/builtins.h"

#include "common/paths.h"
#include "formula/builtins/support.h"

namespace corvane {
namespace {

// One row of the function table: the language name, the callable, how its values depend on later
// bars, and, for declared built-ins only, the argument signature that declaredSignature returns.
struct Entry {
  const char* name;
  SubFunc impl;
  LaterBars later = LaterBars::Never;
  const fn::Signature* signature = nullptr;  // the declared arguments, or the built-in reads its own
};

// A row of a built-in that declares its arguments: the shared prologue reads them.
template <fn::DeclaredBody body, const fn::Signature& sig>
constexpr Entry declared(const char* name, LaterBars later = LaterBars::Never) {
  // The row's callable is runDeclared instantiated for this body and signature, so argument
  // resolution and checking happen there before the body runs. The same sig address is stored in
  // the row for declaredSignature.
  return {name, &fn::runDeclared<body, sig>, later, &sig};
}

// Short names for the two later-bar kinds used in the rows below; a row that names none gets
// LaterBars::Never.
constexpr LaterBars kAhead = LaterBars::Change;
constexpr LaterBars kCounted = LaterBars::UntilCounted;

// Known words that are not callable.
const char* const kWords[] = {
    "drawk",  "techname", "techtitle", "IndexA", "IndexADV", "IndexDEC", "IndexC", "IndexH", "IndexL",
    "IndexO", "IndexV",   "capital",   "totalcapital", "advance", "decline", "h", "l", "o", "c", "v",
    "high",   "low",      "open",      "close", "vol", "amount", "year", "month", "day", "week", "hour",
    "minute", "fromopen"};

// Words whose values come from the newest bar or from outside the bars: the
// finance record's capital (the newest open interest) and the market index,
// which is aligned with the last bar.
const char* const kWordsFromTheEnd[] = {"capital", "totalcapital", "IndexA", "IndexADV", "IndexDEC", "IndexC",
                                        "IndexH",  "IndexL",       "IndexO", "IndexV",   "advance",  "decline"};

// Uses a case-sensitive exact comparison. builtinFunctions calls this only for entries of kWords,
// so a name here matters only if kWords also lists it.
bool fromTheEnd(const char* word) {
  for (const char* w : kWordsFromTheEnd)
    if (std::string_view(w) == word) return true;
  return false;
}

// Rows are added in this order after kWords. Several names share one callable that tells them
// apart by func (math1, math2, stats, peak, barStatus, directive), and some bodies appear under
// two names (ema/expma, mema/expmema, hhv/llv). "forcast" (regression) and "forecast" (declared)
// are separate rows. Names are mixed case, such as "VALUEWHEN", "REFX" and "ROUND", and
// declaredSignature compares them lowercased.
const Entry kFunctions[] = {
    // condition counting
    {"barslastcount", fn::barsLastCount}, {"exist", fn::exist}, {"downnday", fn::upNDay},
    {"upnday", fn::upNDay}, {"nday", fn::nday}, {"every", fn::every},
    // single values and information
    {"rgb", fn::rgb}, {"const", fn::constValue, kAhead}, {"refdate", fn::refDate, kAhead},
    {"finance", fn::infoValue, kAhead}, {"dynainfo", fn::infoValue, kAhead},
    // moving averages
    declared<fn::ema, fn::kWindowCopyingX>("ema", kCounted), declared<fn::wma, fn::kWindowCopyingX>("wma"),
    declared<fn::xma, fn::kWindowCopyingX>("xma", kAhead), declared<fn::ema, fn::kWindowCopyingX>("expma", kCounted),
    declared<fn::ma, fn::kWindowCopyingX>("ma"), {"sma", fn::sma}, declared<fn::dma, fn::kWindow>("dma"),
    declared<fn::mema, fn::kWindowCopyingX>("mema", kCounted),
    declared<fn::mema, fn::kWindowCopyingX>("expmema", kCounted),
    declared<fn::forecast, fn::kWindowCopyingX>("forecast"),
    // window extremes and references
    declared<fn::hhv, fn::kWindowCopyingX>("hhv"), declared<fn::hhv, fn::kWindowCopyingX>("llv"),
    declared<fn::hhvBars, fn::kWindowCopyingX>("hhvbars"), declared<fn::hhvBars, fn::kWindowCopyingX>("llvbars"),
    declared<fn::ref, fn::kWindowCopyingX>("ref"),
    declared<fn::refx, fn::kWindowCopyingX>("REFX", kAhead), declared<fn::sum, fn::kWindow>("sum"),
    declared<fn::sumBars, fn::kWindowCopyingX>("sumbars"), declared<fn::count, fn::kWindowCopyingX>("count"),
    declared<fn::filter, fn::kWindow>("filter"), declared<fn::filterx, fn::kWindowCopyingX>("filterx", kAhead),
    declared<fn::backset, fn::kWindowCopyingX>("backset", kAhead), declared<fn::hod, fn::kWindowCopyingX>("hod"),
    declared<fn::hod, fn::kWindowCopyingX>("lod"), declared<fn::barsSinceN, fn::kWindowCopyingX>("barssincen"),
    // condition
    {"if", fn::iif}, {"VALUEWHEN", fn::valueWhen}, {"between", fn::between}, {"range", fn::between},
    {"cross", fn::cross}, {"longcross", fn::longCross}, {"last", fn::last},
    // statistics
    {"var", fn::stats}, {"varp", fn::stats}, {"std", fn::stats}, {"stdp", fn::stats}, {"devsq", fn::stats},
    {"avedev", fn::aveDev},
    // two-argument arithmetic
    {"max", fn::math2}, {"min", fn::math2}, {"pow", fn::math2}, {"mod", fn::math2},
    // one-argument arithmetic
    {"sin", fn::math1}, {"cos", fn::math1}, {"tan", fn::math1}, {"asin", fn::math1}, {"acos", fn::math1},
    {"atan", fn::math1}, {"abs", fn::math1}, {"sqrt", fn::math1}, {"log", fn::math1}, {"ln", fn::math1},
    {"exp", fn::math1}, {"reverse", fn::math1}, {"sgn", fn::math1}, {"not", fn::math1}, {"ROUND", fn::math1},
    {"ceiling", fn::math1}, {"floor", fn::math1}, {"intpart", fn::math1},
    // bar counting
    {"barscount", fn::barsCount}, {"barslast", fn::barsLast}, {"barssince", fn::barsSince},
    {"barsnext", fn::barsNext, kAhead}, {"toprange", fn::topRange}, {"lowrange", fn::topRange},
    {"barstatus", fn::barStatus, kAhead}, {"currbarscount", fn::barStatus, kAhead},
    {"totalbarscount", fn::barStatus, kAhead}, {"islastbar", fn::barStatus, kAhead},
    // drawing directives
    {"ployline", fn::directive}, {"stickline", fn::directive}, {"stickbar", fn::directive},
    {"drawkline", fn::directive}, {"drawicon", fn::directive}, {"drawtext", fn::directive},
    {"partline", fn::directive}, {"drawtext_fix", fn::directive}, {"drawnumber_fix", fn::directive},
    {"twr", fn::directive}, {"btx", fn::directive}, {"drawrectrel", fn::directive}, {"drawgbk", fn::directive},
    {"drawbmp", fn::directive}, {"drawnumber", fn::directive}, {"drawband", fn::directive},
    // other drawing
    {"drawline", fn::drawLine, kAhead},
    // parameters
    {"input", fn::input},
    // regression
    {"forcast", fn::regression}, {"slope", fn::regression},
    // trend and pattern
    {"sar", fn::sar, kCounted}, {"sarturn", fn::sar, kCounted}, {"zig", fn::zig, kAhead},
    {"peak", fn::peak, kAhead}, {"peakbars", fn::peak, kAhead}, {"trough", fn::peak, kAhead},
    {"troughbars", fn::peak, kAhead}, {"cost", fn::chips, kAhead}, {"winner", fn::chips, kAhead},
    {"findhigh", fn::findHigh}, {"findhighbars", fn::findHigh}, {"findlow", fn::findHigh},
    {"findlowbars", fn::findHigh},
    // time filter and market
    {"tfilt", fn::tfilt}, {"lfs", fn::lfs, kAhead}, {"setcode", fn::setCode},
    // text
    {"strcat", fn::strCat}, {"strcmp", fn::strCmp}, {"findstr", fn::strCmp},
    {"con2str", fn::con2Str, kAhead},
    // operators
    {"biao", fn::biao},
};

}  // namespace

// The table is built once, on the first call. Words come first with a null callable, so they are
// known but not callable; then every function row follows. Words listed in kWordsFromTheEnd get
// the Change kind and all other words get Never.
const TFunclist& builtinFunctions() {
  static const TFunclist table = [] {
    TFunclist t;
    for (const char* word : kWords) t.Add(word, nullptr, "", fromTheEnd(word) ? kAhead : LaterBars::Never);
    for (const Entry& e : kFunctions) t.Add(e.name, e.impl, "", e.later);
    return t;
  }();
  return table;
}

// Only rows built with declared() carry a signature. The match is case-insensitive and the first
// matching row wins, so "EMA" finds kWindowCopyingX. A row that reads its own arguments, or an
// unknown name, gives nullptr.
const fn::Signature* declaredSignature(std::string_view name) {
  const std::string lower = toLowerAscii(name);
  for (const Entry& e : kFunctions)
    if (e.signature && toLowerAscii(e.name) == lower) return e.signature;
  return nullptr;
}

// The five zigzag price names are not table rows, so they are answered here. Every other name goes
// to the table's laterBars in lowercase.
LaterBars laterBarsOfName(std::string_view name) {
  const std::string lower = toLowerAscii(name);
  // The zigzag lines of the prices (see TGS::GetBian) turn with later bars.
  for (const char* d : {"dopen", "dhigh", "dlow", "dclose", "dvol"})
    if (lower == d) return kAhead;
  return builtinFunctions().laterBars(lower);
}

}  // namespace corvane
