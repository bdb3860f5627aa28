/*
 * Keeps each training run's archive in a SQLite file: the main row of funds and positions, trade
 * records, the equity curve, named values and order events, all tied together by the archive name
 * in the sSaveID column. Almost every method opens its own connection through guarded, which turns
 * a database failure into a message on the sink and an empty optional or false. Writes that touch
 * several tables run inside one transaction. SaveArchiveState alone keeps a connection and a
 * prepared update between calls, in write-ahead logging while it lives. The current archive name
 * lives in the shared context; login or a new archive sets it, and the other writes use it.
 */
#include "trading/archive.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include <sqlite3.h>
#include <sys/stat.h>

#include "common/format.h"
#include "common/paths.h"
#include "common/rowkey.h"
#include "common/sqlite.h"
#include "trading/account.h"
#include "trading/archive_schema.h"
#include "trading/dberror.h"
#include "trading/sqlitefile.h"
#include "trading/timetext.h"

namespace corvane {
namespace {

using sql::Database;
using sql::OpenMode;
using sql::Statement;

constexpr const char* kCannotDeleteCurrent = "不能删除正在进行的训练存档！";
// Funds given to the account when the archive to resume has no main row.
constexpr double kResumeDefaultFunds = 1000000;
// Bounds the search for a free archive name to one hour of later seconds.
constexpr int kMaxNameAttempts = 3600;

// Runs body(db) on an open log.mt3; a database failure is reported as
// "<what>失败：..." and gives nullopt (an open transaction is rolled back).
template <class F>
auto guarded(MessageSink& sink, const std::filesystem::path& file, const char* what, OpenMode mode, F&& body)
    -> std::optional<decltype(body(std::declval<Database&>()))> {
  // The result wraps the body's own return type, so a body that returns an optional gives a nested
  // one: an empty outer value means the database failed, an empty inner value means nothing was
  // found. LoginArchive, LoadArchiveValue and LoadArchiveRow rely on that difference.
  try {
    auto db = openExistingDatabase(file, mode);
    return body(db);
  } catch (const sql::SqliteError& e) {
    sink.show(MessageKind::Error, databaseFailureText(what, file, e));
    return std::nullopt;
  }
}

std::int64_t countRows(Database& db, const std::string& table) {
  // The table name is pasted into the SQL text in brackets, not bound, so only known names may
  // reach here; CountTableRows checks caller input first. The count taken before an insert becomes
  // that row's SNo, so the first row of a table gets 0.
  auto st = db.prepare("select count(*) from [" + table + "]");
  st.step();
  return st.integer(0);
}

bool archiveNameTaken(Database& db, const std::string& name) {
  // step reports whether a row came back, which is all this check needs.
  auto st = db.prepare("select 1 from [TblMainHis] where [sSaveID]=?1");
  st.bind(1, name);
  return st.step();
}

void insertEquityPoint(Database& db, const std::string& sno, const std::string& property,
                       const std::string& archive, const std::string& time) {
  auto st = db.prepare(
      "INSERT INTO [Tblzjqx] ([SNo], [sProperty], [sSaveID], [sTime], [SGuid]) VALUES (?1, ?2, ?3, ?4, ?5)");
  // Each equity point gets a fresh row key as its sGuid.
  st.bind(1, sno).bind(2, property).bind(3, archive).bind(4, time).bind(5, newRowKey());
  st.run();
}

void deleteArchiveRows(Database& db, const char* table, const std::string& archive) {
  // Table names come from fixed literals in this file, so splicing them into the text is limited
  // to those.
  auto st = db.prepare(std::string("delete from [") + table + "] where [sSaveID]=?1");
  st.bind(1, archive).run();
}

// Files made before the order table have none; there is nothing to remove then.
void deleteOrderRows(Database& db, const std::string& archive) {
  if (db.tableExists("TblOrder")) deleteArchiveRows(db, "TblOrder", archive);
}

// A database without the archive's own tables is no log.mt3: preparing against
// one reports the missing table, and no order table is made in such a file.
void requireArchiveTables(Database& db) { db.prepare("select 1 from [TblMainHis] limit 0"); }

// The archive's order events in the order written, or the first row that is no
// event (unknown caption) told in `problem`.
struct OrderEventsRead {
  std::vector<OrderEventRow> rows;
  std::string problem;
};

// The table check comes first so a database that is not an archive fails with an error instead of
// reading as having no events.
OrderEventsRead readOrderEvents(Database& db, const std::string& archive) {
  OrderEventsRead read;
  requireArchiveTables(db);
  // A file without the order table simply has no events: empty rows and no problem.
  if (!db.tableExists("TblOrder")) return read;
  // rowid breaks ties between rows with the same SNo, keeping them in insertion order.
  auto st = db.prepare("select * from [TblOrder] where [sSaveID]=?1 order by [SNo], rowid");
  st.bind(1, archive);
  while (st.step()) {
    // The row number in the message counts from 1: the third row read is reported as number 3.
    const std::string number = std::to_string(read.rows.size() + 1);
    const std::string eventText = st.text("sEvent");
    const std::string kindText = st.text("sKind");
    const std::optional<OrderEvent> event = OrderEventFromCaption(eventText);
    const std::optional<OrderKind> kind = OrderKindFromCaption(kindText);
    // Reading stops at the first row whose event or kind caption is not recognised;
    // LoadOrderEvents then throws away the rows read before it as well.
    if (!event || !kind) {
      read.problem = "第" + number + "条挂单记录的" + (event ? "类型" : "事件") + "不对（" +
                     (event ? kindText : eventText) + "）";
      break;
    }
    OrderEventRow r;
    r.event = *event;
    r.order.id = static_cast<int>(st.integer("nOrderID"));
    r.order.kind = *kind;
    r.order.price = st.real("sPrice");
    // Lots are stored as formatted text; text that does not parse becomes 0.
    r.order.lots = strToFloatDef(st.text("sQuantity"), 0);
    r.order.stopLoss = st.real("sStopLoss");
    r.order.takeProfit = st.real("sTakeProfit");
    r.order.barsLeft = static_cast<int>(st.integer("nBarsLeft"));
    r.order.ocoWith = static_cast<int>(st.integer("nOco"));
    r.barDate = st.text("sDate");
    // The fill price is written only for Filled events and is NULL otherwise; NULL reads back as
    // 0.
    r.fillPrice = st.isNull("sFillPrice") ? 0 : st.real("sFillPrice");
    r.note = st.text("sNote");
    r.time = st.text("sTime");
    read.rows.push_back(std::move(r));
  }
  return read;
}

// Every column is taken as text; converting to numbers is left to the caller, as ResumeArchive
// does.
ArchiveRow readArchiveRow(const Statement& st) {
  ArchiveRow r;
  r.sUserName = st.text("sUserName");
  r.sSaveID = st.text("sSaveID");
  r.Zzc = st.text("Zzc");
  r.ddcc = st.text("ddcc");
  r.kdcc = st.text("kdcc");
  r.ddccj = st.text("ddccj");
  r.kdccj = st.text("kdccj");
  r.ncszj = st.text("ncszj");
  r.kyzj = st.text("kyzj");
  r.dqh = st.text("dqh");
  r.ksh = st.text("ksh");
  r.gpdm = st.text("gpdm");
  r.ksrq = st.text("ksrq");
  r.jsrq = st.text("jsrq");
  r.bStop = st.text("bStop");
  r.sMemo = st.text("sMemo");
  r.nTime = st.text("nTime");
  r.sGuid = st.text("sGuid");
  return r;
}

// An empty name fails; "TblHis" passes, while "TblHis]" or "a b" fail. The cast to unsigned char
// keeps isalnum defined for bytes above 127.
bool isPlainIdentifier(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_';
  });
}

