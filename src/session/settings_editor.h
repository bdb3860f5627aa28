// SettingsEditor: the settings page of the main window as operations on a training
// session. Each setter acts at once as its control does (the account, the chart
// and config.ini follow), ArchiveInitialFunds reads the funds of the current
// archive and InitialiseAccount is "账户初始化". Reached through
// TrainingSession::settingsEditor(); the values themselves stay in
// TrainingSession::settings(), which the editor is given with what follows them.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/messages.h"
#include "session/session_links.h"
#include "session/settings.h"
#include "trading/account.h"

namespace corvane {

class ArchiveStore;
class InstrumentLoader;
class ReplayControl;
class TGP;
struct ArchiveContext;

class SettingsEditor {
 public:
  using Confirm = std::function<bool(const std::string& question)>;

  struct Links {
    SessionSettings& settings;
    TqhAcount& account;
    TGP& chart;
    const ArchiveContext& context;
    ArchiveStore& store;
    MessageSink& sink;  // the percent warning
    const std::optional<BlindRun>& blind;
    bool& active;  // "账户初始化" starts a run
    InstrumentLoader& instrumentLoader;
    ReplayControl& replay;
    const SessionCalls& calls;
  };
  explicit SettingsEditor(const Links& links)
      : settings_(links.settings),
        account_(links.account),
        chart_(links.chart),
        context_(links.context),
        store_(links.store),
        sink_(links.sink),
        blind_(links.blind),
        active_(links.active),
        instrumentLoader_(links.instrumentLoader),
        replay_(links.replay),
        calls_(links.calls) {}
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
  SessionSettings& settings_;
  TqhAcount& account_;
  TGP& chart_;
  const ArchiveContext& context_;
  ArchiveStore& store_;
  MessageSink& sink_;
  const std::optional<BlindRun>& blind_;
  bool& active_;
  InstrumentLoader& instrumentLoader_;
  ReplayControl& replay_;
  const SessionCalls& calls_;
};

}  // namespace corvane
