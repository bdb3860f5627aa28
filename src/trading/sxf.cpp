/*
 * Reads and writes the per-instrument fee table. Lookups take the first row with a code and
 * convert its texts into numbers, falling back to the defaults held in TSxf. The settings window's
 * saves replace rows inside one transaction. Every database failure is caught as SqliteError,
 * reported through the sink and turned into a false or empty result.
 */
#include "trading/sxf.h"

#include <algorithm>
#include <system_error>

#include "common/format.h"
#include "common/paths.h"
#include "common/rowkey.h"
#include "common/sqlite.h"
#include "trading/dberror.h"
#include "trading/sqlitefile.h"

namespace corvane {
namespace {

constexpr const char* kLookupWhat = "读取交易参数";
constexpr const char* kSaveWhat = "保存交易参数";

void insertRow(sql::Database& db, const std::string& code, const SxfTexts& v) {
  // Six values in column order; the last fills sid with a new row key.
  auto insert = db.prepare("INSERT INTO \"tblsxf\" VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  insert.bind(1, code).bind(2, v.shycs).bind(3, v.sbzjbl).bind(4, v.smrf).bind(5, v.smcf);
  insert.bind(6, newRowKey());
  insert.run();
}

// The first row of a code; throws on database failures.
std::optional<SxfTexts> queryRow(const std::filesystem::path& file, const std::string& code) {
  auto db = openExistingDatabase(file, sql::OpenMode::ReadOnly);
  auto query = db.prepare("select * from tblsxf where scode= ?1");
  query.bind(1, code);
  // Only the first matching row is read; later rows with the same code are ignored.
  if (!query.step()) return std::nullopt;
  return SxfTexts{query.text("shycs"), query.text("sbzjbl"), query.text("smrf"), query.text("smcf")};
}

}  // namespace

std::filesystem::path defaultSxfPath() { return homePath(kSxfFileName); }

bool createSxfDatabase(const std::filesystem::path& path, MessageSink& sink) {
  return createDatabaseFile(path, sink, "创建交易参数数据库",
                            [](sql::Database& db) { db.exec(kSxfCreateTable); });
}

Rsxf sxfFromTexts(const std::string& code, const SxfTexts& t) {
  Rsxf r;
  r.sCode = code;
  // Each column has its own fallback. Margin arrives in percent and fees in ten-thousandths, so
  // "8" becomes 0.08 and "4.5" becomes 0.00045.
  r.nhycs = strToFloatDef(t.shycs, 10);
  r.fBzjbl = strToFloatDef(t.sbzjbl, 5) / 100;
  r.fmrf = strToFloatDef(t.smrf, 0.45) / 10000;
  r.fMcf = strToFloatDef(t.smcf, 0.45) / 10000;
  return r;
}

std::string sxfMissingText(const std::string& code) {
  return "当前品种  " + code + "  没有找到交易参数，即将用默认参数交易！  \r\n  修改请在菜单->工具->费率设置->中进行";
}

TSxf::TSxf(int nhycs, double fBzjbl, double fmrf, double fMcf, MessageSink& sink,
           std::filesystem::path dbPath)
    : sink_(sink), dbPath_(std::move(dbPath)) {
  // The defaults carry an empty code, and cursxf holds them until a lookup succeeds.
  defsxf = Rsxf{std::string(), static_cast<double>(nhycs), fBzjbl, fmrf, fMcf};
  cursxf = defsxf;
}

// An empty path given to the constructor means the default sxf.db.
std::filesystem::path TSxf::path() const { return dbPath_.empty() ? defaultSxfPath() : dbPath_; }

std::optional<SxfTexts> TSxf::findRow(const std::string& sCode) {
  try {
    return queryRow(path(), sCode);
  } catch (const sql::SqliteError& e) {
    sink_.show(MessageKind::Error, databaseFailureText(kLookupWhat, path(), e));
    return std::nullopt;
  }
}

bool TSxf::getSxf(const std::string& sCode) {
  try {
    if (auto row = queryRow(path(), sCode)) {
      cursxf = sxfFromTexts(sCode, *row);
      return true;
    }
    // A missing row and an unreadable database both end at the defaults below. The message names
    // shownName when it is set, so a blind run does not show the code.
    sink_.show(MessageKind::Refusal, sxfMissingText(shownName.empty() ? sCode : shownName));
  } catch (const sql::SqliteError& e) {
    sink_.show(MessageKind::Error, databaseFailureText(kLookupWhat, path(), e) + "，即将用默认参数交易！");
  }
  cursxf = defsxf;
  return false;
}

bool TSxf::writeRows(const std::vector<std::string>& codes, const SxfTexts& values) {
  const auto file = path();
  try {
    auto db = openExistingDatabase(file, sql::OpenMode::ReadWrite);
    sql::Transaction tx(db);
    // Deleting and then inserting for each code leaves exactly one row per listed code, whether it
    // had several rows or none, and even when it appears twice in the list.
    for (const auto& code : codes) {
      auto remove = db.prepare("delete from \"tblsxf\"   where scode=?1");
      remove.bind(1, code).run();
      insertRow(db, code, values);
    }
    tx.commit();
    return true;
  } catch (const sql::SqliteError& e) {
    sink_.show(MessageKind::Error, databaseFailureText(kSaveWhat, file, e));
    return false;
  }
}

bool TSxf::rewriteTable(const std::vector<std::string>& codes, const SxfTexts& values) {
  const auto file = path();
  try {
    auto db = openExistingDatabase(file, sql::OpenMode::ReadWrite);
    sql::Transaction tx(db);
    // The table is dropped and recreated inside the same transaction, so codes not in the list
    // lose their rows.
    db.exec("DROP TABLE IF EXISTS \"tblsxf\"");
    db.exec(kSxfCreateTable);
    for (const auto& code : codes) insertRow(db, code, values);
    tx.commit();
    return true;
  } catch (const sql::SqliteError& e) {
    sink_.show(MessageKind::Error, databaseFailureText(kSaveWhat, file, e));
    return false;
  }
}

}  // namespace corvane

namespace corvane {

std::vector<std::string> feeCodesFromDataFolders(const std::filesystem::path& homeDir) {
  std::vector<std::string> codes;
  // A folder that cannot be opened sets ec and adds nothing. An error while walking stops that
  // folder, keeping the codes already found.
  for (const char* folder : {"daydata", "mindata"}) {
    std::error_code ec;
    const auto dir = resolveCi(homeDir, folder);
    for (std::filesystem::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      // The stem drops only the last extension: "rb2310.txt" gives "rb2310".
      if (it->is_regular_file(ec) && equalsIgnoreCase(it->path().extension().string(), ".txt"))
        codes.push_back(it->path().stem().string());
    }
  }
  // Sorting before unique removes a code found in both folders or in several subdirectories.
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  return codes;
}

std::optional<std::vector<std::pair<std::string, SxfTexts>>> readAllSxfRows(const std::filesystem::path& file,
                                                                             MessageSink& sink) {
  try {
    auto db = openExistingDatabase(file, sql::OpenMode::ReadOnly);
    auto query = db.prepare("select * from tblsxf");
    std::vector<std::pair<std::string, SxfTexts>> rows;
    while (query.step()) {
      rows.emplace_back(query.text("scode"),
                        SxfTexts{query.text("shycs"), query.text("sbzjbl"), query.text("smrf"), query.text("smcf")});
    }
    // The first row of a code wins, as in a lookup.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Stable sorting keeps rows of one code in the order the query returned them, so unique keeps
    // the first of each run.
    rows.erase(std::unique(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
               rows.end());
    return rows;
  } catch (const sql::SqliteError& e) {
    sink.show(MessageKind::Error, databaseFailureText(kLookupWhat, file, e));
    return std::nullopt;
  }
}

}  // namespace corvane
