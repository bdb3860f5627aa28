// The formula store: the default store, the queries, and the save rules.
#include <gtest/gtest.h>

#include "common/paths.h"
#include "common/sqlite.h"
#include "formula/formula_store.h"
#include "formula/funcstr.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

using testing::TempDir;

// Keeps only the names, in the store's order, so whole listings can be compared with one
// EXPECT_EQ.
std::vector<std::string> namesOf(const std::vector<StoredFormula>& formulas) {
  std::vector<std::string> out;
  for (const auto& f : formulas) out.push_back(f.name);
  return out;
}

TEST(DefaultStore, HoldsTheCatalogueUnderTwoCategories) {
  TempDir dir;
  auto file = dir / "Stock.Bin";
  // The store is built from the built-in catalogue, and no .tmp file may remain beside it
  // afterwards.
  ASSERT_TRUE(writeDefaultStore(file, builtinCatalogue()));
  EXPECT_FALSE(std::filesystem::exists(dir / "Stock.Bin.tmp"));
  FormulaStore store(file);
  auto tree = store.Tree();
  ASSERT_TRUE(tree) << store.error();
  // The catalogue's two types become exactly two categories, ordinary first; each lists its names
  // in the order GetList gives.
  ASSERT_EQ(tree->size(), 2u);
  EXPECT_EQ((*tree)[0].category.name, kOrdinaryCategory);
  EXPECT_EQ((*tree)[1].category.name, kAdvancedCategory);
  std::vector<std::string> ordinary, advanced;
  builtinCatalogue().GetList(kFuncTypeOrdinary, ordinary);
  builtinCatalogue().GetList(kFuncTypeAdvanced, advanced);
  EXPECT_EQ(namesOf((*tree)[0].formulas), ordinary);
  EXPECT_EQ(namesOf((*tree)[1].formulas), advanced);

  // Find matches the name regardless of case: asking for ma returns the stored MA with the
  // catalogue's text.
  auto ma = store.Find("ma");
  ASSERT_TRUE(ma);
  EXPECT_EQ(ma->name, "MA");
  EXPECT_EQ(ma->description, "均线");
  EXPECT_EQ(ma->text, builtinCatalogue().GetStr("MA"));
  EXPECT_EQ(ma->category, kOrdinaryCategory);
  EXPECT_EQ(ma->type, 1);

  // Writing it again replaces the file instead of adding rows.
  ASSERT_TRUE(writeDefaultStore(file, builtinCatalogue()));
  // A second write leaves the advanced category with as many records as the catalogue has, not
  // twice as many.
  EXPECT_EQ(FormulaStore(file).FormulasOf(kAdvancedCategory)->size(), advanced.size());
}

class Store : public ::testing::Test {
 protected:
  // B类 is added before A类 but gets the smaller third argument, and 隐藏 gets 0 as its second; the
  // category test below relies on both, expecting A类 then B类 and no 隐藏.
  void SetUp() override {
    ASSERT_TRUE(store.Create()) << store.error();
    ASSERT_TRUE(store.AddCategory("B类", 1, 2));
    ASSERT_TRUE(store.AddCategory("A类", 1, 1));
    ASSERT_TRUE(store.AddCategory("隐藏", 0, 0));
    ASSERT_TRUE(store.Save("A类", "one", "第一", "X:C;"));
  }
  TempDir dir;
  FormulaStore store{dir / "Stock.Bin"};
};

TEST_F(Store, CategoriesShownAreThoseOfKindOneInTheirOrder) {
  auto cats = store.Categories();
  ASSERT_TRUE(cats);
  ASSERT_EQ(cats->size(), 2u);
  EXPECT_EQ((*cats)[0].name, "A类");
  EXPECT_EQ((*cats)[1].name, "B类");
}

