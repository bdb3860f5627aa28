// ReplayControl: moving through the history of a training run. "下一K线" and
// "上一K线", positioning by bar number or date, the chart periods, automatic play
// and the time-sharing view with its tick replay, and the state a view shows of
// them. Reached through TrainingSession::replay(); it moves the replay clock it is
// given, marks the account from it, fills the chart with the revealed bars and has
// the order desk check the automatic stops and the margin call, so it can be
// built on its own over them.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "chart/tgp.h"
#include "market/price.h"
#include "session/session_links.h"
#include "session/settings.h"
#include "session/signals.h"

namespace corvane {

class MessageSink;
class OrderDesk;
class ReplayClock;
class TInstrumentTable;
class TqhAcount;

class ReplayControl {
 public:
  // Runs one step of a timer with its refusals said in the status bar instead of
  // a message box (the play goes on); empty: the step runs as it is.
  using StatusBarRoute = std::function<void(const std::function<void()>& step)>;
  // What the replay works on.
  struct Links {
    ReplayClock& clock;
    TGP& chart;
    OrderDesk& orderDesk;  // the automatic stops, the waiting orders, the margin call, the panel
    SessionSettings& settings;
    TqhAcount& account;  // marked at the present price; its code names the chart
    const bool& active;  // a training run is going on
    const std::optional<BlindRun>& blind;
    const TInstrumentTable& instruments;  // the instrument's name on the chart
    MessageSink& sink;  // errors reading the day's ticks
    const SessionCalls& calls;
    std::function<void()> onViewsFollow;  // the views hear the position moved
    StatusBarRoute inStatusBar;
  };
  explicit ReplayControl(const Links& links);
  ReplayControl(const ReplayControl&) = delete;
  ReplayControl& operator=(const ReplayControl&) = delete;

  // --- steps and positioning ---
  void NextBar();       // "下一K线", by the step setting's period (stepPeriod)
  void NextBar(TWeekStyle stepSize);
  void StepBar();       // the replay part of one step
  void StepBar(TWeekStyle stepSize);
  void StepBack();      // "上一K线"
  void PositionToBar(); // "确定" of the bar-number box (settings().barNumber)
  void PositionToDate(const std::string& dateText);
  // "确定" of the date positioning: the picker's date in the format box's pattern.
  void PositionToPickedDate(int year, int month, int day, const std::string& pattern);

  // --- periods and the chart ---
  void ShowPeriod(int ratio);
  void RedrawChart();
  void ClearChart();
  // A period item of the menus or the toolbar: chart period, then ShowPeriod(ratio).
  void SwitchPeriod(TWeekStyle zhouQi, int ratio);
  // The same with the ratio the period table gives over the base data (日线: 240
  // over 1-minute data, 1 over daily data), whichever route chose the period.
  // False, and nothing changes, for a period not offered over the base data.
  bool SwitchPeriod(TWeekStyle zhouQi);
  // The chart back on the base period (a new instrument or base).
  void ShowBasePeriod();
  // The period the window shows, as its last SwitchPeriod passed it in. The replay
  // never reads the chart: only the step size and the play's signals follow this.
  TWeekStyle shownPeriod() const { return shownPeriod_; }
  int shownRatio() const { return shownRatio_; }
  // The period one step completes ("步长"): the base period, or with "当前周期" the
  // period shown.
  TWeekStyle stepPeriod() const;

  // --- automatic play and the time-sharing view ---
  void TogglePlay();         // "播放" / "暂停"
  void AutoPlayTick();       // one tick of the automatic-play timer
  void ToggleTimeSharing();  // the time-sharing view on or off
  void LeaveTimeSharing();   // toolbar button that only leaves the view
  void TickReplayTick();     // one tick of the tick-replay timer
  void ToggleTickReplay();   // Space in the chart: pauses or resumes the tick replay

  // What automatic play's signals are read from: while it plays, the program on
  // the chart's main pane and the period shown when it started (switching the
  // period or the formula on the chart changes nothing of a play under way, and
  // the play steps by the step size it started with); otherwise the main pane's
  // program and the period shown now.
  SignalProgram signalProgram() const;
  TWeekStyle signalPeriod() const;

  // --- state read by a view ---
  // The newest bar is shown whole (false: only its open, the two-step mode's first half).
  bool wholeBar() const;
  bool autoPlayOn() const { return autoPlay_; }
  bool tickReplayOn() const { return tickReplay_; }
  const std::string& playCaption() const { return playCaption_; }
  int intervalMs() const { return intervalMs_; }
  int tickIntervalMs() const { return intervalMs(); }  // both timers share the interval
  int Tickindex() const { return FTickindex; }
  const Arrtick& ticks() const { return ticks_; }
  bool timeSharingShown() const { return timeSharing_; }

  // --- what the loader, the settings and the session ask of the replay ---
  // The replay position changed other than by a step: a time-sharing view shows
  // the day up to the new present, then the views hear of it.
  void positionMoved();
  // The chart takes the revealed bars of the period shown (and the instrument's name).
  void fillChart();
  void forgetTicks() { ticks_.clear(); }  // new bars: the day's ticks are read again
  void showBarView() { showTimeSharing(false); }
  // The timers' interval from the settings' play interval.
  void readPlayInterval();
  void stopTickReplay() { tickReplay_ = false; }

 private:
  // The view mode into the chart; the session reads it back from here only.
  void showTimeSharing(bool on);
  // "今天已经收盘" with a position over a minute chart stops the play.
  void checkEndOfDay();
  // The time-sharing view and its tick replay (run.cpp).
  bool dayGoesOn() const;
  bool tickReplayCanGoOn() const;
  bool timeSharingInStep();
  void showDayTicks();
  void drawTick(const rtick& t, bool append, bool repaint);
  void refillBehindView(int outsideBefore);
  void replayMinute();
  void nextDayInTimeSharing();
  void watchMinute(int outsideBefore, bool newMinute);

  SignalProgram mainPaneProgram() const;
  void autoPlayStep();  // one tick of automatic play, its refusals in the status bar
  // Marks the account at the clock's present price.
  void settle();
  // Every move of the replay is refused while a position or an order is open.
  bool locked();
  void inStatusBar(const std::function<void()>& step);

  ReplayClock& clock_;
  TGP& chart_;
  OrderDesk& orderDesk_;
  SessionSettings& settings_;
  TqhAcount& account_;
  const bool& active_;
  const std::optional<BlindRun>& blind_;
  const TInstrumentTable& instruments_;
  MessageSink& sink_;
  const SessionCalls& calls_;
  std::function<void()> onViewsFollow_;
  StatusBarRoute inStatusBar_;
  bool timeSharing_ = false;
  struct Play {
    SignalProgram program;
    TWeekStyle period = wsmin1;  // the signals'
    TWeekStyle step = wsmin1;    // the steps'
  };
  std::optional<Play> play_;  // as the play started; kept after it stops, used only while it runs
  TWeekStyle shownPeriod_ = wsmin1;
  int shownRatio_ = 1;  // base bars per shown bar (stepping back wants the base period)
  bool autoPlay_ = false;
  bool tickReplay_ = false;
  std::string playCaption_ = "播放";
  int intervalMs_ = 1000;
  int FTickindex = 0;
  Arrtick ticks_;
  int ticksDrawn_ = 0;  // ticks handed to the time-sharing view since it was emptied
};

}  // namespace corvane
