// InstrumentLoader: which instrument a training run trades and where its bars
// come from. The data file of the settings' code and base period, a random pick
// among the data files, the contract's fees and slippage, loading at the saved
// range or at a random start, and the code box, lookup list and "随机训练".
// Reached through TrainingSession::instrumentLoader(); it loads into the replay
// clock and the chart it is given, with the contract into the account.
#pragma once

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "session/session_links.h"
#include "session/settings.h"

namespace corvane {

class OrderDesk;
class ReplayClock;
class ReplayControl;
class TGP;
class TInstrumentTable;
class TqhAcount;
class TSxf;

class InstrumentLoader {
 public:
  struct Links {
    SessionSettings& settings;
    TqhAcount& account;
    TSxf& fees;
    ReplayClock& clock;
    TGP& chart;
    TInstrumentTable& instruments;
    std::mt19937_64& rng;  // the random code and start
    const std::optional<BlindRun>& blind;
    OrderDesk& orderDesk;  // the marks of the archive's trades, the panel, the waiting orders
    ReplayControl& replay;  // the chart's period and contents
    const SessionCalls& calls;
  };
  explicit InstrumentLoader(const Links& links);
  InstrumentLoader(const InstrumentLoader&) = delete;
  InstrumentLoader& operator=(const InstrumentLoader&) = delete;

  // The data file of the settings' code over the base period; the chart and the
  // replay series follow the base period.
  std::filesystem::path DataFilePath();
  // A random code among the data files of the base period (empty, with a refusal,
  // when there are none); the listing fills codeList() and funclist().
  std::string PickRandomCode();
  void ApplyContract(const std::string& code);  // fees, fee mode and slippage of `code`
  void LoadCurrent();      // the data file at the saved replay range
  void LoadRandomStart();  // the data file at a random start with the initial bars
  void EnterCode(const std::string& code);          // Enter in the code box
  void PickListEntry(const std::string& entry);     // CODE=NAME=KIND of the lookup list
  void RandomTraining();                            // "随机训练"
  // Loads `code` at the replay range start..last (refused while a position is open).
  void LoadAtRange(const std::string& code, int start, int last);

  const std::string& CurCode() const;
  const std::vector<std::string>& codeList() const;
  // The lookup panel's entries CODE=NAME=9: the L8/L9 instruments until the first
  // listing of data files (PickRandomCode) replaces them. See LookupMatches.
  const std::vector<std::string>& funclist() const;

 private:
  // Another instrument is refused during a blind run, with a position open or
  // with orders waiting (the refusal says which).
  bool instrumentLocked();

  SessionSettings& settings_;
  TqhAcount& account_;
  TSxf& sxf_;
  ReplayClock& clock_;
  TGP& chart_;
  TInstrumentTable& instruments_;
  std::mt19937_64& rng_;
  const std::optional<BlindRun>& blind_;
  OrderDesk& orderDesk_;
  ReplayControl& replay_;
  const SessionCalls& calls_;
  std::string FCode;
  std::vector<std::string> codeList_, funclist_;
};

}  // namespace corvane
