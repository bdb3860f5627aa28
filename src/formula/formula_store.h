// The formula store "Stock.Bin": an SQLite file beside the program with the
// user's indicator formulas under categories (tables 公式分类 and 公式库).
// Every operation opens the file, works and closes it again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class TFuncStr;

inline constexpr const char* kStoreFileName = "Stock.Bin";
inline constexpr const char* kStoreMissing = "数据库丢失!";

// A row of 公式分类: 名称, 分类 (the tree shows rows with 1), 序号 (display order).
struct FormulaCategory {
  std::string name;
  int kind = 1;
  int order = 0;
};

// A row of 公式库: 名称 (upper case), 描述, 内容, 分类名称, 类型.
struct StoredFormula {
  std::string name, description, text, category;
  int type = 1;
};

// One category of the tree with its formulas.
struct FormulaTreeNode {
  FormulaCategory category;
  std::vector<StoredFormula> formulas;
};

class FormulaStore {
 public:
  explicit FormulaStore(std::filesystem::path file);
  // "Stock.Bin" in the program directory.
  static FormulaStore inProgramDir();
  const std::filesystem::path& file() const { return file_; }
  bool exists() const;

  // The four queries. They return nothing (and set error()) when the file is
  // missing or unreadable.
  std::optional<std::vector<FormulaCategory>> Categories();  // 分类=1, by 序号
  std::optional<std::vector<StoredFormula>> FormulasOf(std::string_view category);
  std::optional<StoredFormula> Find(std::string_view name);  // names compare in any case
  bool Delete(std::string_view name);

  // The whole tree (categories in order, each with its formulas).
  std::optional<std::vector<FormulaTreeNode>> Tree();

  // Saves an edited formula: the record named `name` (any case) is edited when
  // present, otherwise a record is appended; either way it gets the upper-case
  // name, the description, the text, the category and type 1.
  bool Save(std::string_view category, std::string_view name, std::string_view description,
            std::string_view text);
  // Appends a category (分类 = kind).
  bool AddCategory(std::string_view name, int kind, int order);

  // Creates an empty store with both tables; an existing file is kept.
  bool Create();

  // The reason of the last failure, in the system's words.
  const std::string& error() const { return error_; }

 private:
  friend bool writeDefaultStore(const std::filesystem::path&, const TFuncStr&, std::string*);
  template <class F>
  bool guarded(bool create, F&& work);

  std::filesystem::path file_;
  std::string error_;
};

// Writes the default store into `file` (replacing it): a category of the
// ordinary and one of the advanced indicators, holding the catalogue's formulas.
bool writeDefaultStore(const std::filesystem::path& file, const TFuncStr& catalogue, std::string* error = nullptr);

// Category names of the default store.
inline constexpr const char* kOrdinaryCategory = "常用指标";
inline constexpr const char* kAdvancedCategory = "高级指标";

}  // namespace corvane
