// Blind training: a run on a disguised instrument, revealed with a score card
// when it ends.
#include <cmath>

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
constexpr const char* kSignalFormula = "自动测试";

std::string percent(double fraction) { return formatFixed(fraction * 100, 2) + "%"; }

}  // namespace

std::string BlindArchiveFile(const std::filesystem::path& file) { return kBlindFileTag + HideText(file.string()); }

std::optional<std::filesystem::path> BlindFileOf(const std::string& archivedFile) {
  const std::string tag = kBlindFileTag;
  if (archivedFile.rfind(tag, 0) != 0) return std::nullopt;
  const auto file = UnhideText(archivedFile.substr(tag.size()));
  if (!file || file->empty()) return std::nullopt;
  return std::filesystem::path(*file);
}

bool RunLifeCycle::StartBlindTraining(const std::string& funds, const std::string& memo, const Confirm& confirm) {
  TrainingSession& s = session_;
  if (s.blind_ && s.active_) {
    s.refuse("盲训进行中，请先结束训练！");
    return false;
  }
  // Always a new archive: an unfinished one is not resumed into a blind run.
  const Confirm positionsOnly = [&](const std::string& question) {
    return question.find("上次还有没有结束的训练存档") == std::string::npos && confirm && confirm(question);
  };
  const std::string archiveBefore = s.context_.currentArchive;
  NewTraining(funds, memo, positionsOnly);
  if (s.context_.currentArchive == archiveBefore) return false;  // declined, or no archive made
  const std::string code = s.instrumentLoader_.PickRandomCode();
  if (code.empty()) return false;
  const std::string configured = s.settings_.code;
  s.settings_.code = code;
  const std::filesystem::path file = s.instrumentLoader_.DataFilePath();
  s.settings_.code = configured;  // the settings never hold the hidden code
  s.blind_ = TrainingSession::BlindRun{BlindMask(), code, file};
  s.store_.SaveArchiveValue("盲训", "1");
  s.replay_.ClearChart();
  s.instrumentLoader_.LoadRandomStart();  // keeps the rows first shown: "自动测试" trades from there
  s.positionMoved();
  return s.blind_.has_value();
}

std::optional<std::string> RunLifeCycle::BlindScore(const std::string& archiveId) {
  return session_.store_.LoadArchiveValue(archiveId, kBlindScoreValue);
}

// The bars of the blind run's file, just loaded, take its disguise; the contract
// is the instrument's own with its per-lot amounts scaled like the prices, so fees
// and margins keep their proportions to the contract's value.
void TrainingSession::disguiseBars() {
  if (!blind_) return;
  double factor = blind_->mask.factor();
  if (factor == 1) {
    if (auto kept = store_.LoadArchiveValue(context_.currentArchive, kBlindFactorValue))
      factor = BlindMask::DecodeFactor(*kept).value_or(1);
  }
  if (factor == 1) {
    // The price the trader sees first reads 1000: the newest close, or its open
    // while only the open is shown.
    const double first = stock_.nIndex >= 0 && stock_.nIndex < stock_.fcount
                             ? (wholeBar_ ? stock_.Fp[static_cast<std::size_t>(stock_.nIndex)].Sps
                                          : stock_.Fp[static_cast<std::size_t>(stock_.nIndex)].Spk)
                             : 0;
    if (!(first > 0)) {
      // Nothing to scale by (no bars): the run goes on as an ordinary one.
      blind_.reset();
      return;
    }
    factor = 1000.0 / first;
    store_.SaveArchiveValue(kBlindFactorValue, BlindMask::WithFactor({}, factor).EncodeFactor());
  }
  blind_->mask = BlindMask::WithFactor(stock_.Fp, factor);
  blind_->mask.Apply(stock_.Fp);
  stock_.RevealRange();
  sxf_.shownName = kBlindName;
  instrumentLoader_.ApplyContract(blind_->code);
  sxf_.shownName.clear();
  if (account_.nmode == FeeModel::phd) {
    account_.sxf.fmrf *= factor;
    account_.sxf.fMcf *= factor;
  }
  account_.huaPoint = static_cast<std::int32_t>(std::lround(account_.huaPoint * factor));
  account_.scode = kBlindName;
  account_.sxf.sCode = kBlindName;
}

