// The formula store: categories and formulas in an SQLite file. Every value is
// bound as a parameter, so names holding quotes are stored as they are.
#include "formula/formula_store.h"

#include <system_error>
#include <utility>

#include "common/errortext.h"
#include "common/paths.h"
#include "common/sqlite.h"
#include "formula/funcstr.h"

namespace corvane {
namespace {

using sql::Database;
using sql::OpenMode;
using sql::Statement;

// The schema is created only where tables are missing, so running it on an existing store changes
// nothing. Formula names compare and are indexed case-insensitively (NOCASE, ASCII letters only),
// while category names match exactly.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS \"公式分类\" (\"名称\" TEXT NOT NULL, \"分类\" INTEGER NOT NULL DEFAULT 1, "
    "\"序号\" INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS \"公式库\" (\"名称\" TEXT NOT NULL COLLATE NOCASE, "
    "\"描述\" TEXT NOT NULL DEFAULT '', \"内容\" TEXT NOT NULL DEFAULT '', "
    "\"分类名称\" TEXT NOT NULL DEFAULT '', \"类型\" INTEGER NOT NULL DEFAULT 1);"
    "CREATE INDEX IF NOT EXISTS \"公式库_名称\" ON \"公式库\" (\"名称\" COLLATE NOCASE);";

// Reads the current row's columns by name; the 64-bit 类型 value is narrowed to int.
StoredFormula formulaOf(const Statement& row) {
  StoredFormula f;
  f.name = row.text("名称");
  f.description = row.text("描述");
  f.text = row.text("内容");
  f.category = row.text("分类名称");
  f.type = static_cast<int>(row.integer("类型"));
  return f;
}

std::vector<StoredFormula> formulasOf(Database& db, std::string_view category) {
  // Only formulas whose category text equals `category` exactly, in insertion (rowid) order.
  auto q = db.prepare("SELECT * FROM \"公式库\" WHERE \"分类名称\" = ? ORDER BY rowid");
  q.bind(1, category);
  std::vector<StoredFormula> out;
  while (q.step()) out.push_back(formulaOf(q));
  return out;
}

std::vector<FormulaCategory> categoriesOf(Database& db) {
  // Only rows with 分类 = 1 are listed, sorted by 序号 with ties kept in insertion order.
  auto q = db.prepare("SELECT * FROM \"公式分类\" WHERE \"分类\" = 1 ORDER BY \"序号\", rowid");
  std::vector<FormulaCategory> out;
  while (q.step())
    out.push_back({q.text("名称"), static_cast<int>(q.integer("分类")), static_cast<int>(q.integer("序号"))});
  return out;
}

// The edit-or-append rule of saving, on an open connection.
void saveFormula(Database& db, std::string_view category, std::string_view name, std::string_view description,
                 std::string_view text) {
  // The name lookup ignores case, and when several rows match, the oldest wins. Saving "ma" over
  // an existing "Ma" therefore updates that row and stores the name as "MA". Either way 类型 is set
  // to 1.
  auto find = db.prepare("SELECT rowid FROM \"公式库\" WHERE \"名称\" = ? COLLATE NOCASE ORDER BY rowid LIMIT 1");
  find.bind(1, name);
  const std::string upper = toUpperAscii(name);
  if (find.step()) {
    std::int64_t row = find.integer(0);
    db.prepare("UPDATE \"公式库\" SET \"名称\" = ?, \"描述\" = ?, \"内容\" = ?, \"分类名称\" = ?, \"类型\" = 1 "
               "WHERE rowid = ?")
        .bind(1, upper).bind(2, description).bind(3, text).bind(4, category).bind(5, row).run();
  } else {
    db.prepare("INSERT INTO \"公式库\" (\"名称\", \"描述\", \"内容\", \"分类名称\", \"类型\") VALUES (?, ?, ?, ?, 1)")
        .bind(1, upper).bind(2, description).bind(3, text).bind(4, category).run();
  }
}

void addCategory(Database& db, std::string_view name, int kind, int order) {
  db.prepare("INSERT INTO \"公式分类\" (\"名称\", \"分类\", \"序号\") VALUES (?, ?, ?)")
      .bind(1, name).bind(2, kind).bind(3, order).run();
}

}  // namespace

FormulaStore::FormulaStore(std::filesystem::path file) : file_(std::move(file)) {}

FormulaStore FormulaStore::inProgramDir() { return FormulaStore(homePath(kStoreFileName)); }

bool FormulaStore::exists() const {
  std::error_code ec;
  return std::filesystem::is_regular_file(file_, ec);
}

// Runs `work` on an open connection; a missing file or a database error is
// reported through error() instead of escaping.
template <class F>
bool FormulaStore::guarded(bool create, F&& work) {
  // Cleared on every call, so error() describes only the most recent operation.
  error_.clear();
  // Only Create may make the file; every other operation reports kStoreMissing instead of leaving
  // an empty database behind.
  if (!create && !exists()) {
    error_ = kStoreMissing;
    return false;
  }
  try {
    Database db = Database::open(file_, create ? OpenMode::ReadWriteCreate : OpenMode::ReadWrite);
    work(db);
    return true;
  } catch (const std::exception& e) {
    error_ = std::string("公式库错误:") + e.what();
    return false;
  }
}

std::optional<std::vector<FormulaCategory>> FormulaStore::Categories() {
  std::vector<FormulaCategory> out;
  if (!guarded(false, [&](Database& db) { out = categoriesOf(db); })) return std::nullopt;
  return out;
}

std::optional<std::vector<StoredFormula>> FormulaStore::FormulasOf(std::string_view category) {
  std::vector<StoredFormula> out;
  if (!guarded(false, [&](Database& db) { out = formulasOf(db, category); })) return std::nullopt;
  return out;
}

std::optional<StoredFormula> FormulaStore::Find(std::string_view name) {
  // Stays empty both when no name matches and when the store fails; error() tells the two apart.
  std::optional<StoredFormula> out;
  guarded(false, [&](Database& db) {
    auto q = db.prepare("SELECT * FROM \"公式库\" WHERE \"名称\" = ? COLLATE NOCASE ORDER BY rowid LIMIT 1");
    q.bind(1, name);
    if (q.step()) out = formulaOf(q);
  });
  return out;
}

bool FormulaStore::Delete(std::string_view name) {
  return guarded(false, [&](Database& db) {
    // Removes every row whose name matches ignoring case, and still succeeds when none matched.
    db.prepare("DELETE FROM \"公式库\" WHERE \"名称\" = ? COLLATE NOCASE").bind(1, name).run();
  });
}

std::optional<std::vector<FormulaTreeNode>> FormulaStore::Tree() {
  std::vector<FormulaTreeNode> out;
  // One connection serves the whole tree: one node per listed category, each holding that
  // category's formulas.
  bool ok = guarded(false, [&](Database& db) {
    for (auto& c : categoriesOf(db)) {
      auto formulas = formulasOf(db, c.name);
      out.push_back({std::move(c), std::move(formulas)});
    }
  });
  if (!ok) return std::nullopt;
  return out;
}

bool FormulaStore::Save(std::string_view category, std::string_view name, std::string_view description,
                        std::string_view text) {
  return guarded(false, [&](Database& db) {
    // commit() is reached only if saveFormula returns without throwing.
    sql::Transaction tx(db);
    saveFormula(db, category, name, description, text);
    tx.commit();
  });
}

bool FormulaStore::AddCategory(std::string_view name, int kind, int order) {
  return guarded(false, [&](Database& db) { addCategory(db, name, kind, order); });
}

bool FormulaStore::Create() {
  // Opens with creation allowed and applies the schema; repeating it on an existing store is
  // harmless.
  return guarded(true, [&](Database& db) { db.exec(kSchema); });
}

bool writeDefaultStore(const std::filesystem::path& file, const TFuncStr& catalogue, std::string* error) {
  std::filesystem::path tmp = file;
  tmp += ".tmp";
  std::error_code ec;
  // A leftover temporary file from an earlier attempt is removed first, so the new store starts
  // empty; a failed removal is ignored here.
  std::filesystem::remove(tmp, ec);
  FormulaStore store(tmp);
  bool ok = store.Create() && store.guarded(false, [&](Database& db) {
    sql::Transaction tx(db);
    addCategory(db, kOrdinaryCategory, 1, 1);
    addCategory(db, kAdvancedCategory, 1, 2);
    for (int i = 0; i < catalogue.Count(); ++i) {
      auto k = static_cast<std::size_t>(i);
      // Any function type other than kFuncTypeAdvanced is filed under the ordinary category.
      const char* category = catalogue.FFuncType[k] == kFuncTypeAdvanced ? kAdvancedCategory : kOrdinaryCategory;
      // saveFormula's edit-or-append rule means catalogue names that differ only in case end up as
      // one row, holding the later entry.
      saveFormula(db, category, catalogue.FNameList[k], catalogue.FTitleList[k], catalogue.FFuncStr[k]);
    }
    tx.commit();
  });
  if (ok) {
    // A rename failure turns a finished store into a failure, reported with the target file's
    // name.
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
      ok = false;
      if (error) *error = fileWriteFailedText(file, ec);
    }
  } else if (error) {
    *error = store.error();
  }
  // On any failure the temporary file is deleted, so no partial store remains.
  if (!ok) std::filesystem::remove(tmp, ec);
  return ok;
}

}  // namespace corvane
