// The replay: steps, step back, positioning, periods, automatic play and the
// time-sharing tick replay, and the life of a training run.
#include <algorithm>
#include <cmath>
#include <optional>
#include <system_error>

#include "chart/chart_feed.h"
#include "common/format.h"
#include "common/paths.h"
#include "session/periods.h"
#include "session/session.h"
#include "session/signals.h"

namespace corvane {
namespace {

// The reveal phase (the whole-bar flag) as the archive keeps it.
constexpr const char* kWholeBarValue = "整根K线";

// Bars of a period older than the chart window.
int outsideWindow(std::size_t bars) {
  return bars > kChartWindowBars ? static_cast<int>(bars - kChartWindowBars) : 0;
}

}  // namespace

ReplayControl::ReplayControl(const Links& links)
    : clock_(links.clock),
      chart_(links.chart),
      orderDesk_(links.orderDesk),
      settings_(links.settings),
      account_(links.account),
      active_(links.active),
      blind_(links.blind),
      instruments_(links.instruments),
      sink_(links.sink),
      calls_(links.calls),
      onViewsFollow_(links.onViewsFollow),
      inStatusBar_(links.inStatusBar) {}

void ReplayControl::settle() { settleAccount(account_, clock_); }

void ReplayControl::inStatusBar(const std::function<void()>& step) {
  if (inStatusBar_)
    inStatusBar_(step);
  else
    step();
}

void ReplayControl::positionMoved() {
  // Any other move of the replay (step back, positioning, a new instrument) while
  // the time-sharing view is shown: the view shows the day up to the new present.
  if (timeSharingShown() && !timeSharingInStep()) {
    showDayTicks();
    tickReplay_ = tickReplay_ && tickReplayCanGoOn();
  }
  if (onViewsFollow_) onViewsFollow_();
}

void ReplayControl::fillChart() {
  // The main pane's title names the instrument: set when another one is loaded
  // (the chart keeps it while its data is replaced).
  const std::string& code = account_.scode;
  if (chart_.Options().hideDates != blind_.has_value()) {
    ChartOptions options = chart_.Options();
    options.hideDates = blind_.has_value();
    chart_.SetOptions(options);
  }
  if (!code.empty() && chart_.Options().instrumentCode != code) {
    ChartOptions options = chart_.Options();
    options.instrumentCode = code;
    options.instrumentName = blind_ ? code : code + " " + instruments_.NameOf(code);
    chart_.SetOptions(options);
  }
  FillChart(chart_, clock_, shownPeriod());
}

void settleAccount(TqhAcount& account, const ReplayClock& clock) {
  // The present price belongs to the replay, not to the period the chart shows;
  // the time-sharing view's newest tick is that same minute.
  const auto price = clock.presentPrice();
  if (!price) return;
  // Funds read back from an archive are valued at the newest revealed bar's close
  // (see saveReplayState): while only its open is shown, that close is taken
  // first, so the mark at the open moves the money from there.
  if (account.jsj() <= 0 && !clock.wholeNewest()) account.Setjsj(clock.series().CurValue().Sps);
  account.Settle(*price);
}

void ReplayControl::showTimeSharing(bool on) {
  timeSharing_ = on;
  chart_.SetOption(&ChartOptions::showTimeSharing, on);
}

void ReplayControl::ClearChart() {
  chart_.Data().Clear();
  ticksDrawn_ = 0;
  tickReplay_ = false;
}

void ReplayControl::ShowPeriod(int ratio) {
  showTimeSharing(false);
  if (clock_.series().fcount <= 0) {
    calls_.refuse("尚未载入！");
    return;
  }
  shownRatio_ = ratio;
  chart_.BeginUpdate();
  ClearChart();
  fillChart();
  orderDesk_.GetCondition();
  chart_.EndUpdate();
}

void ReplayControl::RedrawChart() {
  if (clock_.series().fcount <= 0) {
    calls_.refuse("尚未载入！");
    return;
  }
  ClearChart();
  chart_.BeginUpdate();
  fillChart();
  orderDesk_.GetCondition();
  chart_.EndUpdate();
  positionMoved();
}

void ReplayControl::SwitchPeriod(TWeekStyle zhouQi, int ratio) {
  // Only the view changes: the present, the account and the orders stay as they are.
  shownPeriod_ = zhouQi;
  chart_.SetOption(&ChartOptions::period, zhouQi);
  ShowPeriod(ratio);
}

void ReplayControl::ShowBasePeriod() {
  shownPeriod_ = basePeriodOf(settings_.basePeriod);
  shownRatio_ = 1;
  chart_.SetOption(&ChartOptions::period, shownPeriod_);
}

TWeekStyle ReplayControl::stepPeriod() const {
  return settings_.step == StepMode::Base ? basePeriodOf(settings_.basePeriod) : shownPeriod_;
}

bool ReplayControl::SwitchPeriod(TWeekStyle zhouQi) {
  const std::optional<int> ratio = periodRatio(settings_.basePeriod, zhouQi);
  if (!ratio) return false;
  SwitchPeriod(zhouQi, *ratio);
  return true;
}

void ReplayControl::checkEndOfDay() {
  const Price current = clock_.series().CurValue();
  const Price next = clock_.series().PNext().value_or(current);
  if (next.Srq != current.Srq && shownPeriod() < wsMin120 && account_.zcc() > 0 &&
      settings_.basePeriod == BasePeriod::Minute && settings_.tips) {
    playCaption_ = "播放";
    autoPlay_ = false;
    calls_.tip("今天已经收盘，请注意是否要隔夜！");
  }
}

void ReplayControl::StepBar() { StepBar(stepPeriod()); }

void ReplayControl::StepBar(TWeekStyle stepSize) {
  const auto step =
      clock_.Advance(stepSize, basePeriodOf(settings_.basePeriod), settings_.mode == TrainingMode::TwoStep);
  if (!step) {
    autoPlay_ = false;
    playCaption_ = "播放";
    calls_.refuse("已到数据最新时间，请补充数据包！");
    return;
  }
  // The chart shows the revealed bar; the refresh marks the account at it, once.
  ShowPeriod(shownRatio_);
  // The pending orders and the position's exits meet every revealed base bar in
  // turn; a fill leaves the account at its price, so it is marked again.
  if (orderDesk_.watchStep(step->before, step->secondHalf)) settle();
  checkEndOfDay();
  if (orderDesk_.marginCall()) settle();  // the closes leave the account at its settlement price
  orderDesk_.showCondition();
}

void ReplayControl::NextBar() { NextBar(stepPeriod()); }

void ReplayControl::NextBar(TWeekStyle stepSize) {
  if (!active_) {
    calls_.refuse("请开始训练！");
    return;
  }
  if (timeSharing_) {
    // The view moves by days: the bar view behind it shows days.
    shownPeriod_ = wsDay;
    shownRatio_ = periodRatio(settings_.basePeriod, wsDay).value_or(1);
    chart_.SetOption(&ChartOptions::period, wsDay);
    if (clock_.series().Blast() && clock_.wholeNewest())
      calls_.refuse("数据已到最后，请更新数据！");
    else
      nextDayInTimeSharing();
  } else {
    // The user lines follow their bars as the oldest bars leave the chart window.
    const int before = outsideWindow(clock_.bars(shownPeriod_).size());
    StepBar(stepSize);
    const int after = outsideWindow(clock_.bars(shownPeriod_).size());
    if (after > before) chart_.Lines().ShiftMainPane(before - after);
  }
  positionMoved();
  calls_.saveReplayState();
}

void ReplayControl::StepBack() {
  if (locked()) return;
  if (clock_.series().startrow >= clock_.series().lastrow()) {
    calls_.refuse("当前已到数据最前方！");
  } else if (shownRatio_ == 1) {
    clock_.StepBack();
    fillChart();
    calls_.saveReplayState();
  } else {
    calls_.refuse("请切换到基础周期再回退！");
  }
  positionMoved();
  orderDesk_.GetCondition();
}

void ReplayControl::PositionToBar() {
  if (locked()) return;
  const int a = strToIntDef(settings_.barNumber, 1);
  if (a > clock_.series().fcount - 1 || a <= 0) {
    calls_.refuse("当前行大于最大行" + std::to_string(clock_.series().fcount));
  } else {
    clock_.JumpTo(a - 1);
    fillChart();
    orderDesk_.GetCondition();  // the price shown is the close as drawn, not a hidden one
    calls_.saveReplayState();
  }
  positionMoved();
}

void ReplayControl::PositionToDate(const std::string& dateText) {
  if (clock_.series().fcount == 0) return;
  if (locked()) return;
  const double d = strToFloatDef(dateText, 0);
  if (const auto first = clock_.FirstRowOf(d)) {
    ClearChart();
    // The bars up to the one before the date's first bar are revealed, and the
    // revealed range follows: a restart resumes here, and the next step reveals
    // that date. On the file's first bar that bar is shown (no bar before it).
    clock_.JumpTo(std::max(0, *first - 1));
    RedrawChart();
    calls_.saveReplayState();
    calls_.tip("已找到当前日期" + dateText);
  } else {
    calls_.refuse("没找到当前日期" + dateText);
  }
}

void ReplayControl::PositionToPickedDate(int year, int month, int day, const std::string& pattern) {
  PositionToDate(formatPickedDate(year, month, day, pattern));
}

std::string formatPickedDate(int year, int month, int day, std::string_view pattern) {
  if (pattern.empty()) pattern = "yyyymmdd";
  auto two = [](int v) {
    std::string t = std::to_string(v);
    if (t.size() < 2) t.insert(t.begin(), '0');
    return t;
  };
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  std::string out;
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = lower(pattern[i]);
    std::size_t run = 1;
    while (i + run < pattern.size() && lower(pattern[i + run]) == c) ++run;
    if (c == '\'' || c == '"') {  // quoted text up to the closing quote
      const std::size_t close = pattern.find(pattern[i], i + 1);
      const std::size_t end = close == std::string_view::npos ? pattern.size() : close;
      out.append(pattern.substr(i + 1, end - i - 1));
      i = close == std::string_view::npos ? end : end + 1;
      continue;
    }
    if (c == 'y') {
      // "yy" (or one "y") gives two digits, three and more the whole year.
      out += run <= 2 ? two(year % 100) : std::to_string(year);
    } else if (c == 'm' || c == 'd') {
      // Month and day names are not offered: longer runs give two digits too.
      const int v = c == 'm' ? month : day;
      out += run == 1 ? std::to_string(v) : two(v);
    } else {
      out.append(pattern.substr(i, run));
    }
    i += run;
  }
  return out;
}

