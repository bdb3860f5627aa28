// OrderDesk: orders waiting at a price, the position's exits on each base bar,
// trailing stop, break-even, risk-based quantity and the trade lines.
#include "session/session.h"

namespace corvane {

std::optional<int> OrderDesk::PlaceOrder(const PendingOrder&) { return std::nullopt; }
bool OrderDesk::MoveOrder(int, double) { return false; }
bool OrderDesk::CancelOrder(int) { return false; }
bool OrderDesk::MoveStop(double) { return false; }
bool OrderDesk::MoveTarget(double) { return false; }
void OrderDesk::SetTrailing(const TrailingRule&) {}
void OrderDesk::SetBreakEven(double) {}
bool OrderDesk::QuantityForRisk(double, double) { return false; }
std::vector<TradeLine> OrderDesk::tradeLines() const { return {}; }

}  // namespace corvane
