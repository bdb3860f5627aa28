/*
 * Checks the built-in function help against the compiler's function table and the editor's
 * colouring. Each table name must have exactly one help entry, in table order, while the further
 * language words must be no functions, and every keyword and table name must find help. Each entry
 * needs a summary, signature, detail and an example that compiles and, index names aside, runs.
 * The help blocks cut from the whole help text must equal those built from the entries, and call
 * tips give a usage form such as MA(X,N).
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "common/paths.h"
#include "formula/builtins/builtins.h"
#include "formula/compiler.h"
#include "formula/editor_text.h"
#include "formula/function_help.h"
#include "formula/syntax.h"

namespace corvane {
namespace {

// The table keeps lower-case names, so the upper-case help name is lowered before the search.
bool inTable(const std::string& upperName) {
  const auto& names = builtinFunctions().namelist;
  return std::find(names.begin(), names.end(), toLowerAscii(upperName)) != names.end();
}

TEST(FunctionHelp, OneEntryForEveryNameOfTheFunctionTable) {
  const TFunclist& table = builtinFunctions();
  std::map<std::string, int> entries;
  for (const auto& e : functionHelpTable()) ++entries[e.name];
  // operator[] starts absent names at 0, so a table name without help fails with count 0.
  for (const auto& lower : table.namelist) EXPECT_EQ(entries[toUpperAscii(lower)], 1) << lower;
  for (const auto& [name, count] : entries) {
    EXPECT_EQ(count, 1) << name;
    EXPECT_TRUE(inTable(name)) << name << " has help but no function";
  }
  // Equal sizes plus the positional check below prove the help table lists the functions in table
  // order.
  ASSERT_EQ(functionHelpTable().size(), table.namelist.size());
  for (std::size_t i = 0; i < table.namelist.size(); ++i)
    EXPECT_EQ(functionHelpTable()[i].name, toUpperAscii(table.namelist[i])) << "table order at " << i;
}

TEST(FunctionHelp, FurtherWordsAreNoFunctionsAndAllColouredWordsHaveHelp) {
  std::set<std::string> seen;
  for (const auto& e : languageWordHelpTable()) {
    EXPECT_TRUE(seen.insert(e.name).second) << e.name;
    EXPECT_FALSE(inTable(e.name)) << e.name;
  }
  for (const auto& w : keywordNames()) EXPECT_NE(findHelp(w), nullptr) << w;
  for (const auto& w : functionTableNames()) EXPECT_NE(findHelp(w), nullptr) << w;
}

TEST(FunctionHelp, EntriesAreCompleteAndTheirExamplesWork) {
  FormulaCompiler compiler(builtinFunctions());
  for (const auto* t : {&functionHelpTable(), &languageWordHelpTable()}) {
    for (const auto& e : *t) {
      EXPECT_STRNE(e.summary, "") << e.name;
      EXPECT_STRNE(e.signature, "") << e.name;
      EXPECT_STRNE(e.detail, "") << e.name;
      std::vector<std::string> src{e.example}, dst;
      std::string error;
      EXPECT_TRUE(compiler.Compile(src, dst, error)) << e.name << ": " << e.example << " " << error;
      // The market index names need the index files of an installation.
      if (std::string_view(e.name).substr(0, 5) == "INDEX") continue;
      FormulaTestResult r = testFormula(e.example);
      EXPECT_TRUE(r.ok) << e.name << ": " << e.example << " " << r.message;
    }
  }
}

TEST(FunctionHelp, BlocksAndCallTips) {
  const std::string& text = helpText();
  for (const auto* t : {&functionHelpTable(), &languageWordHelpTable()})
    for (const auto& e : *t) EXPECT_EQ(helpEntryFromText(text, e.name), helpBlock(e)) << e.name;
  // Lookup in the help text ignores case, and an unknown name yields an empty block.
  EXPECT_EQ(helpEntryFromText(text, "ma"), helpBlock(*findHelp("MA")));
  EXPECT_EQ(helpEntryFromText(text, "NOSUCH"), "");
  std::string ma = helpBlock(*findHelp("ma"));
  EXPECT_EQ(ma.rfind("MA 简单移动平均\r\n用法: MA(X,N)\r\n", 0), 0u) << ma;
  EXPECT_EQ(callTip("ma"), "MA(X,N)");
  EXPECT_EQ(callTip("stickline"), "STICKLINE(COND,PRICE1,PRICE2,WIDTH,EMPTY)");
  EXPECT_EQ(callTip("nosuch"), "");
  // A block is cut at 101 lines.
  std::string longText = "X first";
  for (int i = 0; i < 150; ++i) longText += "\r\nline";
  std::string cut = helpEntryFromText(longText, "X");
  // 150 added lines after the first make 151; cut at 101 lines, the block keeps 100 line breaks.
  EXPECT_EQ(std::count(cut.begin(), cut.end(), '\n'), 100);
}

}  // namespace
}  // namespace corvane
