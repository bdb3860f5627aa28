// Entries of a pane's drawing list: what a run asks the chart to draw. Output
// lines become "syline" entries and drawing directives entries of their own
// kind. A run makes them typed (kind, argument texts, style attributes); each
// also has a text ("kind=args::attributes"), the form the run's entry list
// keeps and the tools print.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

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

  bool operator==(const PlotAttributes&) const = default;
};

// One entry of the drawing list (no series bound yet).
struct DrawEntry {
  PlotKind kind = PlotKind::Unknown;
  std::string kindText;           // lower case, as the text names it
  std::vector<std::string> args;  // argument texts, separators inside quotes kept
  std::string attributeText;      // lower-case attribute part
  PlotAttributes attrs;
  // A directive whose arguments stopped at an empty one carries no attribute part.
  bool attributePart = true;

  // "syline=NAME::attributes"; "kind=arg,...,::attributes" for a directive.
  std::string Text() const;
  bool operator==(const DrawEntry&) const = default;
};
using ParsedEntry = DrawEntry;

// Reads an entry text back: splits at "::", then at the first "=", then the
// arguments at "," outside single quotes; a trailing empty argument (left by the
// attribute separator) is dropped.
DrawEntry ParseDrawEntry(std::string_view entry);
// An argument an entry's text reads back as it stands: its quotes closed, no ','
// or ':' outside them. Entries with other arguments are read from their text.
bool PlainEntryArgument(std::string_view arg);
// Applies an attribute list, later items overriding earlier ones.
PlotAttributes ParseAttributes(std::string_view text);

// A colour text: the fixed colour names, "COLOR" + BBGGRR, or (not starting with
// "COLOR") a named constant of the pane; white otherwise.
std::uint32_t ResolveColourName(std::string_view text, const ScalarTable* constants = nullptr);

}  // namespace corvane