// --- automatic play and the time-sharing replay ---

SignalProgram ReplayControl::mainPaneProgram() const {
  // The one thing taken from the chart: which program the trader put on its main
  // pane. Its values are never read there: the session runs the program itself.
  const TChartPane& main = chart_.K_Main();
  return SignalProgram{main.program, main.pg1, main.pgs, main.pg, main.catalogue};
}

SignalProgram ReplayControl::signalProgram() const {
  return autoPlay_ && play_ ? play_->program : mainPaneProgram();
}

TWeekStyle ReplayControl::signalPeriod() const { return autoPlay_ && play_ ? play_->period : shownPeriod_; }

void ReplayControl::TogglePlay() {
  readPlayInterval();
  autoPlay_ = !autoPlay_;
  if (autoPlay_) play_ = Play{mainPaneProgram(), shownPeriod_, stepPeriod()};
  playCaption_ = autoPlay_ ? "暂停" : "播放";
}

void ReplayControl::AutoPlayTick() {
  inStatusBar([this] { autoPlayStep(); });  // the play goes on without a box
  calls_.changed();  // every way out of a tick tells the views
}

void ReplayControl::autoPlayStep() {
  if (!active_) {
    autoPlay_ = false;
    return;
  }
  // The box's lots, 1 when it holds no number; a part of a lot or none above 0 is
  // refused by the account when a signal trades, and said in the status bar.
  double qty = strToFloatDef(settings_.quantity, 1);
  // The play as it started: a stop within this tick (the day's close) does not
  // change what its last signals are read from.
  if (!play_) play_ = Play{mainPaneProgram(), shownPeriod_, stepPeriod()};
  const Play& play = *play_;  // only TogglePlay replaces it
  if (auto cw = orderDesk_.signalValue("cw", play.program, play.period)) {
    qty = std::trunc(account_.openableLots * *cw);
    settings_.quantity = formatNum(qty);
  }
  if (timeSharing_) {
    autoPlay_ = false;
    return;
  }
  NextBar(play.step);
  orderDesk_.SignalTrade(qty, play.program, play.period);
}