// The line of the score card that sets the pane formula "自动测试" against the
// trader: its signals traded by automatic play over the bars the run went
// through, on the real file (returns do not depend on the price scale).
std::string TrainingSession::signalComparison(const BlindRun& run, double funds) {
  const std::string title = std::string(kSignalFormula) + "信号：";
  std::string error;
  const auto text = SweepFormulaSource(kSignalFormula, options_.catalogue, &error);
  if (!text) return title + "无法计算（" + error + "）";
  const auto [first, shown] = loadedRows(context_.currentArchive);
  if (first < 0 || shown < first) return title + "无法计算（存档中没有盲训起点）";
  const int ticks = stock_.nIndex - shown;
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
  rq.feeMode = account_.nmode;
  rq.slippage = strToIntDef(settings_.slippage, 0);
  rq.catalogue = options_.catalogue;
  const auto r = RunSignalStretch(rq, &error);
  if (!r) return title + "无法计算（" + error + "）";
  return title + "收益率 " + formatFixed(r->returnPct, 2) + "%，最大回撤 " + formatFixed(r->drawdownPct, 2) +
         "%，交易 " + std::to_string(r->closes) + " 次";
}

void TrainingSession::revealBlindRun() {
  if (!blind_) return;
  const BlindRun run = *blind_;
  // The score card, in the run's own (disguised) money: returns do not depend on the scale.
  std::vector<TradeListLine> trades;
  store_.LoadArchiveTrades(context_.currentArchive, trades);
  const auto equity = store_.LoadEquityCurve(context_.currentArchive).value_or(std::vector<EquityPoint>{});
  const auto row = store_.LoadArchiveRow(context_.currentArchive);
  const double funds = row ? strToFloatDef(row->ncszj, 0) : 0;
  const PerformanceSummary p = computePerformance(trades, equity, funds);
  // Buying at the first shown close (1000) as many lots as the funds carry and
  // holding them to the last bar shown.
  double holdReturn = 0;
  const double perLot = 1000 * account_.sxf.nhycs * account_.sxf.fBzjbl;
  if (funds > 0 && perLot > 0 && stock_.nIndex >= 0 && stock_.nIndex < stock_.fcount) {
    const double lots = std::floor(funds / perLot);
    const double last = stock_.Fp[static_cast<std::size_t>(stock_.nIndex)].Sps;
    holdReturn = lots * (last - 1000) * account_.sxf.nhycs / funds;
  }
  const std::int32_t first = stock_.startrow >= 0 && stock_.startrow < stock_.fcount
                                 ? run.mask.RealDate(stock_.Fp[static_cast<std::size_t>(stock_.startrow)].Srq)
                                 : 0;
  const std::int32_t last = stock_.nIndex >= 0 && stock_.nIndex < stock_.fcount
                                ? run.mask.RealDate(stock_.Fp[static_cast<std::size_t>(stock_.nIndex)].Srq)
                                : 0;
  const std::string crlf = "\r\n";
  std::string card = "盲训成绩" + crlf;
  card += "品种：" + run.code + " " + instruments_.NameOf(run.code) + crlf;
  card += "日期：" + std::to_string(first) + " — " + std::to_string(last) + crlf;
  card += "收益率：" + formatFixed(p.returnOnInitialFunds, 2) + "%" + crlf;
  card += "最大回撤：" + formatFixed(p.maxDrawdownPercent, 2) + "%" + crlf;
  card += "盈亏比：" + (std::isinf(p.profitFactor) ? std::string("∞") : formatFixed(p.profitFactor, 2)) + crlf;
  card += "胜率：" + formatFixed(p.winRate, 2) + "%" + crlf;
  card += "交易次数：" + std::to_string(p.closedTrades) + crlf;
  card += "买入持有收益率：" + percent(holdReturn) + crlf;
  card += signalComparison(run, funds);
  store_.SaveArchiveValue(kBlindScoreValue, card);
  store_.SaveArchiveValue(kBlindReturnValue, formatFixed(p.returnOnInitialFunds, 4));
  // The veil comes off: the same rows of the real file, the instrument named.
  blind_.reset();
  settings_.code = run.code;
  instrumentLoader_.ApplyContract(run.code);
  replay_.ClearChart();
  instrumentLoader_.LoadCurrent();
  // The card itself is the view's to show (lifeCycle().BlindScore).
  note("盲训揭晓：" + run.code + " " + instruments_.NameOf(run.code) + "，" + std::to_string(first) + " — " +
       std::to_string(last));
}

}  // namespace corvane
