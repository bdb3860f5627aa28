// Training archives in log.mt3: one header row per archive (TblMainHis), one row
// per order (TblHis), the equity curve (Tblzjqx) and the events of pending
// orders (TblOrder).
//
// Every operation opens the file, runs its statements (several statements in one
// transaction) and closes it again. Values are always bound as parameters; what
// is stored is the text the columns have always held. Failures are reported
// through the message sink in the system's words and the operation returns
// false / nullopt, leaving the file as it was.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/messages.h"
#include "trading/pending_orders.h"

namespace corvane {

class TqhAcount;

inline constexpr const char* kArchiveFileName = "log.mt3";

// Who is training and into which archive. Set at login and when archives are made
// or resumed; shared by the store and the windows.
struct ArchiveContext {
  std::string userName;        // current user name (owns the archives listed, made, reset)
  std::string loginKey;        // "kvt" + typed name: the user LoginArchive works for
  std::string currentArchive;  // sSaveID the run writes to
};

// Open-archive record; GetOpenArchive fills only sSaveID and bStop.
struct RConFig {
  bool Bksxl = false;
  std::string sSaveID, Zzc, ddcc, kdcc, ddccj, kdccj, kyzj, dqh, ksh, gpdm, ksrq, jsrq, bStop, sMemo;
};

// A TblMainHis row, values as the database holds them.
struct ArchiveRow {
  std::string sUserName, sSaveID, Zzc, ddcc, kdcc, ddccj, kdccj, ncszj, kyzj, dqh, ksh, gpdm, ksrq, jsrq,
      bStop, sMemo, nTime, sGuid;
};

// The values of one order; the store adds SNo, the archive and the row key.
struct TradeRecord {
  std::string sStockName, sStockCode;
  std::string sfrequency = "0";
  std::string sTradeDirect;  // "多开", "空开", "多平", "空平"
  std::string sDate;         // newest bar, "20230915-1415"
  std::string sQuantity, sPrice, sCommission, sTradeTurnover, sRemain, sProfit;
  std::string sProfitRatio = "0", sInterval = "0";
  std::string sTime;  // "YYYYMMDD HHNNSS"
  std::string sReason = "理由";
  std::string sPicPath;  // "log\" + picture file name
  std::string sOther = "备用";
};

// The order just made on `account`, as the trade log writes it.
TradeRecord tradeRecordFromAccount(const TqhAcount& account, const std::string& direction,
                                   const std::string& lastDate, const std::string& quantityText,
                                   const std::string& pictureName, std::chrono::system_clock::time_point now);

// One line of the trade list: running number, then the values in list order.
struct TradeListLine {
  static constexpr std::array<const char*, 12> kColumns = {
      "sStockCode", "sDate", "sTradeDirect", "sPrice", "sQuantity", "sTradeTurnover",
      "sCommission", "sProfit", "sRemain", "sTime", "sPicPath", "sReason"};
  std::string caption;                 // "1", "2", ...
  std::array<std::string, 12> values;  // in kColumns order
  const std::string& value(const char* column) const;
};

// What an ended blind run keeps in tblConfig: its score card (text) and its return
// in percent (a number, for the chart of the user's blind runs).
inline constexpr const char* kBlindScoreValue = "盲训成绩";
inline constexpr const char* kBlindReturnValue = "盲训收益率";
// The rows of the data file the archive's instrument was last loaded at: "first,shown"
// (the first bar of the history and the newest bar shown then).
inline constexpr const char* kLoadedRowsValue = "起始行";

// One event in the life of a pending order (a row of TblOrder): the order as it
// stands after the event, the bar it happened on and, for a fill, its price.
struct OrderEventRow {
  OrderEvent event = OrderEvent::Placed;
  PendingOrder order;
  std::string barDate;    // "20230915-1415", as the trade table's sDate
  double fillPrice = 0;   // Filled only
  std::string note;       // why, when the system did it ("资金不足" ...)
  std::string time;       // "YYYYMMDD HHNNSS" when it was written (the store fills it)
  bool operator==(const OrderEventRow&) const = default;
};

struct EquityPoint {
  int index = 0;          // 0, 1, 2, ... in SNo order
  std::string sProperty;  // as stored
  double value = 0;       // sProperty as a number, 0 when it is not one
};

// What resuming an archive gives back to the run (the account is restored in place).
struct ResumePoint {
  bool found = false;  // false: no row, the account was reset to 1,000,000
  int startRow = 0;    // trunc(ksh)
  int lastRow = 0;     // trunc(dqh)
  std::string dataFile;  // gpdm
};

class ArchiveStore {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // `path` empty: log.mt3 in the program directory (looked up at every operation).
  ArchiveStore(ArchiveContext& context, MessageSink& sink, std::filesystem::path path = {},
               Clock clock = {});
  ~ArchiveStore();
  ArchiveStore(const ArchiveStore&) = delete;
  ArchiveStore& operator=(const ArchiveStore&) = delete;