// The time-sharing view shows the ticks (1-minute bars) of the current day up to
// the present and never beyond it. Each tick of the replay reveals the next base
// bar of the day as a step does, so the bar view behind the view, the account and
// the archive follow it; leaving the view shows the bars up to the minute reached.

// The next hidden base bar belongs to the day of the newest revealed one.
bool ReplayControl::dayGoesOn() const {
  const auto next = clock_.series().PNext();
  return next && next->Srq == clock_.series().CurValue().Srq;
}

// The replay moves the run: only an active run, and only while the day has a bar
// to reveal (or the newest bar, shown at its open, still has its close to show).
bool ReplayControl::tickReplayCanGoOn() const { return active_ && (!clock_.wholeNewest() || dayGoesOn()); }

// The view's newest tick is the present bar as the bar view shows it.
bool ReplayControl::timeSharingInStep() {
  const std::vector<Price>& m1 = clock_.series().Bars(wsmin1);
  const int drawnCount = ticksDrawn_;
  if (m1.empty() || ticks_.empty()) return m1.empty() && ticks_.empty() && drawnCount == 0;
  const rtick& t = ticks_.back();
  const Price& m = m1.back();
  return t.ndate == m.Srq && t.ntime == m.Ssj && t.close == (clock_.wholeNewest() ? m.Sps : m.Spk) &&
         drawnCount == static_cast<int>(ticks_.size());
}

