// The settings page (SettingsEditor): each control's change handler and the account initialisation.
#include <cmath>
#include <system_error>

#include "common/format.h"
#include "chart/tgp.h"
#include "session/instrument_loader.h"
#include "session/replay_control.h"
#include "session/settings_editor.h"
#include "trading/archive.h"

namespace corvane {
namespace {
constexpr const char* kPercentWarning = "百分比模式不能超过100%";
}  // namespace

// DataFilePath is called again after the period changes. Its returned path is not used here: the
// call is made for what it does when the base period or step changes, as in InitialiseAccount.
void SettingsEditor::SetBasePeriod(BasePeriod v) {
  settings_.basePeriod = v;
  instrumentLoader_.DataFilePath();
}

void SettingsEditor::SetStep(StepMode v) {
  settings_.step = v;
  instrumentLoader_.DataFilePath();
}

void SettingsEditor::SetMode(TrainingMode v) { settings_.mode = v; }

void SettingsEditor::SetTips(bool shown) { settings_.tips = shown; }

void SettingsEditor::SetFeeMode(FeeModel v) {
  settings_.feeMode = v;
  if (!blind_) account_.nmode = v;  // a blind run keeps its neutral fees per lot
}

void SettingsEditor::SetStopMode(StopMode v) { settings_.stopMode = v; }

// Text that does not parse stores 0. In percent mode a value outside 0..100 is still stored, and
// the warning goes straight to the sink as a refusal, not through a RefusalRoute; "150" keeps 150.
// The check uses the stop mode in force now, and SetStopMode does not recheck distances already
// stored.
static void storeDistance(double& into, const std::string& text, StopMode mode, MessageSink& sink) {
  into = strToFloatDef(text, 0);
  if (mode == StopMode::Percent && (into > 100 || into < 0)) sink.show(MessageKind::Refusal, kPercentWarning);
}

void SettingsEditor::SetStopDistance(const std::string& text) {
  storeDistance(settings_.stopDistance, text, settings_.stopMode, sink_);
}

void SettingsEditor::SetTargetDistance(const std::string& text) {
  storeDistance(settings_.targetDistance, text, settings_.stopMode, sink_);
}

void SettingsEditor::SetInitialFunds(const std::string& text) {
  settings_.initialFunds = text;
  calls_.writeUserValue("初始资金", settings_.initialFunds);
}

void SettingsEditor::SetInitialBars(const std::string& text) {
  settings_.initialBars = text;
  calls_.writeUserValue("初始资金", settings_.initialFunds);
}

// The text is stored first because readPlayInterval reads it from the settings.
void SettingsEditor::SetPlayInterval(const std::string& text) {
  settings_.playInterval = text;
  replay_.readPlayInterval();
}

void SettingsEditor::SetShowHighLow(bool shown) {
  settings_.showHighLow = shown;
  chart_.SetOption(&ChartOptions::showHighLow, shown);
}

// One flag drives both the bottom axis and the instrument label, followed by a full redraw.
void SettingsEditor::SetShowDateCode(bool shown) {
  settings_.showDateCode = shown;
  chart_.SetOption(&ChartOptions::showBottomAxis, shown);
  chart_.SetOption(&ChartOptions::showInstrument, shown);
  chart_.ReDraw();
}

void SettingsEditor::SetSlippage(const std::string& text) {
  settings_.slippage = text;
  // The account takes the slippage as an integer, 0 when the text does not parse.
  account_.huaPoint = strToIntDef(text, 0);
}

void SettingsEditor::SetSkin(int skin) {
  // Out-of-range skins are ignored: nothing is stored or written.
  if (skin < 0 || skin > 2) return;
  settings_.skin = skin;
  calls_.writeUserValue("皮肤", std::to_string(skin));
}

// Returns empty when no archive is selected or its row is missing. "1000000.0" shows as "1000000"
// and 2500.5 as "2500.50"; text that is not a number is shown trimmed.
std::string SettingsEditor::ArchiveInitialFunds() {
  if (context_.currentArchive.empty()) return {};
  const auto row = store_.LoadArchiveRow(context_.currentArchive);
  if (!row) return {};
  // The column holds a number ("1000000.0"): shown as the funds box would hold it.
  const auto funds = parseDouble(row->ncszj);
  if (!funds) return std::string(trimBlanks(row->ncszj));
  return formatFixed(*funds, *funds == std::trunc(*funds) ? 0 : 2);
}

void SettingsEditor::InitialiseAccount(const Confirm& confirm) {
  // Without a confirm hook, or on No, nothing changes.
  if (!confirm || !confirm("账户初始化将删除所有资金记录！")) return;
  // The account restarts with the funds in the box (0 when the box is not a number). The code is
  // picked at random and the run restarts at bar 1.
  account_.csh(strToFloatDef(settings_.initialFunds, 0));
  settings_.quantity.clear();
  settings_.code = instrumentLoader_.PickRandomCode();
  settings_.barNumber = "1";
  const auto path = instrumentLoader_.DataFilePath();  // also with no code: the chart follows the base period
  std::error_code ec;
  // Loading happens only with a code and an existing regular data file. A filesystem error left in
  // ec just skips the load, and the archive is reset either way.
  if (!settings_.code.empty() && std::filesystem::is_regular_file(path, ec)) instrumentLoader_.LoadRandomStart();
  store_.ResetArchive(context_.currentArchive, settings_.initialFunds, "新建训练");
  calls_.saveReplayState();  // the reset archive starts at the new random start
  // From here the run counts as active. The views then follow the new position, any tick replay is
  // stopped, and the tip shows only while tips are on.
  active_ = true;
  calls_.positionMoved();
  replay_.stopTickReplay();
  calls_.tip("账户初始化成功！");
}

}  // namespace corvane
