// Instrument information for futures. No finance record exists for a futures
// contract, so CAPITAL (and every catalogue formula built on it, such as MCST)
// would never resolve; the host supplies one whose capital is the contract's
// latest open interest instead.
#pragma once

#include <memory>
#include <optional>

namespace corvane {

class TGS;
struct TInfoRecord;

// The latest open interest of the bars a formula object holds: the last valid,
// positive value of its base series "amount" (the bar file's first quantity
// column). Nothing without such a value.
std::optional<double> latestOpenInterest(const TGS& gs);

// Capital and total capital (elements 7 and 1, kept in hundredths as CAPITAL
// and TOTALCAPITAL read them) set to the open interest.
void setFuturesCapital(TInfoRecord& record, double openInterest);

// What every host does before a formula object runs on futures bars (a chart
// pane, the command line): a finance record set by someone else is kept;
// otherwise `host` (made when needed) takes the latest open interest and
// becomes the object's record. Without open interest the object is left
// without the host's record, so CAPITAL keeps its message.
void supplyFuturesFinance(TGS& gs, std::shared_ptr<TInfoRecord>& host);

}  // namespace corvane