void ReplayControl::drawTick(const rtick& t, bool append, bool repaint) {
  if (append) ++ticksDrawn_;
  chart_.Data().AddTickValue("time", t.ntime, append, false);
  chart_.Data().AddTickValue("close", t.close, append, false);
  chart_.Data().AddTickValue("amount", t.amount, append, false);
  chart_.Data().AddTickValue("vol", t.vol, append, repaint);
}

// The current day's revealed ticks drawn at once. A newest bar the bar view shows
// at its open only shows its open here too.
void ReplayControl::showDayTicks() {
  ticks_ = GetFsTick(clock_.series(), 0, sink_);
  if (!clock_.wholeNewest() && !ticks_.empty()) ticks_.back().close = clock_.series().Bars(wsmin1).back().Spk;
  // The day's length is not known before its close: the previous day's gives the
  // scale, and the view widens when this day runs longer.
  std::size_t positions = ticks_.size();
  if (clock_.series().Bars(wsDay).size() >= 2) positions = std::max(positions, GetFsTick(clock_.series(), 1, sink_).size());
  chart_.SetOption(&ChartOptions::timeSharingPoints, static_cast<int>(positions));
  chart_.SetOption(&ChartOptions::prevClose, Pzuoshou(clock_.series()).Sps);
  chart_.FS_Main().ClearBars();  // the ticks go, the price indicator stays
  ticksDrawn_ = 0;
  for (std::size_t i = 0; i < ticks_.size(); ++i) drawTick(ticks_[i], true, i + 1 == ticks_.size());
  FTickindex = static_cast<int>(ticks_.size());
}

// The bar view behind the time-sharing view takes the newly revealed bars; its user
// lines follow their bars as the oldest leave the chart window.
void ReplayControl::refillBehindView(int outsideBefore) {
  fillChart();
  const int after = outsideWindow(clock_.bars(shownPeriod()).size());
  if (after > outsideBefore) chart_.Lines().ShiftMainPane(outsideBefore - after);
}

