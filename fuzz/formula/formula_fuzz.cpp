// Fuzz target: any formula text through the compiler and a run over a few bars,
// with formula references resolved against a small catalogue.
#include <cstdint>
#include <string>
#include <vector>

#include "common/messages.h"
#include "formula/catalogue.h"
#include "formula/tgs.h"

namespace {

using namespace corvane;

// Upper-cases the requested name in ASCII, so "macd" and "MACD" find the same text. Any name other
// than MACD, KDJ or SELF gives an empty string.
struct SmallCatalogue : FormulaCatalogue {
  std::string GetStr(std::string_view name) const override {
    std::string n(name);
    for (auto& c : n) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (n == "MACD")
      return "SHORT:=INPUT(2,200,12,12);LONG:=INPUT(2,200,26,26);MID:=INPUT(2,200,9,9);"
             "DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);DEA:EMA(DIF,MID);MACD:(DIF-DEA)*2,COLORSTICK;";
    if (n == "KDJ")
      return "N:=INPUT(2,90,9,9);RSV:=(CLOSE-LLV(LOW,N))/(HHV(HIGH,N)-LLV(LOW,N))*100;"
             "K:SMA(RSV,3,1);D:SMA(K,3,1);J:3*K-2*D;";
    // The SELF text refers to its own catalogue name, so resolving it leads back to the same
    // entry.
    if (n == "SELF") return "X:SELF(1);Y:SELF.X;";
    return {};
  }
};

// Twelve bars for i = 0..11. Each has date 20240101+i and time 930, open = close−0.5, high and low
// = close±1, and volume 1000+10i. For example, i=3 has close 11, open 10.5, high 12, low 10 and
// volume 1030.
void feed(TGS& gs) {
  const double close[] = {10, 11, 12, 11, 13, 14, 12, 15, 15, 14, 16, 13};
  const int n = sizeof close / sizeof close[0];
  std::vector<double> date(n), time(n, 930), open(n), high(n), low(n), vol(n);
  for (int i = 0; i < n; ++i) {
    date[i] = 20240101 + i;
    open[i] = close[i] - 0.5;
    high[i] = close[i] + 1;
    low[i] = close[i] - 1;
    vol[i] = 1000 + 10 * i;
  }
  gs.AddAll("date", date.data(), n);
  gs.AddAll("time", time.data(), n);
  gs.AddAll("open", open.data(), n);
  gs.AddAll("high", high.data(), n);
  gs.AddAll("low", low.data(), n);
  gs.AddAll("vol", vol.data(), n);
  gs.AddAll("close", close, n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Static, so one catalogue and one sink serve every input.
  static SmallCatalogue catalogue;
  static NullSink sink;
  std::string text(reinterpret_cast<const char*>(data), size);
  // An optional parameter text after a NUL byte.
  std::string params;
  // Splits at the first NUL. "AB\0N=5" gives the text "AB" and the parameters "N=5". Input without
  // a NUL leaves the parameters empty.
  if (auto nul = text.find('\0'); nul != std::string::npos) {
    params = text.substr(nul + 1);
    text.resize(nul);
  }
  TGS gs;
  gs.catalogue = &catalogue;
  gs.sink = &sink;
  feed(gs);
  // Runs only after a successful compile. It runs once with the parameters, appends one more bar
  // with close 17, and runs again with no parameters.
  if (gs.SetProgText(text, params)) {
    gs.Run(params);
    gs.AddOne("close", 17, true);
    gs.Run();
  }
  return 0;
}