// File name without directories (either separator) and without extension.
std::string codeOfDataFile(const std::string& path) {
  // Either slash counts as a separator: "data\rb2101.csv" gives "rb2101", and a name with no dot
  // is kept whole.
  auto slash = path.find_last_of("\\/");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  auto dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// Text is parsed as a double; unparsable text becomes 0, and a non-finite value or one beyond plus
// or minus 2e9 also gives 0 so the cast stays inside int. Otherwise the fraction is dropped toward
// zero: "12.9" gives 12, "-3.7" gives -3.
int truncToInt(const std::string& text) {
  double v = strToFloatDef(text, 0);
  if (!std::isfinite(v) || std::fabs(v) > 2e9) return 0;
  return static_cast<int>(std::trunc(v));
}

// The sums are read as text so the statistics show SQLite's own rendering. Wins and losses are
// separate counts, so a trade with a profit of exactly 0 is counted in neither.
TradeStatistics readStatistics(Database& db, const std::string& a, std::int64_t records) {
  TradeStatistics s;
  s.records = records;
  auto sums = db.prepare(
      "select Sum(sProfit) AS sump, Sum(sCommission) AS sumcom, Sum(sProfit)-Sum(sCommission) AS jyl, "
      "Max(sProfit) AS maxp, Min(sProfit) AS minp from [TblHis] where [sSaveID]=?1");
  sums.bind(1, a);
  sums.step();
  s.sump = sums.text("sump");
  s.sumcom = sums.text("sumcom");
  s.jyl = sums.text("jyl");
  s.maxp = sums.text("maxp");
  s.minp = sums.text("minp");
  sums.reset();
  auto count = [&](const char* condition) {
    auto st = db.prepare(std::string("select count(*) AS ylcs from [TblHis] where [sSaveID]=?1 and ") + condition);
    st.bind(1, a);
    st.step();
    auto n = st.integer("ylcs");
    st.reset();
    return n;
  };
  s.wins = count("[sProfit]>0");
  s.losses = count("[sProfit]<0");
  return s;
}

}  // namespace