// One tick of the replay: the next base bar of the day, or the close of the newest
// bar shown at its open, with what a step does to the account and the archive.
void ReplayControl::replayMinute() {
  const int before = outsideWindow(clock_.bars(shownPeriod()).size());
  const bool newMinute = clock_.wholeNewest();
  if (newMinute)
    clock_.RevealNextRow(true);
  else
    clock_.RevealClose();
  refillBehindView(before);
  const Price& m = clock_.series().Bars(wsmin1).back();
  const rtick t{m.Srq, m.Ssj, m.Sps, m.Scje, m.Scjl};
  const bool sameMinute = !ticks_.empty() && ticks_.back().ndate == t.ndate && ticks_.back().ntime == t.ntime;
  if (sameMinute)
    ticks_.back() = t;
  else
    ticks_.push_back(t);
  drawTick(t, !sameMinute, true);
  if (static_cast<int>(ticks_.size()) > chart_.Options().timeSharingPoints)
    chart_.SetOption(&ChartOptions::timeSharingPoints, static_cast<int>(ticks_.size()));
  FTickindex = static_cast<int>(ticks_.size());
  settle();  // at the minute's close
  checkEndOfDay();
  orderDesk_.marginCall();
  // The minute's own range: the chart behind the view may show whole days, whose
  // range holds prices from before the position was opened.
  if (orderDesk_.watchBaseBar(m, true)) settle();
  if (newMinute) orderDesk_.expireOrders();
  positionMoved();
  calls_.saveReplayState();
}

// "下一K线" in the time-sharing view moves by whole days without showing anything
// ahead of the account. In the middle of a day it plays the rest of the day at
// once, up to its close (one press, so a position is not carried overnight
// unawares); at the close it opens the next day at its first bar and the replay
// goes on from there.
void ReplayControl::nextDayInTimeSharing() {
  const int before = outsideWindow(clock_.bars(shownPeriod()).size());
  if (!clock_.wholeNewest() || dayGoesOn()) {
    // Minute by minute, so the margin call and the automatic stops meet every
    // minute of the rest of the day at its own prices.
    const bool openOnly = !clock_.wholeNewest();
    clock_.RevealClose();
    if (openOnly) watchMinute(before, false);  // a minute already watched whole is not watched again
    while (dayGoesOn()) {
      clock_.RevealNextRow(true);
      watchMinute(before, true);
    }
  } else {
    clock_.RevealNextRow(settings_.mode != TrainingMode::TwoStep);
    watchMinute(before, true);
  }
  refillBehindView(before);
  showDayTicks();
  tickReplay_ = tickReplayCanGoOn();
  checkEndOfDay();
  settle();
  orderDesk_.marginCall();
}

// The newest base bar, just revealed without drawing: the account is marked at its
// close (its open while only the open is shown); when it fills an order or reaches
// a stop, a target or a margin call, the chart behind the view is brought up to it
// first so the order's picture shows that minute. `newMinute`: the minute was not
// watched before (the orders' time runs down).
void ReplayControl::watchMinute(int outsideBefore, bool newMinute) {
  const Price& m = clock_.series().Bars(wsmin1).back();
  settle();  // at the minute's close (its open while only the open is shown)
  // The picture is taken of the time-sharing view: its ticks come up to the minute too.
  if (account_.kyzj < 0 && account_.zcc() > 0) {
    refillBehindView(outsideBefore);
    showDayTicks();
    orderDesk_.marginCall();
    return;
  }
  if (orderDesk_.wouldAct(m, clock_.wholeNewest())) {
    refillBehindView(outsideBefore);
    showDayTicks();
  }
  if (orderDesk_.watchBaseBar(m, clock_.wholeNewest())) settle();
  if (newMinute) orderDesk_.expireOrders();
}

