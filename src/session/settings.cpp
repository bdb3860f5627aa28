/*
 * Moves the settings page's values between a SessionSettings and one user section of config.ini.
 * readUserSettings fills each field from its key and falls back to the struct's first-start
 * defaults when a key is missing. writeUserSettings puts the values back under the same keys with
 * the same encodings, so a read after a write returns the stored fields. Radio groups pass through
 * readChoice, and several flags are kept as item indexes where 0 means on. playIntervalMs turns
 * the stored interval text into the timer's milliseconds.
 */
#include "session/settings.h"

#include <algorithm>
#include <cstdint>

#include "common/format.h"
#include "common/ini.h"

namespace corvane {
namespace {

// The one key written outside the user's section.
constexpr const char* kSystemSection = "系统设置";

// A radio group stored as its item index: item 0 or 1, anything else the default.
int readChoice(const IniFile& ini, std::string_view section, std::string_view key, int def) {
  const int v = ini.readInteger(section, key, def);
  return v == 0 || v == 1 ? v : def;
}

}  // namespace

SessionSettings readUserSettings(const IniFile& ini, std::string_view section) {
  SessionSettings s;
  s.barNumber = ini.readString(section, "当前行", "1");
  s.code = ini.readString(section, "股票代码", "");
  s.basePeriod = static_cast<BasePeriod>(readChoice(ini, section, "周期", 0));
  s.drawingTools = ini.readBool(section, "划线工具", true);
  s.initialFunds = ini.readString(section, "初始资金", "10000");
  s.initialBars = ini.readString(section, "初始K", "300");
  s.feeMode = static_cast<FeeModel>(readChoice(ini, section, "计费方式", 1));
  // Stored as the item index, where 0 means shown. The default 1 reads as false, which matches the
  // struct default; 日期 (default 0, true) and tips work the same way.
  s.showHighLow = readChoice(ini, section, "高低点", 1) == 0;
  s.showDateCode = readChoice(ini, section, "日期", 0) == 0;
  s.playInterval = ini.readString(section, "播放间隔", "10");
  s.tips = readChoice(ini, section, "tips", 1) == 0;
  s.step = static_cast<StepMode>(readChoice(ini, section, "步长", 1));
  s.mode = static_cast<TrainingMode>(readChoice(ini, section, "etj", 1));
  s.stopMode = static_cast<StopMode>(readChoice(ini, section, "nSetYS", 0));
  s.stopDistance = ini.readFloat(section, "nSetzs", 100);
  s.targetDistance = ini.readFloat(section, "nSetzy", 100);
  s.stopPrice = ini.readString(section, "止损价", "0");
  // The target is kept with the stop: an open position resumes with both of its exits.
  s.targetPrice = ini.readString(section, "止盈价", "0");
  s.autoStops = ini.readBool(section, "自动盈损", false);
  s.techWindows = ini.readInteger(section, "ntec", 3);
  // Slippage and skin are kept too, so a restart trades and looks as saved.
  s.slippage = ini.readString(section, "滑点", "0");
  const int skin = ini.readInteger(section, "皮肤", 0);
  // Only skins 0 to 2 are accepted; any other number falls back to 0.
  s.skin = skin >= 0 && skin <= 2 ? skin : 0;
  s.keyOrderMarks = ini.readBool(section, "快捷键下单标记", false);
  // Negative or unparseable text gives 0, which turns the feature off; 保本 below is handled the
  // same way.
  s.trailingDistance = std::max(0.0, strToFloatDef(ini.readString(section, "移动止损", "0"), 0));
  s.trailingPercent = ini.readBool(section, "移动止损按百分比", false);
  s.breakEvenPoints = std::max(0.0, strToFloatDef(ini.readString(section, "保本", "0"), 0));
  s.riskPercent = ini.readString(section, "风险%", "1");
  s.quantity = ini.readString(section, "买卖数量", "0");
  return s;
}

void writeUserSettings(IniFile& ini, std::string_view section, const SessionSettings& s,
                       const std::string& code) {
  // Keys go under the names readUserSettings reads, and the three display flags use the same
  // inverted 0/1 encoding.
  ini.writeString(kSystemSection, "账户名称", section);
  ini.writeString(section, "股票代码", code);
  ini.writeInteger(section, "周期", static_cast<int>(s.basePeriod));
  ini.writeString(section, "初始资金", s.initialFunds);
  ini.writeString(section, "初始K", s.initialBars);
  ini.writeBool(section, "划线工具", s.drawingTools);
  ini.writeInteger(section, "计费方式", static_cast<int>(s.feeMode));
  ini.writeInteger(section, "高低点", s.showHighLow ? 0 : 1);
  ini.writeInteger(section, "日期", s.showDateCode ? 0 : 1);
  ini.writeString(section, "播放间隔", s.playInterval);
  ini.writeInteger(section, "步长", static_cast<int>(s.step));
  ini.writeInteger(section, "tips", s.tips ? 0 : 1);
  ini.writeInteger(section, "etj", static_cast<int>(s.mode));
  ini.writeInteger(section, "ntec", s.techWindows);
  ini.writeInteger(section, "nSetYS", static_cast<int>(s.stopMode));
  ini.writeFloat(section, "nSetzs", s.stopDistance);
  ini.writeFloat(section, "nSetzy", s.targetDistance);
  ini.writeString(section, "止损价", s.stopPrice);
  ini.writeString(section, "止盈价", s.targetPrice);
  ini.writeBool(section, "自动盈损", s.autoStops);
  ini.writeString(section, "滑点", s.slippage);
  ini.writeInteger(section, "皮肤", s.skin);
  ini.writeBool(section, "快捷键下单标记", s.keyOrderMarks);
  ini.writeString(section, "移动止损", formatNum(s.trailingDistance));
  ini.writeBool(section, "移动止损按百分比", s.trailingPercent);
  ini.writeString(section, "保本", formatNum(s.breakEvenPoints));
  ini.writeString(section, "风险%", s.riskPercent);
  ini.writeString(section, "买卖数量", s.quantity);
}

// "10" gives 1000 ms, and text that is not an integer counts as 1, giving 100 ms. Clamping to plus
// or minus 20,000,000 tenths keeps the product within int (at most 2,000,000,000). Negative values
// are not rejected.
int playIntervalMs(const SessionSettings& s) {
  auto n = parseInt(s.playInterval);
  const std::int64_t tenths = n ? *n : 1;
  return static_cast<int>(std::clamp<std::int64_t>(tenths, -20000000, 20000000) * 100);
}

}  // namespace corvane
