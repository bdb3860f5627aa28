// The name tables of a formula object: series by name, scalars by name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formula/tbian.h"

namespace corvane {

// Series under lower-case names, in the order they were created.
class SeriesTable {
 public:
  Tbian* find(std::string_view name) const;
  // The series of that name, created zero-filled when missing; its length is set.
  Tbian& add(std::string_view name, int len);
  // A new series `name` holding a copy of `from`'s values and length (see Tbian's
  // copying constructor); the name must not be in the table yet.
  Tbian& addCopy(std::string_view name, const Tbian& from);
  void clear();
  std::size_t size() const { return items_.size(); }
  Tbian& at(std::size_t i) const { return *items_[i]; }

  // Grows whenever the base series change (derived series compare it).
  std::uint64_t version = 0;

 private:
  std::vector<std::unique_ptr<Tbian>> items_;
  std::unordered_map<std::string, std::size_t> index_;
};

// Single values as texts "name=value", in the order they were first set.
class ScalarTable {
 public:
  struct Item {
    std::string name, text;
    double value = 0;
    bool numeric = false;
  };
  // Sets (or replaces) the value text of a name.
  void set(std::string_view name, std::string text);
  const Item* find(std::string_view name) const;
  void erase(std::string_view name);
  void clear();
  const std::vector<Item>& items() const { return items_; }
  // "name=value" lines.
  std::vector<std::string> texts() const;

 private:
  std::vector<Item> items_;
  std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace corvane
