// Any bytes as a chart configuration file and as a user-line file: a message at
// worst, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "chart/chart_config.h"
#include "chart/tgp.h"
#include "chart/xxline_file.h"

namespace {

class TinyCatalogue final : public corvane::FormulaCatalogue {
 public:
  std::string GetStr(std::string_view) const override { return "M:MA(CLOSE,3);"; }
};

corvane::TGP& chart() {
  static TinyCatalogue catalogue;
  static corvane::TGP* gp = [] {
    auto* c = new corvane::TGP(&catalogue);
    c->OnError = [](const std::string&) {};
    c->SetSize(400, 300);
    double close[20];
    for (int i = 0; i < 20; ++i) close[i] = 10 + i;
    c->Data().SetSeries("close", close, 20, true);
    return c;
  }();
  return *gp;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  LoadChartConfigText(chart(), bytes, "fuzz.zb");
  for (corvane::XXLine& l : corvane::DecodeXXLineFile(bytes)) corvane::EncodeXXLine(l);
  return 0;
}
