#include "market/tstock.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <string>

#include "common/text.h"
#include "market/barline.h"
#include "market/periodkey.h"

namespace corvane {
namespace {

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

std::mt19937& randomSource() {
  static std::mt19937 rng{std::random_device{}()};
  return rng;
}

// Strips a UTF-8 mark or decodes UTF-16; GBK (no mark) stays bytes: a bar line is ASCII
// and no GBK trail byte is a comma, quote or blank.
std::string_view dataText(std::string& bytes) {
  std::size_t bom = 0;
  switch (detectBom(bytes, &bom)) {
    case TextEncoding::Gbk: return bytes;
    case TextEncoding::Utf8: return std::string_view(bytes).substr(bom);
    default: bytes = decodeText(bytes); return bytes;
  }
}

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

bool Tstock::parseFile(const std::filesystem::path& path) {
  Fp.clear();
  std::string bytes;
  if (!readFileBytes(path, bytes)) return false;
  std::string_view text = dataText(bytes);
  Fp.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  forEachLine(text, [&](std::string_view line, std::size_t index) {
    Price bar;
    if (!ParseBarLine(line, static_cast<int>(index), bar)) noteMalformedLine(static_cast<int>(index));
    Fp.push_back(bar);
  });
  Fp.shrink_to_fit();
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
  DMP[wsmin1].value.reserve(static_cast<std::size_t>(Flastrow - startrow + 1));
  for (int r = startrow; r <= Flastrow; ++r) AddToPeriods(Fp[r], false);
  nIndex = Flastrow;
}

bool Tstock::loaddata() {
  const bool ok = LoadBars();
  RevealRange();
  return ok;
}

bool Tstock::sjload(int nLength) {
  const bool ok = LoadBars();
  const int n = std::max(0, std::min(nLength, fcount));
  const int span = fcount - n - 1;
  if (span > 0)
    startrow = std::uniform_int_distribution<int>(0, span - 1)(randomSource());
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
  std::array<double, kPeriodCount> keys;
  GetPeriodKeys(bar.Srq, bar.Ssj, keys);
  for (int i = 0; i < kPeriodCount; ++i) {
    auto& bars = DMP[i].value;
    // Callers may renumber nperiod; the key follows the entry's own period code.
    const double key = DMP[i].nperiod == i ? keys[i] : GetPeriodKey(DMP[i].nperiod, bar.Srq, bar.Ssj);
    if (bars.empty() || std::fabs(key - lastLabelDateTime(i)) >= mergeTolerance(DMP[i].nperiod)) {
      Price added = bar;
      DecodeDateTimeLabel(key, added.Srq, added.Ssj);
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
  const Price& base = Fp[nIndex];
  for (auto& d : DMP) {
    if (d.value.empty()) continue;
    Price& last = d.value.back();
    if (nIndex < last.rIndex) {
      d.value.pop_back();
      continue;
    }
    last.Srq = base.Srq;
    last.Ssj = base.Ssj;
    last.Sps = base.Sps;
    last.Spg = std::max(last.Spg, base.Spg);
    last.Spd = std::min(last.Spd, base.Spd);
  }
}

void Tstock::ReCal(TWeekStyle sweek) {
  if (fcount == 0) return;
  if (nIndex < 0 || nIndex > fcount - 1) {
    nIndex = fcount - 1;
    return;
  }
  ClearPeriods();
  for (int r = 0; r <= nIndex; ++r) AddToPeriods(Fp[r], false);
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
