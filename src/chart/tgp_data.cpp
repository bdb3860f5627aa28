// TGP: feeding bars and ticks, reading values.
#include <algorithm>
#include <cmath>

#include "chart/tgp.h"
#include "common/format.h"
#include "common/paths.h"
#include "formula/futures_info.h"
#include "market/periodkey.h"

namespace corvane {

bool PaneValueAt(TChartPane& pane, std::string_view name, int index, double& out) {
  Tbian* b = pane.check(name);
  if (!b || index < 0 || index >= b->len || !isValid(b->value[index])) return false;
  out = b->value[index];
  return true;
}

void TChartPane::ClearBars() {
  // The program survives as it is: moved out and back, neither copied nor
  // written out as text again (this runs for every pane at every step).
  std::string keepText = std::move(pgs), keepStripped = std::move(pg);
  std::vector<CompiledLine> keepLines = std::move(program);
  std::vector<std::string> keepTexts = std::move(pg1);
  auto keepParams = ParamStr;
  ClearData();
  mainbian->clear();  // a pane sharing its parent's bars empties them too
  pgs = std::move(keepText);
  pg = std::move(keepStripped);
  program = std::move(keepLines);
  pg1 = std::move(keepTexts);
  ParamStr = keepParams;
}

namespace {

// Replaces the base series `name` of a pane with the given values.
bool replaceSeries(TChartPane& pane, std::string_view name, const double* f1, int len) {
  if (Tbian* b = pane.mainbian->find(toLowerAscii(name))) b->len = 0;
  return pane.AddAll(name, f1, len);
}

}  // namespace

void TGP::supplyFinance(TChartPane& pane) {
  // The time-sharing panes hold ticks, whose "amount" is the other quantity column.
  if (pane.ShowFs) return;
  supplyFuturesFinance(pane, pane.HostFinance);
}

bool TGP::runPane(TChartPane& pane) {
  if (pane.program.empty()) return true;  // a pane without an indicator shows frame and title only
  supplyFinance(pane);
  if (pane.Run()) return true;
  reportError(pane);
  return false;
}

bool TGP::RunShownPanes() {
  bool ok = true;
  for (int i = 0; i < FTechWindows; ++i) ok = runPane(*GS_[i]) && ok;
  return ok;
}

void TGP::runTimeSharing() {
  runPane(*FS_Main_);
  runPane(*FS_VOL_);
}

void TGP::ClearData() {
  // The instrument's name and code stay: only its data goes.
  options_.periodCaption.clear();
  setTitles();
  view_.FLeftBar = 0;
  forEachPane([](TChartPane& p) {
    p.ClearBars();
    p.Prevclose = kInvalid;
    p.CurGS = false;
  });
  FCURGS = 1;
  GS_[1]->CurGS = true;
  view_.FOldFScale = view_.FScale;
  ReDraw();
}

void TGP::AddALL(std::string_view Name, const double* f1, int len, bool Repaint) {
  if (!replaceSeries(*GS_[0], Name, f1, len)) reportError(*GS_[0]);
  if (!Repaint) return;
  view_.FLeftBar = GetDataLength() + 1;
  RunShownPanes();
  if (!options_.showTimeSharing) ReDraw();
}

void TGP::AddONE(std::string_view Name, double f1, bool Append, bool Repaint) {
  if (!GS_[0]->AddOne(Name, f1, Append)) reportError(*GS_[0]);
  if (!Repaint) return;
  if (Append) view_.FLeftBar = GetDataLength() + 1;
  RunShownPanes();
  if (!options_.showTimeSharing) ReDraw();
}

void TGP::AddCandle(double ndate, double nTime, double open, double High, double Low, double Close, double amount,
                    double vol, double adv, double Dec) {
  writeBar(true, ndate, nTime, open, High, Low, Close, amount, vol, adv, Dec);
}

void TGP::ReaddCandle(double ndate, double nTime, double open, double High, double Low, double Close,
                      double amount, double vol, double adv, double Dec) {
  overwriteLastBar(ndate, nTime, open, High, Low, Close, amount, vol, adv, Dec);
  Fs_AddONE("time", nTime, false, false);
  Fs_AddONE("close", Close, false, false);
  Fs_AddONE("amount", amount, false, false);
  Fs_AddONE("vol", vol, false, true);
}

void TGP::overwriteLastBar(double ndate, double nTime, double open, double High, double Low, double Close,
                           double amount, double vol, double adv, double Dec) {
  writeBar(false, ndate, nTime, open, High, Low, Close, amount, vol, adv, Dec);
}

// One bar into every base series: appended, or written over the last bar. The
// last series ("vol") repaints.
void TGP::writeBar(bool append, double ndate, double nTime, double open, double High, double Low, double Close,
                   double amount, double vol, double adv, double Dec) {
  AddONE("date", ndate, append, false);
  AddONE("time", nTime, append, false);
  AddONE("high", High, append, false);
  AddONE("low", Low, append, false);
  AddONE("open", open, append, false);
  AddONE("close", Close, append, false);
  AddONE("Amount", amount, append, false);
  AddONE("advance", adv, append, false);
  AddONE("decline", Dec, append, false);
  AddONE("vol", vol, append, true);
}

void TGP::SMartAddCandle(double ndate, double nTime, double open, double High, double Low, double Close,
                         double amount, double vol, double adv, double Dec) {
  auto key = [this](double d, double t) {
    return GetPeriodKey(options_.period, static_cast<std::int32_t>(d), static_cast<std::int32_t>(t));
  };
  double newKey = key(ndate, nTime);
  TChartPane& main = *GS_[0];
  bool append = GetDataLength() == 0 || std::fabs(key(main.GetLast("date"), main.GetLast("time")) - newKey) > 1e-7;
  if (append) {
    std::int32_t d = 0, t = 0;
    DecodeDateTimeLabel(newKey, d, t);
    AddCandle(d, t, open, High, Low, Close, amount, vol, adv, Dec);
    return;
  }
  double high = std::max(main.GetLast("high"), High);
  double low = std::min(main.GetLast("low"), Low);
  overwriteLastBar(ndate, nTime, main.GetLast("open"), high, low, Close, amount, vol, adv, Dec);
}

void TGP::Fs_AddALL(std::string_view Name, const double* f1, int len, bool Repaint) {
  if (!replaceSeries(*FS_Main_, Name, f1, len)) reportError(*FS_Main_);
  if (!Repaint || !options_.showTimeSharing) return;
  runTimeSharing();
  ReDraw();
}

void TGP::Fs_AddONE(std::string_view Name, double f1, bool Append, bool Repaint) {
  if (!FS_Main_->AddOne(Name, f1, Append)) reportError(*FS_Main_);
  if (!Repaint || !options_.showTimeSharing) return;
  runTimeSharing();
  ReDraw();
}

void TGP::AddTick(double nTime, double vol, double amount, double Close) {
  Fs_AddONE("time", nTime, true, false);
  Fs_AddONE("close", Close, true, false);
  Fs_AddONE("amount", amount, true, false);
  Fs_AddONE("vol", vol, true, true);
}

double TGP::GetLast(std::string_view Name) {
  if (options_.showTimeSharing && equalsIgnoreCase(Name, "close")) return FS_Main_->GetLast(Name);
  return GS_[0]->GetLast(Name);
}

double TGP::FS_GetLast(std::string_view Name) { return FS_Main_->GetLast(Name); }

int TGP::GetDataLength() const { return GS_[0]->getdatalen(); }

std::string TGP::GetLastDate() const { return GS_[0]->getlastdate(); }

namespace {

const char* weekdayName(std::int32_t yyyymmdd) {
  static const char* names[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
  int y = yyyymmdd / 10000, m = yyyymmdd / 100 % 100, d = yyyymmdd % 100;
  double serial = 0;
  if (!EncodeDateSerial(y, m, d, serial)) return "";
  // Day 0 (1899-12-30) was a Saturday.
  long day = static_cast<long>(serial);
  return names[((day + 6) % 7 + 7) % 7];
}

}  // namespace

std::string TGP::GetCurZbValue(std::string_view sname, int nindex) {
  double v = 0;
  return PaneValueAt(*GS_[0], sname, nindex, v) ? formatFixed(v, 4) : "-";
}

std::string TGP::getlastzbvalue(int TecIndex, std::string_view sname) {
  if (TecIndex < 0 || TecIndex >= kPaneCount) return "-";
  TChartPane& pane = *GS_[TecIndex];
  Tbian* b = pane.check(sname);
  if (!b || b->len <= 0 || !isValid(b->last())) return "-";
  return formatFixed(b->last(), 2);
}

std::string TGP::GetCurValueInf(int nindex) {
  TChartPane& main = *GS_[0];
  double date = 0, time = 0, open = 0, high = 0, low = 0, close = 0, vol = 0, amount = 0;
  if (!PaneValueAt(main, "close", nindex, close)) return {};
  PaneValueAt(main, "date", nindex, date);
  PaneValueAt(main, "time", nindex, time);
  PaneValueAt(main, "open", nindex, open);
  PaneValueAt(main, "high", nindex, high);
  PaneValueAt(main, "low", nindex, low);
  PaneValueAt(main, "vol", nindex, vol);
  PaneValueAt(main, "amount", nindex, amount);
  double prev = close;
  PaneValueAt(main, "close", nindex - 1, prev);
  auto pct = [](double a, double b) { return b != 0 ? formatFixed(a / b * 100, 2) + "%" : std::string("-"); };
  std::string cur = "-";
  if (isValid(main.FCurValue)) cur = formatFixed(main.FCurValue, 2);
  std::int32_t d = static_cast<std::int32_t>(date);
  std::string text;
  text += "日期:" + std::to_string(d) + " " + weekdayName(d) + "\r\n";
  text += "时间:" + std::to_string(static_cast<std::int32_t>(time)) + "\r\n";
  text += "数值:" + cur + "\r\n";
  text += "开盘:" + formatFixed(open, 2) + "\r\n";
  text += "最高:" + formatFixed(high, 2) + "\r\n";
  text += "最低:" + formatFixed(low, 2) + "\r\n";
  text += "收盘:" + formatFixed(close, 2) + "\r\n";
  text += "成交量:" + formatFixed(vol, 0) + "\r\n";
  text += "持仓量:" + formatFixed(amount, 0) + "\r\n";
  text += "涨幅:" + pct(close - prev, prev) + "\r\n";
  text += "振幅:" + pct(high - low, prev);
  return text;
}

}  // namespace corvane
