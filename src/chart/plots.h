// Typed plots: each typed entry of a pane's drawing list (kind, argument texts
// and attributes, as the run made it) bound to the pane's series for a drawing.
// Painters read these, never the entry texts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formula/draw_entry.h"
#include "formula/tbian.h"

namespace corvane {

class FormulaRunResult;

// An argument bound to the pane: a series, a number, or neither (text).
struct PlotArg {
  std::string text;
  const double* series = nullptr;  // values, oldest bar first
  int len = 0;
  // A single value of the run read as a series (its value on every bar): the
  // values the binding made, which `series` points into.
  std::shared_ptr<const std::vector<double>> filled;
  bool isNumber = false;
  double number = 0;
  // Worked out when the entry is bound, so painters read no texts: the colour
  // of a colour argument (STICKBAR, PARTLINE, DRAWGBK, DRAWBAND, DRAWRECTREL) and
  // the picture number of DRAWICON.
  std::uint32_t colour = kPlotWhite;
  int icon = 0;

  bool ok() const { return series || isNumber; }
  // Value at bar i: the number, the series value, or invalid.
  double at(int i) const {
    if (series) return i >= 0 && i < len ? series[i] : kInvalid;
    return isNumber ? number : kInvalid;
  }
  // Text with single quotes removed.
  std::string plainText() const;
};

struct Plot {
  PlotKind kind = PlotKind::Unknown;
  std::vector<PlotArg> args;
  PlotAttributes attrs;
  std::string name;  // P1 as written (title items)
  bool skip = false; // left out of the drawing (an error was reported)
  const PlotArg& arg(std::size_t i) const {
    static const PlotArg none;
    return i < args.size() ? args[i] : none;
  }
};

// Entries read back from the texts of a drawing list, kept while the list does
// not change (the chart binds the run's typed entries instead).
class PlotCache {
 public:
  // Parses the list again only when its texts changed since the last call.
  const std::vector<ParsedEntry>& Update(const std::vector<std::string>& lineName);
  std::uint64_t parses() const { return parses_; }

 private:
  std::vector<std::string> texts_;
  std::vector<ParsedEntry> parsed_;
  std::uint64_t parses_ = 0;
};

// Binds the typed entries of a run to the series of its result (series lookup
// first, then number) and works out their colour and picture-number arguments.
// The result is only read: an argument naming nothing it holds stays unbound.
// The plots point into `run`, which must outlive them.
std::vector<Plot> BindPlots(const FormulaRunResult& run, const std::vector<DrawEntry>& entries);
PlotArg BindArg(const FormulaRunResult& run, const std::string& text);

}  // namespace corvane
