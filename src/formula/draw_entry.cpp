// Drawing-list entries: kinds, attributes, colour names and the entry texts.
#include "formula/draw_entry.h"

#include <array>
#include <utility>

#include "common/paths.h"
#include "formula/tables.h"
#include "formula/tgs.h"

namespace corvane {

// Lower-cases the kind word and scans the table in order, so any spelling case matches. Any word
// not in the table gives PlotKind::Unknown, including an empty one or one with spaces around it.
PlotKind PlotKindOf(std::string_view kind) {
  static constexpr std::array<std::pair<std::string_view, PlotKind>, 17> kKinds = {{
      {"syline", PlotKind::SyLine},           {"drawkline", PlotKind::DrawKLine},
      {"stickline", PlotKind::StickLine},     {"stickbar", PlotKind::StickBar},
      {"partline", PlotKind::PartLine},       {"ployline", PlotKind::PolyLine},
      {"drawtext", PlotKind::DrawText},       {"drawtext_fix", PlotKind::DrawTextFix},
      {"drawnumber", PlotKind::DrawNumber},   {"drawnumber_fix", PlotKind::DrawNumberFix},
      {"drawicon", PlotKind::DrawIcon},       {"drawbmp", PlotKind::DrawBmp},
      {"drawgbk", PlotKind::DrawGbk},         {"drawrectrel", PlotKind::DrawRectRel},
      {"drawband", PlotKind::DrawBand},       {"twr", PlotKind::Twr},
      {"btx", PlotKind::Btx},
  }};
  std::string k = toLowerAscii(kind);
  for (auto [name, value] : kKinds)
    if (name == k) return value;
  return PlotKind::Unknown;
}

std::uint32_t ResolveColourName(std::string_view text, const ScalarTable* constants) {
  static constexpr std::array<std::pair<std::string_view, std::uint32_t>, 16> kNames = {{
      {"COLORBLACK", 0x000000},   {"COLORBLUE", 0xFF0000},    {"COLORGREEN", 0x00FF00},
      {"COLORCYAN", 0xFFFF00},    {"COLORRED", 0x0000FF},     {"COLORMAGENTA", 0xFF00FF},
      {"COLORBROWN", 0x008080},   {"COLORYELLOW", 0x00FFFF},  {"COLORLIGRAY", 0xC0C0C0},
      {"COLORGRAY", 0x808080},    {"COLORLIBLUE", 0xC0C000},  {"COLORLIGREEN", 0x40C040},
      {"COLORLICYAN", 0x808000},  {"COLORLIRED", 0x8080FF},   {"COLORLIMAGENTA", 0xFF00FF},
      {"COLORWHITE", 0xFFFFFF},
  }};
  // The text is upper-cased and trimmed of spaces and control bytes at both ends, so " colorred "
  // matches COLORRED.
  std::string up = toUpperAscii(text);
  while (!up.empty() && static_cast<unsigned char>(up.back()) <= ' ') up.pop_back();
  while (!up.empty() && static_cast<unsigned char>(up.front()) <= ' ') up.erase(0, 1);
  // A text that does not start with COLOR is looked up, lower-cased, among the given constants;
  // with no table it is white. A numeric constant gives its value truncated to an integer and kept
  // to its low 24 bits. A text constant is used only if its own text starts with COLOR.
  if (!up.starts_with("COLOR")) {
    const ScalarTable::Item* item = constants ? constants->find(toLowerAscii(up)) : nullptr;
    if (!item) return kPlotWhite;
    if (item->numeric) return static_cast<std::uint32_t>(static_cast<std::int64_t>(item->value)) & 0xFFFFFF;
    std::string inner = toUpperAscii(item->text);
    if (!inner.starts_with("COLOR")) return kPlotWhite;  // one level of naming only
    up = inner;
  }
  for (auto [name, value] : kNames)
    if (name == up) return value;
  // A name outside the table is accepted only as COLOR plus exactly six hex digits, read as one
  // number: COLOR0000FF gives 0x0000FF. Any other length, or any non-hex character, gives white.
  if (up.size() == 11) {
    std::uint32_t v = 0;
    for (std::size_t i = 5; i < 11; ++i) {
      char c = up[i];
      int d = c >= '0' && c <= '9' ? c - '0' : (c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1);
      if (d < 0) return kPlotWhite;
      v = v * 16 + static_cast<std::uint32_t>(d);
    }
    return v;
  }
  return kPlotWhite;
}

PlotAttributes ParseAttributes(std::string_view text) {
  PlotAttributes a;
  std::string lower = toLowerAscii(text);
  // Items are split at commas outside quotes and tested by prefix, so "linethick3x" still sets
  // width 3. The longer "linedash…" prefixes are tested first because "linedashdot" also starts
  // with "linedash". "linethick" takes one digit 1 to 9 and otherwise leaves the width unchanged.
  // "colorstick" is left to the style search below.
  for (const std::string& raw : splitOutsideQuotes(lower, ',')) {
    std::string item = raw;
    while (!item.empty() && item.front() == ' ') item.erase(0, 1);
    while (!item.empty() && item.back() == ' ') item.pop_back();
    if (item.starts_with("linedashdotdot")) a.pen = PenStyle::DashDotDot;
    else if (item.starts_with("linedashdot")) a.pen = PenStyle::DashDot;
    else if (item.starts_with("linedash")) a.pen = PenStyle::Dash;
    else if (item.starts_with("linedot")) {
      a.pen = PenStyle::Dot;
      a.linedot = true;
    } else if (item.starts_with("dotline")) a.pen = PenStyle::Dot;
    else if (item.starts_with("linethick") && item.size() > 9 && item[9] >= '1' && item[9] <= '9')
      a.width = item[9] - '0';
    else if (item.starts_with("nodraw")) a.nodraw = true;
    else if (item.starts_with("color") && !item.starts_with("colorstick")) a.colour = ResolveColourName(item);
  }
  // Style words count anywhere in the text, the first of this order winning.
  static constexpr std::array<std::pair<std::string_view, LineStyle>, 6> kStyles = {{
      {"pointdot", LineStyle::PointDot},
      {"circledot", LineStyle::CircleDot},
      {"crossdot", LineStyle::CrossDot},
      {"colorstick", LineStyle::ColorStick},
      {"fsstick", LineStyle::FsStick},
      {"volstick", LineStyle::VolStick},
  }};
  // Style words are searched in the whole lowered text rather than per item, so one found inside
  // another item still sets the style.
  for (auto [word, style] : kStyles)
    if (lower.find(word) != std::string::npos) {
      a.style = style;
      break;
    }
  // The stick flags are set only when no style word matched. "linestick" is tested first because
  // it also contains "stick".
  if (a.style == LineStyle::Line) {
    if (lower.find("linestick") != std::string::npos) a.lineStick = true;
    else if (lower.find("stick") != std::string::npos) a.stick = true;
  }
  return a;
}

DrawEntry ParseDrawEntry(std::string_view entry) {
  DrawEntry e;
  std::string_view body = entry;
  // "::" outside quotes starts the attributes.
  bool quoted = false;
  // The loop stops one byte early so entry[i + 1] stays in range. Each single quote toggles
  // quoting, so a "::" inside a quoted argument does not start the attributes.
  for (std::size_t i = 0; i + 1 < entry.size(); ++i) {
    if (entry[i] == '\'') quoted = !quoted;
    if (!quoted && entry[i] == ':' && entry[i + 1] == ':') {
      body = entry.substr(0, i);
      e.attributeText = toLowerAscii(entry.substr(i + 2));
      break;
    }
  }
  // This is true only when a "::" was found, since only then is the body shorter than the entry.
  e.attributePart = body.size() != entry.size();
  std::size_t eq = body.find('=');
  // With no '=' the substring runs to npos, so the whole body becomes the kind and there are no
  // arguments.
  e.kindText = toLowerAscii(body.substr(0, eq));
  e.kind = PlotKindOf(e.kindText);
  if (eq != std::string_view::npos) {
    std::string_view argText = body.substr(eq + 1);
    if (!argText.empty()) e.args = splitOutsideQuotes(argText, ',');
    // Example: the body "stickline=a,b," splits into "a", "b" and "", and the empty last piece is
    // dropped.
    if (!e.args.empty() && e.args.back().empty()) e.args.pop_back();
  }
  e.attrs = ParseAttributes(e.attributeText);
  return e;
}

// A ',' or ':' outside quotes would split the argument differently when the text is read back. An
// unclosed quote also fails.
bool PlainEntryArgument(std::string_view arg) {
  bool quoted = false;
  for (char c : arg) {
    if (c == '\'') quoted = !quoted;
    else if (!quoted && (c == ',' || c == ':')) return false;
  }
  return !quoted;
}

std::string DrawEntry::Text() const {
  std::string out = kindText + "=";
  for (std::size_t i = 0; i < args.size(); ++i) out += (i ? "," : "") + args[i];
  // SyLine entries and entries without arguments get "::" directly. Other entries get ",::", whose
  // empty argument ParseDrawEntry drops, so the same arguments come back.
  if (attributePart) out += (kind == PlotKind::SyLine || args.empty() ? "::" : ",::") + attributeText;
  return out;
}

}  // namespace corvane
