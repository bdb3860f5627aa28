// Contract and fee parameters per instrument, kept in sxf.db (table tblsxf).
#pragma once

#include <filesystem>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "common/messages.h"

namespace corvane {

// Parameters one instrument trades with (fees already divided by 10,000).
struct Rsxf {
  std::string sCode;
  double nhycs = 10;    // contract multiplier
  double fBzjbl = 0.2;  // margin rate as a fraction
  double fmrf = 0.003;  // opening fee
  double fMcf = 0.003;  // closing fee
};

// One tblsxf row as stored: every value is the text typed in the fee settings window.
struct SxfTexts {
  std::string shycs;   // multiplier
  std::string sbzjbl;  // margin rate in percent
  std::string smrf;    // opening fee (money per lot, or 1/10,000 of turnover)
  std::string smcf;    // closing fee
};

inline constexpr const char* kSxfFileName = "sxf.db";
inline constexpr const char* kSxfCreateTable =
    "CREATE TABLE \"tblsxf\" ( \"scode\"  TEXT,\"shycs\"  TEXT,\"sbzjbl\"  TEXT,\"smrf\"  TEXT,"
    "\"smcf\"  TEXT, \"sid\"  TEXT )";

// sxf.db in the program directory.
std::filesystem::path defaultSxfPath();

// Creates the database with its table when the file is missing (built aside and
// moved into place, so a crash never leaves a file without the table).
// True when the file exists afterwards.
bool createSxfDatabase(const std::filesystem::path& path, MessageSink& sink);

// The converted parameters of one stored row, with the per-column fallbacks.
Rsxf sxfFromTexts(const std::string& code, const SxfTexts& texts);

class TSxf {
 public:
  TSxf(int nhycs, double fBzjbl, double fmrf, double fMcf, MessageSink& sink = stderrSink(),
       std::filesystem::path dbPath = {});

  // Looks the code up and fills cursxf; without a row (or without a usable
  // database) reports it and falls back to defsxf. True when a row was found.
  bool getSxf(const std::string& sCode);
  // How messages name the instrument when not by its code (a blind run: "？？？").
  std::string shownName;

  // The first stored row of a code, texts as stored; nullopt when there is none
  // or the database cannot be read (then reported).
  std::optional<SxfTexts> findRow(const std::string& sCode);

  // Fee settings window: replaces the rows of the given codes by one row each with
  // these values ("修改选中"), or rebuilds the whole table with one row per code
  // ("全部修改"). All or nothing: on failure the table stays as it was.
  bool writeRows(const std::vector<std::string>& codes, const SxfTexts& values);
  bool rewriteTable(const std::vector<std::string>& codes, const SxfTexts& values);

  std::filesystem::path path() const;  // the file lookups use

  std::vector<Rsxf> flsz;  // kept for completeness, not used
  Rsxf cursxf;
  Rsxf defsxf;

 private:
  MessageSink& sink_;
  std::filesystem::path dbPath_;
};

// "当前品种  " code "  没有找到交易参数..." shown for a code without a row.
std::string sxfMissingText(const std::string& code);

}  // namespace corvane

namespace corvane {

// Codes of the fee settings window: the names (without extension) of the "*.txt"
// files below daydata\ and mindata\ (subdirectories included), sorted, each once.
std::vector<std::string> feeCodesFromDataFolders(const std::filesystem::path& homeDir);

// The first stored row of every code in sxf.db, read in one pass; nullopt when the
// database cannot be read (then reported).
std::optional<std::vector<std::pair<std::string, SxfTexts>>> readAllSxfRows(const std::filesystem::path& file,
                                                                             MessageSink& sink);

}  // namespace corvane
