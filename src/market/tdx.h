// Conversion of TDX quote files (daily "*.day", 1-minute "*.lc1") into the system's bar files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

enum class TdxKind { Day, Min };

inline constexpr std::size_t kTdxRecordSize = 32;
inline constexpr std::string_view kTdxDoneMessage = "数据导出完毕！";

// One 32-byte record as the output line of the system ("20230915,3720.0000,...").
void AppendTdxDayLine(std::string& out, const unsigned char* record);
void AppendTdxMinLine(std::string& out, const unsigned char* record);

// "47#IFL8.day" -> "IFL8"; "IFL8.day" -> "IFL8"; a name without separator -> "".
std::string TdxCodeFromFileName(std::string_view fileName);
// Whether a file name without extension matches the code filter ("IF,RB": any item
// contained, letter case ignored; an empty filter matches everything).
bool TdxFilterMatches(std::string_view filter, std::string_view fileStem);

// Every file under `dir` whose name ends with `extension` (letter case ignored): a
// directory's own files first (by name), then its subdirectories, breadth first.
std::vector<std::filesystem::path> ListFilesBreadthFirst(const std::filesystem::path& dir,
                                                         std::string_view extension);

// Where the quote files of a kind lie below a TDX installation ("Vipdoc\ds\lday\").
std::filesystem::path TdxSourceDir(const std::filesystem::path& tdxDir, TdxKind kind);

struct TdxFileResult {
  bool converted = false;
  std::size_t records = 0;
  std::size_t trailingBytes = 0;  // bytes after the last whole record, ignored
  std::string error;              // why the file was not converted
};

// Converts one quote file into outDir/CODE.txt (an existing file is replaced only once
// the new one is written completely).
TdxFileResult ConvertTdxFile(const std::filesystem::path& source, TdxKind kind,
                             const std::filesystem::path& outDir);

struct TdxProgress {
  std::filesystem::path file;  // file whose turn just ended
  int position = 0;            // its place in the list
  int maximum = 0;             // count - 1
  bool matched = false;        // the file passed the code filter and was converted (or tried)
  TdxFileResult result;
  std::string finalMessage;    // "数据导出完毕！" with the last file, empty otherwise
};

struct TdxImportRequest {
  std::filesystem::path tdxDir;  // TDX installation directory
  TdxKind kind = TdxKind::Day;
  std::string codes;             // code filter, empty for all
  std::filesystem::path outDir;  // HOME/daydata or HOME/mindata
};

struct TdxImportCallbacks {
  // Runs on the calling thread after the conversion of each file, in list order.
  std::function<void(const TdxProgress&)> progress;
  // Called on the calling thread while it waits for a conversion (process window events here).
  std::function<void()> idle;
};

struct TdxImportSummary {
  int files = 0;      // files found
  int matched = 0;    // files passing the filter
  int converted = 0;  // files written
  int failed = 0;     // matching files not written
};

// Lists the quote files and runs, strictly one after the other, the conversion of file i on a
// worker thread and then its progress report on the calling thread. A directory without the
// TDX layout yields no files and nothing happens.
TdxImportSummary RunTdxImport(const TdxImportRequest& request, const TdxImportCallbacks& callbacks);

}  // namespace corvane