void ReplayControl::ToggleTimeSharing() {
  if (timeSharing_) {
    LeaveTimeSharing();
    return;
  }
  showTimeSharing(true);
  showDayTicks();
  tickReplay_ = tickReplayCanGoOn();
}

void ReplayControl::LeaveTimeSharing() {
  if (!timeSharing_) return;
  showTimeSharing(false);
  tickReplay_ = false;
  RedrawChart();
}

void ReplayControl::TickReplayTick() {
  inStatusBar([this] {
    if (timeSharing_ && tickReplay_ && tickReplayCanGoOn()) replayMinute();
    // The replay ends with the day's last bar: the timer stops with it.
    tickReplay_ = tickReplay_ && timeSharing_ && tickReplayCanGoOn();
    orderDesk_.GetCondition();
  });
  calls_.changed();
}

void ReplayControl::ToggleTickReplay() {
  if (!timeSharing_) return;
  // After the day's last bar the replay has ended: Space does not start it again.
  tickReplay_ = !tickReplay_ && tickReplayCanGoOn();
}

// --- life of a training run ---

RunLifeCycle::RunLifeCycle(const Links& links)
    : clock_(links.clock),
      account_(links.account),
      settings_(links.settings),
      context_(links.context),
      store_(links.store),
      chart_(links.chart),
      instruments_(links.instruments),
      sink_(links.sink),
      blind_(links.blind),
      active_(links.active),
      orderDesk_(links.orderDesk),
      replay_(links.replay),
      instrumentLoader_(links.instrumentLoader),
      settingsEditor_(links.settingsEditor),
      calls_(links.calls),
      catalogue_(links.catalogue) {}

void RunLifeCycle::NewTraining(const std::string& funds, const std::string& memo, const Confirm& confirm) {
  // An open position is never dropped in silence: closed at the current price into
  // the archive it was opened in, or nothing happens.
  if (!closeBeforeLeaving(confirm, "当前还有持仓，新建存档前将按现价平仓，是否继续？")) return;
  if (!orderDesk_.pendingOrders().empty()) orderDesk_.cancelAllOrders("新建存档");
  auto open = store_.GetOpenArchive(context_.userName);
  if (open && open->bStop == "N" && confirm && confirm("上次还有没有结束的训练存档，是否继续训练？")) {
    context_.currentArchive = open->sSaveID;
    const int start = clock_.series().startrow, last = clock_.series().lastrow();
    ResumeArchive(open->sSaveID);
    if (freshArchive_) {
      // An archive without a range yet takes the chart as it stands.
      clock_.SetRange(start, last);
      freshArchive_ = false;
      saveReplayState();
    } else {
      // The resumed account goes with the resumed replay position, not the chart shown.
      replay_.ClearChart();
      instrumentLoader_.ApplyContract(settings_.code);
      instrumentLoader_.LoadCurrent();
      calls_.positionMoved();
    }
  } else {
    account_.csh(strToFloatDef(funds, 0));
    if (auto name = store_.NewArchive(context_.userName, funds, memo)) {
      saveReplayState();  // the new run starts where the chart stands
      orderDesk_.GetCondition();
      calls_.tip("新建存档  " + *name + "  成功！");
    }
  }
  active_ = true;
  orderDesk_.GetCondition();
}

