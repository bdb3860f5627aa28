// The replay: steps, step back, positioning, periods, automatic play and the
// time-sharing tick replay, and the life of a training run.
#include <cmath>

#include "chart/chart_feed.h"
#include "common/format.h"
#include "session/session.h"
#include "session/signals.h"

namespace corvane {
namespace {

// Bars of a period older than the chart window.
int outsideWindow(std::size_t bars) {
  return bars > kChartWindowBars ? static_cast<int>(bars - kChartWindowBars) : 0;
}

}  // namespace

void TrainingSession::positionMoved() {
  if (onPositionMoved) onPositionMoved();
}

void TrainingSession::fillChart() { FillChart(chart_, stock_, account_, wholeBar_); }

void TrainingSession::ClearChart() {
  chart_.ClearData();
  tickReplay_ = false;
}

void TrainingSession::ShowPeriod(int ratio) {
  chart_.SetShowFs(false);
  if (stock_.fcount <= 0) {
    refuse("尚未载入！");
    return;
  }
  stock_.period = ratio;
  chart_.BeginUpdate();
  ClearChart();
  fillChart();
  GetCondition();
  chart_.EndUpdate();
}

void TrainingSession::RedrawChart() {
  if (stock_.fcount <= 0) {
    refuse("尚未载入！");
    return;
  }
  ClearChart();
  chart_.BeginUpdate();
  fillChart();
  GetCondition();
  chart_.EndUpdate();
  positionMoved();
}

void TrainingSession::SwitchPeriod(TWeekStyle zhouQi, int ratio) {
  chart_.SetZhouQi(zhouQi);
  ShowPeriod(ratio);
}

// One base bar, or the rest of the chart's current bar, as the step setting says.
void TrainingSession::advance() {
  const TWeekStyle shown = chart_.ZhouQi();
  const TWeekStyle base = settings_.basePeriod == BasePeriod::Minute ? wsmin1 : wsDay;
  if (settings_.step == StepMode::Base || shown == base)
    stock_.Next();
  else
    stock_.NextStep(shown);
}

void TrainingSession::checkEndOfDay() {
  const Price current = stock_.CurValue();
  const Price next = stock_.PNext().value_or(current);
  if (next.Srq != current.Srq && chart_.ZhouQi() < wsMin120 && account_.zcc() > 0 &&
      settings_.basePeriod == BasePeriod::Minute && settings_.tips) {
    playCaption_ = "播放";
    autoPlay_ = false;
    tip("今天已经收盘，请注意是否要隔夜！");
  }
}

void TrainingSession::marginCall() {
  if (!(account_.kyzj < 0 && account_.zcc() > 0)) return;
  if (account_.ddcc > 0) CloseLong(account_.ddcc);
  if (account_.kdcc > 0) CloseShort(account_.kdcc);
  tip("保证金不足，强制平仓！");
}

void TrainingSession::StepBar() {
  stock_.speriod = chart_.ZhouQi();
  if (stock_.Blast()) {
    autoPlay_ = false;
    playCaption_ = "播放";
    refuse("已到数据最新时间，请补充数据包！");
    return;
  }
  if (settings_.mode == TrainingMode::TwoStep && !wholeBar_) {
    wholeBar_ = true;
  } else {
    advance();
    wholeBar_ = settings_.mode != TrainingMode::TwoStep;
  }
  ShowPeriod(stock_.period);
  checkEndOfDay();
  account_.Setjsj(chart_.GetLast("close"));
  marginCall();
  GetCondition();
}

// Automatic stop-loss and take-profit against the newest bar's range (strict).
void TrainingSession::checkAutoStops() {
  if (!settings_.autoStops) return;
  const double zs = strToFloatDef(settings_.stopPrice, 0);
  const double zy = strToFloatDef(settings_.targetPrice, 0);
  const double high = chart_.GetLast("high");
  const double low = chart_.GetLast("low");
  if (account_.ddcc > 0) {
    if (high > zy && low < zy)
      CloseAllAt(zy);
    else if (low < zs)
      CloseAllAt(zs);
  }
  if (account_.kdcc > 0) {
    if (low < zy)
      CloseAllAt(zy);
    else if (high > zs && low < zs)
      CloseAllAt(zs);
  }
}

void TrainingSession::NextBar() {
  if (!active_) {
    refuse("请开始训练！");
    return;
  }
  if (chart_.ShowFs()) {
    chart_.SetZhouQi(wsDay);
    if (stock_.Blast()) {
      refuse("数据已到最后，请更新数据！");
    } else {
      FTickindex = 0;
      chart_.FS_Main().ClearBars();  // the day's ticks go, the price indicator stays
      stock_.NextStep(wsDay);
      ticks_ = GetFsTick(stock_, 0, sink_);
      chart_.SetfsCount(static_cast<int>(ticks_.size()));
      tickReplay_ = true;
    }
  } else {
    // The user lines follow their bars as the oldest bars leave the chart window.
    const int before = outsideWindow(stock_.Bars(chart_.ZhouQi()).size());
    StepBar();
    const int after = outsideWindow(stock_.Bars(chart_.ZhouQi()).size());
    if (after > before) chart_.LeftLineMove(before - after);
  }
  checkAutoStops();
  positionMoved();
  store_.SaveArchiveState(account_, stock_.lastrow(), stock_.startrow, stock_.fileName.string());
}

void TrainingSession::StepBack() {
  if (stock_.startrow >= stock_.lastrow()) {
    refuse("当前已到数据最前方！");
  } else if (stock_.period == 1) {
    stock_.Pri();
    fillChart();
  } else {
    refuse("请切换到基础周期再回退！");
  }
  positionMoved();
  GetCondition();
}

void TrainingSession::PositionToBar() {
  const int a = strToIntDef(settings_.barNumber, 1);
  if (a > stock_.fcount - 1 || a <= 0) {
    refuse("当前行大于最大行" + std::to_string(stock_.fcount));
  } else {
    stock_.nIndex = a - 1;
    stock_.startrow = 0;
    stock_.Setlastrow(a - 1);
    stock_.ReCal(stock_.speriod);
    fillChart();
  }
  positionMoved();
}

void TrainingSession::PositionToDate(const std::string& dateText) {
  if (stock_.fcount == 0) return;
  const double d = strToFloatDef(dateText, 0);
  if (stock_.GetInfBydate(d)) {
    ClearChart();
    stock_.nIndex = stock_.sdateLine - 1;
    stock_.ReCal(stock_.speriod);
    RedrawChart();
    tip("已找到当前日期" + dateText);
  } else {
    refuse("没找到当前日期" + dateText);
  }
}

void TrainingSession::PositionToPickedDate(int year, int month, int day, const std::string& pattern) {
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

void TrainingSession::TogglePlay() {
  intervalMs_ = playIntervalMs(settings_);
  autoPlay_ = !autoPlay_;
  playCaption_ = autoPlay_ ? "暂停" : "播放";
}

void TrainingSession::AutoPlayTick() {
  struct Notify {  // every way out of a tick tells the views
    TrainingSession& s;
    ~Notify() { s.changed(); }
  } notify{*this};
  if (!active_) {
    autoPlay_ = false;
    return;
  }
  double qty = strToIntDef(settings_.quantity, 1);
  if (auto cw = formulaValue(chart_.K_Main(), "cw")) {
    qty = std::trunc(account_.nZdkc * *cw);
    settings_.quantity = formatNum(qty);
  }
  if (chart_.ShowFs()) {
    autoPlay_ = false;
    return;
  }
  NextBar();
  SignalTrade(qty);
}

void TrainingSession::ToggleTimeSharing() {
  if (chart_.ShowFs()) {
    LeaveTimeSharing();
    return;
  }
  ticks_ = GetFsTick(stock_, 0, sink_);
  chart_.SetfsCount(static_cast<int>(ticks_.size()));
  chart_.SetPrevClose(Pzuoshou(stock_).Sps);
  FTickindex = 0;
  tickReplay_ = true;
  chart_.SetShowFs(true);
}

void TrainingSession::LeaveTimeSharing() {
  if (!chart_.ShowFs()) return;
  chart_.SetShowFs(false);
  tickReplay_ = false;
  RedrawChart();
}

void TrainingSession::TickReplayTick() {
  if (FTickindex < static_cast<int>(ticks_.size())) {
    const rtick& t = ticks_[static_cast<std::size_t>(FTickindex)];
    chart_.AddTick(t.ntime, t.vol, t.amount, t.close);
    account_.Setjsj(t.close);
    ++FTickindex;
  } else {
    tickReplay_ = false;
    FTickindex = 0;
  }
  GetCondition();
  changed();
}

void TrainingSession::ToggleTickReplay() {
  if (!chart_.ShowFs()) return;
  // After the day's last tick the replay has ended (index back at 0): Space does
  // not start the day again over the ticks already drawn.
  if (tickReplay_)
    tickReplay_ = false;
  else if (FTickindex > 0 && FTickindex < static_cast<int>(ticks_.size()))
    tickReplay_ = true;
}

// --- life of a training run ---

void TrainingSession::NewTraining(const std::string& funds, const std::string& memo, const Confirm& confirm) {
  auto open = store_.GetOpenArchive(context_.userName);
  if (open && open->bStop == "N" && confirm && confirm("上次还有没有结束的训练存档，是否继续训练？")) {
    context_.currentArchive = open->sSaveID;
    ResumeArchive(open->sSaveID);
  } else {
    account_.csh(strToFloatDef(funds, 0));
    if (auto name = store_.NewArchive(context_.userName, funds, memo)) {
      GetCondition();
      tip("新建存档  " + *name + "  成功！");
    }
  }
  active_ = true;
  GetCondition();
}

void TrainingSession::ResumeArchive(const std::string& archiveId) {
  auto point = store_.ResumeArchive(archiveId, account_);
  if (!point) {
    freshArchive_ = false;
    return;
  }
  // A new archive stores 0 as its data file and the range 0..0 until the first save.
  const std::string file(trimBlanks(point->dataFile));
  freshArchive_ = !point->found || ((file.empty() || file == "0") && point->startRow == 0 && point->lastRow == 0);
  if (!point->found) return;
  stock_.startrow = point->startRow;
  stock_.Setlastrow(point->lastRow);
}

void TrainingSession::StopTraining() {
  store_.StopArchive();
  active_ = false;
  GetCondition();
}

bool TrainingSession::DeleteArchive(const std::string& archiveId) { return store_.DeleteArchive(archiveId); }

}  // namespace corvane
