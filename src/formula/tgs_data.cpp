// TGS: feeding bars, reading results, clearing and price adjustment.
#include <cmath>

#include "common/format.h"
#include "common/paths.h"
#include "formula/tgs.h"

namespace corvane {

// Lower-cases the name and checks the limit before creating anything, so a failed call leaves no
// new empty series behind. The limit covers the combined length: a series holding kMaxBars-10 bars
// accepts at most 10 more. A zero length is allowed and still bumps the version.
bool AppendBaseValues(SeriesTable& table, std::string_view Name, const double* values, int len, std::string& error) {
  std::string name = toLowerAscii(Name);
  Tbian* b = table.find(name);
  int have = b ? b->len : 0;
  if (len < 0 || len > kMaxBars || have + len > kMaxBars) {
    error = "数据长度大于 15000 溢出!";
    return false;
  }
  if (!b) b = &table.add(name, 0);
  std::copy(values, values + len, b->value.begin() + have);
  b->len = have + len;
  ++table.version;
  return true;
}

// When the series is empty, a non-append call appends instead of writing to index -1, so the first
// value always lands at index 0.
bool PutBaseValue(SeriesTable& table, std::string_view Name, double value, bool append, std::string& error) {
  std::string name = toLowerAscii(Name);
  Tbian* b = table.find(name);
  if (!b) b = &table.add(name, 0);
  if (append || b->len == 0) {
    if (b->len >= kMaxBars) {
      error = "数据长度大于" + std::to_string(kBianSize) + "溢出!";
      return false;
    }
    b->value[b->len++] = value;
  } else {
    // Replacing the bar still forming never grows the series, even when full.
    b->value[b->len - 1] = value;
  }
  // Bumping the version lets GetBian notice that derived date and time series are stale.
  ++table.version;
  return true;
}

bool TGS::AddAll(std::string_view Name, const double* values, int len) {
  return AppendBaseValues(*mainbian, Name, values, len, FErrorString);
}

bool TGS::AddOne(std::string_view Name, double value, bool append) {
  return PutBaseValue(*mainbian, Name, value, append, FErrorString);
}

// Goes through check rather than GetBian, so shortcuts such as "c", derived names and references
// also resolve; kInvalid when nothing matches.
double TGS::GetLast(std::string_view Name) {
  Tbian* b = check(Name);
  return b ? b->last() : kInvalid;
}

// Gives "date-time" from the last bar, each part formatted with no decimals; a missing or empty
// series gives "0" for that part.
std::string TGS::getlastdate() const {
  auto lastOf = [&](const char* name) -> std::string {
    Tbian* b = mainbian->find(name);
    return b && b->len > 0 ? formatFixed(b->last(), 0) : std::string("0");
  };
  return lastOf("date") + "-" + lastOf("time");
}

// The value comes from the series added last to namebian and is narrowed to float precision before
// it is returned.
double TGS::GetBianLast() const {
  if (namebian.size() == 0) return kInvalid;
  return static_cast<float>(namebian.at(namebian.size() - 1).last());
}

void TGS::GetBianList(std::vector<std::pair<std::string, const Tbian*>>& SL) const {
  SL.clear();
  for (std::size_t i = 0; i < namebian.size(); ++i) SL.emplace_back(namebian.at(i).name, &namebian.at(i));
}

// Only the program and its results are dropped; the base bars, the instrument data and the
// parameter values stay (just the parameter names are cleared). The lookup caches are emptied too,
// so nothing from the old program is reused.
void TGS::Clear() {
  ++generation_;
  LineName.clear();
  DrawList.clear();
  namebian.clear();
  ls.clear();
  pg.clear();
  pg1.clear();
  program.clear();
  Ftechname.clear();
  Ftechtitle.clear();
  for (auto& p : ParamStr) p.Name.clear();
  showk = -1;
  refs_.clear();
  derived_.clear();
  scalarFill_.clear();
}

void TGS::ClearData() {
  Clear();
  // Shared bars are kept when FComm is set; saved_ is always emptied, so the next adjustment takes
  // a fresh snapshot.
  if (!FComm) mainbian->clear();
  saved_.clear();
  FStockInfo.reset();
  FDYNAINFO.reset();
  FFINANCE.reset();
  FIndex.reset();
  FQuan = {};
}

// Rewrites the prices for capital changes; returns how many records applied.
int TGS::applyAdjustment(TQuanStyle value) {
  // The style is stored even when nothing can be applied.
  QuanStyle = value;
  bool anyRecord = false;
  for (const auto& q : FQuan) anyRecord = anyRecord || q.Mode != 0;
  const char* priceNames[] = {"high", "low", "close", "open"};
  Tbian* date = mainbian->find("date");
  Tbian* prices[4];
  for (int k = 0; k < 4; ++k) prices[k] = mainbian->find(priceNames[k]);
  if (!anyRecord || !date || !prices[0] || !prices[1] || !prices[2] || !prices[3]) return 0;

  // Prices are first restored from the unadjusted snapshot, or the snapshot is taken on first use,
  // so adjustments never compound; with qsNone this restore is the whole effect.
  for (int k = 0; k < 4; ++k) {
    std::string savedName = std::string("q_") + priceNames[k];
    if (Tbian* s = saved_.find(savedName))
      std::copy(s->value.begin(), s->value.begin() + std::min(s->len, prices[k]->len), prices[k]->value.begin());
    else
      saved_.add(savedName, prices[k]->len).SetBian(*prices[k]);
  }
  int len = getdatalen();
  // Finds the first bar dated on or after the record by a linear scan; -1 when every bar is
  // earlier.
  auto barOf = [&](std::int32_t day) {
    for (int i = 0; i < len; ++i)
      if (date->value[i] >= day) return i;
    return -1;
  };
  int applied = 0;
  if (value == qsBefore || value == qsJingQue) {
    // Records are walked from last to first and only Mode 1 ones count; bars before k are
    // rewritten. Example: Number 10, PeiNumber 0, money 0 gives divisor 2, so 20.0 becomes 10.0.
    for (int r = static_cast<int>(FQuan.size()) - 1; r >= 0; --r) {
      const TStockQuan& q = FQuan[r];
      if (q.Mode != 1) continue;
      int k = barOf(q.date);
      double divisor = 1 + q.Number / 10.0 + q.PeiNumber / 10.0;
      if (k <= 0 || divisor == 0) continue;
      for (Tbian* p : prices)
        for (int i = 0; i < k; ++i)
          p->value[i] = static_cast<float>((p->value[i] - q.money / 10.0 + q.PeiNumber * q.PeiMoney / 10.0) / divisor);
      ++applied;
    }
  } else if (value == qsBack) {
    // Walks forward and stops at the first empty slot; bars from k on are scaled, so factor 2
    // turns 10.0 into 20.0.
    for (const TStockQuan& q : FQuan) {
      if (q.Mode == 0) break;
      int k = barOf(q.date);
      if (k <= 0) continue;
      double factor = 1 + q.Number / 10.0 + q.PeiNumber / 10.0;
      for (Tbian* p : prices)
        for (int i = k; i < len; ++i)
          p->value[i] = static_cast<float>(p->value[i] * factor - (q.PeiNumber * q.PeiMoney / 10.0 - q.money / 10.0));
      ++applied;
    }
  }
  if (applied) ++mainbian->version;
  return applied;
}

// Returns false when no snapshot exists, which happens when there are no records or a price series
// is missing.
bool TGS::SetQuanStyle(TQuanStyle value) {
  int applied = applyAdjustment(value);
  bool prepared = saved_.size() > 0;
  if (!prepared) return false;
  if (value == qsNone || applied > 0) {
    Run();
    return true;
  }
  return false;
}

}  // namespace corvane
