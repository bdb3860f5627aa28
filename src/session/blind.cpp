// Blind training: a run on a disguised instrument, revealed with a score card
// when it ends.
#include <cmath>
#include <map>

#include "common/format.h"
#include "session/session.h"
#include "session/sweep.h"
#include "trading/performance.h"

namespace corvane {
namespace {

constexpr const char* kBlindName = "？？？";
// A blind archive keeps its data file hidden behind this tag (the row's gpdm),
// its price factor and, once ended, its score card in tblConfig.
constexpr const char* kBlindFileTag = "盲训:";
constexpr const char* kBlindFactorValue = "盲训系数";
// The number of trading days of the data file before the run's first day (the
// first made-up day); archives from before it was kept count from the file's first day.
constexpr const char* kBlindFirstDayValue = "盲训首日";
constexpr const char* kSignalFormula = "自动测试";

// The one contract every blind run trades on, whatever the instrument: ten units
// a lot, 10 % margin, a fixed fee of 2 a lot to open and to close. With the same
// lot, margin and fee everywhere, 保证金占用, the fee and 最大可开仓 at a shown
// price say nothing of the instrument.
constexpr double kBlindLotSize = 10;
constexpr double kBlindMarginRate = 0.10;
constexpr double kBlindFeePerLot = 2;

// Two decimals, and a value that rounds to zero reads "0.00", never "-0.00".
std::string fixed2(double value) { return formatShown(value, 2); }

std::string contractText(const Rsxf& c, FeeModel mode) {
  const std::string open = formatShort(c.fmrf * 10000), close = formatShort(c.fMcf * 10000);
  return "每手 " + formatShort(c.nhycs) + "、保证金 " + formatShort(c.fBzjbl * 100) + "%、手续费" +
         (mode == FeeModel::phd ? "每手开仓 " + open + " 平仓 " + close
                                : "按成交额开仓万分之" + open + " 平仓万分之" + close);
}

// The row of each bar by its date and time, over rows from..to of `bars`.
std::map<std::pair<std::int32_t, std::int32_t>, int> rowsByTime(const std::vector<Price>& bars, int from, int to) {
  std::map<std::pair<std::int32_t, std::int32_t>, int> rows;
  for (int i = std::max(from, 0); i <= to && i < static_cast<int>(bars.size()); ++i)
    rows[{bars[static_cast<std::size_t>(i)].Srq, bars[static_cast<std::size_t>(i)].Ssj}] = i;
  return rows;
}

// A trade of the run: the bar it was made on (-1 when not found), its price as
// shown, its direction and lots.
struct RunTrade {
  int row = -1;
  double price = 0, lots = 0;
  std::string direction;
};

std::vector<RunTrade> runTrades(const std::vector<TradeListLine>& lines,
                                const std::map<std::pair<std::int32_t, std::int32_t>, int>& rows) {
  std::vector<RunTrade> out;
  for (const TradeListLine& l : lines) {
    RunTrade t;
    t.direction = l.value("sTradeDirect");
    t.price = strToFloatDef(l.value("sPrice"), 0);
    t.lots = strToFloatDef(l.value("sQuantity"), 0);
    const std::string& date = l.value("sDate");
    const auto dash = date.find('-');
    if (dash != std::string::npos) {
      const auto it = rows.find({strToIntDef(date.substr(0, dash), 0), strToIntDef(date.substr(dash + 1), 0)});
      if (it != rows.end()) t.row = it->second;
    }
    if (t.lots > 0) out.push_back(t);
  }
  return out;
}

// The trader's trades again on the real contract at the real prices: a trade at
// a price of its bar (a close, an open, a gap) takes the same price of the real
// bar; one at a price the trader chose (a limit, a stop) that price back by the
// factor. The account's own rules, with funds enough for every order.
double realContractProfit(const BlindMask& mask, const std::vector<RunTrade>& trades, const std::vector<Price>& shownBars,
                          const std::vector<Price>& realBars, int lastRow, const Rsxf& contract, FeeModel feeMode,
                          int slippage) {
  TqhAcount real(0, 0, 0, 0, 0);
  real.sxf = contract;
  real.huaPoint = slippage;
  std::vector<double> prices;
  double cushion = 1;
  for (const RunTrade& t : trades) {
    double price = mask.RealPrice(t.price);
    if (t.row >= 0 && t.row < static_cast<int>(shownBars.size()) && t.row < static_cast<int>(realBars.size())) {
      const Price& shown = shownBars[static_cast<std::size_t>(t.row)];
      const Price& bar = realBars[static_cast<std::size_t>(t.row)];
      const std::pair<float, float> fields[] = {{shown.Sps, bar.Sps}, {shown.Spk, bar.Spk}, {shown.Spg, bar.Spg}, {shown.Spd, bar.Spd}};
      for (const auto& [as, is] : fields)
        if (std::abs(as - t.price) < 1e-6) {
          price = is;
          break;
        }
    }
    prices.push_back(price);
    cushion += t.lots * price * real.sxf.nhycs * (real.sxf.fBzjbl + real.sxf.fmrf) + t.lots * real.sxf.fmrf * 10000;
  }
  real.csh(cushion);
  real.nmode = feeMode;
  for (std::size_t i = 0; i < trades.size(); ++i) {
    const RunTrade& t = trades[i];
    real.Setjsj(prices[i]);
    if (t.direction == "多开") real.buyopen(t.lots, prices[i]);
    if (t.direction == "空开") real.sellopen(t.lots, prices[i]);
    if (t.direction == "多平") real.buyClose(std::min(t.lots, real.ddcc), prices[i]);
    if (t.direction == "空平") real.sellClose(std::min(t.lots, real.kdcc), prices[i]);
  }
  if (real.zcc() > 0 && lastRow >= 0 && lastRow < static_cast<int>(realBars.size())) {
    const double last = realBars[static_cast<std::size_t>(lastRow)].Sps;
    real.Setjsj(last);
    if (real.ddcc > 0) real.buyClose(real.ddcc, last);
    if (real.kdcc > 0) real.sellClose(real.kdcc, last);
  }
  real.Setjsj(real.jsj());
  return real.dynamicEquity - cushion;
}

}  // namespace

Rsxf BlindContract() { return Rsxf{"？？？", kBlindLotSize, kBlindMarginRate, kBlindFeePerLot / 10000, kBlindFeePerLot / 10000}; }

std::string BlindArchiveFile(const std::filesystem::path& file) { return kBlindFileTag + HideText(file.string()); }

std::optional<std::filesystem::path> BlindFileOf(const std::string& archivedFile) {
  const std::string tag = kBlindFileTag;
  if (archivedFile.rfind(tag, 0) != 0) return std::nullopt;
  const auto file = UnhideText(archivedFile.substr(tag.size()));
  if (!file || file->empty()) return std::nullopt;
  return std::filesystem::path(*file);
}

bool RunLifeCycle::StartBlindTraining(const std::string& funds, const std::string& memo, const Confirm& confirm) {
  if (blind_ && active_) {
    calls_.refuse("盲训进行中，请先结束训练！");
    return false;
  }
  // Always a new archive: an unfinished one is not resumed into a blind run.
  const Confirm positionsOnly = [&](const std::string& question) {
    return question.find("上次还有没有结束的训练存档") == std::string::npos && confirm && confirm(question);
  };
  const std::string archiveBefore = context_.currentArchive;
  NewTraining(funds, memo, positionsOnly);
  if (context_.currentArchive == archiveBefore) return false;  // declined, or no archive made
  const std::string code = instrumentLoader_.PickRandomCode();
  if (code.empty()) return false;
  const std::string configured = settings_.code;
  settings_.code = code;
  const std::filesystem::path file = instrumentLoader_.DataFilePath();
  settings_.code = configured;  // the settings never hold the hidden code
  blind_ = BlindRun{BlindMask(), code, file};
  store_.SaveArchiveValue("盲训", "1");
  replay_.ClearChart();
  instrumentLoader_.LoadRandomStart();  // keeps the rows first shown: "自动测试" trades from there
  calls_.positionMoved();
  return blind_.has_value();
}

std::optional<std::string> RunLifeCycle::BlindScore(const std::string& archiveId) {
  return store_.LoadArchiveValue(archiveId, kBlindScoreValue);
}

// The bars of the blind run's file, just loaded, take its disguise; the run
// trades on the neutral contract (BlindContract), fees per lot.
void RunLifeCycle::disguiseBars() {
  if (!blind_) return;
  double factor = blind_->mask.factor();
  int firstDay = blind_->mask.originDay();
  if (factor == 1) {
    if (auto kept = store_.LoadArchiveValue(context_.currentArchive, kBlindFactorValue))
      factor = BlindMask::DecodeFactor(*kept).value_or(1);
    if (auto kept = store_.LoadArchiveValue(context_.currentArchive, kBlindFirstDayValue))
      firstDay = std::max(0, strToIntDef(*kept, 0));
  }
  if (factor == 1) {
    // The price the trader sees first reads 1000: the newest close, or its open
    // while only the open is shown.
    const double first = clock_.series().nIndex >= 0 && clock_.series().nIndex < clock_.series().fcount
                             ? (clock_.wholeNewest() ? clock_.series().Fp[static_cast<std::size_t>(clock_.series().nIndex)].Sps
                                          : clock_.series().Fp[static_cast<std::size_t>(clock_.series().nIndex)].Spk)
                             : 0;
    if (!(first > 0)) {
      // Nothing to scale by (no bars): the run goes on as an ordinary one.
      blind_.reset();
      return;
    }
    factor = kBlindFirstPrice / first;
    firstDay = BlindMask::DayIndex(clock_.series().Fp, clock_.series().startrow);
    store_.SaveArchiveValue(kBlindFactorValue, BlindMask::WithFactor({}, factor, 0).EncodeFactor());
    store_.SaveArchiveValue(kBlindFirstDayValue, std::to_string(firstDay));
  }
  blind_->mask = BlindMask::WithFactor(clock_.series().Fp, factor, firstDay);
  clock_.Disguise(blind_->mask);
  account_.sxf = BlindContract();
  account_.nmode = FeeModel::phd;
  account_.huaPoint = strToIntDef(settings_.slippage, 0);  // in shown price units, as typed
  account_.scode = kBlindName;
}

// The line of the score card that sets the pane formula "自动测试" against the
// trader: its signals traded by automatic play over the bars the run went
// through, on the real file with the real contract. A position still open at
// the end is closed at the last close, as the trader's is when the run ends.
std::string RunLifeCycle::signalComparison(const BlindRun& run, double funds) {
  const std::string title = std::string(kSignalFormula) + "信号：";
  std::string error;
  const auto text = SweepFormulaSource(kSignalFormula, catalogue_, &error);
  if (!text) return title + "无法计算（" + error + "）";
  const auto [first, shown] = loadedRows(context_.currentArchive);
  if (first < 0 || shown < first) return title + "无法计算（存档中没有盲训起点）";
  const int ticks = clock_.series().nIndex - shown;
  if (ticks <= 0) return title + "没有走过K线，无从比较";
  SignalRunRequest rq;
  rq.formulaText = *text;
  rq.file = run.file;
  rq.code = run.code;
  rq.base = settings_.basePeriod;
  rq.firstRow = first;
  rq.shownRow = shown;
  rq.ticks = ticks;
  rq.funds = funds > 0 ? funds : 1000000;
  rq.feeMode = settings_.feeMode;
  rq.slippage = strToIntDef(settings_.slippage, 0);
  rq.catalogue = catalogue_;
  const auto r = RunSignalStretch(rq, &error);
  if (!r) return title + "无法计算（" + error + "）";
  double longLots = 0, shortLots = 0;
  for (const SweepTrade& t : r->trades) {
    if (t.direction == "多开") longLots += t.lots;
    if (t.direction == "多平") longLots -= t.lots;
    if (t.direction == "空开") shortLots += t.lots;
    if (t.direction == "空平") shortLots -= t.lots;
  }
  double equity = r->equity.empty() ? rq.funds : r->equity.back();
  int closes = r->closes;
  const bool openAtEnd = longLots > 1e-9 || shortLots > 1e-9;
  if (openAtEnd && clock_.series().nIndex >= 0 && clock_.series().nIndex < clock_.series().fcount) {
    // What closing at the last close costs beyond the marked equity: the fee and
    // the slippage on the margin given back, as the account's close takes them.
    const double last = clock_.series().Fp[static_cast<std::size_t>(clock_.series().nIndex)].Sps;
    const double hp = rq.slippage / 10000.0;
    const Rsxf& c = account_.sxf;
    for (auto [lots, price] : {std::pair{longLots, last - hp}, std::pair{shortLots, last + hp}}) {
      if (!(lots > 1e-9)) continue;
      const double fee = rq.feeMode == FeeModel::phd ? c.fMcf * 10000 * lots : lots * price * c.nhycs * c.fMcf;
      equity -= fee + lots * hp * c.nhycs * c.fBzjbl;
      ++closes;
    }
  }
  const double returnPct = (equity - rq.funds) / rq.funds * 100;
  return title + "收益率 " + fixed2(returnPct) + "%，最大回撤 " + fixed2(r->drawdownPct) + "%，交易 " +
         std::to_string(closes) + " 次" + (openAtEnd ? "（结束时的持仓按最后价平仓计入）" : "") + "（真实合约，每次 1 手）";
}

void RunLifeCycle::revealBlindRun() {
  if (!blind_) return;
  const BlindRun run = *blind_;
  // The trader's figures, in the run's own (neutral) contract and shown prices.
  std::vector<TradeListLine> lines;
  store_.LoadArchiveTrades(context_.currentArchive, lines);
  const auto equity = store_.LoadEquityCurve(context_.currentArchive).value_or(std::vector<EquityPoint>{});
  const auto row = store_.LoadArchiveRow(context_.currentArchive);
  const double funds = row ? strToFloatDef(row->ncszj, 0) : 0;
  const PerformanceSummary p = computePerformance(lines, equity, funds);
  const std::vector<Price> shownBars = clock_.series().Fp;
  const int lastRow = clock_.series().nIndex;
  const int shownRow = std::clamp(loadedRows(context_.currentArchive).second, 0, std::max(lastRow, 0));
  const std::vector<RunTrade> trades = runTrades(lines, rowsByTime(shownBars, clock_.series().startrow, lastRow));

  // Buy-and-hold at the trader's own exposure: the lots held (long and short
  // alike) over each bar of the run, averaged, bought at the close of the first
  // bar shown and held to the close of the last.
  double holdLots = 0, holdReturn = 0;
  if (lastRow > shownRow && lastRow < static_cast<int>(shownBars.size())) {
    std::map<int, double> heldAtClose;
    double held = 0;
    for (const RunTrade& t : trades) {
      if (t.row < 0) continue;
      held += t.direction.find("开") != std::string::npos ? t.lots : -t.lots;
      heldAtClose[t.row] = std::max(held, 0.0);
    }
    double sum = 0, lots = 0;
    for (int r = shownRow; r < lastRow; ++r) {
      if (auto it = heldAtClose.find(r); it != heldAtClose.end()) lots = it->second;
      sum += lots;
    }
    holdLots = sum / (lastRow - shownRow);
    if (funds > 0)
      holdReturn = holdLots * kBlindLotSize *
                   (shownBars[static_cast<std::size_t>(lastRow)].Sps - shownBars[static_cast<std::size_t>(shownRow)].Sps) /
                   funds * 100;
  }
  const std::int32_t first = clock_.series().startrow >= 0 && clock_.series().startrow < clock_.series().fcount
                                 ? run.mask.RealDate(clock_.series().Fp[static_cast<std::size_t>(clock_.series().startrow)].Srq)
                                 : 0;
  const std::int32_t last = clock_.series().nIndex >= 0 && clock_.series().nIndex < clock_.series().fcount
                                ? run.mask.RealDate(clock_.series().Fp[static_cast<std::size_t>(clock_.series().nIndex)].Srq)
                                : 0;

  // The veil comes off: the same rows of the real file, the instrument named,
  // its own contract.
  blind_.reset();
  settings_.code = run.code;
  instrumentLoader_.ApplyContract(run.code);
  replay_.ClearChart();
  instrumentLoader_.LoadCurrent();
  const double realProfit = realContractProfit(run.mask, trades, shownBars, clock_.series().Fp, lastRow, account_.sxf,
                                              settings_.feeMode, strToIntDef(settings_.slippage, 0));

  const std::string crlf = "\r\n";
  std::string card = "盲训成绩" + crlf;
  card += "品种：" + run.code + " " + instruments_.NameOf(run.code) + crlf;
  card += "日期：" + std::to_string(first) + " — " + std::to_string(last) + crlf;
  card += "合约：盲训统一合约（" + contractText(BlindContract(), FeeModel::phd) + "，每个品种相同）" + crlf;
  card += "收益率：" + fixed2(p.returnOnInitialFunds) + "%" + crlf;
  card += "最大回撤：" + fixed2(p.maxDrawdownPercent) + "%" + crlf;
  card += "盈亏比：" + (std::isinf(p.profitFactor) ? std::string("∞") : fixed2(p.profitFactor)) + crlf;
  card += "胜率：" + fixed2(p.winRate) + "%" + crlf;
  card += "交易次数：" + std::to_string(p.closedTrades) + crlf;
  card += "真实合约（" + contractText(account_.sxf, settings_.feeMode) + "）：同样的交易按真实价格盈亏 " +
          fixed2(realProfit) + "，收益率 " + fixed2(funds > 0 ? realProfit / funds * 100 : 0) + "%" + crlf;
  card += "买入持有收益率（按平均持仓 " + fixed2(holdLots) + " 手）：" + fixed2(holdReturn) + "%" + crlf;
  card += signalComparison(run, funds);
  store_.SaveArchiveValue(kBlindScoreValue, card);
  store_.SaveArchiveValue(kBlindReturnValue, formatFixed(p.returnOnInitialFunds, 4));
  // The card itself is the view's to show (lifeCycle().BlindScore).
  calls_.note("盲训揭晓：" + run.code + " " + instruments_.NameOf(run.code) + "，" + std::to_string(first) + " — " +
                  std::to_string(last),
              kStatusNoteMs);
}

}  // namespace corvane
