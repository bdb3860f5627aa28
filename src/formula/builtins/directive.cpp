// Drawing directives: a run records them for the chart, which draws them.
#include <array>

#include "formula/builtins/support.h"

namespace corvane {

bool isDrawingDirective(std::string_view name) {
  static constexpr std::array<std::string_view, 16> kNames = {
      "ployline", "stickline",   "stickbar",  "drawkline", "drawicon",    "drawtext", "partline", "drawtext_fix",
      "drawnumber_fix", "twr", "btx", "drawrectrel", "drawgbk", "drawbmp", "drawnumber", "drawband"};
  for (auto n : kNames)
    if (n == name) return true;
  return false;
}

namespace fn {

// Records "name=arg,arg,...,::attributes"; STICKLINE with a target also gives
// the target 1 where its first argument is positive.
CORVANE_BUILTIN(directive) {
  // The arguments up to the first empty slot; the last of them is "::" + attributes
  // unless an empty argument came first.
  DrawEntry entry;
  entry.kindText = toLowerAscii(func);
  entry.kind = PlotKindOf(entry.kindText);
  entry.attributePart = false;
  for (const auto& arg : a) {
    if (arg.empty()) break;
    entry.args.push_back(arg);
  }
  if (!entry.args.empty() && entry.args.back().starts_with("::")) {
    entry.attributePart = true;
    entry.attributeText = entry.args.back().substr(2);
    entry.args.pop_back();
  }
  bool plain = true;
  for (const auto& arg : entry.args) plain = plain && PlainEntryArgument(arg);
  if (!plain) {
    // Read back as the text reads, as odd quotes or a ':' would make it.
    gs.AddDrawEntry(ParseDrawEntry(entry.Text()));
  } else {
    if (entry.attributePart) entry.attrs = gs.LineEntry({}, entry.attributeText).attrs;
    gs.AddDrawEntry(std::move(entry));
  }
  if (target.empty() || toLowerAscii(func) != "stickline") return true;
  Operand x = resolve(gs, a[0]);
  if (!x.ok) return fail(gs, upper(func) + "参数X 不存在!");
  Output out(gs, target, {&x});
  for (int i = 0; i < out.size(); ++i) out[i] = x.at(i) > 0 ? 1 : 0;
  return true;
}

}  // namespace fn
}  // namespace corvane
