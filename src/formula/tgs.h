// TGS: the formula object of one chart pane. It holds the bars it is given, the
// compiled program of one indicator and everything a run produces. A run executes
// the compiled lines once each, in order; every line computes a whole series.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "formula/compiled_line.h"
#include "formula/draw_entry.h"
#include "formula/funclist.h"
#include "formula/tables.h"
#include "formula/tbian.h"

namespace corvane {

class FormulaCatalogue;
class MessageSink;

enum TQuanStyle { qsNone, qsBack, qsBefore, qsJingQue };

// Ordinal of wsNone among the period codes (the chart stores its period here).
inline constexpr int kZhouQiNone = 17;
inline constexpr int kParamSlots = 51;
inline constexpr int kParamTexts = 40;
inline constexpr int kMaxCallArgs = 38;

// One INPUT of the formula: name, minimum, maximum, default and current value.
struct Param {
  std::string Name;
  std::int32_t min1 = 0, max1 = 0, def1 = 0, val1 = 0;
};

// One capital change of the instrument; Mode 0 marks an empty slot.
struct TStockQuan {
  std::uint8_t Mode = 0;
  std::int32_t date = 0;
  float money = 0, PeiMoney = 0, Number = 0, PeiNumber = 0;
};

// Dynamic quote and finance records: 101 single values each.
struct TInfoRecord {
  std::array<float, 101> value{};
};

struct TIndex {
  float INDEXA = 0, INDEXADV = 0, INDEXDEC = 0, INDEXC = 0, INDEXH = 0, INDEXL = 0, INDEXO = 0, INDEXV = 0;
};

struct TStockInfo {
  std::uint8_t FMARK = 0;  // market byte
};

class TGS {
 public:
  // With a parent the object shares the parent's base series and instrument
  // information (a formula reference, or a pane of the same chart).
  explicit TGS(TGS* gs = nullptr);
  ~TGS();
  TGS(const TGS&) = delete;
  TGS& operator=(const TGS&) = delete;

  // --- program ---
  // Stores, strips, compiles and (on success) installs and runs the text.
  bool SetProgText(const std::string& Text, const std::string& FParamStr = {});
  // The same for a Base64 formula file.
  bool loadprogram(const std::string& FileName, const std::string& FParamStr = {});
  bool Compile(std::vector<std::string>& src, std::vector<std::string>& dst);
  bool Compile(std::vector<std::string>& src, std::vector<CompiledLine>& dst);
  // Installs compiled lines as the program (their texts become pg1) without running them.
  void SetProgram(std::vector<CompiledLine> lines);
  const std::string& GetProgText() const { return pgs; }
  bool Run(const std::string& FParamStr = {});
  // Grows with every run and every clear: what the object holds may have changed.
  std::uint64_t Generation() const { return generation_; }

  // --- bars ---
  bool AddAll(std::string_view Name, const double* values, int len);
  bool AddOne(std::string_view Name, double value, bool append);

  // --- lookups ---
  Tbian* check(std::string_view Name1);
  Tbian* GetBian(std::string_view Name);
  Tbian* AddBian(std::string_view Name, int len1);
  bool teststr(std::string_view s1, double& out) const;
  int getdatalen() const;
  double GetLast(std::string_view Name);
  std::string getlastdate() const;
  double GetBianLast() const;
  void GetBianList(std::vector<std::pair<std::string, const Tbian*>>& SL) const;
  // Runs the catalogue formula FUNC with default parameters and returns a copy
  // of its series BStr, or null.
  std::unique_ptr<Tbian> Get(std::string_view FUNC, std::string_view BStr);

  void Clear();
  void ClearData();
  bool SetQuanStyle(TQuanStyle value);
  const TFunclist& Getfunc() const;

