// corvane-formula-store: writes the default formula store "Stock.Bin" and
// prints a store's tree. The build runs "init" to put the store next to the
// programs.
#include <cstdio>
#include <string>

#include "formula/formula_store.h"
#include "formula/funcstr.h"

namespace {

using namespace corvane;

constexpr const char* kHelp = R"(Usage:
  corvane-formula-store init PATH   writes the default store to PATH (replaced when it exists):
                                    the categories 常用指标 and 高级指标 holding the
                                    ordinary and the advanced formulas of the built-in catalogue
  corvane-formula-store tree PATH   prints the categories in order, each followed by its
                                    formulas as "  NAME DESCRIPTION"
)";

// Returns 2 for every usage error, so callers can tell a bad command line from a store failure,
// which returns 1.
int usage(const char* message) {
  std::fprintf(stderr, "corvane-formula-store: %s (see corvane-formula-store --help)\n", message);
  return 2;
}

// Opens the store at path and builds the whole listing in one string before writing it. When
// Tree() fails, nothing goes to standard output; the store's own error text goes to standard error
// and the exit status is 1.
int tree(const std::string& path) {
  FormulaStore store(path);
  auto nodes = store.Tree();
  if (!nodes) {
    std::fprintf(stderr, "%s\n", store.error().c_str());
    return 1;
  }
  std::string out;
  for (const auto& node : *nodes) {
    out += node.category.name + "\n";
    for (const auto& f : node.formulas) out += "  " + f.name + " " + f.description + "\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Help is recognised only as the single argument; "--help" followed by more arguments falls
  // through to the argument-count check.
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc != 3) return usage("expected a command and a PATH");
  const std::string command = argv[1], path = argv[2];
  if (command == "tree") return tree(path);
  if (command != "init") return usage("unknown command");
  std::string error;
  // On failure writeDefaultStore fills error, which is printed with the tool prefix.
  if (!writeDefaultStore(path, builtinCatalogue(), &error)) {
    std::fprintf(stderr, "corvane-formula-store: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
