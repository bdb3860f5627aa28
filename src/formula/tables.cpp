/*
 * Keeps named series and named scalars, each in creation order with a hash index from name to
 * position. Series sit behind unique_ptr, so a pointer returned by find stays valid while the
 * table grows; scalars are plain items whose positions are re-indexed after an erase.
 */
#include "formula/tables.h"

#include "formula/compiler.h"

namespace corvane {

Tbian* SeriesTable::find(std::string_view name) const {
  auto it = index_.find(std::string(name));
  return it == index_.end() ? nullptr : items_[it->second].get();
}

// An existing series keeps its values and only gets the new length; a new one starts zero-filled.
Tbian& SeriesTable::add(std::string_view name, int len) {
  Tbian* b = find(name);
  if (!b) {
    index_.emplace(std::string(name), items_.size());
    items_.push_back(std::make_unique<Tbian>(std::string(name), len));
    b = items_.back().get();
  }
  b->len = clampLen(len);
  return *b;
}

Tbian& SeriesTable::addCopy(std::string_view name, const Tbian& from) {
  // emplace leaves an existing index entry untouched, which is why the name must be new.
  index_.emplace(std::string(name), items_.size());
  items_.push_back(std::make_unique<Tbian>(from, std::string(name), from.len));
  items_.back()->len = from.len;
  return *items_.back();
}

void SeriesTable::clear() {
  items_.clear();
  index_.clear();
  // Emptying the table counts as a change of the base series.
  ++version;
}

void ScalarTable::set(std::string_view name, std::string text) {
  Item item{std::string(name), std::move(text), 0, false};
  item.numeric = parseFormulaNumber(item.text, item.value);
  auto it = index_.find(item.name);
  if (it != index_.end()) {
    items_[it->second] = std::move(item);
  } else {
    index_.emplace(item.name, items_.size());
    items_.push_back(std::move(item));
  }
}

const ScalarTable::Item* ScalarTable::find(std::string_view name) const {
  auto it = index_.find(std::string(name));
  return it == index_.end() ? nullptr : &items_[it->second];
}

void ScalarTable::erase(std::string_view name) {
  auto it = index_.find(std::string(name));
  if (it == index_.end()) return;
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(it->second));
  // Items after the erased one shift down by one position, so the whole index is rebuilt.
  index_.clear();
  for (std::size_t i = 0; i < items_.size(); ++i) index_.emplace(items_[i].name, i);
}

void ScalarTable::clear() {
  items_.clear();
  index_.clear();
}

std::vector<std::string> ScalarTable::texts() const {
  std::vector<std::string> out;
  out.reserve(items_.size());
  for (const auto& item : items_) out.push_back(item.name + "=" + item.text);
  return out;
}

}  // namespace corvane