void RunLifeCycle::ResumeArchive(const std::string& archiveId) {
  auto point = store_.ResumeArchive(archiveId, account_);
  orderDesk_.restoreOrders(archiveId);
  if (!point) {
    freshArchive_ = false;
    return;
  }
  // A blind archive resumes blind: its file is hidden, its instrument "？？？".
  blind_.reset();
  if (auto hidden = BlindFileOf(point->dataFile)) {
    blind_ = BlindRun{BlindMask(), hidden->stem().string(), *hidden};
    point->dataFile = hidden->string();
  }
  // A new archive stores 0 as its data file and the range 0..0 until the first save.
  const std::string file(trimBlanks(point->dataFile));
  freshArchive_ = !point->found || ((file.empty() || file == "0") && point->startRow == 0 && point->lastRow == 0);
  // The funds read back are valued at the close the next load marks first.
  account_.ForgetMark();
  if (!point->found) return;
  clock_.SetRange(point->startRow, point->lastRow);
  // The same bars already loaded (the archive list's "重置"): the funds take their
  // valuation price at once, so the next mark moves money from there.
  if (!freshArchive_ && clock_.series().fileName.string() == point->dataFile && point->lastRow >= 0 &&
      point->lastRow < clock_.series().fcount)
    account_.Setjsj(clock_.series().Fp[static_cast<std::size_t>(point->lastRow)].Sps);
  if (!freshArchive_) {
    // The newest bar is drawn as the run last showed it (archives from before
    // the phase was kept start open-only, as a new start does).
    phaseSavedFor_.clear();
    if (auto phase = store_.LoadArchiveValue(archiveId, kWholeBarValue)) {
      clock_.SetWholeNewest(*phase == "1");
      phaseSavedFor_ = archiveId;
      phaseSaved_ = clock_.wholeNewest();
    }
  }
  // The range belongs to the archive's data file: its code is loaded, whatever
  // code the settings hold from the last orderly exit.
  if (!freshArchive_ && !account_.scode.empty() && !blind_) {
    const std::string configured = settings_.code;
    settings_.code = account_.scode;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(instrumentLoader_.DataFilePath(), ec)) settings_.code = configured;
    instrumentLoader_.DataFilePath();
  }
}

void RunLifeCycle::StopTraining(const Confirm& confirm) {
  if (!closeBeforeLeaving(confirm, "当前还有持仓，结束训练前将按现价平仓，是否继续？")) return;
  if (!orderDesk_.pendingOrders().empty()) orderDesk_.cancelAllOrders("结束训练");
  saveReplayState();  // the finished archive keeps its final state
  store_.StopArchive();
  active_ = false;
  revealBlindRun();
  orderDesk_.GetCondition();
}

// Every move of the replay is refused while a position is open: marking it at a
// price from before its opening, or skipping bars past its stops, would make up
// a profit or a loss that never was.
bool ReplayControl::locked() {
  if (account_.zcc() > 0) {
    calls_.refuse("当前未清仓，请清仓后再调整进度！");
    return true;
  }
  // Pending orders would skip the bars jumped over, or meet bars from before they were placed.
  if (!orderDesk_.pendingOrders().empty()) {
    calls_.refuse("当前有挂单，请撤单后再调整进度！");
    return true;
  }
  return false;
}

// The account and the replay position into the current archive, so a restart
// resumes exactly here. The funds are stored as valued at the newest revealed
// bar's close (the price a reload marks first), whatever price the account is
// marked at now (its open in the open-only phase, a tick, a stop level); the
// reveal phase goes with them.
void RunLifeCycle::keepLoadedRows() {
  store_.SaveArchiveValue(kLoadedRowsValue, std::to_string(clock_.series().startrow) + "," + std::to_string(clock_.series().lastrow()));
}

std::pair<int, int> RunLifeCycle::loadedRows(const std::string& archiveId) {
  const auto rows = store_.LoadArchiveValue(archiveId, kLoadedRowsValue);
  const auto comma = rows ? rows->find(',') : std::string::npos;
  if (comma == std::string::npos) return {-1, -1};
  return {strToIntDef(rows->substr(0, comma), -1), strToIntDef(rows->substr(comma + 1), -1)};
}

void RunLifeCycle::saveReplayState() {
  TqhAcount valued = account_;
  if (clock_.series().nIndex >= 0 && clock_.series().nIndex < clock_.series().fcount && account_.jsj() > 0) {
    valued.Setjsj(clock_.series().Fp[static_cast<std::size_t>(clock_.series().nIndex)].Sps);
  }
  store_.SaveArchiveState(valued, clock_.series().lastrow(), clock_.series().startrow,
                          blind_ ? BlindArchiveFile(clock_.series().fileName) : clock_.series().fileName.string());
  if (phaseSavedFor_ != context_.currentArchive || phaseSaved_ != clock_.wholeNewest()) {
    if (store_.SaveArchiveValue(kWholeBarValue, clock_.wholeNewest() ? "1" : "0")) {
      phaseSavedFor_ = context_.currentArchive;
      phaseSaved_ = clock_.wholeNewest();
    }
  }
}

