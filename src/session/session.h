// TrainingSession: everything a training run does, without windows. It owns the
// replay series, the fee lookup, the account, the archive store and the chart
// model and holds the settings as plain values. The operations live in its parts,
// each keeping its own state (the desk its orders and panel texts, the replay its
// play and ticks, the life cycle its archive flags, the loader its codes). The
// parts are given the objects they work on and the session's calls
// (session_links.h):
//   replay()            ReplayControl     steps, positioning, periods, play, time-sharing
//   orderDesk()         OrderDesk         orders, buttons, marks, automatic stops, signals
//   lifeCycle()         RunLifeCycle      login, start-up, save and close, the archives
//   instrumentLoader()  InstrumentLoader  data file, contract, loading an instrument
//   settingsEditor()    SettingsEditor    the settings page's controls, "账户初始化"
// The session itself keeps the main window's key table (WindowKeyDown) over the
// parts. A view (or a script) calls these operations and reads the state back.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chart/tgp.h"
#include "common/messages.h"
#include "market/blind.h"
#include "market/instruments.h"
#include "market/replay_clock.h"
#include "market/tstock.h"
#include "session/instrument_loader.h"
#include "session/keys.h"
#include "session/order_desk.h"
#include "session/replay_control.h"
#include "session/run_life_cycle.h"
#include "session/settings.h"
#include "session/session_links.h"
#include "session/settings_editor.h"
#include "trading/account.h"
#include "trading/archive.h"
#include "trading/sxf.h"

namespace corvane {

// A short note for the status bar (keyboard orders show no message box): `text`
// is shown for `showMs` milliseconds. `serial` grows with every note, so a view
// tells a repeated text from the one it already shows.
struct StatusNote {
  std::string text;
  int showMs = 0;
  std::uint64_t serial = 0;
};

// The status-bar note of a close by "自动盈损": "止损平仓 多单 1 手，价格 3500，盈亏
// -500.00" ("止盈平仓" for the target); `profit` is the closes' profit before fees.
std::string AutoStopNote(bool target, double longLots, double shortLots, double price, double profit);

// A blind run's data file as its archive keeps it ("盲训:" + the path hidden), and
// back; none for the file of an ordinary archive.
std::string BlindArchiveFile(const std::filesystem::path& file);
// The contract every blind run trades on, the same for every instrument.
Rsxf BlindContract();
std::optional<std::filesystem::path> BlindFileOf(const std::string& archivedFile);

// The date picker's date formatted with the pattern typed in the date format box:
// "yyyy"/"yy" year, "mm"/"m" month, "dd"/"d" day (case-insensitive); text in single
// or double quotes and every other character is copied. Empty pattern: "yyyymmdd".
std::string formatPickedDate(int year, int month, int day, std::string_view pattern);

struct SessionOptions {
  const FormulaCatalogue* catalogue = nullptr;  // null: the default catalogue
  std::vector<std::string> mainFormulas;        // main formula group of the tab bar
  std::function<std::chrono::system_clock::time_point()> clock;  // null: the system clock
  // Seed of every random choice of the run (codes and start rows); none: from the clock.
  std::optional<std::uint64_t> seed;
};

class TrainingSession {
 public:
  using Options = SessionOptions;
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  // Saves a picture of the whole chart to the given file (the renderer's SaveToBmpAll).
  using Snapshot = std::function<bool(const std::filesystem::path& file)>;
  // Asks a Yes/No (or OK/Cancel) question; true for Yes/OK.
  using Confirm = std::function<bool(const std::string& question)>;

  // Messages go to `sink`: tips only while the tips flag is on, refusals and errors always.
  explicit TrainingSession(MessageSink& sink, Options options = Options());
  ~TrainingSession();
  TrainingSession(const TrainingSession&) = delete;
  TrainingSession& operator=(const TrainingSession&) = delete;

  // --- owned objects ---
  // The replay's bars as revealed (time moves through replay()).
  const Tstock& stock() const { return clock_.series(); }
  const ReplayClock& clock() const { return clock_; }
  TSxf& fees() { return sxf_; }
  TqhAcount& account() { return account_; }
  const TqhAcount& account() const { return account_; }
  ArchiveContext& context() { return context_; }
  ArchiveStore& archive() { return store_; }
  TGP& chart() { return chart_; }
  TInstrumentTable& instruments() { return instruments_; }
  SessionSettings& settings() { return settings_; }
  const SessionSettings& settings() const { return settings_; }

  // --- hooks a view provides ---
  Snapshot snapshot;                     // picture of each order; none: no file is written
  std::function<void()> onPositionMoved; // the replay position changed (multi-period redraw)
  // The one change notification: called after a timer tick (the replay's
  // AutoPlayTick, TickReplayTick) changed what the views show, including the timers'
  // own state (autoPlayOn, tickReplayOn, intervalMs). Calls a view makes itself are
  // not notified: the view re-reads the state after each call.
  std::function<void()> onChanged;
  // Every status-bar note as it is made (one step may make several: a fill, then
  // a stop); a view showing only the newest reads statusNote() instead.
  std::function<void(const std::string& text)> onNote;

  // Where a refusal is shown. By default in a message box (the sink): the
  // answer to a button, a menu item or a window. While a RefusalRoute lives its
  // refusals go elsewhere instead, never to both: the keys and the timers' steps
  // say them in the status bar (a box would stop the typing or the play), and a
  // window may show them itself (the order window, under its fields).
  class RefusalRoute {
   public:
    // `to` empty: the status bar.
    explicit RefusalRoute(TrainingSession& session, std::function<void(const std::string&)> to = {});
    ~RefusalRoute();
    RefusalRoute(const RefusalRoute&) = delete;
    RefusalRoute& operator=(const RefusalRoute&) = delete;

