#include "chart/plots.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "common/paths.h"
#include "formula/tables.h"
#include "formula/run_result.h"

namespace corvane {

std::string PlotArg::plainText() const {
  std::string s;
  for (char c : text)
    if (c != '\'') s += c;
  return s;
}

const std::vector<ParsedEntry>& PlotCache::Update(const std::vector<std::string>& lineName) {
  if (lineName != texts_ || parsed_.size() != lineName.size()) {
    texts_ = lineName;
    parsed_.clear();
    parsed_.reserve(lineName.size());
    for (const auto& t : lineName) parsed_.push_back(ParseDrawEntry(t));
    ++parses_;
  }
  return parsed_;
}

PlotArg BindArg(const FormulaRunResult& run, const std::string& text) {
  PlotArg a;
  a.text = text;
  // Quoted texts are never series (a dotted text would be taken for a formula reference).
  if (text.empty() || text.front() == '\'') return a;
  if (const Tbian* b = run.Find(text)) {
    a.series = b->value.data();
    a.len = b->len;
    return a;
  }
  // A single value the result keeps only as a number is drawn as a series
  // holding it on every bar, in values the argument owns (the result is never written).
  if (const ScalarTable::Item* item = run.scalars.find(toLowerAscii(text)); item && item->numeric) {
    auto values = std::make_shared<std::vector<double>>(static_cast<std::size_t>(run.BarCount()), item->value);
    a.series = values->data();
    a.len = static_cast<int>(values->size());
    a.filled = std::move(values);
    return a;
  }
  double v = 0;
  if (run.NumberOf(text, v)) {
    a.isNumber = true;
    a.number = v;
  }
  return a;
}

namespace {

std::uint32_t colourOfNumber(double v) {
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(v)) & 0xFFFFFF;
}

// The arguments painters take as colours or numbers, read once here.
void resolveArguments(const FormulaRunResult& run, Plot& p) {
  auto colour = [&](std::size_t k) {
    if (k >= p.args.size()) return;
    PlotArg& a = p.args[k];
    a.colour = a.isNumber ? colourOfNumber(a.number) : ResolveColourName(a.plainText(), &run.scalars);
  };
  switch (p.kind) {
    case PlotKind::StickBar:
      colour(2);
      colour(3);
      break;
    case PlotKind::PartLine:
    case PlotKind::DrawGbk:
      colour(1);
      colour(2);
      break;
    case PlotKind::DrawBand:
      colour(1);
      colour(3);
      break;
    case PlotKind::DrawIcon:
      if (p.args.size() > 2) p.args[2].icon = std::atoi(p.args[2].plainText().c_str());
      break;
    case PlotKind::DrawRectRel: {
      // A named constant of the pane, else an integer, else red.
      if (p.args.size() < 5) p.args.resize(5);
      PlotArg& a = p.args[4];
      const std::string text = a.plainText();
      double num = 0;
      a.colour = 255;
      if (const ScalarTable::Item* item = run.scalars.find(toLowerAscii(text)); item && item->numeric)
        a.colour = colourOfNumber(item->value);
      else if (a.isNumber)
        a.colour = colourOfNumber(a.number);
      else if (!text.empty() && std::sscanf(text.c_str(), "%lf", &num) == 1)
        a.colour = static_cast<std::uint32_t>(num) & 0xFFFFFF;
      break;
    }
    default:
      break;
  }
}

}  // namespace

std::vector<Plot> BindPlots(const FormulaRunResult& run, const std::vector<DrawEntry>& entries) {
  std::vector<Plot> out;
  out.reserve(entries.size() + 1);
  for (const ParsedEntry& e : entries) {
    Plot p;
    p.kind = e.kind;
    p.attrs = e.attrs;
    p.name = e.args.empty() ? std::string() : e.args.front();
    p.args.reserve(e.args.size());
    for (const auto& t : e.args) p.args.push_back(BindArg(run, t));
    resolveArguments(run, p);
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace corvane
