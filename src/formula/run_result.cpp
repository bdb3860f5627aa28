/*
 * Freezes one run of a formula object into a read-only result and answers lookups on it.
 * MakeRunResult copies out the object's computed series, the series and numbers its drawing list
 * names and its scalars, while SnapshotSeries builds the shared base table. Lookups try base
 * series, then computed ones, and a numeric scalar answers only when neither has its name.
 */
#include "formula/run_result.h"

#include <algorithm>

#include "common/paths.h"

namespace corvane {

namespace {

void copyInto(SeriesTable& to, const Tbian& from, const std::string& name) {
  // An existing series is overwritten in place; SetBian also copies the source's name, so the
  // wanted name is set back afterwards.
  if (Tbian* b = to.find(name)) {
    b->SetBian(from);
    b->name = name;
    return;
  }
  to.addCopy(name, from);
}

}  // namespace

int FormulaRunResult::BarCount() const {
  // Without a base table or a "close" series the result has no bars.
  const Tbian* close = bars ? bars->find("close") : nullptr;
  return close ? clampLen(close->len) : 0;
}

const Tbian* FormulaRunResult::Find(std::string_view name) const {
  const std::string key = toLowerAscii(name);
  if (key.empty()) return nullptr;
  if (bars)
    if (const Tbian* b = bars->find(key)) return b;
  return series.find(key);
}

bool FormulaRunResult::ValueAt(std::string_view name, int index, double& out) const {
  if (const auto value = singleValue(name)) {
    // A single value holds at every bar: with 100 bars, index 42 reads it and index 100 fails.
    if (index < 0 || index >= BarCount() || !isValid(*value)) return false;
    out = *value;
    return true;
  }
  const Tbian* b = Find(name);
  if (!b || index < 0 || index >= b->len || !isValid(b->value[index])) return false;
  out = b->value[index];
  return true;
}

std::optional<double> FormulaRunResult::singleValue(std::string_view name) const {
  const std::string key = toLowerAscii(name);
  // A name that is also a base or computed series is not a single value, so a series shadows a
  // scalar of the same name.
  if (bars && bars->find(key)) return std::nullopt;
  if (series.find(key)) return std::nullopt;
  const auto* item = scalars.find(key);
  if (!item || !item->numeric) return std::nullopt;
  return item->value;
}

double FormulaRunResult::Last(std::string_view name) const {
  if (const auto value = singleValue(name)) return BarCount() > 0 ? *value : kInvalid;
  const Tbian* b = Find(name);
  return b ? b->last() : kInvalid;
}

bool FormulaRunResult::NumberOf(const std::string& text, double& out) const {
  // The key is the argument's text exactly as the drawing list holds it, not lower-cased.
  auto it = numbers.find(text);
  if (it == numbers.end()) return false;
  out = it->second;
  return true;
}

std::shared_ptr<const SeriesTable> SnapshotSeries(const SeriesTable& table) {
  auto copy = std::make_shared<SeriesTable>();
  for (std::size_t i = 0; i < table.size(); ++i) copyInto(*copy, table.at(i), table.at(i).name);
  copy->version = table.version;
  return copy;
}

std::shared_ptr<const FormulaRunResult> MakeRunResult(TGS& gs, std::shared_ptr<const SeriesTable> bars) {
  auto r = std::make_shared<FormulaRunResult>();
  r->bars = std::move(bars);
  // The drawing list's arguments as the chart binds them: a series by name
  // first, else a number. Quoted texts are never series.
  for (const DrawEntry& e : gs.DrawList)
    for (const std::string& text : e.args) {
      // Empty arguments and quoted texts are skipped before any lookup, so a quoted text is
      // neither a series nor a number.
      if (text.empty() || text.front() == '\'') continue;
      if (Tbian* b = gs.check(text)) {
        const std::string key = toLowerAscii(text);
        // Base series are left to `bars`, and the first copy made under a name is kept.
        const bool base = r->bars && r->bars->find(key);
        // Under the name it was asked by ("c" for close, "ma.ma1" ...).
        if (!base && !r->series.find(key)) copyInto(r->series, *b, key);
        continue;
      }
      double v = 0;
      if (gs.teststr(text, v)) r->numbers.emplace(text, v);
    }
  for (std::size_t i = 0; i < gs.namebian.size(); ++i) {
    const Tbian& b = gs.namebian.at(i);
    // A single value the run spread over the bars to pass it on (a parameter)
    // stays a single value: ValueAt and Last read it from the scalars.
    if (const auto* item = gs.ls.find(b.name); item && item->numeric) continue;
    // Series the drawing list already copied are not copied again; the object's other series
    // follow in its table order.
    if (!r->series.find(b.name)) copyInto(r->series, b, b.name);
  }
  for (const ScalarTable::Item& item : gs.ls.items()) r->scalars.set(item.name, item.text);
  r->drawList = gs.DrawList;
  r->name = gs.Ftechname;
  r->title = gs.Ftechtitle;
  r->error = gs.FErrorString;
  r->params = gs.ParamStr;
  r->showk = gs.showk;
  r->quan = gs.FQuan;
  return r;
}

}  // namespace corvane
