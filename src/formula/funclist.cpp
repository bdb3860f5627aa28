/*
 * Keeps the formula language's function table as four parallel vectors (names, notes,
 * implementations, LaterBars), indexed by insertion position. A map from lower-case name to that
 * position sits beside them. Add appends to all four in one step, so a map index is valid in each
 * vector. Lookups lower-case their argument first, so names match in any ASCII case.
 */
#include "formula/funclist.h"

#include "common/messages.h"
#include "common/paths.h"

namespace corvane {

TFunclist::TFunclist(MessageSink* sink) : sink_(sink) { sf.reserve(64); }

int TFunclist::indexOf(std::string_view lowerName) const {
  auto it = index_.find(std::string(lowerName));
  return it == index_.end() ? -1 : it->second;
}

void TFunclist::Add(std::string_view name, SubFunc sf1, std::string_view note, LaterBars laterBars) {
  std::string key = toLowerAscii(name);
  MessageSink& out = sink_ ? *sink_ : stderrSink();
  // A duplicate is reported even when the table is full, because this check comes first.
  if (indexOf(key) >= 0) {
    out.show(MessageKind::Error, "函数表已存在:" + std::string(name));
    return;
  }
  if (count() >= kMaxNames) return;
  // count() taken before the pushes is the position the new entry gets.
  index_.emplace(key, count());
  namelist.push_back(std::move(key));
  notelist.emplace_back(note);
  sf.push_back(sf1);
  later.push_back(laterBars);
}

SubFunc TFunclist::getfunc(std::string_view name) const {
  if (name.empty()) return nullptr;
  int i = indexOf(toLowerAscii(name));
  // An unknown name gives nullptr without a message, unlike getnote.
  return i < 0 ? nullptr : sf[i];
}

std::string TFunclist::getnote(std::string_view name) const {
  int i = indexOf(toLowerAscii(name));
  if (i < 0) {
    (sink_ ? *sink_ : stderrSink()).show(MessageKind::Error, "不存在函数:" + std::string(name));
    return {};
  }
  return notelist[i];
}

LaterBars TFunclist::laterBars(std::string_view name) const {
  const int i = name.empty() ? -1 : indexOf(toLowerAscii(name));
  return i < 0 ? LaterBars::Never : later[i];
}

// Replaces the caller's vector with the lower-cased names in insertion order.
void TFunclist::getfunclist(std::vector<std::string>& funclist) const { funclist = namelist; }

}  // namespace corvane