   private:
    TrainingSession& session_;
    std::function<void(const std::string&)> previous_;
  };

  // Chart errors (a pane's indicator failed) go to the message sink and to every
  // listener added here. The session owns chart().OnError: a view listens here
  // instead of replacing it. Returns an id for RemoveChartErrorListener.
  using ChartErrorListener = std::function<void(const std::string& error)>;
  int AddChartErrorListener(ChartErrorListener listener);
  void RemoveChartErrorListener(int id);

  // --- keys ---
  // Space in the chart: the tick replay in the time-sharing view, "播放" / "暂停"
  // (automatic play) in the bar view.
  void SpaceInChart();

  // The main window's shortcut keys while its key preview is on (the entry fields
  // of the trading, positioning and settings pages and the open lookup panel turn
  // it off; the code box does not). Ctrl+B, Ctrl+S, Ctrl+Z and Ctrl+N act here and
  // any key with Ctrl refreshes the trading panel; without Ctrl or Alt and with the
  // multi-period window hidden a letter or digit opens the lookup panel, Page Down
  // is "下一K线" (bar view only), Backspace and Page Up "上一K线"; Esc closes a
  // shown multi-period window. `ch` is the key's character (keypad digits as digits).
  WindowKeyResult WindowKeyDown(WindowKey key, char ch, bool ctrl, bool alt, bool multiPeriodShown);

  // --- parts ---
  // The settings page's setters, the archive's initial funds and "账户初始化".
  SettingsEditor& settingsEditor() { return settingsEditor_; }
  // Orders, order buttons and keys, trade marks, signal trading, the panel refresh.
  OrderDesk& orderDesk() { return orderDesk_; }
  // Steps, positioning, periods, automatic play and the time-sharing view.
  ReplayControl& replay() { return replay_; }
  const ReplayControl& replay() const { return replay_; }
  // The instrument: its data file, contract, loading and the code box and lookup list.
  InstrumentLoader& instrumentLoader() { return instrumentLoader_; }
  const InstrumentLoader& instrumentLoader() const { return instrumentLoader_; }
  // Login, start-up, save and close, and the archives: new, resume, stop, delete.
  RunLifeCycle& lifeCycle() { return lifeCycle_; }
  const RunLifeCycle& lifeCycle() const { return lifeCycle_; }

  // --- state read by a view ---
  bool active() const { return active_; }
  // A blind run is going on: the instrument, the dates and the price level are disguised.
  bool blind() const { return blind_.has_value(); }
  bool twoStepMode() const { return settings_.mode == TrainingMode::TwoStep; }
  bool tips() const { return settings_.tips; }
  const std::string& positionText() const { return orderDesk_.positionText(); }
  ProfitColour positionColour() const { return orderDesk_.positionColour(); }
  const StatusNote& statusNote() const { return statusNote_; }

 private:
  void tip(const std::string& text);
  void refuse(const std::string& text);
  void note(const std::string& text, int showMs = kStatusNoteMs);  // status bar note
  void changed();
  void chartError(const std::string& error);
  void positionMoved() { replay_.positionMoved(); }
  void saveReplayState() { lifeCycle_.saveReplayState(); }
  void writeInitialFunds();
  void writeUserValue(const char* key, const std::string& value);
  void writeUserValues(const SessionCalls::UserValues& values);
  void writeExitPrices();
  std::chrono::system_clock::time_point now() const;
  SessionCalls makeCalls();

  MessageSink& sink_;
  Options options_;
  std::optional<BlindRun> blind_;  // a blind run: its mask, the instrument and its data file
  std::mt19937_64 rng_;  // every random choice of the run
  ReplayClock clock_;
  TSxf sxf_;
  TqhAcount account_;
  ArchiveContext context_;
  ArchiveStore store_;
  TGP chart_;
  TInstrumentTable instruments_;
  SessionSettings settings_;

  bool active_ = false;
  StatusNote statusNote_;
  std::function<void(const std::string&)> refusalRoute_;  // see RefusalRoute; empty: the sink
  std::vector<std::pair<int, ChartErrorListener>> chartErrorListeners_;
  int nextListenerId_ = 1;
  const SessionCalls calls_ = makeCalls();
  OrderDesk orderDesk_{{account_, settings_, clock_, chart_, context_, store_, active_, calls_,
                        [this] { return std::pair{replay_.signalProgram(), replay_.signalPeriod()}; }}};
  ReplayControl replay_{{clock_, chart_, orderDesk_, settings_, account_, active_, blind_, instruments_, sink_, calls_,
                         [this] {
                           if (onPositionMoved) onPositionMoved();
                         },
                         [this](const std::function<void()>& step) {
                           const RefusalRoute toStatusBar(*this);
                           step();
                         }}};
  InstrumentLoader instrumentLoader_{{settings_, account_, sxf_, clock_, chart_, instruments_, rng_, blind_,
                                      orderDesk_, replay_, calls_}};
  SettingsEditor settingsEditor_{{settings_, account_, chart_, context_, store_, sink_, blind_, active_,
                                  instrumentLoader_, replay_, calls_}};
  RunLifeCycle lifeCycle_{{clock_, account_, settings_, context_, store_, chart_, instruments_, sink_, blind_, active_,
                           orderDesk_, replay_, instrumentLoader_, settingsEditor_, calls_, options_.catalogue}};
};

}  // namespace corvane
