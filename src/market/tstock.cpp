#include "market/tstock.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <string>
#include <thread>

#include <sys/mman.h>

#include "common/text.h"
#include "market/barline.h"
#include "market/mappedfile.h"
#include "market/periodkey.h"

namespace corvane {
namespace {

// Large bar arrays are filled front to back right after they are reserved: backing them
// with huge pages saves most of the page faults of a big load. Only whole 2 MiB pages
// inside the array are advised; the rest keeps ordinary pages.
void AdviseHugePages(std::vector<Price>& bars) {
  constexpr std::uintptr_t kHuge = 2u << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(bars.data());
  const std::uintptr_t end = begin + bars.capacity() * sizeof(Price);
  const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1), last = end & ~(kHuge - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// Shown once per run of the program, whatever instance or file meets the first bad line.
std::atomic<bool> gMalformedNoticeShown{false};

constexpr double kOneMinute = 1.0 / 1440.0;
// Two keys closer than a minute (less a few milliseconds of rounding) belong to one bar;
// a gap of exactly one minute (consecutive 1-minute bars, a label set back by Pri) starts
// a new bar, otherwise stepping 1-minute bars would never move.
constexpr double kSameBarLimit = kOneMinute - 1e-7;
inline bool sameBar(double a, double b) { return std::fabs(b - a) < kSameBarLimit; }

// Merge tolerance: 54 s for the minute to week periods, 2 minutes for month and longer.
inline double mergeTolerance(int period) { return period <= wsWeek ? 0.000625 : 1.0 / 720.0; }

}  // namespace

Tstock::Tstock(MessageSink* sink) : sink_(sink ? sink : &stderrSink()) {
  for (int i = 0; i < kPeriodCount; ++i) DMP[i].nperiod = static_cast<TWeekStyle>(i);
}

bool Tstock::MalformedLineNoticeShown() { return gMalformedNoticeShown.load(); }
void Tstock::ResetMalformedLineNoticeForTests() { gMalformedNoticeShown = false; }

void Tstock::noteMalformedLine(int lineNo) {
  if (gMalformedNoticeShown.exchange(true)) return;
  sink_->show(MessageKind::Error,
              "数据格式不合法，请检查数据文件格式！当前行：" + std::to_string(lineNo));
}

namespace {

// Large files are parsed in two halves at once, split after a line break.
constexpr std::size_t kParallelParseBytes = 4u << 20;
// Long stretches are aggregated by two threads, each owning some of the periods.
constexpr int kParallelRows = 100'000;
constexpr int kSplitPeriod = wsMin15;  // [0, 4) on the caller, [4, 17) on the helper

struct ParsedPart {
  std::vector<Price> bars;
  int firstMalformed = -1;
};

void parsePart(std::string_view text, ParsedPart& part, std::size_t reserveExtra = 0) {
  // Bar lines are about 40 to 80 bytes; untouched capacity costs no memory.
  part.bars.reserve(text.size() / 40 + 16 + reserveExtra);
  AdviseHugePages(part.bars);
  ParseBarText(text, part.bars, [&part](int lineNo) {
    if (part.firstMalformed < 0) part.firstMalformed = lineNo;
  });
}

}  // namespace

bool Tstock::parseFile(const std::filesystem::path& path) {
  Fp.clear();
  MappedFile file;
  if (!file.open(path)) return false;
  std::string decoded;
  std::string_view text = file.bytes();
  std::size_t bom = 0;
  switch (detectBom(text, &bom)) {
    case TextEncoding::Gbk: break;  // bar lines are ASCII; no GBK trail byte is a comma, quote or blank
    case TextEncoding::Utf8: text.remove_prefix(bom); break;
    default: decoded = decodeText(text); text = decoded; break;
  }
  const std::size_t split = text.size() >= kParallelParseBytes ? text.find('\n', text.size() / 2) : std::string_view::npos;
  ParsedPart head, tail;
  if (split == std::string_view::npos || split + 1 == text.size()) {
    parsePart(text, head);
  } else {
    std::thread helper([&] { parsePart(text.substr(split + 1), tail); });
    parsePart(text.substr(0, split + 1), head, (text.size() - split) / 40 + 16);  // room for the tail
    helper.join();
  }
  const int offset = static_cast<int>(head.bars.size());
  for (Price& bar : tail.bars) bar.rIndex += offset;
  if (head.firstMalformed >= 0)
    noteMalformedLine(head.firstMalformed);
  else if (tail.firstMalformed >= 0)
    noteMalformedLine(tail.firstMalformed + offset);
  Fp = std::move(head.bars);
  Fp.insert(Fp.end(), tail.bars.begin(), tail.bars.end());
  return true;
}

bool Tstock::LoadBars() {
  const bool ok = parseFile(fileName);
  oldfilename = fileName;
  fcount = static_cast<int>(Fp.size());
  ClearPeriods();
  return ok;
}

void Tstock::RevealRange() {
  ClearPeriods();
  if (!(0 <= startrow && startrow <= Flastrow && Flastrow <= fcount - 1)) return;
  // Up to the day, a period may hold one bar per row (daily files). Reserving that much
  // costs address space only: pages are taken as the bars are written.
  for (int i = wsmin1; i <= wsDay; ++i) {
    DMP[i].value.reserve(static_cast<std::size_t>(Flastrow - startrow + 1));
    AdviseHugePages(DMP[i].value);
  }
  addRows(startrow, Flastrow);
  nIndex = Flastrow;
}

bool Tstock::loaddata() {
  const bool ok = LoadBars();
  RevealRange();
  return ok;
}

bool Tstock::sjload(int nLength) { return sjload(nLength, random_); }

bool Tstock::sjload(int nLength, std::mt19937_64& random) {
  const bool ok = LoadBars();
  const int n = std::max(0, std::min(nLength, fcount));
  const int span = fcount - n - 1;
  if (span > 0)
    startrow = std::uniform_int_distribution<int>(0, span - 1)(random);
  else
    startrow = span;  // 0, or -1 which Setlastrow turns into 0
  Setlastrow(std::min(startrow + n, fcount));
  RevealRange();
  nIndex = Flastrow;
  return ok;
}

void Tstock::Setlastrow(int a) {
  if (startrow < 0) startrow = 0;
  Flastrow = (a > 0 && a > startrow) ? a : startrow;
}

Price Tstock::CurValue() const {
  if (nIndex >= 0 && nIndex < fcount) return Fp[nIndex];
  return Price{};
}

Price Tstock::PresentBar(bool wholeNewest) const {
  Price bar = CurValue();
  if (!wholeNewest) bar.Spg = bar.Spd = bar.Sps = bar.Spk;
  return bar;
}

std::optional<Price> Tstock::RevealedBar(TWeekStyle period, bool wholeNewest) const {
  const std::vector<Price>& bars = Bars(period);
  if (bars.empty()) return std::nullopt;
  Price bar = bars.back();
  if (wholeNewest) return bar;
  if (nIndex < 0 || nIndex >= fcount) {  // no base rows behind the bars: the open alone
    bar.Spg = bar.Spd = bar.Sps = bar.Spk;
    return bar;
  }
  // The rows before the newest one whole, the newest by its open.
  const Price& newest = Fp[static_cast<std::size_t>(nIndex)];
  const int first = std::clamp(bar.rIndex, 0, nIndex);
  bar.Spk = Fp[static_cast<std::size_t>(first)].Spk;
  bar.Spg = bar.Spd = newest.Spk;
  bar.Scjl = bar.Scje = 0;
  for (int row = first; row < nIndex; ++row) {
    const Price& r = Fp[static_cast<std::size_t>(row)];
    bar.Spg = std::max(bar.Spg, r.Spg);
    bar.Spd = std::min(bar.Spd, r.Spd);
    bar.Scjl += r.Scjl;
    bar.Scje += r.Scje;
  }
  bar.Sps = newest.Spk;
  return bar;
}

const std::vector<Price>& Tstock::Bars(TWeekStyle period) const {
  static const std::vector<Price> kEmpty;
  return period < kPeriodCount ? DMP[period].value : kEmpty;
}

void Tstock::ClearPeriods() {
  for (auto& d : DMP) d.value.clear();
  labelCache_.fill(LabelCache{});
}

double Tstock::lastLabelDateTime(int period) {
  const Price& last = DMP[period].value.back();
  LabelCache& c = labelCache_[period];
  if (c.date != last.Srq || c.time != last.Ssj) {
    c.date = last.Srq;
    c.time = last.Ssj;
    c.dateTime = GetBarDateTime(last.Srq, last.Ssj);
  }
  return c.dateTime;
}

void Tstock::AddToPeriods(const Price& bar, bool clearFirst) {
  if (clearFirst) ClearPeriods();
  addBar(bar, 0, kPeriodCount, keyCalculator_);
}

void Tstock::addRows(int first, int last) {
  if (last < first) return;
  for (const auto& d : DMP)
    if (d.nperiod != &d - DMP.data()) {  // renumbered entries: one bar at a time
      for (int r = first; r <= last; ++r) addBar(Fp[r], 0, kPeriodCount, keyCalculator_);
      return;
    }
  if (last - first + 1 < kParallelRows) {
    addRowRun(first, last, 0, kPeriodCount, keyCalculator_);
    return;
  }
  std::thread helper([this, first, last] {
    PeriodKeyCalculator calculator;
    addRowRun(first, last, kSplitPeriod, kPeriodCount, calculator);
  });
  addRowRun(first, last, 0, kSplitPeriod, keyCalculator_);
  helper.join();
}

// addBar for a run of rows: the newest bar of each period is kept in small local arrays
// while the run lasts and written back when a new bar starts and at the end.
void Tstock::addRowRun(int first, int last, int periodFirst, int periodEnd, PeriodKeyCalculator& calculator) {
  constexpr int N = kPeriodCount;
  float hi[N], lo[N], cl[N], q1[N], q2[N];
  double label[N], tolerance[N];
  bool open[N] = {};
  for (int i = periodFirst; i < periodEnd; ++i) {
    tolerance[i] = mergeTolerance(i);
    label[i] = 0;
    if (DMP[i].value.empty()) continue;
    const Price& b = DMP[i].value.back();
    open[i] = true;
    label[i] = lastLabelDateTime(i);
    hi[i] = b.Spg, lo[i] = b.Spd, cl[i] = b.Sps, q1[i] = b.Scjl, q2[i] = b.Scje;
  }
  auto writeBack = [&](int i) {
    Price& b = DMP[i].value.back();
    b.Spg = hi[i], b.Spd = lo[i], b.Sps = cl[i], b.Scjl = q1[i], b.Scje = q2[i];
  };
  std::array<double, kPeriodCount> keys;
  for (int r = first; r <= last; ++r) {
    const Price& bar = Fp[r];
    calculator.Keys(bar.Srq, bar.Ssj, keys);
    for (int i = periodFirst; i < periodEnd; ++i) {
      if (open[i] && std::fabs(keys[i] - label[i]) < tolerance[i]) {
        hi[i] = std::max(hi[i], bar.Spg);
        lo[i] = std::min(lo[i], bar.Spd);
        cl[i] = bar.Sps;
        q1[i] += bar.Scjl;
        q2[i] += bar.Scje;
        continue;
      }
      if (open[i]) writeBack(i);
      Price added = bar;
      if (i == wsmin1 && keys[i] != kNoPeriodKey && bar.Ssj >= 0 && bar.Ssj % 100 < 60 && bar.Ssj < 2400)
        label[i] = keys[i];  // a valid minute labels itself
      else
        DecodeDateTimeLabel(keys[i], added.Srq, added.Ssj, &label[i]);
      DMP[i].value.push_back(added);
      open[i] = true;
      hi[i] = bar.Spg, lo[i] = bar.Spd, cl[i] = bar.Sps, q1[i] = bar.Scjl, q2[i] = bar.Scje;
    }
  }
  for (int i = periodFirst; i < periodEnd; ++i) {
    if (!open[i]) continue;
    writeBack(i);
    const Price& b = DMP[i].value.back();
    labelCache_[i] = LabelCache{b.Srq, b.Ssj, label[i]};
  }
}

void Tstock::addBar(const Price& bar, int periodFirst, int periodEnd, PeriodKeyCalculator& calculator) {
  std::array<double, kPeriodCount> keys;
  calculator.Keys(bar.Srq, bar.Ssj, keys);
  for (int i = periodFirst; i < periodEnd; ++i) {
    auto& bars = DMP[i].value;
    // Callers may renumber nperiod; the key follows the entry's own period code.
    const double key = DMP[i].nperiod == i ? keys[i] : GetPeriodKey(DMP[i].nperiod, bar.Srq, bar.Ssj);
    if (bars.empty() || std::fabs(key - lastLabelDateTime(i)) >= mergeTolerance(DMP[i].nperiod)) {
      Price added = bar;
      LabelCache& cache = labelCache_[i];
      DecodeDateTimeLabel(key, added.Srq, added.Ssj, &cache.dateTime);
      cache.date = added.Srq;
      cache.time = added.Ssj;
      bars.push_back(added);
      continue;
    }
    Price& last = bars.back();
    last.Spg = std::max(last.Spg, bar.Spg);
    last.Spd = std::min(last.Spd, bar.Spd);
    last.Sps = bar.Sps;
    last.Scjl += bar.Scjl;
    last.Scje += bar.Scje;
  }
}

std::optional<Price> Tstock::Next() {
  if (fcount == 0) return std::nullopt;
  if (nIndex < 0 || nIndex >= fcount - 1) {
    nIndex = fcount - 1;
    return std::nullopt;
  }
  ++nIndex;
  ++Flastrow;
  AddToPeriods(Fp[nIndex], false);
  return Fp[nIndex];
}

std::optional<Price> Tstock::PNext() const {
  if (fcount > 0 && nIndex >= 0 && nIndex < fcount - 1) return Fp[nIndex + 1];
  return std::nullopt;
}

void Tstock::stepWhileSameBar(TWeekStyle w, double a, double b) {
  while (sameBar(a, b) && !Blast()) {
    Next();
    if (auto next = PNext()) b = GetPeriodKey(w, next->Srq, next->Ssj);
  }
}

void Tstock::NextStep(TWeekStyle w) {
  auto entry = std::find_if(DMP.begin(), DMP.end(), [w](const NperdPrice& d) { return d.nperiod == w; });
  if (entry == DMP.end() || entry->value.empty()) return;
  auto next = PNext();
  if (!next) return;
  const Price& last = entry->value.back();
  const double a = GetBarDateTime(last.Srq, last.Ssj);
  const double b = GetPeriodKey(w, next->Srq, next->Ssj);
  // Same bar: reveal the rest of it; otherwise reveal the whole next bar.
  stepWhileSameBar(w, sameBar(a, b) ? a : b, b);
}

void Tstock::Pri() {
  if (fcount == 0) return;
  if (nIndex <= 0 || nIndex > fcount - 1) {
    nIndex = 0;
    startrow = 0;
    Setlastrow(0);
    return;
  }
  --nIndex;
  --Flastrow;
  // Every period's newest bar becomes the aggregation of its revealed rows again: a bar
  // that began with the hidden row goes; any other is summed afresh from its first row,
  // in the order Next adds them, so stepping forward again gives the very same bars.
  // Periods whose newest bars begin on the same row share one pass.
  struct Rebuilt {
    int first = -1;
    float high = 0, low = 0, close = 0, q1 = 0, q2 = 0;
  };
  std::array<Rebuilt, kPeriodCount> done{};
  int doneCount = 0;
  for (auto& d : DMP) {
    if (d.value.empty()) continue;
    Price& last = d.value.back();
    if (nIndex < last.rIndex) {
      d.value.pop_back();
      continue;
    }
    const int first = std::max(0, last.rIndex);
    const Rebuilt* r = nullptr;
    for (int k = 0; k < doneCount && !r; ++k)
      if (done[k].first == first) r = &done[k];
    if (!r) {
      Rebuilt& b = done[doneCount++];
      b.first = first;
      const Price& head = Fp[first];
      b.high = head.Spg, b.low = head.Spd, b.close = head.Sps, b.q1 = head.Scjl, b.q2 = head.Scje;
      for (int row = first + 1; row <= nIndex; ++row) {
        const Price& bar = Fp[row];
        b.high = std::max(b.high, bar.Spg);
        b.low = std::min(b.low, bar.Spd);
        b.close = bar.Sps;
        b.q1 += bar.Scjl;
        b.q2 += bar.Scje;
      }
      r = &b;
    }
    last.Spg = r->high, last.Spd = r->low, last.Sps = r->close, last.Scjl = r->q1, last.Scje = r->q2;
  }
}

void Tstock::ReCal(TWeekStyle sweek) {
  if (fcount == 0) return;
  if (nIndex < 0 || nIndex > fcount - 1) {
    nIndex = fcount - 1;
    return;
  }
  ClearPeriods();
  addRows(0, nIndex);
  speriod = sweek;
}

bool Tstock::GetInfBydate(double ndate) {
  int lo = 0, hi = fcount - 1;
  pfinddate = false;
  if (hi < lo || Fp[0].Srq > ndate || Fp[hi].Srq < ndate) return false;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    if (Fp[mid].Srq == ndate) {
      sdateLine = mid;
      pfinddate = true;
      break;
    }
    if (Fp[mid].Srq > ndate)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return pfinddate;
}

}  // namespace corvane