TEST_F(Store, SavingEditsOrAppendsByName) {
  // The name is stored in upper case; the same name in any case edits that record.
  ASSERT_TRUE(store.Save("A类", "One", "改过", "X:O;"));
  auto a = store.FormulasOf("A类");
  ASSERT_TRUE(a);
  ASSERT_EQ(a->size(), 1u);
  EXPECT_EQ((*a)[0].name, "ONE");
  EXPECT_EQ((*a)[0].description, "改过");
  EXPECT_EQ((*a)[0].text, "X:O;");

  // Renaming appends a record under the new name; the old one stays.
  ASSERT_TRUE(store.Save("A类", "two", "第二", "X:O;"));
  EXPECT_EQ(namesOf(*store.FormulasOf("A类")), (std::vector<std::string>{"ONE", "TWO"}));

  // An existing name saved under another category moves the record there.
  ASSERT_TRUE(store.Save("B类", "ONE", "搬走", "X:H;"));
  EXPECT_EQ(namesOf(*store.FormulasOf("A类")), (std::vector<std::string>{"TWO"}));
  auto b = store.FormulasOf("B类");
  ASSERT_EQ(b->size(), 1u);
  EXPECT_EQ((*b)[0].description, "搬走");
  EXPECT_EQ((*b)[0].category, "B类");
}

TEST_F(Store, NamesWithQuotesAreValuesLikeAnyOther) {
  const std::string odd = "it's \"x\"; DROP TABLE 公式库; --";
  // Quotes, a semicolon and a comment marker in the category, name and description must be stored
  // and found verbatim, with only the name upper-cased.
  ASSERT_TRUE(store.Save("A'类", odd, "d'q", "X:C;"));
  auto f = store.Find(odd);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->name, toUpperAscii(odd));
  EXPECT_EQ(f->category, "A'类");
  EXPECT_EQ(store.FormulasOf("A'类")->size(), 1u);
  ASSERT_TRUE(store.Delete(odd));
  EXPECT_FALSE(store.Find(odd));
  // Deleting the odd name leaves the fixture's record ONE in place.
  EXPECT_TRUE(store.Find("ONE"));
}

TEST_F(Store, DeleteRemovesTheRecordOnly) {
  ASSERT_TRUE(store.Delete("one"));
  EXPECT_FALSE(store.Find("ONE"));
  EXPECT_TRUE(store.FormulasOf("A类")->empty());
  EXPECT_EQ(store.Categories()->size(), 2u);
  // Deleting a name that has no record still reports success.
  EXPECT_TRUE(store.Delete("nothing"));
}

TEST(StoreFile, MissingOrBrokenStoreIsReportedNotThrown) {
  TempDir dir;
  FormulaStore missing(dir / "Stock.Bin");
  EXPECT_FALSE(missing.exists());
  // A missing file is reported through error() with a fixed message, and the query returns an
  // empty result instead of throwing.
  EXPECT_FALSE(missing.Categories());
  EXPECT_EQ(missing.error(), "数据库丢失!");
  EXPECT_FALSE(missing.Save("A", "B", "C", "D"));
  EXPECT_FALSE(std::filesystem::exists(dir / "Stock.Bin")) << "saving never creates the store";

  FormulaStore broken(dir.write("broken.bin", "not a database at all, just some bytes......................."));
  EXPECT_FALSE(broken.Tree());
  // rfind with position 0 only tests for a prefix, so any detail after 公式库错误: is allowed.
  EXPECT_EQ(broken.error().rfind("公式库错误:", 0), 0u) << broken.error();

  // A valid SQLite file whose only table is t, so opening works but every query on the store's
  // tables must fail.
  sql::Database::open(dir / "other.db", sql::OpenMode::ReadWriteCreate).exec("CREATE TABLE t (x INTEGER)");
  FormulaStore other(dir / "other.db");  // a database without the tables
  EXPECT_FALSE(other.Tree());
  EXPECT_FALSE(other.Save("A", "B", "C", "D"));
  EXPECT_EQ(other.error().rfind("公式库错误:", 0), 0u) << other.error();
}

}  // namespace
}  // namespace corvane
