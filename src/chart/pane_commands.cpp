/*
 * The window-free command layer behind the chart's pop-up menus. File helpers build names in the
 * program directory from the instrument code, the period caption and the indicator name. Every
 * formula change ends in loadFormulaText, which sends group panes through the formula catalogue
 * and compiles other panes directly, then redraws. The menus are built once into static entry
 * trees; each item carries a ChartCommand and an int argument. A window asks chartCommandEnabled,
 * chartCommandShown and chartCommandChecked about each item and hands the chosen one to
 * runChartCommand, which performs only commands that need no dialog.
 */
#include "chart/pane_commands.h"

#include <algorithm>

#include "common/paths.h"
#include "common/text.h"
#include "formula/formulafile.h"
#include "formula/indicator_data.h"

namespace corvane {

namespace {

std::string fileNameOf(const std::filesystem::path& p) { return p.filename().string(); }

// Strips space, tab, CR and LF from both ends; an all-blank input gives an empty string.
std::string trimmed(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r' || s[a] == '\n')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
  return std::string(s.substr(a, b - a));
}

// Export names go into file names: characters a file name cannot hold become '_'.
std::string fileSafe(std::string s) {
  // Each of the nine characters is replaced one for one, so the length stays; "A/B:C" becomes
  // "A_B_C".
  for (char& c : s)
    if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|')
      c = '_';
  return s;
}

}  // namespace

std::string paneIndicatorName(const TChartPane& pane) {
  // TECHNAME comes first; when it is blank, the stem of the pane's file is used ("set/KDJ.Wfc"
  // gives "KDJ"); both empty give an empty name.
  std::string name = trimmed(pane.Ftechname);
  if (name.empty() && !pane.FFileName.empty()) name = std::filesystem::path(pane.FFileName).stem().string();
  return fileSafe(name);
}

std::filesystem::path rawDataPath(const TGP& chart) {
  // The whole joined name passes through fileSafe, so a '/' in the period caption cannot form a
  // subdirectory.
  return programDir() / fileSafe(chart.Options().instrumentCode + "_" + chart.Options().periodCaption + ".bin");
}

std::filesystem::path exportPath(const TGP& chart, const TChartPane& pane, PaneExport kind) {
  // Excel and ExcelAll share the ".csv" name, so both write to the same file.
  const char* ext = kind == PaneExport::Text ? ".txt" : ".csv";
  return programDir() / fileSafe(chart.Options().instrumentCode + "_" + chart.Options().periodCaption + "_" +
                                 paneIndicatorName(pane) + ext);
}

PaneCommandResult saveRawData(TGP& chart) {
  PaneCommandResult r;
  r.file = rawDataPath(chart);
  // Only the file name, not its directory, goes into the message.
  r.ok = DataToFile(chart.K_Main(), r.file);
  r.message = fileNameOf(r.file) + (r.ok ? " 保存完成!" : " 保存失败!");
  return r;
}

PaneCommandResult loadRawData(TGP& chart, TChartPane& pane, const std::filesystem::path& file) {
  PaneCommandResult r;
  r.file = file;
  r.ok = DataFromFile(pane, file);
  // On failure the chart is neither rerun nor redrawn; on success the message stays empty.
  if (!r.ok) {
    r.message = "加载:" + fileNameOf(file) + " 失败!";
    return r;
  }
  // The shown panes run again before the redraw, so their indicators are computed from the loaded
  // bars.
  chart.RunShownPanes();
  chart.ReDraw();
  return r;
}

PaneCommandResult exportPaneData(const TGP& chart, const TChartPane& pane, PaneExport kind) {
  PaneCommandResult r;
  r.file = exportPath(chart, pane, kind);
  // Only ExcelAll passes true to SaveToExcel; Text goes to SaveToFile.
  r.ok = kind == PaneExport::Text ? SaveToFile(pane, r.file) : SaveToExcel(pane, r.file, kind == PaneExport::ExcelAll);
  r.message = r.ok ? std::string(kExportDone) : "保存:" + fileNameOf(r.file) + " 失败!";
  return r;
}

int paneIndexOf(const TGP& chart, const TChartPane& pane) {
  // Panes are matched by address, not by content; the time-sharing panes are not among GS, so they
  // give -1.
  for (int i = 0; i < kPaneCount; ++i)
    if (&chart.GS(i) == &pane) return i;
  return -1;
}

std::string defaultFormulaOf(const TGP& chart, const TChartPane& pane) {
  // The time-sharing panes are tested first because they have no GS index. Example: with main
  // formulas {"MACD", "KDJ"}, pane 3 gives group[1] = "KDJ" and pane 4 gives an empty name.
  if (&pane == &chart.FS_Main()) return "FS";
  if (&pane == &chart.FS_VOL()) return "FSVOL";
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
  // Panes 0 and 1 always get a name above, so this rejects a pane outside the group (index -1)
  // that is neither time-sharing pane.
  if (paneIndexOf(chart, pane) < 2) return false;
  // A pane beyond the main group started without indicator.
  loadFormulaText(chart, pane, {});
  // With the file name cleared, a later applyEditedFormula builds a fresh set/<name>.Wfc path
  // instead of writing over the old file.
  pane.FFileName.clear();
  return true;
}

bool loadFormulaByName(TGP& chart, TChartPane& pane, std::string_view name) {
  // A formula that cannot be loaded returns false before any redraw.
  if (!chart.Formulas().LoadWfc(pane, name)) return false;
  chart.ReDraw();
  return true;
}

bool loadFormulaText(TGP& chart, TChartPane& pane, const std::string& text) {
  const int i = paneIndexOf(chart, pane);
  bool ok;
  // Group panes are numbered from 1 in the catalogue, hence i + 1. Other panes compile the text
  // themselves and report errors through OnError when it is set.
  if (i >= 0) {
    ok = chart.Formulas().SetWFCString(i + 1, text);
  } else {
    ok = pane.SetProgText(text);
    if (!ok && chart.OnError) chart.OnError(pane.FErrorString);
  }
  // The chart is redrawn whether or not the text was accepted.
  chart.ReDraw();
  return ok;
}

bool loadFormulaFile(TGP& chart, TChartPane& pane, const std::filesystem::path& file) {
  std::string text;
  // An unreadable file leaves both the pane and its file name as they were.
  if (!readFormulaFile(file.string(), text)) {
    if (chart.OnError) chart.OnError("加载:" + fileNameOf(file) + " 失败!");
    return false;
  }
  const bool ok = loadFormulaText(chart, pane, text);
  // The file name is recorded even when the text fails to compile.
  pane.FFileName = file.string();
  return ok;
}

bool applyEditedFormula(TGP& chart, TChartPane& pane, const std::string& text, std::string* error) {
  // The steps run in this order: pick a file name (set/<indicator>.Wfc when the pane has none),
  // resolve a relative name under homePath, create the directories, write the bytes, and only then
  // load the text. A write failure returns before the pane is touched.
  if (pane.FFileName.empty()) pane.FFileName = homePath("set/" + paneIndicatorName(pane) + ".Wfc").string();
  std::filesystem::path path(pane.FFileName);
  if (path.is_relative()) path = homePath(pane.FFileName);
  std::error_code ec;
  // A directory error is not reported here; it surfaces as the write below failing.
  std::filesystem::create_directories(path.parent_path(), ec);
  std::string why;
  if (!replaceFileBytes(path, encodeFormulaFile(text), &why)) {
    // The reason from replaceFileBytes is appended after a space only when it is non-empty.
    if (error) *error = "保存:" + fileNameOf(path) + " 失败!" + (why.empty() ? "" : " " + why);
    return false;
  }
  const bool ok = loadFormulaText(chart, pane, text);
  // On a compile failure the pane's own error text is passed back, although the file already holds
  // the new text.
  if (!ok && error) *error = pane.FErrorString;
  return ok;
}

std::string editorCaption(const TChartPane& pane) {
  // A blank caption falls back to "公式编辑器"; the pane's file name follows and may be empty.
  std::string title = trimmed(pane.Ftechtitle);
  if (title.empty()) title = "公式编辑器";
  return title + " - " + pane.FFileName;
}

std::string notesCaption(const TChartPane& pane) {
  // Only the file-name part is used; a pane without a file gives just "指标用法".
  return std::filesystem::path(pane.FFileName).filename().string() + "指标用法";
}

std::string notesText(const TChartPane& pane) {
  // Every note, the last one included, ends in a newline; no notes give an empty text.
  std::string out;
  for (const std::string& line : readNotes(pane.pgs)) {
    out += line;
    out += "\n";
  }
  return out;
}

PaneCommandResult saveNotes(TGP& chart, TChartPane& pane, std::string_view notes) {
  PaneCommandResult r;
  // writeNotes merges the notes into the program text. The result is saved under the pane's file
  // name, or <indicator>.Wfc, always in the program directory, whatever directory the pane's file
  // was in.
  const std::string text = writeNotes(pane.pgs, notes);
  std::string name = std::filesystem::path(pane.FFileName).filename().string();
  if (name.empty()) name = paneIndicatorName(pane) + ".Wfc";
  r.file = programDir() / name;
  std::string why;
  if (!replaceFileBytes(r.file, encodeFormulaFile(text), &why)) {
    // On a write failure r.ok stays false and the pane keeps its program and file name.
    r.message = "保存:" + name + " 失败!";
    return r;
  }
  // The pane takes the text itself: read back from the file, the notes (which
  // end in no ';') would run together into one statement.
  r.ok = loadFormulaText(chart, pane, text);
  // The pane's file now points at the copy in the program directory.
  pane.FFileName = r.file.string();
  return r;
}

std::vector<ParamValue> paneParameters(const TChartPane& pane) { return parameterValues(pane); }

bool applyParameters(TGP& chart, TChartPane& pane, const std::vector<ParamValue>& rows) {
  // The text is rebuilt from pgs with the rows' values and goes through loadFormulaText, which
  // also redraws.
  const std::string text = withParameterValues(pane.pgs, rows);
  return loadFormulaText(chart, pane, text);
}

// --- the command set ---

namespace {

using Kind = ChartMenuEntry::Kind;

// Builds a Command entry; offeredAt stays Any and there are no children.
ChartMenuEntry command(ChartCommand c, std::string caption, int arg = 0, std::string shortcut = {}) {
  ChartMenuEntry e;
  e.item = {c, arg, std::move(caption), std::move(shortcut)};
  return e;
}
ChartMenuEntry separator() {
  ChartMenuEntry e;
  e.kind = Kind::Separator;
  return e;
}
ChartMenuEntry submenu(std::string title, std::vector<ChartMenuEntry> children) {
  ChartMenuEntry e;
  e.kind = Kind::Submenu;
  e.title = std::move(title);
  e.children = std::move(children);
  return e;
}

// Indexed by n - 1 in paneCountCaption.
constexpr const char* kCountNames[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};

// n % 10 maps 10 to "Alt+0" and leaves 1 … 9 unchanged.
std::string altDigit(int n) { return "Alt+" + std::to_string(n % 10); }

std::vector<ChartMenuEntry> buildPaneMenu() {
  using C = ChartCommand;
  std::vector<ChartMenuEntry> m{
      command(C::ShowNote, "指标用法注释"),
      command(C::AdjustParameters, "调整指标参数"),
      command(C::EditFormula, "修改指标公式"),
      command(C::RestoreDefault, "恢复默认指标"),
      command(C::LoadFormulaFile, "加载指标公式"),
      separator(),
      command(C::SaveRawData, "保存原始数据"),
      command(C::LoadRawData, "加载原始数据"),
      command(C::ExportText, "保存指标数据"),
      command(C::ExportExcel, "保存EXCEL"),
      command(C::ExportExcelAll, "保存全部EXCEL"),
      separator(),
      command(C::Switch, "高清图像", static_cast<int>(ChartSwitch::HighQuality)),
      command(C::Switch, "立体图", static_cast<int>(ChartSwitch::Bar3d)),
      command(C::SavePanePicture, "保存指标图像"),
      command(C::SaveWholePicture, "保存整个图像"),
      command(C::CopyPicture, "保存到粘贴板"),
      separator(),
  };
  const char* fills[] = {"取消渐变", "左到右", "右到左", "上到下", "下到上",
                         "左上到右下", "左下到右上", "右上到左下", "右下到左上", "中间扩散"};
  std::vector<ChartMenuEntry> fill;
  // The arg is the position in fills, which runChartCommand casts to BackStyle, so caption i names
  // BackStyle value i.
  for (int i = 0; i < 10; ++i) fill.push_back(command(C::Fill, fills[i], i));
  m.push_back(submenu("背景渐变", std::move(fill)));
  m.push_back(command(C::ForegroundColour, "前景色"));
  m.push_back(command(C::BackgroundColour, "背景色"));
  m.push_back(command(C::CancelBackground, "取消背景"));
  m.push_back(separator());
  m.push_back(command(C::BarStyle, "普通K线", ksBar));
  m.push_back(command(C::BarStyle, "美国线", ksAmericia));
  m.push_back(separator());
  const std::pair<const char*, ChartSwitch> parts[] = {
      {"显示光标", ChartSwitch::Cursor},          {"显示指标栏", ChartSwitch::TabBar},
      {"显示信息板", ChartSwitch::InfoBoard},     {"切换分时图", ChartSwitch::TimeSharing},
      {"分时全高", ChartSwitch::TimeSharingFullHeight}, {"分时全宽", ChartSwitch::TimeSharingFullWidth},
      {"显示上边", ChartSwitch::Top},             {"显示下边", ChartSwitch::Bottom},
      {"显示右边", ChartSwitch::Right},           {"显示左边", ChartSwitch::Left}};
  std::vector<ChartMenuEntry> switches;
  // Each switch's arg is its ChartSwitch value, which switchOn and setSwitch read back.
  for (auto [caption, which] : parts) switches.push_back(command(C::Switch, caption, static_cast<int>(which)));
  m.push_back(submenu("部分设置", std::move(switches)));
  ChartMenuEntry formulas;
  // A Formulas entry gets only its title here and no children.
  formulas.kind = Kind::Formulas;
  formulas.title = "技术指标";
  m.push_back(std::move(formulas));
  std::vector<ChartMenuEntry> counts;
  // Here the key goes into the item's shortcut field; the window menu below puts it into the
  // caption instead.
  for (int n = 1; n <= 10; ++n) counts.push_back(command(C::PaneCount, paneCountCaption(n), n, altDigit(n)));
  m.push_back(submenu("窗口个数", std::move(counts)));
  m.push_back(command(C::DeleteWindow, "删除窗口"));
  return m;
}

std::vector<ChartMenuEntry> buildWindowMenu() {
  using C = ChartCommand;
  std::vector<ChartMenuEntry> counts;
  // The window's items name their key in the caption; the keys belong to the chart.
  for (int n = 1; n <= 10; ++n) counts.push_back(command(C::PaneCount, paneCountCaption(n) + "  " + altDigit(n), n));
  counts.push_back(command(C::DeleteWindow, "删除窗口"));
  // Both restore items put every pane back (the chart's own menu keeps the
  // single-pane 恢复默认指标).
  return {submenu("窗口个数", std::move(counts)),
          submenu("当前指标", {command(C::RestoreAllDefaults, "恢复所有默认指标"),
                               command(C::RestoreAllDefaults, "恢复默认指标"),
                               command(C::EditFormula, "修改指标公式"), command(C::ShowNote, "指标用法注释"),
                               command(C::AdjustParameters, "调整指标参数")}),
          command(C::MultiPeriod, "多周期同列"), command(C::ExportExcel, "保存EXCEL")};
}

}  // namespace

const std::vector<ChartMenuEntry>& chartPaneMenu() {
  // The menu is built on the first call only. Later calls return the same vector, so item pointers
  // from findChartCommand stay valid.
  static const std::vector<ChartMenuEntry> menu = buildPaneMenu();
  return menu;
}

const std::vector<ChartMenuEntry>& chartWindowMenu() {
  static const std::vector<ChartMenuEntry> menu = buildWindowMenu();
  return menu;
}

const std::vector<ChartMenuEntry>& multiPeriodChartMenu() {
  // 恢复默认指标 puts every pane of that chart back.
  static const std::vector<ChartMenuEntry> menu{command(ChartCommand::RestoreAllDefaults, "恢复默认指标"),
                                                command(ChartCommand::DeleteWindow, "删除窗口")};
  return menu;
}

std::vector<ChartMenuEntry> chartOrderMenu(const std::vector<PriceMenuItem>& items) {
  // Each item's id becomes the arg that orderAtMenu hands back; offeredAt is copied onto the item
  // after it is built.
  std::vector<ChartMenuEntry> menu;
  for (const PriceMenuItem& i : items) {
    menu.push_back(command(ChartCommand::PlaceOrder, i.caption, i.id));
    menu.back().item.offeredAt = i.offeredAt;
  }
  return menu;
}

std::optional<double> menuPrice(const TGP& chart) {
  // The price is looked up where the menu opened, not at the pointer's present position.
  return TradePriceAt(chart.Scene(), chart.Pointer().menuX, chart.Pointer().menuY);
}

std::optional<OrderAtPrice> orderAtMenu(const TGP& chart, const ChartCommandItem& item) {
  // Example: an item with arg 7 and 12.34 under the menu gives {7, 12.34}.
  if (item.command != ChartCommand::PlaceOrder) return std::nullopt;
  const std::optional<double> price = menuPrice(chart);
  if (!price) return std::nullopt;
  return OrderAtPrice{item.arg, *price};
}

const std::vector<ChartMenuEntry>& chartLookMenu() {
  static const std::vector<ChartMenuEntry> menu{command(ChartCommand::BarStyle, "美国线", ksAmericia),
                                                command(ChartCommand::BarStyle, "蜡烛图", ksBar)};
  return menu;
}

std::string paneCountCaption(int n) {
  // Outside 1 … 10 the caption is empty.
  if (n < 1 || n > 10) return {};
  return std::string(kCountNames[n - 1]) + "个窗口";
}

ChartCommandItem paneCountKey(int digit) {
  // Digit 0 gives ten panes, with caption "十个窗口" and shortcut "Alt+0".
  const int n = digit == 0 ? 10 : digit;
  return {ChartCommand::PaneCount, n, paneCountCaption(n), altDigit(n)};
}

bool chartCommandEnabled(const TGP& chart, const ChartCommandItem& item) {
  // The time-sharing view has no pane count: its two panes stay.
  if (item.command == ChartCommand::PaneCount || item.command == ChartCommand::DeleteWindow)
    return !chart.Options().showTimeSharing;
  if (item.command == ChartCommand::PlaceOrder) return orderAtMenu(chart, item).has_value();
  return true;
}

bool chartCommandShown(const TGP& chart, const ChartCommandItem& item) {
  // Example: with a last close of 10.00, a price of 9.80 gives below = true, so only
  // BelowLastClose items show; exactly 10.00 shows only AtOrAboveLastClose items. Without an
  // order, a price or a last close, every item shows.
  const std::optional<OrderAtPrice> order = orderAtMenu(chart, item);
  const std::optional<double> last = chart.Scene().trades.lastClose;
  if (!order || !last || item.offeredAt == PriceSide::Any) return true;
  const bool below = order->price < *last;
  return below == (item.offeredAt == PriceSide::BelowLastClose);
}

bool chartCommandCheckable(const ChartCommandItem& item) { return item.command == ChartCommand::Switch; }

bool chartCommandChecked(const TGP& chart, const ChartCommandItem& item) {
  // Only Switch items can be checked; their arg names the switch.
  return chartCommandCheckable(item) && switchOn(chart, static_cast<ChartSwitch>(item.arg));
}

bool switchOn(const TGP& g, ChartSwitch which) {
  // The two time-sharing size switches live in Look() and the others in Options(); a value outside
  // the enum reads as off.
  switch (which) {
    case ChartSwitch::HighQuality: return g.Options().highQuality;
    case ChartSwitch::Bar3d: return g.Options().showBar3d;
    case ChartSwitch::Cursor: return g.Options().showCursor;
    case ChartSwitch::TabBar: return g.Options().showTabBar;
    case ChartSwitch::InfoBoard: return g.Options().showCurrentPane;
    case ChartSwitch::TimeSharing: return g.Options().showTimeSharing;
    case ChartSwitch::TimeSharingFullHeight: return g.Look().timeSharingFullHeight;
    case ChartSwitch::TimeSharingFullWidth: return g.Look().timeSharingFullWidth;
    case ChartSwitch::Top: return g.Options().showTopAxis;
    case ChartSwitch::Bottom: return g.Options().showBottomAxis;
    case ChartSwitch::Right: return g.Options().showRightAxis;
    case ChartSwitch::Left: return g.Options().showLeftAxis;
  }
  return false;
}

void setSwitch(TGP& g, ChartSwitch which, bool v) {
  switch (which) {
    case ChartSwitch::HighQuality: g.SetOption(&ChartOptions::highQuality, v); break;
    case ChartSwitch::Bar3d: g.SetOption(&ChartOptions::showBar3d, v); break;
    case ChartSwitch::Cursor: g.SetOption(&ChartOptions::showCursor, v); break;
    case ChartSwitch::TabBar: g.SetOption(&ChartOptions::showTabBar, v); break;
    case ChartSwitch::InfoBoard: g.SetOption(&ChartOptions::showCurrentPane, v); break;
    case ChartSwitch::TimeSharing: g.SetOption(&ChartOptions::showTimeSharing, v); break;
    // Look() fields are written directly, so the redraw is requested here.
    case ChartSwitch::TimeSharingFullHeight:
      g.Look().timeSharingFullHeight = v;
      g.ReDraw();
      break;
    case ChartSwitch::TimeSharingFullWidth:
      g.Look().timeSharingFullWidth = v;
      g.ReDraw();
      break;
    case ChartSwitch::Top: g.SetOption(&ChartOptions::showTopAxis, v); break;
    case ChartSwitch::Bottom: g.SetOption(&ChartOptions::showBottomAxis, v); break;
    case ChartSwitch::Right: g.SetOption(&ChartOptions::showRightAxis, v); break;
    case ChartSwitch::Left: g.SetOption(&ChartOptions::showLeftAxis, v); break;
  }
}

bool runChartCommand(TGP& chart, TChartPane& pane, const ChartCommandItem& item) {
  // The enabled check comes first, so PaneCount and DeleteWindow return false in the time-sharing
  // view, as do order items without a price.
  if (!chartCommandEnabled(chart, item)) return false;
  switch (item.command) {
    // Handled commands return true even when the load or restore inside them fails.
    case ChartCommand::RestoreDefault: restoreDefaultFormula(chart, pane); return true;
    case ChartCommand::RestoreAllDefaults: chart.Formulas().ReStoreWfc(); return true;
    case ChartCommand::LoadFormula: loadFormulaByName(chart, pane, item.caption); return true;
    case ChartCommand::Fill:
      chart.Look().fillStyle = static_cast<BackStyle>(item.arg);
      chart.ReDraw();
      return true;
    case ChartCommand::CancelBackground:
      chart.Look().fillStyle = wNone;
      chart.ReDraw();
      return true;
    case ChartCommand::BarStyle: chart.SetOption(&ChartOptions::barStyle, static_cast<TKStyple>(item.arg)); return true;
    case ChartCommand::Switch: {
      const auto which = static_cast<ChartSwitch>(item.arg);
      // A switch flips its current state.
      setSwitch(chart, which, !switchOn(chart, which));
      return true;
    }
    case ChartCommand::PaneCount: chart.SetTechWindows(item.arg); return true;
    case ChartCommand::DeleteWindow: chart.DeleteCurrentPane(); return true;
    case ChartCommand::Inert: return true;
    // Commands that need a dialog, a file or a picture fall here and return false.
    default: return false;
  }
}

TChartPane& currentCommandPane(TGP& chart) {
  // The volume pane is used only when it is the lines' current pane; anything else gives the price
  // pane.
  if (chart.Options().showTimeSharing)
    return chart.Lines().Current == &chart.FS_VOL() ? chart.FS_VOL() : chart.FS_Main();
  return chart.GS(chart.CURGS());
}

const ChartCommandItem* findChartCommand(const std::vector<ChartMenuEntry>& menu, std::string_view caption) {
  // The caption is trimmed once and compared exactly. The search goes depth-first through submenus
  // and returns the first match in menu order. Separator and Formulas entries are skipped, and
  // window-menu captions must include their "  Alt+n" part.
  const std::string want = trimmed(caption);
  for (const ChartMenuEntry& e : menu) {
    if (e.kind == Kind::Command && e.item.caption == want) return &e.item;
    if (e.kind == Kind::Submenu)
      if (const ChartCommandItem* hit = findChartCommand(e.children, want)) return hit;
  }
  return nullptr;
}

}  // namespace corvane
