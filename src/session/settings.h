// The settings page of a training run as plain values, and their place in the
// user's section of config.ini.
#pragma once

#include <string>
#include <string_view>

#include "trading/account.h"

namespace corvane {

class IniFile;

enum class BasePeriod { Minute = 0, Day = 1 };        // "一分钟", "日线"
enum class StepMode { Base = 0, Current = 1 };        // "基础周期", "当前周期"
enum class TrainingMode { TwoStep = 0, ClosePrice = 1 };  // "二踢脚", "收盘价"
enum class StopMode { Points = 0, Percent = 1 };      // "按点位", "按百分比"

// Values as the boxes hold them: texts where the box is a free text, else the choice.
// The defaults are those of a first start (no section in config.ini).
struct SessionSettings {
  std::string barNumber = "1";       // edtksh, "当前行"
  std::string code;                  // the code box edtgpdm
  BasePeriod basePeriod = BasePeriod::Minute;
  bool drawingTools = true;          // "划线工具"
  std::string initialFunds = "10000";  // cbbCszj
  std::string initialBars = "300";     // cbbCsk
  FeeModel feeMode = FeeModel::pze;  // rgjffs: "按手收费" or "按成交额(1：1w)"
  bool showHighLow = false;          // rghigh item 0
  bool showDateCode = true;          // rgDate item 0
  std::string playInterval = "10";   // edtbfjg, tenths of a second
  bool tips = false;                 // rgtips item 0
  StepMode step = StepMode::Current;
  TrainingMode mode = TrainingMode::ClosePrice;
  StopMode stopMode = StopMode::Points;
  double stopDistance = 100;         // edtSzsd, "止损点"
  double targetDistance = 100;       // edtSzyd, "止盈点"
  std::string slippage = "0";        // edthdvalue, "滑点"
  std::string stopPrice = "0";       // edtzsj, "止损价"
  std::string targetPrice = "0";     // edtzyj, "止盈价" (not stored)
  bool autoStops = false;            // "自动盈损"
  std::string quantity = "0";        // edtqhmmsl, "买卖数量"
  int techWindows = 3;               // "ntec": chart panes
  int skin = 0;                      // "皮肤": 0 "传统", 1 "尊贵", 2 "高冷"
  bool keyOrderMarks = false;        // "快捷键下单标记": Ctrl+B/S/Z draw trade marks
  double trailingDistance = 0;       // "移动止损" distance (0: off)
  bool trailingPercent = false;      // the distance is in percent of the price
  double breakEvenPoints = 0;        // "保本": profit in points that moves the stop to the entry (0: off)
  std::string riskPercent = "1";     // "风险%" box
};

// Reads the user's section (missing keys give the defaults above). The code is left
// empty when the key is missing: the caller picks a random one.
SessionSettings readUserSettings(const IniFile& ini, std::string_view section);
// Writes every stored key of the user's section (not "当前行"), and
// [系统设置] "账户名称" = section. `code` is the code to store.
void writeUserSettings(IniFile& ini, std::string_view section, const SessionSettings& s,
                       const std::string& code);

// Play interval in milliseconds: the integer in the box (1 when not one) x 100.
int playIntervalMs(const SessionSettings& s);

}  // namespace corvane