// Before the run leaves the archive (a new archive, "结束训练") an open position is
// closed at the current price, once the trader agrees. False: it stays open.
bool RunLifeCycle::closeBeforeLeaving(const Confirm& confirm, const char* question) {
  if (account_.zcc() == 0) return true;
  if (!confirm || !confirm(question)) return false;
  orderDesk_.PressCloseAll();
  if (account_.zcc() == 0) return true;
  calls_.refuse(account_.sError.empty() ? std::string("平仓失败，当前训练保持不变！") : account_.sError);
  return false;
}

bool RunLifeCycle::DeleteArchive(const std::string& archiveId) { return store_.DeleteArchive(archiveId); }

bool RunLifeCycle::TrainAgain(const std::string& archiveId, const Confirm& confirm) {
  if (blind_ && active_) {
    calls_.refuse("盲训进行中，请先结束训练！");
    return false;
  }
  const auto row = store_.LoadArchiveRow(archiveId);
  if (!row) {
    calls_.refuse("找不到存档" + archiveId + "！");
    return false;
  }
  const std::string file(trimBlanks(row->gpdm));
  if (BlindFileOf(file)) {
    calls_.refuse("盲训存档不能重新训练：品种与日期已揭晓，再练就不是盲训了！");
    return false;
  }
  // The code and the base period from the data file's name and folder.
  const std::filesystem::path path(file);
  const std::string folder = path.parent_path().filename().string();
  const bool minutes = equalsIgnoreCase(folder, "MinData"), days = equalsIgnoreCase(folder, "DayData");
  auto [first, shown] = loadedRows(archiveId);
  if (first < 0) {
    // Archives from before the rows were kept: from their first row, with the
    // bars a load shows, short of where the run got to.
    first = strToIntDef(row->ksh, -1);
    shown = std::min(first + strToIntDef(settings_.initialBars, 300), strToIntDef(row->dqh, first));
  }
  if (file.empty() || file == "0" || !(minutes || days) || first < 0 || shown < first) {
    calls_.refuse("存档" + archiveId + "没有可以重新训练的行情！");
    return false;
  }
  // At least the initial bars before the shown one, as a new run loads them, so
  // the indicators have their history (a sweep's archive was loaded at its start
  // row alone); the run still goes on from the same bar.
  first = std::min(first, std::max(0, shown - strToIntDef(settings_.initialBars, 300)));
  // Only a position is asked about: the unfinished archive question is not one here.
  const Confirm positionsOnly = [&](const std::string& question) {
    return question.find("上次还有没有结束的训练存档") == std::string::npos && confirm && confirm(question);
  };
  const std::string before = context_.currentArchive;
  NewTraining(row->ncszj, "重新训练 " + archiveId, positionsOnly);
  if (context_.currentArchive == before) return false;  // declined, or no archive made
  settings_.basePeriod = minutes ? BasePeriod::Minute : BasePeriod::Day;
  account_.nmode = settings_.feeMode;
  instrumentLoader_.LoadAtRange(path.stem().string(), first, shown);
  const bool ready = clock_.series().startrow == first && clock_.series().lastrow() == shown && instrumentLoader_.CurCode() == path.stem().string();
  if (ready) calls_.note("重新训练：新存档 " + context_.currentArchive + "，行情同存档 " + archiveId, kStatusNoteMs);
  return ready;
}

bool RunLifeCycle::startedFresh() const { return startedFresh_; }
bool RunLifeCycle::stopEnabled() const { return active_; }
bool RunLifeCycle::newEnabled() const { return !active_; }

// --- state read by a view ---

bool ReplayControl::wholeBar() const { return clock_.wholeNewest(); }
void ReplayControl::readPlayInterval() { intervalMs_ = playIntervalMs(settings_); }

}  // namespace corvane
