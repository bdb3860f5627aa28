// TFuncStr: the catalogue of the 39 indicator formulas that come with the
// program. The chart's indicator tabs list it, formula references (MACD.DEA,
// MACD(12,26,9)) and TGS::Get find their texts here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formula/catalogue.h"

namespace corvane {

// Entry types: the chart's tab "指标" lists type 1, "高级" type 2, "全部" both.
inline constexpr int kFuncTypeOrdinary = 1;
inline constexpr int kFuncTypeAdvanced = 2;
inline constexpr int kFuncTypeAll = -1;

class TFuncStr final : public FormulaCatalogue {
 public:
  // Builds the complete catalogue in its fixed order.
  TFuncStr();

  // Appends an entry unless the name (any case) is present; false then.
  bool Add(std::string_view GsName, std::string Str, int FType);
  // Appends the names of type FType (kFuncTypeAll: every name) in catalogue order.
  void GetList(int FType, std::vector<std::string>& SL) const;
  // The text of the entry with that name (any case), or an empty text.
  std::string GetStr(std::string_view GsName) const override;

  int Count() const { return static_cast<int>(FNameList.size()); }
  // Position of a name (any case), or -1.
  int IndexOf(std::string_view GsName) const;

  std::vector<std::string> FNameList;   // upper-case names
  std::vector<std::string> FTitleList;  // TECHTITLE values, upper case
  std::vector<std::string> FFuncStr;    // formula texts, CR LF lines
  std::vector<std::uint8_t> FFuncType;  // 1 or 2
};

// The title an entry gets: the value of the text's line beginning "TECHTITLE:",
// after its "=", upper case, without a trailing ';' (empty without such a line).
std::string catalogueTitle(std::string_view text);

// The program's one catalogue. It is the default catalogue of every formula
// object from the start of the program (see setDefaultCatalogue).
const TFuncStr& builtinCatalogue();

}  // namespace corvane
