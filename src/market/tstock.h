// Tstock: one instrument's bars for a training run. Every line of the data file is a
// base bar (Fp); rows startrow..lastrow are revealed; nIndex is the replay cursor; DMP
// keeps the revealed bars aggregated into the 17 periods, updated bar by bar.
// A training run moves it only through its ReplayClock.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <vector>

#include "common/messages.h"
#include "market/periodkey.h"
#include "market/price.h"

namespace corvane {

class Tstock {
 public:
  // Messages (the malformed-line notice) go to `sink`; stderrSink() when none is given.
  explicit Tstock(MessageSink* sink = nullptr);

  // --- fields callers set or read directly ---
  std::filesystem::path fileName;     // data file to load; set before loading
  std::filesystem::path oldfilename;  // file loaded last
  int fcount = 0;                     // number of base bars
  int nIndex = 0;                     // row of the newest revealed base bar
  std::vector<Price> Fp;              // all base bars, row i from line i
  std::array<NperdPrice, kPeriodCount> DMP;  // DMP[i].nperiod == i
  int sdateLine = 0;                  // row found by the last successful date search
  bool pfinddate = false;             // outcome of the last date search
  int startrow = 0;                   // first revealed row
  TWeekStyle speriod = wsmin1;        // period of the last ReCal
  Price Last, Fnext;                  // spare slots

  // --- loading ---
  // Reads and parses fileName, then reveals startrow..lastrow when 0 <= startrow <= lastrow <= fcount-1.
  // Returns false (and leaves an empty series) when the file cannot be read.
  bool loaddata();
  // Loads and reveals a random stretch of nLength + 1 bars; the start row is drawn from
  // `random` (a training run passes its own generator, so a seeded run repeats itself),
  // or from the series' own generator, seeded from the system.
  bool sjload(int nLength);
  bool sjload(int nLength, std::mt19937_64& random);
  // The two halves of loaddata: read and parse only (aggregations emptied) ...
  bool LoadBars();
  // ... and reveal startrow..lastrow of the bars in memory under loaddata's bound check.
  void RevealRange();

  // --- stepping ---
  std::optional<Price> Next();           // reveals one base bar and returns it
  std::optional<Price> PNext() const;    // the next hidden base bar, not revealed
  void NextStep(TWeekStyle w);           // reveals base bars until one bar of period w completes
  void Pri();                            // hides the newest revealed base bar
  void ReCal(TWeekStyle sweek);          // rebuilds the aggregations from row 0 to nIndex
  bool GetInfBydate(double ndate);       // bisection by date; row in sdateLine

  int lastrow() const { return Flastrow; }
  void Setlastrow(int a);
  Price CurValue() const;                // Fp[nIndex], or an all-zero bar
  // The present: the newest revealed base bar as far as it is known. With
  // `wholeNewest` false only its open is (open = high = low = close = its open).
  // An all-zero bar when nothing is revealed.
  Price PresentBar(bool wholeNewest) const;
  // The newest bar of `period` as revealed: the aggregate of its revealed base rows,
  // the newest of them whole or, with `wholeNewest` false, by its open only (open of
  // the first row, high and low over what is known, close = the present price).
  // None when the period has no bars.
  std::optional<Price> RevealedBar(TWeekStyle period, bool wholeNewest) const;
  bool Blast() const { return nIndex >= fcount - 1; }

  // The aggregation of a period (empty for wsNone).
  const std::vector<Price>& Bars(TWeekStyle period) const;

  // Adds one base bar to every aggregation (clearFirst empties them before).
  void AddToPeriods(const Price& bar, bool clearFirst);
  void ClearPeriods();

  // Whether the malformed-line notice has been shown in this process (shown once per run).
  static bool MalformedLineNoticeShown();
  // Tests only: lets the next malformed line show the notice again.
  static void ResetMalformedLineNoticeForTests();

 private:
  struct LabelCache {  // date-time of the last bar's label, valid while the label is unchanged
    std::int32_t date = -1, time = -1;
    double dateTime = 0;
  };
  bool parseFile(const std::filesystem::path& path);
  void noteMalformedLine(int lineNo);
  double lastLabelDateTime(int period);
  void stepWhileSameBar(TWeekStyle w, double a, double b);
  void addRows(int first, int last);
  void addRowRun(int first, int last, int periodFirst, int periodEnd, PeriodKeyCalculator& calculator);
  void addBar(const Price& bar, int periodFirst, int periodEnd, PeriodKeyCalculator& calculator);

  MessageSink* sink_;
  int Flastrow = 0;
  std::mt19937_64 random_{std::random_device{}()};
  std::array<LabelCache, kPeriodCount> labelCache_;
  PeriodKeyCalculator keyCalculator_;
};

}  // namespace corvane
