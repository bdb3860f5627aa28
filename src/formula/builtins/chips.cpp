// COST(N) and WINNER(P): the chip distribution. Every bar spreads its volume over
// its range in equal steps onto price levels of 0.1; the table grows bar by bar.
#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "formula/builtins/support.h"

namespace corvane::fn {
namespace {

constexpr std::size_t kMaxLevels = 20001;

// Volume per level with prefix sums (a Fenwick tree over the sorted levels).
class LevelSums {
 public:
  explicit LevelSums(std::size_t n) : tree_(n + 1, 0.0) {}
  void add(std::size_t level, double v) {
    for (std::size_t i = level + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += v;
  }
  // Sum of the levels 0 .. count-1.
  double below(std::size_t count) const {
    double s = 0;
    for (std::size_t i = count; i > 0; i -= i & (~i + 1)) s += tree_[i];
    return s;
  }
  // The first level whose sum up to and including it exceeds `limit`, or size() when none.
  std::size_t firstAbove(double limit) const {
    std::size_t pos = 0, bit = 1;
    while (bit * 2 < tree_.size()) bit *= 2;
    for (; bit > 0; bit /= 2)
      if (pos + bit < tree_.size() && tree_[pos + bit] <= limit) {
        pos += bit;
        limit -= tree_[pos];
      }
    return pos;
  }
  std::size_t size() const { return tree_.size() - 1; }

 private:
  std::vector<double> tree_;
};

struct Bar {
  double high, low, vol;
  bool spreads() const { return counts() && isValid(high) && isValid(low) && high > low; }
  // A bar without a valid volume (or with a negative one) adds nothing.
  bool counts() const { return isValid(vol) && vol >= 0; }
};

long long levelKey(double price) { return std::llround(price * 10); }

// The level key of every step of every bar, in bar order (ascending within a bar).
struct Steps {
  std::vector<long long> keys;
  std::vector<std::size_t> first;  // per bar, its first entry in keys (size n + 1)
};

Steps stepKeys(const std::vector<Bar>& bars, int steps) {
  Steps st;
  st.first.reserve(bars.size() + 1);
  for (const Bar& b : bars) {
    st.first.push_back(st.keys.size());
    if (!b.spreads()) continue;
    const double width = (b.high - b.low) / steps;
    for (int k = 0; k < steps; ++k) st.keys.push_back(levelKey(b.low + width * k));
  }
  st.first.push_back(st.keys.size());
  return st;
}

// The levels the whole run will use, in price order: the first 20001 distinct
// prices met in bar order (later new prices are not recorded), and for every
// step the level it adds to (-1 when not recorded).
struct Levels {
  std::vector<long long> keys;
  std::vector<int> ofStep;
};

Levels usedLevels(const std::vector<long long>& stepKeys) {
  Levels lv;
  if (stepKeys.empty()) return lv;
  auto [lo, hi] = std::minmax_element(stepKeys.begin(), stepKeys.end());
  const long long base = *lo;
  const unsigned long long span = static_cast<unsigned long long>(*hi - *lo) + 1;
  if (span <= (1u << 22)) {
    // Dense prices (the usual case): a slot per 0.1 between the lowest and the highest.
    std::vector<int> slot(span, -1);
    std::size_t distinct = 0;
    for (long long key : stepKeys) {
      int& s = slot[static_cast<std::size_t>(key - base)];
      if (s == -1 && distinct < kMaxLevels) s = static_cast<int>(distinct++);
    }
    std::vector<int> rank(distinct);
    for (std::size_t k = 0, r = 0; k < span; ++k)
      if (slot[k] >= 0) {
        lv.keys.push_back(base + static_cast<long long>(k));
        rank[static_cast<std::size_t>(slot[k])] = static_cast<int>(r++);
      }
    lv.ofStep.reserve(stepKeys.size());
    for (long long key : stepKeys) {
      int s = slot[static_cast<std::size_t>(key - base)];
      lv.ofStep.push_back(s < 0 ? -1 : rank[static_cast<std::size_t>(s)]);
    }
    return lv;
  }
  std::unordered_set<long long> seen;
  for (long long key : stepKeys)
    if (seen.size() < kMaxLevels && seen.insert(key).second) lv.keys.push_back(key);
  std::sort(lv.keys.begin(), lv.keys.end());
  lv.ofStep.reserve(stepKeys.size());
  for (long long key : stepKeys) {
    auto at = std::lower_bound(lv.keys.begin(), lv.keys.end(), key);
    lv.ofStep.push_back(at != lv.keys.end() && *at == key ? static_cast<int>(at - lv.keys.begin()) : -1);
  }
  return lv;
}

}  // namespace

CORVANE_BUILTIN(chips) {
  const bool cost = toLowerAscii(func) == "cost";
  const Tbian* high = gs.GetBian("high");
  const Tbian* low = gs.GetBian("low");
  const Tbian* vol = gs.GetBian("vol");
  if (!high || !low || !vol)
    return fail(gs, cost ? "COST(N)需要最高，最低，成交量三种原始数据!" : "WINNER(N)需要最高，最低，成交量三种原始数据!");
  Operand q = resolve(gs, a[0]);
  if (!q.ok) return fail(gs, cost ? "COST(N)参数N:" + a[0] + "未定义!" : "WINNER(P)参数P:" + a[0] + "未定义!");

  const int steps = cost ? 10 : 100;
  const int n = gs.getdatalen();
  std::vector<Bar> bars(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    auto at = [i](const Tbian* s) { return i < s->len ? s->value[i] : kInvalid; };
    bars[i] = {at(high), at(low), at(vol)};
  }
  const Steps st = stepKeys(bars, steps);
  const Levels lv = usedLevels(st.keys);
  const std::vector<long long>& keys = lv.keys;
  LevelSums sums(keys.size());
  double total = 0;
  Output out(gs, target, {&q});
  for (int i = 0; i < n; ++i) {
    const Bar& b = bars[i];
    // Steps of a bar rise in price: steps on one level are added together.
    int level = -1;
    double pending = 0;
    for (std::size_t k = st.first[i]; k < st.first[i + 1]; ++k) {
      int at = lv.ofStep[k];
      if (at < 0) continue;
      if (at != level && pending != 0) {
        sums.add(static_cast<std::size_t>(level), pending);
        pending = 0;
      }
      level = at;
      pending += b.vol / steps;
    }
    if (pending != 0) sums.add(static_cast<std::size_t>(level), pending);
    if (b.counts()) total += b.vol;
    const double x = q.at(i);
    if (!isValid(x) || total == 0) {
      out[i] = kInvalid;
    } else if (cost) {
      // No level qualifies (N of 100 or more): the invalid value.
      std::size_t level = sums.firstAbove(std::max(0.0, total * x / 100));
      out[i] = level < keys.size() ? keys[level] / 10.0 : kInvalid;
    } else {
      // With no level above P every chip is at or below it: the share of all levels.
      auto above = std::upper_bound(keys.begin(), keys.end(), x, [](double p, long long key) { return p < key / 10.0; });
      out[i] = sums.below(static_cast<std::size_t>(above - keys.begin())) / total;
    }
  }
  return true;
}

}  // namespace corvane::fn
