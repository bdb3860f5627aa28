// The dynamic value of a service message: a MessagePack map whose dotted keys
// ("cmd.index") name nested maps. Lookups ignore the case of keys.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::net {

class Value {
 public:
  enum class Kind { Nil, Bool, Int, Double, Str, Bin, Array, Map };
  using Array = std::vector<Value>;
  using Map = std::vector<std::pair<std::string, Value>>;

  Value() = default;
  Value(bool b) : kind_(Kind::Bool), int_(b) {}
  Value(int i) : kind_(Kind::Int), int_(i) {}
  Value(std::int64_t i) : kind_(Kind::Int), int_(i) {}
  Value(double d) : kind_(Kind::Double), double_(d) {}
  Value(const char* s) : kind_(Kind::Str), str_(s) {}
  Value(std::string s) : kind_(Kind::Str), str_(std::move(s)) {}
  Value(std::string_view s) : kind_(Kind::Str), str_(s) {}
  static Value binary(std::string bytes);
  static Value array(Array items = {});
  static Value map(Map entries = {});

  Kind kind() const { return kind_; }
  bool isNil() const { return kind_ == Kind::Nil; }
  bool isMap() const { return kind_ == Kind::Map; }

  // Conversions that never throw: a missing or unsuitable value gives `def`.
  bool asBool(bool def = false) const;
  std::int64_t asInt(std::int64_t def = 0) const;
  double asDouble(double def = 0) const;
  std::string asString(std::string_view def = {}) const;  // Str and Bin bytes, numbers as text
  const std::string& bytes() const { return str_; }       // Str/Bin content ("" otherwise)

  const Array& items() const { return array_; }
  Array& items() { return array_; }
  const Map& entries() const { return map_; }
  Map& entries() { return map_; }

  // Dotted path lookup; nullptr when a step is missing or not a map. A key that
  // holds the dot literally is found too.
  const Value* find(std::string_view path) const;
  // Helpers on find().
  bool getBool(std::string_view path, bool def = false) const;
  std::int64_t getInt(std::string_view path, std::int64_t def = 0) const;
  std::string getString(std::string_view path, std::string_view def = {}) const;

  // Sets a value under a dotted path, creating nested maps (turns *this into a map).
  Value& set(std::string_view path, Value v);

  bool operator==(const Value& o) const;

 private:
  const Value* findKey(std::string_view key) const;
  Value* findKey(std::string_view key);
  Kind kind_ = Kind::Nil;
  std::int64_t int_ = 0;
  double double_ = 0;
  std::string str_;
  Array array_;
  Map map_;
};

}  // namespace corvane::net
