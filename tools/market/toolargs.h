// Small command-line helpers shared by the market tools.
#pragma once

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/format.h"

namespace corvane::tools {

// "--name value" options and plain arguments; "--help" is a flag.
struct Args {
  // Arguments not starting with "--", in command-line order; "-h" counts as help and never lands
  // here.
  std::vector<std::string> plain;
  // Keyed by the name without its dashes; a repeated option keeps its last value.
  std::map<std::string, std::string> options;
  bool help = false;
  // Empty unless parsing or getInt failed. Only the latest failure is kept, so callers check it
  // once when they are done.
  std::string error;

  std::optional<std::string> get(const std::string& name) const {
    auto it = options.find(name);
    if (it == options.end()) return std::nullopt;
    return it->second;
  }
  // An integer option: nullopt when missing; sets error when malformed.
  std::optional<int> getInt(const std::string& name) {
    auto v = get(name);
    if (!v) return std::nullopt;
    auto n = parseInt(*v);
    if (!n || *n < INT32_MIN || *n > INT32_MAX) {
      error = "--" + name + " needs an integer, got '" + *v + "'";
      return std::nullopt;
    }
    return static_cast<int>(*n);
  }
};

// Only names listed in valueOptions are accepted, and each consumes the next argument. An unknown
// option or a missing value sets error, but parsing goes on, so the following token is still read.
inline Args parseArgs(int argc, char** argv, const std::vector<std::string>& valueOptions) {
  Args a;
  for (int i = 1; i < argc; ++i) {
    std::string s = argv[i];
    if (s == "--help" || s == "-h") {
      a.help = true;
    } else if (s.rfind("--", 0) == 0) {
      std::string name = s.substr(2);
      bool known = false;
      for (const auto& o : valueOptions) known |= o == name;
      if (!known) {
        a.error = "unknown option " + s;
      } else if (i + 1 >= argc) {
        a.error = s + " needs a value";
      } else {
        a.options[name] = argv[++i];
      }
    } else {
      a.plain.push_back(s);
    }
  }
  return a;
}

// Returns 2 so callers can pass it straight out of main as the usage exit status.
inline int usageError(const std::string& message, const char* tool) {
  std::fprintf(stderr, "%s: %s (see %s --help)\n", tool, message.c_str(), tool);
  return 2;
}

}  // namespace corvane::tools