// Finds the column by name, ignoring case, with a linear scan. An unknown column gives a static
// empty string, so the returned reference stays valid.
const std::string& TradeListLine::value(const char* column) const {
  for (std::size_t i = 0; i < kColumns.size(); ++i)
    if (equalsIgnoreCase(kColumns[i], column)) return values[i];
  static const std::string empty;
  return empty;
}

// Builds the trade row from the account right after an order. The price is the settlement price,
// the commission is the last fee, the turnover is the last cash movement, and the remainder is the
// available funds. A direction containing "开" records a profit of 0. Any other direction records
// floatingProfit, which the close methods have just set to the realised profit.
TradeRecord tradeRecordFromAccount(const TqhAcount& account, const std::string& direction,
                                   const std::string& lastDate, const std::string& quantityText,
                                   const std::string& pictureName, std::chrono::system_clock::time_point now) {
  TradeRecord r;
  r.sStockName = r.sStockCode = account.scode;
  r.sTradeDirect = direction;
  r.sDate = lastDate;
  r.sQuantity = quantityText;
  r.sPrice = formatNum(account.jsj());
  r.sCommission = formatNum(account.lastFee);
  r.sTradeTurnover = formatNum(account.lastCashMove);
  r.sRemain = formatNum(account.kyzj);
  r.sProfit = direction.find("开") != std::string::npos ? "0" : formatNum(account.floatingProfit);
  r.sTime = tradeTime(now);
  // The picture path is stored relative, with a backslash, under log.
  r.sPicPath = "log\\" + pictureName;
  return r;
}

ArchiveStore::ArchiveStore(ArchiveContext& context, MessageSink& sink, std::filesystem::path path, Clock clock)
    : context_(context), sink_(sink), path_(std::move(path)), clock_(std::move(clock)) {}

// An empty path falls back to the default archive file in the home path.
std::filesystem::path ArchiveStore::path() const { return path_.empty() ? homePath(kArchiveFileName) : path_; }

// When a clock is injected it replaces the system clock, and archive names and stored times follow
// it.
std::chrono::system_clock::time_point ArchiveStore::now() const {
  return clock_ ? clock_() : std::chrono::system_clock::now();
}

// A new file gets all archive tables plus the order table in one step.
bool ArchiveStore::CreateArchiveDatabase() {
  return createDatabaseFile(path(), sink_, "创建存档数据库", [](Database& db) {
    for (const char* create : kArchiveTables) db.exec(create);
    db.exec(kOrderTable);
  });
}

// Runs the given statement text exactly as it is; the result tells only whether it succeeded.
bool ArchiveStore::ExecArchiveSQL(const std::string& statement) {
  return guarded(sink_, path(), "执行存档语句", OpenMode::ReadWrite, [&](Database& db) {
           db.exec(statement);
           return true;
         }).has_value();
}

std::optional<std::int64_t> ArchiveStore::CountTableRows(const std::string& table) {
  if (!isPlainIdentifier(table)) {
    sink_.show(MessageKind::Error, "统计存档记录失败：数据表名称不对（" + table + "）");
    return std::nullopt;
  }
  return guarded(sink_, path(), "统计存档记录", OpenMode::ReadOnly,
                 [&](Database& db) { return countRows(db, table); });
}

// With no unfinished run, the config has an empty sSaveID and bStop "Y"; only a failed read gives
// nullopt.
std::optional<RConFig> ArchiveStore::GetOpenArchive(const std::string& user) {
  return guarded(sink_, path(), "读取存档", OpenMode::ReadOnly, [&](Database& db) {
    // The unfinished run made last, as the login picks it.
    auto st = db.prepare("select * FROM [TblMainHis] where [bStop]=?1 and [sUserName]=?2 order by rowid desc");
    st.bind(1, "N").bind(2, user);
    RConFig config;
    if (st.step()) {
      config.sSaveID = st.text("sSaveID");
      config.bStop = st.text("bStop");
    } else {
      config.bStop = "Y";
    }
    return config;
  });
}

