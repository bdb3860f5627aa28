// The pane commands behind the chart's pop-up menu, without any window: file
// names of the exports, raw data save and load, the default indicator of a
// pane, an edited formula written to its pane, the usage notes and the
// parameter rows. A window asks, shows the answer and calls these.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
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

// --- The chart's command set ---
// Every command the chart offers: its own pop-up menu, the menus of the nine
// multi-period charts and the main window's pop-up menu, menu items and keys
// are all built from these entries. A window performs a command by its entry,
// never by its caption.

enum class ChartCommand : std::uint8_t {
  ShowNote,            // 指标用法注释 (current pane)
  AdjustParameters,    // 调整指标参数
  EditFormula,         // 修改指标公式
  RestoreDefault,      // 恢复默认指标: the pane under the mouse
  RestoreAllDefaults,  // every pane back to its default indicator
  LoadFormulaFile,     // 加载指标公式
  LoadFormula,         // one formula of the selected group (技术指标); the caption is its name
  SaveRawData,
  LoadRawData,
  ExportText,
  ExportExcel,
  ExportExcelAll,
  SavePanePicture,
  SaveWholePicture,
  CopyPicture,
  Fill,  // arg: BackStyle
  ForegroundColour,
  BackgroundColour,
  CancelBackground,
  BarStyle,  // arg: TKStyple
  Switch,    // arg: ChartSwitch
  PaneCount,  // arg: 1..10
  DeleteWindow,
  MultiPeriod,  // 多周期同列 (the window shows the view)
  PlaceOrder,   // 在此价格买入限价… (arg: the id the window gave the item): the window asks the order at the price under the menu
  Inert,        // an item without effect
};

// The chart's display switches of the pop-up menu ("高清图像", "立体图" and "部分设置").
enum class ChartSwitch : std::uint8_t {
  HighQuality, Bar3d, Cursor, TabBar, InfoBoard, TimeSharing, TimeSharingFullHeight, TimeSharingFullWidth,
  Top, Bottom, Right, Left,
};

// Where the price under the menu must lie, against the last close, for an item
// at a price to be offered.
enum class PriceSide : std::uint8_t { Any, BelowLastClose, AtOrAboveLastClose };

struct ChartCommandItem {
  ChartCommand command = ChartCommand::Inert;
  int arg = 0;
  std::string caption;
  std::string shortcut;  // e.g. "Alt+1"; empty: none
  PriceSide offeredAt = PriceSide::Any;  // PlaceOrder
};

struct ChartMenuEntry {
  enum class Kind : std::uint8_t {
    Command,
    Separator,
    Submenu,
    Formulas,  // filled when it opens: one LoadFormula item per formula of the selected group
  };
  Kind kind = Kind::Command;
  ChartCommandItem item;                 // Command
  std::string title;                     // Submenu, Formulas
  std::vector<ChartMenuEntry> children;  // Submenu
};

// The chart's own pop-up menu, in its order.
const std::vector<ChartMenuEntry>& chartPaneMenu();
// The main window's pop-up menu over the chart after its "周期切换": "窗口个数"
// (with "删除窗口"), "当前指标", "多周期同列" and "保存EXCEL" (the table of the
// pane under the menu, as the chart's own menu writes it).
const std::vector<ChartMenuEntry>& chartWindowMenu();
// A multi-period chart's chart items after its periods and layouts.
const std::vector<ChartMenuEntry>& multiPeriodChartMenu();
// The main window's "外观" items of the bar style ("美国线", "蜡烛图").
const std::vector<ChartMenuEntry>& chartLookMenu();
// An item at the price under the menu as the window names it: its caption, the
// id it gets back (orderAtMenu) and the side of the last close it is offered at.
// The chart knows nothing of orders; the session gives the items (OrderMenuItems).
struct PriceMenuItem {
  std::string caption;
  int id = 0;
  PriceSide offeredAt = PriceSide::Any;
};
// The main window's items at the price under the menu, one PlaceOrder item each, in their order.
std::vector<ChartMenuEntry> chartOrderMenu(const std::vector<PriceMenuItem>& items);

// The price under the point where the pop-up menu opened (chart.Pointer().menuX
// and menuY) when it lies in the plotting area of the price pane, rounded to
// the decimals of its closes (see trade_line_scene.h); none elsewhere.
std::optional<double> menuPrice(const TGP& chart);
// The order a PlaceOrder item places: the item's id and the price under the
// menu; none when the item is not an order item or there is no price there.
struct OrderAtPrice {
  int id = 0;
  double price = 0;
};
std::optional<OrderAtPrice> orderAtMenu(const TGP& chart, const ChartCommandItem& item);

// "一个窗口" … "十个窗口" (n = 1..10).
std::string paneCountCaption(int n);
// The pane count of the key Alt+digit: Alt+1 … Alt+9 give 1 … 9, Alt+0 gives 10.
ChartCommandItem paneCountKey(int digit);

// Whether a command can be performed now: the pane count is not changed (no
// pane count, no pane deleted) while the time-sharing view is shown; an order
// item needs a price under the menu; everything else always.
bool chartCommandEnabled(const TGP& chart, const ChartCommandItem& item);
// Whether an item is offered at all: an order item when the price under the
// menu lies on its side of the last close (offeredAt); without a price all order
// items show, disabled. Every other item always.
bool chartCommandShown(const TGP& chart, const ChartCommandItem& item);
// Whether an item shows a check box, and whether it is checked (the switches).
bool chartCommandCheckable(const ChartCommandItem& item);
bool chartCommandChecked(const TGP& chart, const ChartCommandItem& item);

bool switchOn(const TGP& chart, ChartSwitch which);
void setSwitch(TGP& chart, ChartSwitch which, bool on);

// Performs a command that needs no window on `pane` (the pane under the
// mouse). False when it is disabled or needs a window (dialogs, questions,
// files asked for, pictures, the multi-period view).
bool runChartCommand(TGP& chart, TChartPane& pane, const ChartCommandItem& item);

// The pane the commands act on when no pane was under the mouse: in the
// time-sharing view its volume pane when that is current, else its price pane;
// otherwise the current pane of the group.
TChartPane& currentCommandPane(TGP& chart);

// The item with this caption (trimmed) in a menu and its submenus; null when
// there is none. For scripts and tests: the windows hold their entries.
const ChartCommandItem* findChartCommand(const std::vector<ChartMenuEntry>& menu, std::string_view caption);

}  // namespace corvane
