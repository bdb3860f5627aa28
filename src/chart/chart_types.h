// Records and enumerations of the chart model: the pane (a formula object with
// the display fields the chart sets), user lines and trade marks.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formula/run_result.h"
#include "formula/tgs.h"
#include "market/price.h"

namespace corvane {

// Bar style.
enum TKStyple : std::uint8_t { ksBar, ksAmericia, ksClose };
// Background fill of the panes.
enum BackStyle : std::uint8_t {
  wNone, wLeft, wRight, wTop, wBottom, wLeftTop, wLeftBottom, wRightTop, wRightBottom, wCenter
};
// Vertical scale (both are drawn linear).
enum TZuoBiao : std::uint8_t { zbLog, ZbNomal };
// Mouse mode.
enum TCursorType : std::uint8_t { ctNone, ctDrawLine, ctPan, ctEdit, ctTest };
// What the mouse was over at the last hit test (scoped: wsNone is also a period code).
enum class TWeiStyle : std::uint8_t {
  wsNone, wsFS, wsVol, wsKx,
  wsGS1, wsGS2, wsGS3, wsGS4, wsGS5, wsGS6, wsGS7, wsGS8, wsGS9, wsGS10,
  wsGS11, wsGS12, wsGS13, wsGS14, wsGS15, wsGS16, wsGS17, wsGS18, wsGS19, wsGS20,
  wsGS21, wsGS22, wsGS23, wsGS24, wsGS25,
  wsFSize, wsKSize, wsBSize, wsTab
};

struct TRect {
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TRect&) const = default;
};

// Colours are 0x00BBGGRR.
inline constexpr std::uint32_t clBlack = 0x000000, clMaroon = 0x000080, clBlue = 0xFF0000,
                               clYellow = 0x00FFFF, clWhite = 0xFFFFFF;

// One user line: tool type, up to three anchors (bar index, price) and a style.
// The 544-byte record layout of the user-line file is in xxline_file.h.
struct XXLine {
  std::uint8_t FType = 0;
  std::uint8_t Fweek = 0;     // period of the pane when drawn
  std::string fcode;          // instrument code (at most 21 bytes stored)
  double fDate = 0;
  std::string FName;          // tool hint (at most 23 bytes stored)
  std::uint32_t FColor = clYellow;
  std::int32_t FPointCount = 2;
  std::uint8_t FLineType = 0;  // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot
  std::int32_t FLineWidth = 1;
  std::int32_t FFontSize = 8;
  std::string FString;        // text of the text tools (at most 255 bytes stored)
  std::int32_t nleft = 0;
  float nprice = 0;
  std::array<std::int32_t, 3> oldfxx{}, FXX{};
  std::array<float, 3> oldfyy{}, FYY{};
  bool Bedit = false;
  bool Bvisual = false;
  std::array<TRect, 8> Frec{};
  std::int32_t nCtrPt = -1;
  TRect FBody{};
};

// One buy (Mode 0) or sell (Mode 1) mark on the main pane.
struct RBsMark {
  std::uint8_t Mode = 0;
  std::int32_t date = 0;
  std::int32_t time = 0;
  float money = 0, PeiMoney = 0, Number = 0, PeiNumber = 0;
};

// A pane of the chart: its formula object plus what the chart sets on it and what
// the pane's drawing and the input handling read and write.
class TChartPane : public TGS {
 public:
  // A pane with a parent shares the parent's bar series.
  explicit TChartPane(TChartPane* parent = nullptr) : TGS(parent) {}

  // Empties the bar series (shared ones too) and what runs produced, keeping the
  // pane's compiled indicator so the next bars run it again.
  void ClearBars();

  // What the pane shows of its formula: the last result the chart published
  // (null before the first). Layout, the value window, the cursor and every
  // reader outside the chart's data side read this, never the formula object;
  // it does not change until the chart publishes another.
  const std::shared_ptr<const FormulaRunResult>& Result() const { return result_; }
  // The chart's data side hands over a new result, made at run generation `generation`.
  void Publish(std::shared_ptr<const FormulaRunResult> result, std::uint64_t generation) {
    result_ = std::move(result);
    publishedGeneration_ = generation;
  }
  std::uint64_t PublishedGeneration() const { return publishedGeneration_; }

  bool ShowTop = true, ShowLeft = true, ShowRight = false, ShowBottom = false;
  bool ShowCurWindow = true, CurGS = false, Cursor = false, Focus = false, Main = false;
  TKStyple KStype = ksBar;
  bool KBar3d = false, High = false, FHighLow = true;
  std::uint32_t LineColor = clMaroon;
  std::int32_t FBarWidth = 50;
  std::int32_t FfsCount = 100;
  std::string Week;  // period caption in the title

  std::vector<XXLine> FLine;  // user lines
  bool FShowLine = true;
  std::vector<RBsMark> BSMark;  // trade marks (main pane)
  // The finance record the chart made for a futures contract (capital = open
  // interest); a record given from elsewhere is never replaced.
  std::shared_ptr<TInfoRecord> HostFinance;

 private:
  std::shared_ptr<const FormulaRunResult> result_;
  std::uint64_t publishedGeneration_ = 0;
};

// The value of series `name` of a pane's published result at bar `index`: false
// (out untouched) without a result, when the series is missing, the index
// outside it or the bar without a value.
bool PaneValueAt(const TChartPane& pane, std::string_view name, int index, double& out);
// Series `name` of a pane's published result (null without one).
const Tbian* PaneSeries(const TChartPane& pane, std::string_view name);
// The bars of a pane's published result (0 without one).
int PaneBarCount(const TChartPane& pane);

}  // namespace corvane