// A failed read returns false without making anything. A found run becomes the current archive.
// Only when no run is found does a new archive with one million of funds get made.
bool ArchiveStore::LoginArchive(const std::string& user) {
  auto found = guarded(sink_, path(), "读取存档", OpenMode::ReadOnly, [&](Database& db) {
    // The user's run to continue: an open archive ("N") or a reset one (0), the one
    // made or reset last. Only a user with neither gets a new archive, so logging in
    // again does not pile up fresh archives.
    auto st = db.prepare(
        "select * from TblMainHis where [sUsername]=?1 and ([bStop]='N' or [bStop]=?2) order by rowid desc");
    // ResetArchive writes bStop as the integer 0, so it is bound here as an integer to match that
    // value.
    st.bind(1, user).bind(2, std::int64_t{0});
    return st.step() ? std::optional<std::string>(st.text("sSaveID")) : std::nullopt;
  });
  if (!found) return false;
  if (*found) {
    context_.currentArchive = **found;
    return true;
  }
  return NewArchive(user, "1000000", "初始资金100万").has_value();
}

std::optional<std::string> ArchiveStore::NewArchive(const std::string& user, const std::string& funds,
                                                    const std::string& memo) {
  auto created = guarded(sink_, path(), "新建存档", OpenMode::ReadWrite, [&](Database& db) {
    sql::Transaction tx(db);
    // Two archives made within one second would share a name and the second
    // would wipe the first one's trades: take the next free second instead.
    auto t = now();
    // Names come from archiveNameAt and are tried one second apart until one is free in
    // TblMainHis.
    std::string name = archiveNameAt(t);
    for (int i = 0; i < kMaxNameAttempts && archiveNameTaken(db, name); ++i) {
      t += std::chrono::seconds(1);
      name = archiveNameAt(t);
    }
    // The creation time comes from the same instant as the name, so the two agree even after
    // skipping seconds.
    const std::string created = compactTime(t);

    // Any main row with this name for this user is removed, and the other tables are cleared for
    // the name below, so the new archive starts with no rows.
    auto remove = db.prepare("delete from [TblMainHis] where [sSaveID]=?1 and [sUserName]=?2");
    remove.bind(1, name).bind(2, user).run();
    auto insert = db.prepare(
        "INSERT INTO [TblMainHis] ([sUserName], [sSaveID], [Zzc], [ddcc], [kdcc], [ddccj], [kdccj], [kyzj], "
        "[ncszj], [dqh], [ksh], [gpdm], [ksrq], [jsrq], [bStop], [sMemo], [sGuid], [ntime]) "
        "VALUES (?1, ?2, ?3, 0, 0, 0, 0, ?3, ?3, 0, 0, 0, 0, 0, 'N', ?4, ?5, ?6)");
    insert.bind(1, user).bind(2, name).bind(3, funds).bind(4, memo).bind(5, newRowKey()).bind(6, created);
    insert.run();
    deleteArchiveRows(db, "TblHis", name);
    deleteArchiveRows(db, "tblzjqx", name);
    deleteArchiveRows(db, "tblConfig", name);
    deleteOrderRows(db, name);
    // The first equity point is numbered by the row count of the whole table across all archives.
    // Its value is the funds parsed and reformatted, and unparsable funds give 0.
    insertEquityPoint(db, std::to_string(countRows(db, "Tblzjqx")), formatNum(strToFloatDef(funds, 0)), name,
                      created);
    tx.commit();
    return name;
  });
  // The current archive changes only when the whole transaction committed.
  if (created) context_.currentArchive = *created;
  return created;
}

// Removes every row of the archive and writes a fresh main row under the logged-in user, all in
// one transaction. bStop is the integer 0 rather than 'N', which LoginArchive also accepts. The
// reset curve restarts at point number "0".
bool ArchiveStore::ResetArchive(const std::string& a, const std::string& funds, const std::string& memo) {
  return guarded(sink_, path(), "重置存档", OpenMode::ReadWrite, [&](Database& db) {
           sql::Transaction tx(db);
           deleteArchiveRows(db, "TblMainHis", a);
           deleteArchiveRows(db, "TblHis", a);
           deleteArchiveRows(db, "Tblzjqx", a);
           deleteArchiveRows(db, "tblConfig", a);
           deleteOrderRows(db, a);
           auto insert = db.prepare(
               "INSERT INTO [TblMainHis] ([sUserName], [sSaveID], [Zzc], [ddcc], [kdcc], [ddccj], [kdccj], "
               "[kyzj], [ncszj], [dqh], [ksh], [gpdm], [ksrq], [jsrq], [bStop], [sMemo], [sGuid]) "
               "VALUES (?1, ?2, ?3, 0, 0, 0, 0, ?3, ?3, 0, 0, 0, 0, 0, 0, ?4, ?5)");
           insert.bind(1, context_.userName).bind(2, a).bind(3, funds).bind(4, memo).bind(5, newRowKey());
           insert.run();
           insertEquityPoint(db, "0", formatNum(strToFloatDef(funds, 0)), a, compactTimeMillis(now()));
           tx.commit();
           return true;
         }).has_value();
}

