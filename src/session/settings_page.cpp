// The settings page: each control's change handler and the account initialisation.
#include <cmath>
#include <system_error>

#include "common/format.h"
#include "session/session.h"

namespace corvane {
namespace {
constexpr const char* kPercentWarning = "百分比模式不能超过100%";
}  // namespace

void TrainingSession::SetBasePeriod(BasePeriod v) {
  settings_.basePeriod = v;
  // Called for its effect only; the returned path is dropped, as in SetStep.
  DataFilePath();
}

void TrainingSession::SetStep(StepMode v) {
  settings_.step = v;
  DataFilePath();
}

void TrainingSession::SetMode(TrainingMode v) { settings_.mode = v; }

void TrainingSession::SetTips(bool shown) { settings_.tips = shown; }

void TrainingSession::SetFeeMode(FeeModel v) {
  settings_.feeMode = v;
  account_.nmode = v;
}

void TrainingSession::SetStopMode(StopMode v) { settings_.stopMode = v; }

// Text that doesn't read as a number stores 0. In percent mode an out-of-range value is still
// stored, and the refusal is only shown: "150" keeps 150 and warns.
static void storeDistance(double& into, const std::string& text, StopMode mode, MessageSink& sink) {
  into = strToFloatDef(text, 0);
  if (mode == StopMode::Percent && (into > 100 || into < 0)) sink.show(MessageKind::Refusal, kPercentWarning);
}

void TrainingSession::SetStopDistance(const std::string& text) {
  // The check uses the stop mode current at typing time; changing the mode later does not recheck
  // either distance.
  storeDistance(settings_.stopDistance, text, settings_.stopMode, sink_);
}

void TrainingSession::SetTargetDistance(const std::string& text) {
  storeDistance(settings_.targetDistance, text, settings_.stopMode, sink_);
}

void TrainingSession::SetInitialFunds(const std::string& text) {
  settings_.initialFunds = text;
  writeInitialFunds();
}

void TrainingSession::SetInitialBars(const std::string& text) {
  settings_.initialBars = text;
  writeInitialFunds();
}

void TrainingSession::SetPlayInterval(const std::string& text) {
  settings_.playInterval = text;
  // The interval in milliseconds is recomputed from the whole settings, so it follows the stored
  // text.
  intervalMs_ = playIntervalMs(settings_);
}

void TrainingSession::SetShowHighLow(bool shown) {
  settings_.showHighLow = shown;
  chart_.SetShowHighLow(shown);
}

void TrainingSession::SetShowDateCode(bool shown) {
  settings_.showDateCode = shown;
  chart_.SetShowBottom(shown);
  chart_.SetShowCode(shown);
  chart_.ReDraw();
}

void TrainingSession::SetSlippage(const std::string& text) {
  settings_.slippage = text;
  // The account takes the integer reading of the text; text that fails to parse gives 0 slippage.
  account_.huaPoint = strToIntDef(text, 0);
}

void TrainingSession::SetSkin(int skin) {
  // An out-of-range skin is ignored: neither stored nor written to config.ini.
  if (skin < 0 || skin > 2) return;
  settings_.skin = skin;
  writeUserValue("皮肤", std::to_string(skin));
}

std::string TrainingSession::ArchiveInitialFunds() {
  if (context_.currentArchive.empty()) return {};
  const auto row = store_.LoadArchiveRow(context_.currentArchive);
  if (!row) return {};
  // The column holds a number ("1000000.0"): shown as the funds box would hold it.
  const auto funds = parseDouble(row->ncszj);
  // A column that isn't a number is shown as stored, only trimmed.
  if (!funds) return std::string(trimBlanks(row->ncszj));
  // Whole amounts drop decimals: 1000000.0 gives "1000000", while 2500.5 gives "2500.50".
  return formatFixed(*funds, *funds == std::trunc(*funds) ? 0 : 2);
}

void TrainingSession::InitialiseAccount(const Confirm& confirm) {
  // A missing confirm callback counts as a refusal, so nothing changes.
  if (!confirm || !confirm("账户初始化将删除所有资金记录！")) return;
  account_.csh(strToFloatDef(settings_.initialFunds, 0));
  settings_.quantity.clear();
  settings_.code = PickRandomCode();
  settings_.barNumber = "1";
  const auto path = DataFilePath();  // also with no code: the chart follows the base period
  std::error_code ec;
  // A load happens only when a code was picked and its data file exists. Otherwise the account is
  // reset without a new start.
  if (!settings_.code.empty() && std::filesystem::is_regular_file(path, ec)) LoadRandomStart();
  // The archive is reset with the funds text as typed, not its parsed value.
  store_.ResetArchive(context_.currentArchive, settings_.initialFunds, "新建训练");
  saveReplayState();  // the reset archive starts at the new random start
  active_ = true;
  positionMoved();
  tickReplay_ = false;
  tip("账户初始化成功！");
}

}  // namespace corvane
