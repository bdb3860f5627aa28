/*
 * Implements Value, a tagged value that is nil, bool, integer, double, string, binary, array or
 * map. Bool and integer share int_, and string and binary share str_. The as* methods convert
 * between kinds and fall back to the caller's default when no conversion applies. find and set
 * walk dotted paths through maps, matching keys case-insensitively, and the get* methods combine
 * find with as*.
 */
#include "net/value.h"

#include <charconv>
#include <cmath>

#include "common/format.h"
#include "common/paths.h"

namespace corvane::net {

Value Value::binary(std::string bytes) {
  Value v(std::move(bytes));
  v.kind_ = Kind::Bin;
  return v;
}

Value Value::array(Array items) {
  Value v;
  v.kind_ = Kind::Array;
  v.array_ = std::move(items);
  return v;
}

Value Value::map(Map entries) {
  Value v;
  v.kind_ = Kind::Map;
  v.map_ = std::move(entries);
  return v;
}

bool Value::asBool(bool def) const {
  switch (kind_) {
    case Kind::Bool:
    // Bool and Int are both held in int_, so any non-zero value is true.
    case Kind::Int: return int_ != 0;
    case Kind::Double: return double_ != 0;
    case Kind::Str: {
      if (equalsIgnoreCase(str_, "true")) return true;
      if (equalsIgnoreCase(str_, "false")) return false;
      // A string other than "true" or "false" (in any case) is read as an integer when parseInt
      // accepts it; otherwise the result is def.
      auto n = parseInt(str_);
      return n ? *n != 0 : def;
    }
    default: return def;
  }
}

std::int64_t Value::asInt(std::int64_t def) const {
  switch (kind_) {
    case Kind::Bool:
    case Kind::Int: return int_;
    case Kind::Double:
      // The bound stays below the int64 range (about 9.22e18) so the cast is defined. The fraction
      // is cut toward zero: 3.9 gives 3 and -3.9 gives -3.
      if (std::isfinite(double_) && std::fabs(double_) < 9.2e18) return static_cast<std::int64_t>(double_);
      return def;
    case Kind::Str: {
      auto n = parseInt(str_);
      return n ? *n : def;
    }
    default: return def;
  }
}

double Value::asDouble(double def) const {
  switch (kind_) {
    case Kind::Bool:
    case Kind::Int: return static_cast<double>(int_);
    case Kind::Double: return double_;
    case Kind::Str: return strToFloatDef(str_, def);
    default: return def;
  }
}

std::string Value::asString(std::string_view def) const {
  switch (kind_) {
    case Kind::Str:
    case Kind::Bin: return str_;
    case Kind::Bool: return int_ ? "true" : "false";
    case Kind::Int: return std::to_string(int_);
    case Kind::Double: return formatNum(double_);
    default: return std::string(def);
  }
}

const Value* Value::findKey(std::string_view key) const {
  if (kind_ != Kind::Map) return nullptr;
  // Map entries are searched in order, ignoring case, and the first match wins.
  for (const auto& [k, v] : map_)
    if (equalsIgnoreCase(k, key)) return &v;
  return nullptr;
}

Value* Value::findKey(std::string_view key) {
  return const_cast<Value*>(static_cast<const Value*>(this)->findKey(key));
}

const Value* Value::find(std::string_view path) const {
  // A key holding the whole path, dots included, wins over the walk: a key "a.b" is found before
  // a["a"]["b"].
  if (const Value* literal = findKey(path)) return literal;
  const Value* cur = this;
  std::size_t start = 0;
  while (cur) {
    const std::size_t dot = path.find('.', start);
    // With no further dot, the rest of the path is the key: "net.port" looks up "net", then "port"
    // inside it.
    const std::string_view key = path.substr(start, dot == std::string_view::npos ? dot : dot - start);
    cur = cur->findKey(key);
    if (dot == std::string_view::npos) return cur;
    start = dot + 1;
  }
  return nullptr;
}

bool Value::getBool(std::string_view path, bool def) const {
  const Value* v = find(path);
  return v ? v->asBool(def) : def;
}

std::int64_t Value::getInt(std::string_view path, std::int64_t def) const {
  const Value* v = find(path);
  return v ? v->asInt(def) : def;
}

std::string Value::getString(std::string_view path, std::string_view def) const {
  const Value* v = find(path);
  return v ? v->asString(def) : std::string(def);
}

Value& Value::set(std::string_view path, Value v) {
  Value* cur = this;
  std::size_t start = 0;
  for (;;) {
    // Any non-map on the way, this object included, is replaced by a map, dropping its old value.
    if (cur->kind_ != Kind::Map) *cur = map();
    const std::size_t dot = path.find('.', start);
    const std::string_view key = path.substr(start, dot == std::string_view::npos ? dot : dot - start);
    Value* child = cur->findKey(key);
    if (!child) {
      // A missing key is appended. child is taken after emplace_back, so reallocation cannot leave
      // it dangling.
      cur->map_.emplace_back(std::string(key), Value());
      child = &cur->map_.back().second;
    }
    if (dot == std::string_view::npos) {
      *child = std::move(v);
      return *child;
    }
    cur = child;
    start = dot + 1;
  }
}

bool Value::operator==(const Value& o) const {
  if (kind_ != o.kind_) return false;
  switch (kind_) {
    case Kind::Nil: return true;
    case Kind::Bool:
    case Kind::Int: return int_ == o.int_;
    case Kind::Double: return double_ == o.double_;
    case Kind::Str:
    case Kind::Bin: return str_ == o.str_;
    case Kind::Array: return array_ == o.array_;
    case Kind::Map: return map_ == o.map_;
  }
  return false;
}

}  // namespace corvane::net
