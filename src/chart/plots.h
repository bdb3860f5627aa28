// Typed plots: each entry of a pane's drawing list ("kind=args::attributes")
// parsed once into its kind, argument texts and attributes, then bound to the
// pane's series for a drawing. Painters read these, never the entry texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formula/tbian.h"

namespace corvane {

class TGS;
class ScalarTable;

enum class PlotKind : std::uint8_t {
  SyLine, DrawKLine, StickLine, StickBar, PartLine, PolyLine, DrawText, DrawTextFix, DrawNumber,
  DrawNumberFix, DrawIcon, DrawBmp, DrawGbk, DrawRectRel, DrawBand, Twr, Btx, Unknown
};
PlotKind PlotKindOf(std::string_view kind);

enum class PenStyle : std::uint8_t { Solid, Dash, Dot, DashDot, DashDotDot };

// Drawing style of an output line, by the first style word found.
enum class LineStyle : std::uint8_t { Line, PointDot, CircleDot, CrossDot, ColorStick, FsStick, VolStick };

inline constexpr std::uint32_t kPlotWhite = 0xFFFFFF;

// The attribute part of an entry.
struct PlotAttributes {
  std::uint32_t colour = kPlotWhite;  // pen and text colour, 0x00BBGGRR
  PenStyle pen = PenStyle::Solid;
  int width = 1;
  LineStyle style = LineStyle::Line;
  bool nodraw = false;
  bool linedot = false;    // "linedot": also the dotted constant line
  bool lineStick = false;  // "linestick": line plus sticks
  bool stick = false;      // "stick": sticks only
};

// One entry as parsed from its text (no series bound yet).
struct ParsedEntry {
  PlotKind kind = PlotKind::Unknown;
  std::string kindText;
  std::vector<std::string> args;  // argument texts, separators inside quotes kept
  std::string attributeText;      // lower-case attribute part
  PlotAttributes attrs;
};

// Splits at "::", then at the first "=", then the arguments at "," outside
// single quotes; a trailing empty argument (left by the attribute separator) is dropped.
ParsedEntry ParseDrawEntry(std::string_view entry);
// Applies an attribute list, later items overriding earlier ones.
PlotAttributes ParseAttributes(std::string_view text);

// A colour text: the fixed colour names, "COLOR" + BBGGRR, or (not starting with
// "COLOR") a named constant of the pane; white otherwise.
std::uint32_t ResolveColourName(std::string_view text, const ScalarTable* constants = nullptr);

// An argument bound to the pane: a series, a number, or neither (text).
struct PlotArg {
  std::string text;
  const double* series = nullptr;  // values, oldest bar first
  int len = 0;
  bool isNumber = false;
  double number = 0;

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

// Parsed entries of a drawing list, kept while the list does not change.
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

// Binds parsed entries to the pane's series (series lookup first, then number).
std::vector<Plot> BindPlots(TGS& pane, const std::vector<ParsedEntry>& entries);
PlotArg BindArg(TGS& pane, const std::string& text);

}  // namespace corvane
