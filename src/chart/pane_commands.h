// The pane commands behind the chart's pop-up menu, without any window: file
// names of the exports, raw data save and load, the default indicator of a
// pane, an edited formula written to its pane, the usage notes and the
// parameter rows. A window asks, shows the answer and calls these.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "chart/tgp.h"
#include "formula/editor_text.h"

namespace corvane {

// What a command reports: whether it worked, the message to show (in the
// system's words) and the file it wrote or read.
struct PaneCommandResult {
  bool ok = false;
  std::string message;
  std::filesystem::path file;
};

enum class PaneExport { Text, Excel, ExcelAll };

inline constexpr const char* kExportDone = "导出成功,是否打开此文件?";

// The name an export carries: the indicator's TECHNAME, else its file's stem.
std::string paneIndicatorName(const TChartPane& pane);
// StkLabel + "_" + Week + ".bin" in the program directory.
std::filesystem::path rawDataPath(const TGP& chart);
// StkLabel + "_" + Week + "_" + indicator name + ".txt" (Text) or ".csv".
std::filesystem::path exportPath(const TGP& chart, const TChartPane& pane, PaneExport kind);

// "保存原始数据": the raw file of K_Main; the message is the file name + " 保存完成!".
PaneCommandResult saveRawData(TGP& chart);
// "加载原始数据": reads the file into the pane and runs the shown panes again;
// "加载:" + file name + " 失败!" (the pane untouched) when it cannot be read.
PaneCommandResult loadRawData(TGP& chart, TChartPane& pane, const std::filesystem::path& file);
// "保存指标数据", "保存EXCEL", "保存全部EXCEL". On success the message is the
// question kExportDone; on failure "保存:" + file name + " 失败!".
PaneCommandResult exportPaneData(const TGP& chart, const TChartPane& pane, PaneExport kind);

// Index 0..9 of a pane among GS(0..9), or -1 (the time-sharing panes).
int paneIndexOf(const TGP& chart, const TChartPane& pane);
// "恢复默认指标": the formula the pane started with ("MA", "VOL", the main
// group's formulas for the others, "FS" and "FSVOL" for the time-sharing view).
// A pane beyond the main group started without one: restoring empties it.
std::string defaultFormulaOf(const TGP& chart, const TChartPane& pane);
bool restoreDefaultFormula(TGP& chart, TChartPane& pane);
// Loads a formula of the catalogue (the "技术指标" items, the formula tree) or
// a formula text into a pane; the chart reports a failure through OnError.
bool loadFormulaByName(TGP& chart, TChartPane& pane, std::string_view name);
bool loadFormulaText(TGP& chart, TChartPane& pane, const std::string& text);
// "加载指标公式": a formula file into the pane.
bool loadFormulaFile(TGP& chart, TChartPane& pane, const std::filesystem::path& file);

// "修改指标公式" on OK: the text is written to the pane's file as a formula file
// (relative names below the program directory) and becomes the pane's program.
// False when it does not compile or run (the chart reports the pane's error,
// and the text stays the pane's source; the previous program stays in force)
// or when the file cannot be written (then `error` says so).
bool applyEditedFormula(TGP& chart, TChartPane& pane, const std::string& text, std::string* error = nullptr);
// The editor's caption: the formula's caption + " - " + the pane's file name.
std::string editorCaption(const TChartPane& pane);

// Usage notes: the caption (file name + "指标用法"), the text the window shows
// (one note a line) and "保存": the notes written into the program text, the
// text saved under the file's name in the program directory and loaded again.
std::string notesCaption(const TChartPane& pane);
std::string notesText(const TChartPane& pane);
PaneCommandResult saveNotes(TGP& chart, TChartPane& pane, std::string_view notes);

// The parameter window: the rows of a pane, and one changed value (or every
// default: 恢复缺省) written into the INPUT statements and run.
std::vector<ParamValue> paneParameters(const TChartPane& pane);
bool applyParameters(TGP& chart, TChartPane& pane, const std::vector<ParamValue>& rows);

}  // namespace corvane
