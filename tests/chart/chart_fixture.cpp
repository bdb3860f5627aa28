/*
 * Supplies the chart tests with a fixed formula catalogue, a helper that loads made-up daily bars
 * into a chart, and a scoped cap on file size. The catalogue maps upper-case names to indicator
 * texts, and GetStr upper-cases the asked name before looking it up. FileSizeLimit records the
 * current limit and SIGXFSZ handler when built and puts both back when destroyed, so the cap lasts
 * exactly as long as its scope.
 */
#include "chart_fixture.h"

#include <vector>

#include <csignal>

#include <sys/resource.h>

#include "common/paths.h"

namespace corvane::charttest {

TestCatalogue::TestCatalogue() {
  texts["MA"] = "MA1:MA(CLOSE,3);";
  texts["VOL"] = "VOLUME:VOL;";
  texts["FS"] = "PRICE:CLOSE;";
  texts["FSVOL"] = "V:VOL;";
  texts["MACD"] = "DIF:EMA(CLOSE,2)-EMA(CLOSE,4);DEA:EMA(DIF,2);";
  texts["KDJ"] = "K:LLV(LOW,3);";
  texts["BAD"] = "X:NOSUCHSERIES;";
}

// Unknown names give an empty text; "kdj", for example, is upper-cased to "KDJ" and finds
// "K:LLV(LOW,3);".
std::string TestCatalogue::GetStr(std::string_view name) const {
  auto it = texts.find(toUpperAscii(name));
  return it == texts.end() ? std::string() : it->second;
}

std::vector<std::string> mainGroup() { return {"MACD", "KDJ"}; }

// With n = 3 and firstClose 10, the closes are 10, 11 and 12, the opens 9.5, 10.5 and 11.5, the
// highs one above each close and the lows one below; every bar has amount 5 and vol 7.
void feedBars(TGP& chart, int n, double firstClose) {
  std::vector<double> date(n), time(n, 930), open(n), high(n), low(n), close(n), amount(n, 5), vol(n, 7);
  for (int i = 0; i < n; ++i) {
    date[i] = 20200101 + i;
    close[i] = firstClose + i;
    open[i] = close[i] - 0.5;
    high[i] = close[i] + 1;
    low[i] = close[i] - 1;
  }
  chart.Data().SetSeries("date", date.data(), n, false);
  chart.Data().SetSeries("time", time.data(), n, false);
  chart.Data().SetSeries("open", open.data(), n, false);
  chart.Data().SetSeries("high", high.data(), n, false);
  chart.Data().SetSeries("low", low.data(), n, false);
  chart.Data().SetSeries("close", close.data(), n, false);
  chart.Data().SetSeries("amount", amount.data(), n, false);
  // Only this last series passes true, after all the others are in place.
  chart.Data().SetSeries("vol", vol.data(), n, true);
}

FileSizeLimit::FileSizeLimit(unsigned long bytes) {
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  oldCur_ = old.rlim_cur;
  oldMax_ = old.rlim_max;
  oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
  // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can raise
  // the soft limit back.
  rlimit limit{bytes, old.rlim_max};
  setrlimit(RLIMIT_FSIZE, &limit);
}

// The limit is restored before the handler, so the default SIGXFSZ action never comes back while
// the low cap is still active.
FileSizeLimit::~FileSizeLimit() {
  rlimit old{oldCur_, oldMax_};
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler_);
}

}  // namespace corvane::charttest
