#include "chart/pane_commands.h"

#include <algorithm>

#include "common/paths.h"
#include "common/text.h"
#include "formula/formulafile.h"
#include "formula/indicator_data.h"

namespace corvane {

namespace {

std::string fileNameOf(const std::filesystem::path& p) { return p.filename().string(); }

std::string trimmed(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r' || s[a] == '\n')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
  return std::string(s.substr(a, b - a));
}

// Export names go into file names: characters a file name cannot hold become '_'.
std::string fileSafe(std::string s) {
  for (char& c : s)
    if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|')
      c = '_';
  return s;
}

}  // namespace

std::string paneIndicatorName(const TChartPane& pane) {
  std::string name = trimmed(pane.Ftechname);
  if (name.empty() && !pane.FFileName.empty()) name = std::filesystem::path(pane.FFileName).stem().string();
  return fileSafe(name);
}

std::filesystem::path rawDataPath(const TGP& chart) {
  return programDir() / fileSafe(chart.StkLabel() + "_" + chart.Week() + ".bin");
}

std::filesystem::path exportPath(const TGP& chart, const TChartPane& pane, PaneExport kind) {
  const char* ext = kind == PaneExport::Text ? ".txt" : ".csv";
  return programDir() / fileSafe(chart.StkLabel() + "_" + chart.Week() + "_" + paneIndicatorName(pane) + ext);
}

PaneCommandResult saveRawData(TGP& chart) {
  PaneCommandResult r;
  r.file = rawDataPath(chart);
  r.ok = DataToFile(chart.K_Main(), r.file);
  r.message = fileNameOf(r.file) + (r.ok ? " 保存完成!" : " 保存失败!");
  return r;
}

PaneCommandResult loadRawData(TGP& chart, TChartPane& pane, const std::filesystem::path& file) {
  PaneCommandResult r;
  r.file = file;
  r.ok = DataFromFile(pane, file);
  if (!r.ok) {
    r.message = "加载:" + fileNameOf(file) + " 失败!";
    return r;
  }
  chart.RunShownPanes();
  chart.ReDraw();
  return r;
}

PaneCommandResult exportPaneData(const TGP& chart, const TChartPane& pane, PaneExport kind) {
  PaneCommandResult r;
  r.file = exportPath(chart, pane, kind);
  r.ok = kind == PaneExport::Text ? SaveToFile(pane, r.file) : SaveToExcel(pane, r.file, kind == PaneExport::ExcelAll);
  r.message = r.ok ? std::string(kExportDone) : "保存:" + fileNameOf(r.file) + " 失败!";
  return r;
}

int paneIndexOf(const TGP& chart, const TChartPane& pane) {
  for (int i = 0; i < kPaneCount; ++i)
    if (&chart.GS(i) == &pane) return i;
  return -1;
}

std::string defaultFormulaOf(const TGP& chart, const TChartPane& pane) {
  auto& c = const_cast<TGP&>(chart);
  if (&pane == &c.FS_Main()) return "FS";
  if (&pane == &c.FS_VOL()) return "FSVOL";
  const int i = paneIndexOf(chart, pane);
  if (i == 0) return "MA";
  if (i == 1) return "VOL";
  const auto& group = chart.MainFormulas();
  if (i >= 2 && i - 2 < static_cast<int>(group.size())) return group[i - 2];
  return {};
}

bool restoreDefaultFormula(TGP& chart, TChartPane& pane) {
  const std::string name = defaultFormulaOf(chart, pane);
  if (!name.empty()) return loadFormulaByName(chart, pane, name);
  if (paneIndexOf(chart, pane) < 2) return false;
  // A pane beyond the main group started without indicator.
  loadFormulaText(chart, pane, {});
  pane.FFileName.clear();
  return true;
}

bool loadFormulaByName(TGP& chart, TChartPane& pane, std::string_view name) {
  if (!chart.LoadWfc(pane, name)) return false;
  chart.ReDraw();
  return true;
}

bool loadFormulaText(TGP& chart, TChartPane& pane, const std::string& text) {
  const int i = paneIndexOf(chart, pane);
  bool ok;
  if (i >= 0) {
    ok = chart.SetWFCString(i + 1, text);
  } else {
    ok = pane.SetProgText(text);
    if (!ok && chart.OnError) chart.OnError(pane.FErrorString);
  }
  chart.ReDraw();
  return ok;
}

bool loadFormulaFile(TGP& chart, TChartPane& pane, const std::filesystem::path& file) {
  std::string text;
  if (!readFormulaFile(file.string(), text)) {
    if (chart.OnError) chart.OnError("加载:" + fileNameOf(file) + " 失败!");
    return false;
  }
  const bool ok = loadFormulaText(chart, pane, text);
  pane.FFileName = file.string();
  return ok;
}

bool applyEditedFormula(TGP& chart, TChartPane& pane, const std::string& text, std::string* error) {
  if (pane.FFileName.empty()) pane.FFileName = homePath("set/" + paneIndicatorName(pane) + ".Wfc").string();
  std::filesystem::path path(pane.FFileName);
  if (path.is_relative()) path = homePath(pane.FFileName);
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::string why;
  if (!replaceFileBytes(path, encodeFormulaFile(text), &why)) {
    if (error) *error = "保存:" + fileNameOf(path) + " 失败!" + (why.empty() ? "" : " " + why);
    return false;
  }
  const bool ok = loadFormulaText(chart, pane, text);
  if (!ok && error) *error = pane.FErrorString;
  return ok;
}

std::string editorCaption(const TChartPane& pane) {
  std::string title = trimmed(pane.Ftechtitle);
  if (title.empty()) title = "公式编辑器";
  return title + " - " + pane.FFileName;
}

std::string notesCaption(const TChartPane& pane) {
  return std::filesystem::path(pane.FFileName).filename().string() + "指标用法";
}

std::string notesText(const TChartPane& pane) {
  std::string out;
  for (const std::string& line : readNotes(pane.pgs)) {
    out += line;
    out += "\n";
  }
  return out;
}

PaneCommandResult saveNotes(TGP& chart, TChartPane& pane, std::string_view notes) {
  PaneCommandResult r;
  const std::string text = writeNotes(pane.pgs, notes);
  std::string name = std::filesystem::path(pane.FFileName).filename().string();
  if (name.empty()) name = paneIndicatorName(pane) + ".Wfc";
  r.file = programDir() / name;
  std::string why;
  if (!replaceFileBytes(r.file, encodeFormulaFile(text), &why)) {
    r.message = "保存:" + name + " 失败!";
    return r;
  }
  // The pane takes the text itself: read back from the file, the notes (which
  // end in no ';') would run together into one statement.
  r.ok = loadFormulaText(chart, pane, text);
  pane.FFileName = r.file.string();
  return r;
}

std::vector<ParamValue> paneParameters(const TChartPane& pane) { return parameterValues(pane); }

bool applyParameters(TGP& chart, TChartPane& pane, const std::vector<ParamValue>& rows) {
  const std::string text = withParameterValues(pane.pgs, rows);
  return loadFormulaText(chart, pane, text);
}

}  // namespace corvane
