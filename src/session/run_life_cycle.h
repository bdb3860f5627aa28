// RunLifeCycle: the life of a training run around the replay. The local login
// for tools and tests, the first start-up, system initialisation (xtcsh) and exit
// (xttc), the closing question, the archives of the runs: new, resume, stop and
// delete, and blind training. Reached through TrainingSession::lifeCycle(); it
// works on the objects and the other parts it is given.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "session/session_links.h"
#include "session/settings.h"

namespace corvane {

class ArchiveStore;
class FormulaCatalogue;
class InstrumentLoader;
class MessageSink;
class OrderDesk;
class ReplayClock;
class ReplayControl;
class SettingsEditor;
class TGP;
class TInstrumentTable;
class TqhAcount;
struct ArchiveContext;

class RunLifeCycle {
 public:
  // Asks a Yes/No (or OK/Cancel) question; true for Yes/OK.
  using Confirm = std::function<bool(const std::string& question)>;

  struct Links {
    ReplayClock& clock;
    TqhAcount& account;
    SessionSettings& settings;
    ArchiveContext& context;
    ArchiveStore& store;
    TGP& chart;  // its configuration "Main" and the bottom axis
    TInstrumentTable& instruments;
    MessageSink& sink;  // errors of the files read and written
    std::optional<BlindRun>& blind;  // set when a blind run starts or resumes, cleared when it ends
    bool& active;  // a training run is going on
    OrderDesk& orderDesk;
    ReplayControl& replay;
    InstrumentLoader& instrumentLoader;
    SettingsEditor& settingsEditor;
    const SessionCalls& calls;
    const FormulaCatalogue* catalogue;  // "自动测试" of a blind run's score card; null: the default
  };
  explicit RunLifeCycle(const Links& links);
  RunLifeCycle(const RunLifeCycle&) = delete;
  RunLifeCycle& operator=(const RunLifeCycle&) = delete;

  // --- start-up and shut-down ---
  // The program logs in through the account service (net::LoginService in
  // net/loginservice.h, which fills context() and picks the archive). This is the
  // same local part without the service and without a password, for tools, tests
  // and benchmarks only: user name and login key, sxf.db and log.mt3 created when
  // missing, the user's archive picked or made.
  bool LoginWithoutService(const std::string& typedName);
  // The first show of the main window: instrument table, xtcsh, ApplyContract,
  // LoadCurrent. An archive that holds no instrument and no range yet (a new
  // user's first archive) starts like "随机训练": the configured code (a random one
  // for a new user) at a random start with the initial bars, and the archive keeps it.
  void Startup();
  // System initialisation (also "重置" of the archive list).
  void xtcsh();
  // System exit (also "保存设置"): the user's settings and the archive state.
  void xttc();
  void SaveSettings();  // "保存设置": xttc, then "设置保存成功！"
  // The closing question: with an open position "您还未清仓,确定要退出吗？ ".
  std::string CloseQuestion() const;
  // After a confirmed close: the chart configuration "Main" is saved.
  void Shutdown();

  // --- the archives of the runs ---
  // "开启新训练" of the new-training-run window. With a position open `confirm` is
  // asked first (declined: nothing changes; accepted: closed at the current price).
  void NewTraining(const std::string& funds, const std::string& memo, const Confirm& confirm);
  void ResumeArchive(const std::string& archiveId);
  // "结束训练". With a position open `confirm` is asked first: declined (or no
  // confirm) nothing changes; accepted, the position is closed at the current price,
  // then the archive keeps the final state and is marked finished.
  void StopTraining(const Confirm& confirm = {});
  bool DeleteArchive(const std::string& archiveId);  // "删除" of the archive list
  // "重新训练" of the archive list: a new archive with the initial funds of archive
  // `archiveId`, over the same bars (its data file, loaded at the rows it was
  // loaded at), to trade the stretch again by hand; the old archive stays as it
  // is. With a position open `confirm` is asked first (as for a new archive).
  // Refused with a message for a blind archive, one that never loaded bars, and
  // during a blind run. True when the new run stands on the stretch.
  bool TrainAgain(const std::string& archiveId, const Confirm& confirm);

  // --- blind training ("盲训") ---
  // A new archive on a random instrument at a random start, disguised until the
  // run ends: the instrument shows as "？？？", the days are made up and the prices
  // scaled so the first close reads 1000 (fees and margins in proportion). Nothing
  // the run shows or writes names the instrument or a real date. False when no
  // data file could be loaded (the run is then an ordinary one).
  bool StartBlindTraining(const std::string& funds, const std::string& memo, const Confirm& confirm);
  // The score card kept with archive `archiveId` when its blind run ended; none
  // for other archives.
  std::optional<std::string> BlindScore(const std::string& archiveId);

  // --- state read by a view ---
  // Start-up loaded a fresh archive at a random start (see Startup).
  bool startedFresh() const;
  bool stopEnabled() const;  // "结束训练" while a run is active
  bool newEnabled() const;   // "开启新训练" while none is

  // The account and the replay position into the current archive, so a restart
  // resumes exactly here (with the reveal phase of the newest bar).
  void saveReplayState();
  // The rows the instrument was just loaded at, kept with the archive.
  void keepLoadedRows();
  // The bars just loaded disguised with the blind run's mask (nothing when not blind).
  void disguiseBars();

 private:
  void startFreshArchive();
  // What the change handlers of the controls do when start-up fills them.
  void applyLoadedSettings();
  // Before the run leaves the archive an open position is closed at the current
  // price, once the trader agrees. False: it stays open.
  bool closeBeforeLeaving(const Confirm& confirm, const char* question);
  // The rows kept by keepLoadedRows for archive `archiveId` ({-1, -1}: none).
  std::pair<int, int> loadedRows(const std::string& archiveId);
  // The end of a blind run: the score card kept, the bars shown as they are.
  void revealBlindRun();
  std::string signalComparison(const BlindRun& run, double funds);

  ReplayClock& clock_;
  TqhAcount& account_;
  SessionSettings& settings_;
  ArchiveContext& context_;
  ArchiveStore& store_;
  TGP& chart_;
  TInstrumentTable& instruments_;
  MessageSink& sink_;
  std::optional<BlindRun>& blind_;
  bool& active_;
  OrderDesk& orderDesk_;
  ReplayControl& replay_;
  InstrumentLoader& instrumentLoader_;
  SettingsEditor& settingsEditor_;
  const SessionCalls& calls_;
  const FormulaCatalogue* catalogue_;
  bool freshArchive_ = false;  // the resumed archive holds no instrument and no range
  std::string phaseSavedFor_;  // archive whose reveal phase was saved last, and that phase
  bool phaseSaved_ = false;
  bool startedFresh_ = false;
};

}  // namespace corvane