  // --- for the built-ins ---
  // The series a built-in writes for `target` (created when missing, length
  // getdatalen()); a single value of that name is forgotten.
  Tbian& targetSeries(std::string_view target);
  // Stores target=text as a single value.
  void setScalar(std::string_view target, std::string text);
  // A buffer of kBianSize doubles for results that must not overwrite an input.
  double* scratch() { return scratch_.data(); }
  const FormulaCatalogue* catalogueInUse() const;
  MessageSink& messages() const;
  // Adds an entry to the drawing list (typed, and its text to LineName).
  void AddDrawEntry(DrawEntry entry);
  // The "syline" entry of a series or constant drawn with `attributeText`.
  DrawEntry LineEntry(const std::string& name, const std::string& attributeText) const;

  // --- state (names as the chart and the exports know them) ---
  std::shared_ptr<SeriesTable> mainbian;  // base series, shared with children
  SeriesTable namebian;                   // computed series, temporaries included
  ScalarTable ls;                         // single values
  std::vector<std::string> LineName;      // output entries of the last run, as texts
  std::vector<DrawEntry> DrawList;        // the same entries, typed (what the chart draws)
  std::string pgs, pg;                    // source text, text without comments
  std::vector<std::string> pg1;           // compiled lines, as texts
  std::vector<CompiledLine> program;      // compiled lines, typed (what a run executes)
  std::array<Param, kParamSlots> ParamStr;
  std::string Ftechname, Ftechtitle, FErrorString;
  std::string StkName, StkLabel, FFileName;
  int showk = -1;
  int ZhouQi = kZhouQiNone;
  TQuanStyle QuanStyle = qsNone;
  bool ShowFs = false;
  double Prevclose = kInvalid;
  std::array<TStockQuan, 41> FQuan{};
  std::shared_ptr<TStockInfo> FStockInfo;
  std::shared_ptr<TInfoRecord> FDYNAINFO, FFINANCE;
  std::shared_ptr<TIndex> FIndex;
  bool FComm = false;
  // Where formula references are looked up (null: the default catalogue).
  const FormulaCatalogue* catalogue = nullptr;
  // Where message boxes go (null: standard error).
  MessageSink* sink = nullptr;

 private:
  enum class LineResult { Ok, Failed, FailedNoSuffix };
  bool install(const std::string& text, const std::string& params, bool* compiled);
  LineResult runLine(std::size_t index, int& colour);
  LineResult runCall(const CompiledLine& line, std::size_t index);
  LineResult runPlain(const CompiledLine& line, int& colour);
  bool evaluateReference(const std::string& formula, const std::string& output, const std::string& params,
                         Tbian& into);
  Tbian* scalarSeries(const ScalarTable::Item& item);
  Tbian* derivedSeries(const std::string& name);
  Tbian* barFunctionSeries(const std::string& name);
  Tbian* referenceSeries(const std::string& name);
  void loadMarketIndex();
  int applyAdjustment(TQuanStyle value);

  int depth_ = 0;
  std::uint64_t generation_ = 0;
  std::array<double, kBianSize> scratch_{};
  SeriesTable saved_;  // unadjusted prices
  SeriesTable refs_;   // formula.output names
  std::unordered_map<std::string, std::uint64_t> derived_;  // name -> base version computed at
  std::unordered_map<std::string, std::pair<double, int>> scalarFill_;
  // The attributes of the line running (a default colour put in front).
  std::string lineAttributes_;
  PlotAttributes lineStyle_;
};

// Writing base series (what TGS::AddAll and AddOne do to the shared bars): the
// series is named in lower case and created when missing; on overflow `error`
// gets the reason and nothing is written.
bool AppendBaseValues(SeriesTable& table, std::string_view name, const double* values, int len, std::string& error);
bool PutBaseValue(SeriesTable& table, std::string_view name, double value, bool append, std::string& error);

// Texts a run prints for its scalars: "%f".
std::string formatScalar(double v);
// Cuts at `sep` outside single quotes.
std::vector<std::string> splitOutsideQuotes(std::string_view text, char sep);

}  // namespace corvane
