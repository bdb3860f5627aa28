// SettingsEditor: the settings page of the main window as operations on a training
// session. Each setter acts at once as its control does (the account, the chart
// and config.ini follow), ArchiveInitialFunds reads the funds of the current
// archive and InitialiseAccount is "账户初始化". Reached through
// TrainingSession::settingsEditor(); the values themselves stay in
// TrainingSession::settings().
#pragma once

#include <functional>
#include <string>

#include "session/settings.h"
#include "trading/account.h"

namespace corvane {

class TrainingSession;

class SettingsEditor {
 public:
  using Confirm = std::function<bool(const std::string& question)>;

  explicit SettingsEditor(TrainingSession& session) : session_(session) {}
  SettingsEditor(const SettingsEditor&) = delete;
  SettingsEditor& operator=(const SettingsEditor&) = delete;

  void SetBasePeriod(BasePeriod v);
  void SetStep(StepMode v);
  void SetMode(TrainingMode v);
  void SetTips(bool shown);
  void SetFeeMode(FeeModel v);
  void SetStopMode(StopMode v);
  void SetStopDistance(const std::string& text);
  void SetTargetDistance(const std::string& text);
  void SetInitialFunds(const std::string& text);  // also writes "初始资金"
  void SetInitialBars(const std::string& text);   // writes "初始资金" too
  void SetPlayInterval(const std::string& text);
  void SetShowHighLow(bool shown);
  void SetShowDateCode(bool shown);
  // "滑点设置": the account trades with it from the next order on.
  void SetSlippage(const std::string& text);
  // "皮肤" (0 "传统", 1 "尊贵", 2 "高冷"): kept in config.ini at once.
  void SetSkin(int skin);
  // The initial funds of the current archive ("1000000", "2500.50"), empty when
  // there is no archive. The settings page shows it beside the funds
  // box, which is for the next account initialisation.
  std::string ArchiveInitialFunds();
  // "账户初始化": after the warning, a new start with the initial funds.
  void InitialiseAccount(const Confirm& confirm);

 private:
  TrainingSession& session_;
};

}  // namespace corvane
