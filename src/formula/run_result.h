// What one run of a formula made, frozen: the base series it ran on, the series
// it computed and those its drawing list names, its single values, its drawing
// list, name, title, parameters and error. The formula object that ran makes it
// (MakeRunResult); afterwards it is only read. A later run, or new bars, make a
// new result and leave this one as it was.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formula/draw_entry.h"
#include "formula/tables.h"
#include "formula/tgs.h"

namespace corvane {

class FormulaRunResult {
 public:
  // The base series the run read (several results of one bar table share them).
  std::shared_ptr<const SeriesTable> bars;
  // The computed series, and every series an entry of the drawing list names
  // (derived ones such as "dclose" or "ma.ma1" included), under lower-case names.
  SeriesTable series;
  // Drawing-list arguments that read as numbers (constants, "period" ...), by their text.
  std::unordered_map<std::string, double> numbers;
  ScalarTable scalars;
  std::vector<DrawEntry> drawList;
  std::string name, title, error;  // Ftechname, Ftechtitle, FErrorString of the run
  std::array<Param, kParamSlots> params;
  int showk = -1;
  std::array<TStockQuan, 41> quan{};

  // Bars of the base series ("close" sets the count, as for the formula object).
  int BarCount() const;
  // Series `name` in any case: a base series first, then a computed one; null when missing.
  const Tbian* Find(std::string_view name) const;
  // The value of series `name` at `index`: false (out untouched) when the series
  // is missing, the index outside it or the bar without a value.
  bool ValueAt(std::string_view name, int index, double& out) const;
  // The last value of series `name`, kInvalid without one.
  double Last(std::string_view name) const;
  // A drawing-list argument read as a number (what the object's teststr gave).
  bool NumberOf(const std::string& text, double& out) const;
  // A numeric single value of that name that no series of the result shadows.
  std::optional<double> singleValue(std::string_view name) const;
};

// A frozen copy of a series table (the lengths and values, in order).
std::shared_ptr<const SeriesTable> SnapshotSeries(const SeriesTable& table);

// The result of the last run of `gs` on `bars` (a snapshot of gs.mainbian as it
// is now). Looking up the drawing list's names may build derived series in `gs`.
std::shared_ptr<const FormulaRunResult> MakeRunResult(TGS& gs, std::shared_ptr<const SeriesTable> bars);

}  // namespace corvane
