#include "trading/account.h"

#include <algorithm>
#include <cmath>

#include "common/format.h"

namespace corvane {
namespace {

constexpr const char* kWrongQuantity = "买卖数量不对！";
constexpr const char* kNoFunds = "资金不足！";
constexpr const char* kCrLf = "\r\n";

// Adds q lots at p to a position of `lots` at `average`.
void addToPosition(double& lots, double& average, double q, double p) {
  average = (average * lots + q * p) / (lots + q);
  lots += q;
}

// Takes q lots off a position; a closed position forgets its price.
void takeFromPosition(double& lots, double& average, double q) {
  if (lots > q) {
    lots -= q;
  } else {
    lots = 0;
    average = 0;
  }
}

}  // namespace

std::optional<double> LotsFromText(std::string_view text, std::string* error) {
  const auto fail = [error](const char* why) -> std::optional<double> {
    if (error) *error = why;
    return std::nullopt;
  };
  const auto q = parseDouble(text);
  if (!q || !std::isfinite(*q) || *q <= 0) return fail(kWrongQuantity);
  if (*q != std::trunc(*q)) return fail(kWholeLotsOnly);
  return *q;
}

// A part of a lot is refused. Closing the whole of a position that already holds
// a part (an archive written before whole lots were enforced) stays possible.
bool TqhAcount::refusePartOfLot(double q, double held) {
  if (q == std::trunc(q) || q == held) return false;
  sError = kWholeLotsOnly;
  return true;
}

// The most whole lots an opening at p would be granted: margin and opening fee
// must stay below the available funds (strictly, as buyopen asks).
double TqhAcount::affordableLots(double p) const {
  const double slip = slippage() * sxf.nhycs;
  const double perLot = margin(1, p) + openingFee(1, p) + slip;
  if (!(perLot > 0) || !(kyzj > 0)) return 0;
  double q = std::floor(kyzj / perLot);
  while (q > 0 && !(kyzj > margin(q, p) + openingFee(q, p) + q * slip)) q -= 1;
  return std::max(q, 0.0);
}

TqhAcount::TqhAcount(double nkyzj, double nddcc, double nkdcc, double nddccj, double nkdccj) {
  sxf = Rsxf{std::string(), 10, 0.2, 0.003, 0.003};
  nmode = FeeModel::phd;
  BHead = false;
  kyzj = nkyzj;
  ddcc = nddcc;
  kdcc = nkdcc;
  ddccj = nddccj;
  kdccj = nkdccj;
}

void TqhAcount::csh(double fv) {
  kyzj = fv;
  nmode = FeeModel::phd;
  ddcc = kdcc = ddccj = kdccj = 0;
}

double TqhAcount::openingFee(double q, double p) const {
  return nmode == FeeModel::phd ? sxf.fmrf * 10000 * q : q * p * sxf.nhycs * sxf.fmrf;
}

double TqhAcount::closingFee(double q, double p) const {
  return nmode == FeeModel::phd ? sxf.fMcf * 10000 * q : q * p * sxf.nhycs * sxf.fMcf;
}

// Slippage is a cost of each fill, paid once when a position is opened and once
// when it is closed: a long buys hp above the market and sells hp below it, a
// short the other way round. Margin always follows the market price, as the marks
// do; the slippage goes into the fill price (so the floating and closed profit
// show it) and straight out of the funds.

bool TqhAcount::buyopen(double q, double p) {
  sError.clear();
  if (q <= 0) {
    sError = kWrongQuantity;
    return false;
  }
  if (refusePartOfLot(q, 0)) return false;
  return open(ddcc, ddccj, q, p, p + slippage());
}

bool TqhAcount::sellopen(double q, double p) {
  sError.clear();
  if (q <= 0) {
    sError = kWrongQuantity;
    return false;
  }
  if (refusePartOfLot(q, 0)) return false;
  return open(kdcc, kdccj, q, p, p - slippage());
}

bool TqhAcount::open(double& lots, double& average, double q, double market, double fill) {
  const double fee = openingFee(q, fill);
  const double slip = q * slippage() * sxf.nhycs;
  const double cost = margin(q, market) + fee + slip;
  if (!(kyzj > cost)) {
    sError = kNoFunds;
    return false;
  }
  kyzj -= cost;
  addToPosition(lots, average, q, fill);
  lastCashMove = cost;
  lastFee = fee;
  return true;
}

bool TqhAcount::buyClose(double q, double p) {
  sError.clear();
  if (!(ddcc >= q && q > 0)) {
    sError = kWrongQuantity;
    return false;
  }
  if (refusePartOfLot(q, ddcc)) return false;
  const double fill = p - slippage();
  floatingProfit = q * sxf.nhycs * (fill - ddccj);
  close(ddcc, ddccj, q, p, fill);
  return true;
}

bool TqhAcount::sellClose(double q, double p) {
  sError.clear();
  if (!(q > 0 && kdcc >= q)) {
    sError = kWrongQuantity;
    return false;
  }
  if (refusePartOfLot(q, kdcc)) return false;
  const double fill = p + slippage();
  floatingProfit = q * sxf.nhycs * (kdccj - fill);
  close(kdcc, kdccj, q, p, fill);
  return true;
}

void TqhAcount::close(double& lots, double& average, double q, double market, double fill) {
  const double fee = closingFee(q, fill);
  const double slip = q * slippage() * sxf.nhycs;
  const double release = margin(q, market) - fee - slip;
  kyzj += release;
  takeFromPosition(lots, average, q);
  lastCashMove = release;
  lastFee = fee;
}

void TqhAcount::Setjsj(double x) { mark(x, true); }

// `countLots`: the lots that could be opened are counted at the price before the
// mark (as Setjsj always did); Settle counts them at the new price instead.
void TqhAcount::mark(double x, bool countLots) {
  const double M = sxf.nhycs, B = sxf.fBzjbl;
  // Marking moves the price change between funds and margin; slippage belongs to
  // the fills and is not charged here.
  if (Fjsj > 0 && x != Fjsj) {
    const double a = (x - Fjsj) * (ddcc + kdcc) * M * B;
    const double b = ((x - Fjsj) * ddcc + (Fjsj - x) * kdcc) * M;
    kyzj = kyzj - a + b;
  }
  if (countLots) openableLots = B * Fjsj * M > 0 ? affordableLots(Fjsj) : 0;
  Fjsj = x;
  floatingProfit = ((x - ddccj) * ddcc + (kdccj - x) * kdcc) * M;
  marginInUse = (ddcc + kdcc) * x * M * B;
  if (marginInUse > 0) profitOverMargin = floatingProfit / marginInUse;
  dynamicEquity = kyzj + marginInUse;
}

void TqhAcount::Settle(double x) {
  mark(x, false);
  openableLots = sxf.fBzjbl * x * sxf.nhycs > 0 ? affordableLots(x) : 0;
}

std::string TqhAcount::GetQhPosition(const std::string& archiveName) const {
  const auto F = [](double v) { return formatNum(v); };
  std::string a = "可用资金：" + F(kyzj) + kCrLf + "最大可开仓：" + F(openableLots) + kCrLf + "当前价：" + F(Fjsj) + kCrLf;

  std::string b;
  if (ddcc > 0) b += "多单持仓：" + F(ddcc) + kCrLf + "多单持仓价:" + F(ddccj) + kCrLf;
  if (kdcc > 0) b += "空单持仓:" + F(kdcc) + kCrLf + "空单持仓价:" + F(kdccj) + kCrLf;
  if (ddcc + kdcc > 0) {
    b += "动态权益:" + F(dynamicEquity) + kCrLf + "保证金占用:" + F(marginInUse) + kCrLf + "浮动盈亏：" + F(floatingProfit) + kCrLf +
         "盈亏比例：" + F(profitOverMargin * 100) + "%" + kCrLf + "仓位：" + F(marginInUse / dynamicEquity * 100) + "%";
  } else {
    b = "空仓运行中……";
  }
  if (!BHead) return a + b;

  const double M = sxf.nhycs, B = sxf.fBzjbl;
  std::string c;
  if (M * B * Fjsj > 0) {
    const std::string unit = nmode == FeeModel::pze ? "%%" : "";
    c = std::string(" ———— 交易参数 ———— ") + kCrLf + "存档名称：" + archiveName + kCrLf + "交易品种：" +
        sxf.sCode + kCrLf + "保证金比率" + F(B) + kCrLf + " 合约乘数: " + F(M) + kCrLf + "开仓手续费率:" +
        F(sxf.fmrf * 10000) + unit + kCrLf + " 平仓手续费率:" + F(sxf.fMcf * 10000) + unit + kCrLf +
        " 手续费计算方式:" + (nmode == FeeModel::phd ? "按手" : "按成交额") + kCrLf + "滑点值：" + F(huaPoint) +
        kCrLf;
  } else {
    c = "交易参数设置有误，请重设交易参数！";
  }
  return c + a + b;
}

}  // namespace corvane