  std::filesystem::path path() const;
  ArchiveContext& context() { return context_; }

  // Creates log.mt3 with all its tables when it is missing (complete or not at all).
  bool CreateArchiveDatabase();
  bool ExecArchiveSQL(const std::string& statement);
  // Rows of one of the archive tables; nullopt on failure or an unknown table name.
  std::optional<std::int64_t> CountTableRows(const std::string& table);
  // The user's open ("N") archive: sSaveID and bStop, or bStop "Y" when none.
  std::optional<RConFig> GetOpenArchive(const std::string& user);
  // Picks the user's open ("N") or reset (0) archive as current, the one made or
  // reset last, else makes a new one with 1,000,000 ("初始资金100万"). Called at
  // login with the login key.
  bool LoginArchive(const std::string& user);
  // Makes a new open archive; its name becomes the current archive. Returns the name.
  std::optional<std::string> NewArchive(const std::string& user, const std::string& funds,
                                        const std::string& memo);
  // Empties archive `a` and restarts it for the current user with `funds`.
  bool ResetArchive(const std::string& a, const std::string& funds, const std::string& memo);
  // Funds, positions and replay range into the current archive's row. Written at
  // every step: through a connection kept open with its statement prepared, the
  // file in write-ahead-log mode with synchronous=NORMAL (a killed program leaves
  // the last committed row; only a power loss may lose the newest rows). The
  // connection is opened again when the file was replaced or changed by another.
  bool SaveArchiveState(const TqhAcount& account, std::int64_t lastRow, std::int64_t startRow,
                        const std::string& dataFile);
  // A value of the current archive that its row has no column for, kept in
  // tblConfig under `name` (one value per name and archive).
  bool SaveArchiveValue(const std::string& name, const std::string& value);
  // That value of archive `a`; nullopt when it has none (or on failure).
  std::optional<std::string> LoadArchiveValue(const std::string& a, const std::string& name);
  // A new equity point e (already "%.4f" text) and the archive's end funds.
  bool AddEquityPoint(const std::string& e, const std::string& a);
  // One TblHis row for the current archive; SNo is the row count of TblHis before it.
  bool AddTradeRecord(const TradeRecord& record);
  // Fills `list` with the archive's trades; returns "存档名称：" a CR LF + statistics.
  std::optional<std::string> LoadArchiveTrades(const std::string& a, std::vector<TradeListLine>& list);
  // The archive's TblMainHis row (first one), nullopt when absent or on failure.
  std::optional<ArchiveRow> LoadArchiveRow(const std::string& a);
  // Restores the account from the archive's row (or csh(1,000,000) without one).
  std::optional<ResumePoint> ResumeArchive(const std::string& a, TqhAcount& account);
  // Marks the current archive finished ("Y").
  bool StopArchive();
  // Removes an archive's equity points, header, trades and order events. The
  // current archive is refused with "不能删除正在进行的训练存档！".
  bool DeleteArchive(const std::string& a);
  // The user's archives ordered by creation time (rows without one first).
  std::optional<std::vector<ArchiveRow>> ListArchives(const std::string& user);
  std::optional<std::vector<EquityPoint>> LoadEquityCurve(const std::string& a);

  // --- the life of pending orders (TblOrder, made when an older log.mt3 lacks it) ---
  // One event of the current archive's orders, with SNo the number of the
  // archive's events before it. row.time is ignored: the store's clock gives it.
  bool AddOrderEvent(const OrderEventRow& row);
  // Every event of archive `a` in the order written; none when the file has no
  // TblOrder yet. A row whose event or kind is not one of the captions is
  // reported and fails the read.
  std::optional<std::vector<OrderEventRow>> LoadOrderEvents(const std::string& a);
  // The orders of archive `a` still waiting: those whose last event is a placing
  // or a move, as that event left them.
  std::optional<std::vector<PendingOrder>> LoadPendingOrders(const std::string& a);

 private:
  std::chrono::system_clock::time_point now() const;

  ArchiveContext& context_;
  MessageSink& sink_;
  std::filesystem::path path_;
  Clock clock_;
  struct StateWriter;
  std::unique_ptr<StateWriter> writer_;
};

// Before log.mt3 is copied elsewhere (upload): makes sure everything committed is
// in the main file (no write-ahead log or interrupted journal left beside it).
// Reports and returns false when the file is not a usable database.
bool prepareArchiveForCopy(const std::filesystem::path& path, MessageSink& sink);

// "存档名称：" + a + CR LF + the statistics text (empty without trades).
struct TradeStatistics {
  std::int64_t records = 0;
  std::string maxp, minp, sump, sumcom, jyl;  // as the database returns them
  std::int64_t wins = 0, losses = 0;
};
std::string statisticsText(const std::string& archive, const std::optional<TradeStatistics>& stats);

}  // namespace corvane
