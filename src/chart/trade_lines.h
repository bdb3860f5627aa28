// The trading side drawn across the main pane: a line per pending order, the
// position's average price with its live profit, and its stop and target. The
// session hands the lines over after every change (the chart never computes a
// price or a profit of its own); the chart lays them out, hit-tests them and
// reports what the trader did to them through the callbacks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace corvane {

enum class TradeLineKind : std::uint8_t { PendingOrder, Position, Stop, Target };

struct TradeLine {
  TradeLineKind kind = TradeLineKind::PendingOrder;
  int orderId = 0;           // PendingOrder: the order's id; 0 otherwise
  double price = 0;          // where the line lies
  std::string label;         // shown at the line's right end, e.g. "买入限价 2手 3500"
  std::uint32_t colour = 0;  // TColor (0x00BBGGRR), as the chart's other colours
  bool draggable = false;    // dragging moves the order / the stop or target
  bool closable = false;     // a close box cancels the order (Delete does too)
  bool operator==(const TradeLine&) const = default;
};

class TradeLines {
 public:
  void Set(std::vector<TradeLine> lines) { lines_ = std::move(lines); }
  const std::vector<TradeLine>& Lines() const { return lines_; }
  void Clear() { lines_.clear(); }

  // A line dragged to `price` and let go (the session moves the order, the stop
  // or the target and hands back the lines).
  std::function<void(const TradeLine& line, double price)> OnMoved;
  // A line's close box clicked, or Delete with the line selected.
  std::function<void(const TradeLine& line)> OnCancelled;

 private:
  std::vector<TradeLine> lines_;
};

}  // namespace corvane
