// Shared pieces of the chart tests: a small formula catalogue and bar helpers.
#pragma once

#include <map>
#include <cstddef>
#include <string>
#include <vector>

#include "chart/tgp.h"
#include "formula/catalogue.h"

namespace corvane::charttest {

// The few indicator texts the chart tests need, looked up without regard to case.
class TestCatalogue final : public FormulaCatalogue {
 public:
  TestCatalogue();
  std::string GetStr(std::string_view name) const override;
  std::map<std::string, std::string> texts;  // upper-case name -> text
};

// Names of the test catalogue's main group (tabs and default panes GS[2..]).
std::vector<std::string> mainGroup();

// Feeds n daily bars: date 20200101 + i (as a number), close 10 + i.
void feedBars(TGP& chart, int n, double firstClose = 10);

// While it lives, no file of this process grows past `bytes`: a write beyond fails
// as it does on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(unsigned long bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  unsigned long oldCur_, oldMax_;
  void (*oldHandler_)(int);
};

}  // namespace corvane::charttest
