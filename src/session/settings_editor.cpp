// The settings page (SettingsEditor): each control's change handler and the account initialisation.
#include <cmath>
#include <system_error>

#include "common/format.h"
#include "session/session.h"

namespace corvane {
namespace {
constexpr const char* kPercentWarning = "百分比模式不能超过100%";
}  // namespace

void SettingsEditor::SetBasePeriod(BasePeriod v) {
  session_.settings_.basePeriod = v;
  session_.instrumentLoader_.DataFilePath();
}

void SettingsEditor::SetStep(StepMode v) {
  session_.settings_.step = v;
  session_.instrumentLoader_.DataFilePath();
}

void SettingsEditor::SetMode(TrainingMode v) { session_.settings_.mode = v; }

void SettingsEditor::SetTips(bool shown) { session_.settings_.tips = shown; }

void SettingsEditor::SetFeeMode(FeeModel v) {
  session_.settings_.feeMode = v;
  if (!session_.blind_) session_.account_.nmode = v;  // a blind run keeps its neutral fees per lot
}

void SettingsEditor::SetStopMode(StopMode v) { session_.settings_.stopMode = v; }

static void storeDistance(double& into, const std::string& text, StopMode mode, MessageSink& sink) {
  into = strToFloatDef(text, 0);
  if (mode == StopMode::Percent && (into > 100 || into < 0)) sink.show(MessageKind::Refusal, kPercentWarning);
}

void SettingsEditor::SetStopDistance(const std::string& text) {
  storeDistance(session_.settings_.stopDistance, text, session_.settings_.stopMode, session_.sink_);
}

void SettingsEditor::SetTargetDistance(const std::string& text) {
  storeDistance(session_.settings_.targetDistance, text, session_.settings_.stopMode, session_.sink_);
}

void SettingsEditor::SetInitialFunds(const std::string& text) {
  session_.settings_.initialFunds = text;
  session_.writeInitialFunds();
}

void SettingsEditor::SetInitialBars(const std::string& text) {
  session_.settings_.initialBars = text;
  session_.writeInitialFunds();
}

void SettingsEditor::SetPlayInterval(const std::string& text) {
  session_.settings_.playInterval = text;
  session_.intervalMs_ = playIntervalMs(session_.settings_);
}

void SettingsEditor::SetShowHighLow(bool shown) {
  session_.settings_.showHighLow = shown;
  session_.chart_.SetOption(&ChartOptions::showHighLow, shown);
}

void SettingsEditor::SetShowDateCode(bool shown) {
  session_.settings_.showDateCode = shown;
  session_.chart_.SetOption(&ChartOptions::showBottomAxis, shown);
  session_.chart_.SetOption(&ChartOptions::showInstrument, shown);
  session_.chart_.ReDraw();
}

void SettingsEditor::SetSlippage(const std::string& text) {
  session_.settings_.slippage = text;
  session_.account_.huaPoint = strToIntDef(text, 0);
}

void SettingsEditor::SetSkin(int skin) {
  if (skin < 0 || skin > 2) return;
  session_.settings_.skin = skin;
  session_.writeUserValue("皮肤", std::to_string(skin));
}

std::string SettingsEditor::ArchiveInitialFunds() {
  if (session_.context_.currentArchive.empty()) return {};
  const auto row = session_.store_.LoadArchiveRow(session_.context_.currentArchive);
  if (!row) return {};
  // The column holds a number ("1000000.0"): shown as the funds box would hold it.
  const auto funds = parseDouble(row->ncszj);
  if (!funds) return std::string(trimBlanks(row->ncszj));
  return formatFixed(*funds, *funds == std::trunc(*funds) ? 0 : 2);
}

void SettingsEditor::InitialiseAccount(const Confirm& confirm) {
  if (!confirm || !confirm("账户初始化将删除所有资金记录！")) return;
  session_.account_.csh(strToFloatDef(session_.settings_.initialFunds, 0));
  session_.settings_.quantity.clear();
  session_.settings_.code = session_.instrumentLoader_.PickRandomCode();
  session_.settings_.barNumber = "1";
  const auto path = session_.instrumentLoader_.DataFilePath();  // also with no code: the chart follows the base period
  std::error_code ec;
  if (!session_.settings_.code.empty() && std::filesystem::is_regular_file(path, ec)) session_.instrumentLoader_.LoadRandomStart();
  session_.store_.ResetArchive(session_.context_.currentArchive, session_.settings_.initialFunds, "新建训练");
  session_.saveReplayState();  // the reset archive starts at the new random start
  session_.active_ = true;
  session_.positionMoved();
  session_.tickReplay_ = false;
  session_.tip("账户初始化成功！");
}

}  // namespace corvane