namespace {

// What a file looks like from outside: another file put in its place, or a write
// by another connection that reached the main file, changes it.
struct FileStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  // All five fields must match, including the nanoseconds of the modification time.
  bool operator==(const FileStamp& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec;
  }
};

std::optional<FileStamp> stampOf(const std::filesystem::path& file) {
  struct stat st {};
  // A missing or unreadable file gives nullopt, which SaveArchiveState treats as a changed file.
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

}  // namespace

// The connection of the archive row writes, with its update statement.
struct ArchiveStore::StateWriter {
  // The stamp is taken after this writer's own last update.
  std::filesystem::path file;
  FileStamp stamp;
  Database db;
  Statement update;

  // While no row writer runs the file goes back to its rollback journal, so readers
  // (corvane-archive) leave no log files beside it. Not when another file has taken
  // its place: the log names would then be another file's.
  ~StateWriter() {
    // Only the file's identity is checked here. Size and time may have moved, but the same file
    // still gets its journal mode back.
    const std::optional<FileStamp> now = stampOf(file);
    if (!now || now->dev != stamp.dev || now->ino != stamp.ino) return;
    { Statement finished = std::move(update); }  // finalized first
    sqlite3_exec(db.handle(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
  }
};

ArchiveStore::~ArchiveStore() = default;

bool ArchiveStore::SaveArchiveState(const TqhAcount& account, std::int64_t lastRow, std::int64_t startRow,
                                    const std::string& dataFile) {
  const std::filesystem::path file = path();
  try {
    const std::optional<FileStamp> stamp = stampOf(file);
    // The kept connection is dropped and reopened when the path changed, the file vanished, or its
    // stamp differs from the one recorded after this writer's last update. A difference means
    // another connection wrote to the file or another file took its place.
    if (writer_ && (writer_->file != file || !stamp || !(*stamp == writer_->stamp))) writer_.reset();
    if (!writer_) {
      Database db = openExistingDatabase(file, OpenMode::ReadWrite);
      // First the statement: a file without the archive table is left as it is.
      Statement update = db.prepare(
          "update [TblMainHis] set [kyzj]=?1, [ddcc]=?2, [kdcc]=?3, [ddccj]=?4, [kdccj]=?5, [dqh]=?6, "
          "[gpdm]=?7, [ksh]=?8 where [sSaveID]=?9;");
      // A killed program leaves the last committed row with either setting; only a
      // power loss may cost the newest rows (the journal mode stays with the file).
      db.prepare("PRAGMA journal_mode=WAL").step();
      db.exec("PRAGMA synchronous=NORMAL");
      // The stamp starts empty and is filled after the first update below.
      writer_.reset(new StateWriter{file, {}, std::move(db), std::move(update)});
    }
    Statement& st = writer_->update;
    // Resetting first clears the previous run so the statement can be bound and run again.
    st.reset();
    st.bind(1, formatNum(account.kyzj)).bind(2, formatNum(account.ddcc)).bind(3, formatNum(account.kdcc));
    st.bind(4, formatNum(account.ddccj)).bind(5, formatNum(account.kdccj));
    // Row positions are stored as formatted text: dqh is the last row and ksh is the start row,
    // which ResumeArchive reads back.
    st.bind(6, formatNum(static_cast<double>(lastRow))).bind(7, dataFile);
    st.bind(8, formatNum(static_cast<double>(startRow))).bind(9, context_.currentArchive);
    st.run();
    st.reset();
    // Stamping after our own write means the next call does not mistake this update for someone
    // else's.
    writer_->stamp = stampOf(file).value_or(FileStamp{});
    return true;
  } catch (const sql::SqliteError& e) {
    // Any failure drops the writer, so the next call starts over with a fresh connection.
    writer_.reset();
    sink_.show(MessageKind::Error, databaseFailureText("保存存档", file, e));
    return false;
  }
}

// Delete-then-insert in one transaction keeps at most one value per name for the current archive.
bool ArchiveStore::SaveArchiveValue(const std::string& name, const std::string& value) {
  return guarded(sink_, path(), "保存存档", OpenMode::ReadWrite, [&](Database& db) {
           sql::Transaction tx(db);
           auto remove = db.prepare("delete from [tblConfig] where [sSaveID]=?1 and [sName]=?2");
           remove.bind(1, context_.currentArchive).bind(2, name).run();
           auto insert =
               db.prepare("INSERT INTO [tblConfig] ([sSaveID], [sName], [sValue], [sGuid]) VALUES (?1, ?2, ?3, ?4)");
           insert.bind(1, context_.currentArchive).bind(2, name).bind(3, value).bind(4, newRowKey()).run();
           tx.commit();
           return true;
         }).has_value();
}

// A failed read and a missing value both come out as nullopt; the caller cannot tell them apart.
std::optional<std::string> ArchiveStore::LoadArchiveValue(const std::string& a, const std::string& name) {
  auto value = guarded(sink_, path(), "读取存档", OpenMode::ReadOnly, [&](Database& db) {
    auto st = db.prepare("select [sValue] from [tblConfig] where [sSaveID]=?1 and [sName]=?2");
    st.bind(1, a).bind(2, name);
    return st.step() ? std::optional<std::string>(st.text(0)) : std::nullopt;
  });
  return value ? *value : std::nullopt;
}

// The equity point and the archive's Zzc get the same text within one transaction. The point's SNo
// is the count of the whole table.
bool ArchiveStore::AddEquityPoint(const std::string& e, const std::string& a) {
  return guarded(sink_, path(), "写入资金曲线", OpenMode::ReadWrite, [&](Database& db) {
           sql::Transaction tx(db);
           insertEquityPoint(db, std::to_string(countRows(db, "tblzjqx")), e, a, compactTimeMillis(now()));
           auto update = db.prepare("UPDATE [TblMainHis] SET [Zzc]=?1 where [sSaveID]=?2");
           update.bind(1, e).bind(2, a).run();
           tx.commit();
           return true;
         }).has_value();
}

// SNo is the row count of the whole TblHis before the insert. The archive name is always the
// context's current one.
bool ArchiveStore::AddTradeRecord(const TradeRecord& r) {
  return guarded(sink_, path(), "写入交易记录", OpenMode::ReadWrite, [&](Database& db) {
           sql::Transaction tx(db);
           auto st = db.prepare(
               "INSERT INTO [TblHis] ([SNo], [sSaveID], [sStockName], [sStockCode], [sfrequency], "
               "[sTradeDirect], [sDate], [sQuantity], [sPrice], [sCommission], [sTradeTurnover], [sRemain], "
               "[sProfit], [sProfitRatio], [sInterval], [sTime], [sReason], [sPicPath], [sGuid], [sOther]) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20)");
           const std::string values[] = {std::to_string(countRows(db, "TblHis")),
                                         context_.currentArchive,
                                         r.sStockName,
                                         r.sStockCode,
                                         r.sfrequency,
                                         r.sTradeDirect,
                                         r.sDate,
                                         r.sQuantity,
                                         r.sPrice,
                                         r.sCommission,
                                         r.sTradeTurnover,
                                         r.sRemain,
                                         r.sProfit,
                                         r.sProfitRatio,
                                         r.sInterval,
                                         r.sTime,
                                         r.sReason,
                                         r.sPicPath,
                                         newRowKey(),
                                         r.sOther};
           // The twenty values follow placeholders ?1 to ?20 in order.
           for (int i = 0; i < 20; ++i) st.bind(i + 1, values[i]);
           st.run();
           tx.commit();
           return true;
         }).has_value();
}

// The list is cleared first and filled only on success, so a failure leaves it empty. An archive
// with no trades gives just the name line of the text.
std::optional<std::string> ArchiveStore::LoadArchiveTrades(const std::string& a, std::vector<TradeListLine>& list) {
  list.clear();
  auto stats = guarded(sink_, path(), "读取交易记录", OpenMode::ReadOnly, [&](Database& db) {
    // The explicit transaction makes the row scan and the sums see the same data.
    db.exec("BEGIN");  // one consistent view for the rows and their sums
    std::vector<TradeListLine> lines;
    auto rows = db.prepare("select * from [TblHis] where [sSaveID]=?1;");
    rows.bind(1, a);
    while (rows.step()) {
      TradeListLine line;
      line.caption = std::to_string(lines.size() + 1);
      for (std::size_t i = 0; i < TradeListLine::kColumns.size(); ++i)
        line.values[i] = rows.text(TradeListLine::kColumns[i]);
      lines.push_back(std::move(line));
    }
    std::optional<TradeStatistics> result;
    if (!lines.empty()) result = readStatistics(db, a, static_cast<std::int64_t>(lines.size()));
    db.exec("COMMIT");
    // The list is handed over only after the commit succeeded.
    list = std::move(lines);
    return result;
  });
  if (!stats) return std::nullopt;
  return statisticsText(a, *stats);
}

// With no statistics only the archive name line is returned.
std::string statisticsText(const std::string& archive, const std::optional<TradeStatistics>& stats) {
  std::string text = "存档名称：" + archive + "\r\n";
  if (!stats) return text;
  const auto& s = *stats;
  text += "交易统计    \r\n交易记录条数:  " + std::to_string(s.records) + "      单次最大盈利:  " + s.maxp + "\r\n" +
          "单次最大亏损： " + s.minp + "      盈利总额：     " + s.sump + "\r\n" + "手续费总额：   " + s.sumcom +
          "      净盈利：       " + s.jyl + "\r\n" + "盈利次数：" + std::to_string(s.wins) + "    亏损次数：" +
          std::to_string(s.losses);
  return text;
}

std::optional<ArchiveRow> ArchiveStore::LoadArchiveRow(const std::string& a) {
  auto row = guarded(sink_, path(), "读取存档", OpenMode::ReadOnly, [&](Database& db) {
    auto st = db.prepare("select * from [TblMainHis] where( [sSaveID]=?1)");
    st.bind(1, a);
    return st.step() ? std::optional<ArchiveRow>(readArchiveRow(st)) : std::nullopt;
  });
  return row ? *row : std::nullopt;
}

// A failed read gives nullopt. A missing row resets the account to the default funds and returns a
// point with found false. Otherwise the stored texts are parsed, with 0 for anything unparsable.
std::optional<ResumePoint> ArchiveStore::ResumeArchive(const std::string& a, TqhAcount& account) {
  auto row = guarded(sink_, path(), "读取存档", OpenMode::ReadOnly, [&](Database& db) {
    auto st = db.prepare("select * from [TblMainHis] where( [sSaveID]=?1)");
    st.bind(1, a);
    return st.step() ? std::optional<ArchiveRow>(readArchiveRow(st)) : std::nullopt;
  });
  if (!row) return std::nullopt;
  ResumePoint point;
  if (!*row) {
    account.csh(kResumeDefaultFunds);
    return point;
  }
  const ArchiveRow& r = **row;
  account.kyzj = strToFloatDef(r.kyzj, 0);
  account.ddcc = strToFloatDef(r.ddcc, 0);
  account.kdcc = strToFloatDef(r.kdcc, 0);
  account.ddccj = strToFloatDef(r.ddccj, 0);
  account.kdccj = strToFloatDef(r.kdccj, 0);
  // The instrument code is the data file's base name, for example "rb2101" from a path ending in
  // "rb2101.csv".
  account.scode = codeOfDataFile(r.gpdm);
  point.found = true;
  point.startRow = truncToInt(r.ksh);
  point.lastRow = truncToInt(r.dqh);
  point.dataFile = r.gpdm;
  return point;
}

// Marking the current archive "Y" takes it out of what LoginArchive and GetOpenArchive pick.
bool ArchiveStore::StopArchive() {
  return guarded(sink_, path(), "结束存档", OpenMode::ReadWrite, [&](Database& db) {
           auto st = db.prepare("UPDATE [TblMainHis] set [bStop] = ?1 where [sSaveID]=?2");
           st.bind(1, "Y").bind(2, context_.currentArchive).run();
           return true;
         }).has_value();
}

bool ArchiveStore::DeleteArchive(const std::string& a) {
  // Names are compared after trimming blanks, so " A " counts as the current archive "A" and is
  // refused.
  if (trimBlanks(a) == trimBlanks(context_.currentArchive)) {
    sink_.show(MessageKind::Refusal, kCannotDeleteCurrent);
    return false;
  }
  return guarded(sink_, path(), "删除存档", OpenMode::ReadWrite, [&](Database& db) {
           sql::Transaction tx(db);
           deleteArchiveRows(db, "Tblzjqx", a);
           deleteArchiveRows(db, "TblMainHis", a);
           deleteArchiveRows(db, "tblhis", a);
           deleteArchiveRows(db, "tblConfig", a);
           deleteOrderRows(db, a);
           tx.commit();
           return true;
         }).has_value();
}

// Archives are sorted by their ntime text.
std::optional<std::vector<ArchiveRow>> ArchiveStore::ListArchives(const std::string& user) {
  return guarded(sink_, path(), "读取存档列表", OpenMode::ReadOnly, [&](Database& db) {
    auto st = db.prepare("select * from TblMainHis where sUserName=?1   order by ntime ;");
    st.bind(1, user);
    std::vector<ArchiveRow> rows;
    while (st.step()) rows.push_back(readArchiveRow(st));
    return rows;
  });
}

// Points are indexed from 0 in the order read. Each value is parsed from its text, with 0 when it
// does not parse.
std::optional<std::vector<EquityPoint>> ArchiveStore::LoadEquityCurve(const std::string& a) {
  return guarded(sink_, path(), "读取资金曲线", OpenMode::ReadOnly, [&](Database& db) {
    auto st = db.prepare("select * from [tblzjqx] where [sSaveID]=?1 order by sNo;");
    st.bind(1, a);
    std::vector<EquityPoint> points;
    while (st.step()) {
      EquityPoint p;
      p.index = static_cast<int>(points.size());
      p.sProperty = st.text("sProperty");
      p.value = strToFloatDef(p.sProperty, 0);
      points.push_back(std::move(p));
    }
    return points;
  });
}

// The first column of the wal_checkpoint result is nonzero when the checkpoint could not finish.
// It is raised as SQLITE_BUSY so guarded reports it and the copy is refused with false.
bool prepareArchiveForCopy(const std::filesystem::path& path, MessageSink& sink) {
  return guarded(sink, path, "准备上传存档", OpenMode::ReadWrite, [&](Database& db) {
           // Opening rolls back an interrupted transaction; a full checkpoint moves
           // whatever a write-ahead log holds into the main file.
           auto checkpoint = db.prepare("PRAGMA wal_checkpoint(TRUNCATE)");
           if (checkpoint.step() && checkpoint.integer(0) != 0)
             throw sql::SqliteError(SQLITE_BUSY, "checkpoint blocked");
           return true;
         }).has_value();
}

// Unlike trades and equity points, SNo here counts only the current archive's events, so each
// archive's events number 0, 1, 2 and so on.
bool ArchiveStore::AddOrderEvent(const OrderEventRow& r) {
  return guarded(sink_, path(), "写入挂单记录", OpenMode::ReadWrite, [&](Database& db) {
           sql::Transaction tx(db);
           requireArchiveTables(db);
           db.exec(kOrderTable);  // an older log.mt3 gets the table here
           auto number = db.prepare("select count(*) from [TblOrder] where [sSaveID]=?1");
           number.bind(1, context_.currentArchive).step();
           const std::int64_t sno = number.integer(0);
           number.reset();
           auto st = db.prepare(
               "INSERT INTO [TblOrder] ([SNo], [sSaveID], [nOrderID], [sEvent], [sKind], [sPrice], [sQuantity], "
               "[sStopLoss], [sTakeProfit], [nBarsLeft], [nOco], [sDate], [sFillPrice], [sNote], [sTime], [sGuid]) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)");
           const PendingOrder& o = r.order;
           st.bind(1, sno).bind(2, context_.currentArchive).bind(3, o.id);
           st.bind(4, OrderEventCaption(r.event)).bind(5, OrderKindCaption(o.kind));
           st.bind(6, o.price).bind(7, formatNum(o.lots)).bind(8, o.stopLoss).bind(9, o.takeProfit);
           st.bind(10, o.barsLeft).bind(11, o.ocoWith).bind(12, r.barDate);
           // Only a fill carries a fill price; other events store NULL, which readOrderEvents
           // reads back as 0.
           if (r.event == OrderEvent::Filled)
             st.bind(13, r.fillPrice);
           else
             st.bindNull(13);
           st.bind(14, r.note).bind(15, tradeTime(now())).bind(16, newRowKey());
           st.run();
           tx.commit();
           return true;
         }).has_value();
}

// A caption problem is reported with the file name and discards every row read.
std::optional<std::vector<OrderEventRow>> ArchiveStore::LoadOrderEvents(const std::string& a) {
  const std::filesystem::path file = path();
  auto read = guarded(sink_, file, "读取挂单记录", OpenMode::ReadOnly,
                      [&](Database& db) { return readOrderEvents(db, a); });
  if (!read) return std::nullopt;
  if (!read->problem.empty()) {
    sink_.show(MessageKind::Error, "读取挂单记录失败：" + read->problem + "（" + file.filename().string() + "）");
    return std::nullopt;
  }
  return std::move(read->rows);
}

std::optional<std::vector<PendingOrder>> ArchiveStore::LoadPendingOrders(const std::string& a) {
  auto events = LoadOrderEvents(a);
  if (!events) return std::nullopt;
  // Events come in write order, so the last event per id wins. The map then yields the orders in
  // ascending id.
  std::map<int, const OrderEventRow*> last;  // by id: the id order is the order returned
  for (const OrderEventRow& e : *events) last[e.order.id] = &e;
  std::vector<PendingOrder> waiting;
  // An order is still waiting when its last event is Placed or Moved. For example, id 4 placed
  // then moved comes back with its moved values, while id 5 placed then filled is left out.
  for (const auto& [id, e] : last)
    if (e->event == OrderEvent::Placed || e->event == OrderEvent::Moved) waiting.push_back(e->order);
  return waiting;
}

}  // namespace corvane
