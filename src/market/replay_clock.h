// ReplayClock: the time of a training run. It owns the instrument's base bars, the
// cursor (the newest revealed base row) and the two-step state (whether that row is
// known whole or by its open only), and so the present price. Every period's bars
// are read from it as revealed: the newest bar of any period is the aggregate of
// its revealed rows. What a window shows (period, ratio, bars or ticks) is not its
// concern; the account is marked from the present alone.
#pragma once

#include <filesystem>
#include <optional>
#include <random>
#include <vector>

#include "common/messages.h"
#include "market/price.h"
#include "market/tstock.h"

namespace corvane {

class BlindMask;

class ReplayClock {
 public:
  explicit ReplayClock(MessageSink* sink = nullptr) : stock_(sink) {}

  // --- what is revealed ---
  // The bars and their aggregations (read only: time moves through the clock).
  const Tstock& series() const { return stock_; }
  bool loaded() const { return stock_.fcount > 0; }
  int cursor() const { return stock_.nIndex; }
  // The newest revealed row is known whole (false: only its open, the first half
  // of a two-step bar).
  bool wholeNewest() const { return wholeNewest_; }
  bool atEnd() const { return stock_.Blast(); }
  // The next hidden base bar; none at the end.
  std::optional<Price> nextHidden() const { return stock_.PNext(); }
  // The present: the newest revealed base bar as far as it is known (by its open
  // only in the first half of a two-step bar). None without bars.
  std::optional<Price> present() const;
  // The present price: the present bar's close (its open while only that is known).
  std::optional<double> presentPrice() const;
  // The bars of `period` (the newest as aggregated whole; see newestBar).
  const std::vector<Price>& bars(TWeekStyle period) const { return stock_.Bars(period); }
  // The newest bar of `period` as revealed: open of its first row, high and low
  // over the rows known, close the present price. None when the period has no bars.
  std::optional<Price> newestBar(TWeekStyle period) const { return stock_.RevealedBar(period, wholeNewest_); }

  // --- moving time ---
  struct Step {
    int before = 0;           // the cursor before the step
    bool secondHalf = false;  // the step showed the close of a bar shown at its open
  };
  // One step of the replay. In two-step training a bar shown at its open shows its
  // close; otherwise the next base row is revealed (with `stepPeriod` longer than
  // `basePeriod`: the rest of that period's current bar, or the whole next one),
  // at its open only in two-step training. None, and nothing moves, at the end
  // (once the last row's close is shown).
  std::optional<Step> Advance(TWeekStyle stepPeriod, TWeekStyle basePeriod, bool twoStep);
  // The next base row revealed whole (the time-sharing view moves minute by minute).
  bool RevealNextRow(bool whole);
  // The close of the newest row becomes known.
  void RevealClose() { wholeNewest_ = true; }
  // A resumed run's phase as it was kept.
  void SetWholeNewest(bool whole) { wholeNewest_ = whole; }
  // The newest revealed row hidden again; false on the first revealed row.
  bool StepBack();
  // Rows 0..row revealed, the cursor on `row` (the positioning boxes).
  void JumpTo(int row);
  // The first row of the date `yyyymmdd`, or none when the file has no such date.
  std::optional<int> FirstRowOf(double date);

  // --- loading ---
  // Reads `file` and reveals the range SetRange gave (its last row clamped to the
  // file's when only that lies past it). False when there is no such file (the
  // bars in memory stay; the file is the one a save names).
  bool Load(const std::filesystem::path& file);
  // Reads `file` and reveals a random stretch of `length` + 1 rows drawn from `random`.
  bool LoadRandom(const std::filesystem::path& file, int length, std::mt19937_64& random);
  // The rows a run reveals when it is loaded next (the archive's range).
  void SetRange(int startRow, int lastRow);
  // Every bar disguised with `mask` (a blind run), the revealed range kept.
  void Disguise(const BlindMask& mask);

 private:
  Tstock stock_;
  bool wholeNewest_ = false;
};

}  // namespace corvane
