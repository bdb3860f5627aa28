// The tables of log.mt3, created together when the file is made.
#pragma once

#include <array>

namespace corvane {

inline constexpr std::array<const char*, 6> kArchiveTables = {
    "CREATE TABLE [TblHis] ([SNo] int, [sSaveID] text, [sStockName] text, [sStockCode] text, "
    "[sfrequency] text, [sTradeDirect] text, [sDate] text, [sQuantity] text, [sPrice] real, "
    "[sCommission] numeric(53, 0), [sTradeTurnover] text, [sRemain] numeric(53, 0), "
    "[sProfit] numeric(53, 0), [sProfitRatio] text, [sInterval] text, [sTime] text, [sReason] text, "
    "[sPicPath] text, [sGuid] text NOT NULL PRIMARY KEY, [sOther] text)",

    "CREATE TABLE [tblConfig] ([sSaveID] text, [sName] text, [sValue] text, "
    "[sGuid] text NOT NULL PRIMARY KEY)",

    "CREATE TABLE [TblMainHis] ([sUserName] text, [sSaveID] string, [Zzc] real, [ddcc] real, "
    "[kdcc] real, [ddccj] real, [kdccj] real, [ncszj] real, [kyzj] real, [dqh] int, [ksh] int, "
    "[gpdm] text, [ksrq] int, [jsrq] int, [bStop] text, [sMemo] text, [nTime] INTEGER, "
    "[sGuid] text NOT NULL PRIMARY KEY)",

    "CREATE TABLE [Tblzcb] ([SNo] text, [sProperty] text, [sSaveID] text, [sTime] text, "
    "[SGuid] text NOT NULL PRIMARY KEY)",

    "CREATE TABLE [Tblzjqx] ([SNo] int, [sProperty] real, [sSaveID] text, [sTime] text, "
    "[SGuid] text NOT NULL PRIMARY KEY)",

    "CREATE TABLE [TBankStock] ([sUserName] text, [sMoneyAccount] text, [Sjyfx] text, [syhye] text, "
    "[sTime] text, [sGuid] text NOT NULL PRIMARY KEY)",
};

// The life of pending orders, one row per event. Files made before it have no
// such table: it is made with the file, and in an older file when the first
// order event is written.
inline constexpr const char* kOrderTable =
    "CREATE TABLE IF NOT EXISTS [TblOrder] ([SNo] int, [sSaveID] text, [nOrderID] int, [sEvent] text, "
    "[sKind] text, [sPrice] real, [sQuantity] text, [sStopLoss] real, [sTakeProfit] real, [nBarsLeft] int, "
    "[nOco] int, [sDate] text, [sFillPrice] real, [sNote] text, [sTime] text, [sGuid] text NOT NULL PRIMARY KEY)";

// Tables CountTableRows may count (matched without regard to case).
inline constexpr std::array<const char*, 7> kArchiveTableNames = {
    "TblHis", "tblConfig", "TblMainHis", "Tblzcb", "Tblzjqx", "TBankStock", "TblOrder"};

}  // namespace corvane
