/*
 * Gives a futures formula object a finance record built from open interest: the newest valid
 * "amount" value is scaled into the capital elements of a record the host shares with the object,
 * unless some other record is already set.
 */
#include "formula/futures_info.h"

#include "formula/tgs.h"

namespace corvane {

std::optional<double> latestOpenInterest(const TGS& gs) {
  if (!gs.mainbian) return std::nullopt;
  const Tbian* amount = gs.mainbian->find("amount");
  if (!amount) return std::nullopt;
  for (int i = amount->len - 1; i >= 0; --i) {
    double v = amount->value[i];
    // The newest valid value decides alone: a zero or negative one gives nothing, and older bars
    // are not looked at.
    if (isValid(v)) return v > 0 ? std::optional<double>(v) : std::nullopt;
  }
  return std::nullopt;
}

void setFuturesCapital(TInfoRecord& record, double openInterest) {
  record.value[7] = static_cast<float>(openInterest * 100.0);
  record.value[1] = static_cast<float>(openInterest * 100.0);
}

void supplyFuturesFinance(TGS& gs, std::shared_ptr<TInfoRecord>& host) {
  if (gs.FFINANCE && gs.FFINANCE != host) return;
  std::optional<double> openInterest = latestOpenInterest(gs);
  if (!openInterest) {
    if (host && gs.FFINANCE == host) gs.FFINANCE.reset();
    return;
  }
  if (!host) host = std::make_shared<TInfoRecord>();
  setFuturesCapital(*host, *openInterest);
  gs.FFINANCE = host;
}

}  // namespace corvane
