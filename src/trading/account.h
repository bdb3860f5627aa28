// The simulated futures account of a training run: funds, positions, margin,
// marking to market and the account text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "trading/sxf.h"

namespace corvane {

// Refusal of an order for part of a lot: futures trade in whole lots only.
inline constexpr const char* kWholeLotsOnly = "期货按整手交易，买卖数量必须是整数！";

// The lots typed into a quantity box: a whole number above 0, blanks around it
// allowed ("3.0000" is 3). Otherwise nullopt, and `error` (when given) holds the
// refusal: "买卖数量不对！" for no number or none above 0, kWholeLotsOnly for a
// fraction.
std::optional<double> LotsFromText(std::string_view text, std::string* error = nullptr);

// How fees are charged: per lot ("按手") or by turnover ("按成交额").
enum class FeeModel { phd = 0, pze = 1 };

// Base of the accounts. The first four fields belong to a stock account that is
// not built; they stay 0.
class TAcount {
 public:
  virtual ~TAcount() = default;

  virtual bool buyopen(double mmsl, double cjj) = 0;
  virtual bool buyClose(double mmsl, double cjj) = 0;
  virtual std::string GetGpposition() const = 0;
  // The account text; `archiveName` is the current archive shown in the parameter block.
  virtual std::string GetQhPosition(const std::string& archiveName) const = 0;

  double sxfl = 0;    // stock buying fee rate, not used
  double mcsxfl = 0;  // stock selling fee rate, not used
  double zzc = 0;     // total assets, not used
  double gpsz = 0;    // stock market value, not used
  double kyzj = 0;    // available funds
  std::string sError;         // reason of the last refused order
  std::int32_t huaPoint = 0;  // slippage in 1/10,000 of a price unit
};

class TqhAcount : public TAcount {
 public:
  TqhAcount(double nkyzj, double nddcc, double nkdcc, double nddccj, double nkdccj);

  // Starts over with fv as available funds, flat, fees per lot.
  void csh(double fv);

  bool buyopen(double mmsl, double cjj) override;
  bool sellopen(double mmsl, double cjj);
  bool buyClose(double mmsl, double cjj) override;
  bool sellClose(double mmsl, double cjj);

  // The settlement price; writing it marks the account to market.
  double jsj() const { return Fjsj; }
  void Setjsj(double x);
  void setJsj(double x) { Setjsj(x); }
  // The replay's mark: Setjsj(x), with the lots that could still be opened counted
  // at x itself rather than at the price before (as marking at x a second time
  // would). Marking at the price it already stands at moves no money.
  void Settle(double x);
  // Forgets the settlement price: the next Setjsj only records its price and moves
  // no money. For funds read back from an archive, which are valued at the price
  // the next mark gives (the newest revealed bar's close).
  void ForgetMark() { Fjsj = 0; }

  double zcc() const { return ddcc + kdcc; }

  std::string GetGpposition() const override { return {}; }
  std::string GetQhPosition(const std::string& archiveName) const override;

  double srjsj = 0;   // not used
  double floatingProfit = 0;    // floating P&L after a mark, realised P&L after a close
  double marginInUse = 0;   // margin in use
  double dynamicEquity = 0;    // dynamic equity
  double lastCashMove = 0;   // cash movement of the last order
  double lastFee = 0;    // fee of the last order
  double openableLots = 0;   // whole lots that could still be opened
  double profitOverMargin = 0;   // floating P&L over margin in use
  bool BHead = false; // account text starts with the parameter block
  double ddcc = 0;    // long lots
  double kdcc = 0;    // short lots
  double ddccj = 0;   // average long price
  double kdccj = 0;   // average short price
  double ddzsj = 0;   // not used
  double kdzsj = 0;   // not used
  Rsxf sxf;
  std::string scode;
  FeeModel nmode = FeeModel::phd;

 private:
  double slippage() const { return huaPoint / 10000.0; }
  double openingFee(double q, double p) const;
  double closingFee(double q, double p) const;
  double margin(double q, double p) const { return q * p * sxf.nhycs * sxf.fBzjbl; }
  // One fill: margin at the market price, fee and slippage at the fill price.
  bool open(double& lots, double& average, double q, double market, double fill);
  void close(double& lots, double& average, double q, double market, double fill);
  double affordableLots(double p) const;
  void mark(double x, bool countLots);
  bool refusePartOfLot(double q, double held);

  double Fjsj = 0;
};

}  // namespace corvane
