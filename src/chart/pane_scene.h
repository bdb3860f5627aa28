// What one pane needs to be drawn, computed by the chart model at each layout:
// margins and coordinates, typed plots, the value range, axis rows and number
// format, title items, high/low labels and the date axis. Painters only read it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "chart/chart_types.h"
#include "chart/layout.h"
#include "chart/plots.h"

namespace corvane {

// Text measures of the chart font. The defaults approximate a 14-pixel font so
// the model lays out without a painter; a painter installs its own.
struct TextMetrics {
  int lineHeight = 16;  // g: height of "H" + 2
  int digitWidth = 8;   // width of "8"
  std::function<int(std::string_view)> width;       // chart font
  std::function<int(std::string_view)> smallWidth;  // font of the high/low labels
  int smallHeight = 14;

  int TextWidth(std::string_view s) const;
  int SmallTextWidth(std::string_view s) const;
};

// Number format of a price axis: printf "%W.Df" applied to value / dh.
struct AxisFormat {
  int width = 7, decimals = 2;
  double dh = 1;  // divisor of every printed value
  std::string Format(double v) const;           // v / dh, absolute value, padded to width
  std::string FormatPlain(double v) const;      // v with the decimals, no padding, sign kept
};
// a = characters that fit in the band, d = characters of MAXValue "%.0f".
AxisFormat ComputeAxisFormat(double maxValue, int barWidth, int digitWidth);
// The smaller-decimals rule splits a number into the part before the decimals
// (drawn in the normal size) and the decimal digits (one pixel smaller).
std::pair<std::string, std::string> SplitDecimals(const std::string& text);

// Value range over the visible bars.
struct ValueRange {
  double max = 0, min = 0;
};
struct RangeInput {
  const std::vector<Plot>* plots = nullptr;
  int nLeft = 0, nRight = 0;
  const PlotArg* open = nullptr;  // bars taken into account (main pane of the bar view)
  const PlotArg* high = nullptr;
  const PlotArg* low = nullptr;
  const PlotArg* close = nullptr;
  bool timeSharingPrice = false;
  bool fsAll = false, pr10 = false;
  double prevClose = -10000000.0;
};
ValueRange ComputeValueRange(const RangeInput& in);
// The price pane of the bar view keeps free rows above its highest and below
// its lowest value, so that prices beyond the bars (an order below the newest
// bar of a falling market) can be pointed at and the trade marks fit: `room`
// rows of `rows` each side, the range grown to leave them.
ValueRange WithRoomAround(ValueRange r, int rows, int room);
// The rows kept free each side: a twentieth of the plotting rows, more than a
// line of text (g), at most a quarter of the rows.
int PriceRoomRows(int rows, int g);

enum class Sign : std::uint8_t { Zero, Positive, Negative };

struct AxisLabel {
  int y = 0;           // grid row
  int top = 0;         // top of its text: 6 pixels above the row, kept inside the pane
  double value = 0;    // value at the row (not divided)
  std::string text;    // as printed
  std::string right;   // right band text when it differs (time-sharing percent)
  std::uint32_t colour = 0xFFFFFF;
  std::uint32_t rightColour = 0xFFFFFF;
};

struct TitleItem {
  std::string text;
  std::uint32_t colour = 0xFFFFFF;
};

struct HighLowLabel {
  bool high = true;
  int bar = 0;
  double value = 0;
  std::string text;
  int x = 0, y = 0;       // top-left of the text
  int w = 0, h = 0;
  bool joined = false;    // a line joins (barX, barY) to the label's middle
  int barX = 0, barY = 0, lineX = 0, lineY = 0;
};

struct DateMark {
  int x = 0;
  bool tick = false;   // a tick from the axis line down
  std::string text;    // empty: tick only
  int textX = 0;
};

struct LastPriceBox {
  bool shown = false;
  int top = 0, bottom = 0, right = 0;  // left edge is 1
  std::string text;
};

struct PaneScene {
  // Margins and size (pane coordinates).
  int W = 0, H = 0, m = 0, r = 0, t = 0, b = 0, e = 0, g = 16, g2 = 8;
  PaneGeometry geo;
  bool timeSharing = false, volumePane = false, mainPane = false, drawsBars = false;
  bool drawable = false;  // bars and room: range, plots and labels exist
  bool showTop = false, showLeft = false, showRight = false, showBottom = false;
  bool current = false;   // draws the current-pane mark
  int nLeft = 0, nRight = 0;
  double Q = 1;           // body width
  std::vector<Plot> plots;
  ValueRange range;
  AxisFormat format;
  std::vector<AxisLabel> labels;       // grid rows with their labels
  bool gridRows = false;               // the dotted rows of the bar view are drawn
  std::string title;
  std::vector<TitleItem> titleItems;
  std::vector<HighLowLabel> highLow;
  int dateAxisY = -1;                  // -1: no date axis line
  std::vector<DateMark> dateMarks;
  std::vector<int> tsColumns;          // time-sharing: dotted verticals
  std::vector<DateMark> tsTimes;       // time-sharing: time labels
  LastPriceBox lastPrice;
  // Base series of the pane (unbound when missing).
  PlotArg open, high, low, close, date, time;
  // The run result the plots and series above point into (kept alive with the scene).
  std::shared_ptr<const FormulaRunResult> run;
  struct IconMark {
    int x = 0, y = 0, icon = 0;  // top-left of the 16 x 16 picture
  };
  std::vector<IconMark> marks;        // rights-issue and trade marks over the candles
  std::vector<int> hourLines;          // tick-by-tick period: columns where the hour changes
  std::vector<DateMark> hourTimes;     // their times under the date axis
  bool closeDots = false;              // only closes: a circle per bar
  // How the pane draws its bars and title: bar style, 3D bodies, the
  // high-quality switch and the focused title.
  TKStyple barStyle = ksBar;
  bool bar3d = false, highQuality = false, focus = false;
  // The pane's user lines of its own period, when its lines are shown.
  std::vector<XXLine> userLines;
  // Every error this layout found in the pane's drawing list, and those of its
  // drawing directives, which the chart tells once per program.
  std::string errors, drawError;

  int X(int i) const { return geo.BarLeft(i); }
  int Xc(int i) const { return geo.BarCentre(i); }
  // Row of a value; a value far outside the range (or not a number) is held to
  // a row far off the pane, so no pixel arithmetic overflows.
  int Y(double v) const {
    const double d = (v - geo.MinValue) * geo.PixelsPerValue();
    if (!(d > -1e7)) return geo.H - geo.b + 10000000;
    if (d > 1e7) return geo.H - geo.b - 10000000;
    return geo.H - geo.b - static_cast<int>(d);
  }
};

struct SceneInput {
  int width = 0, height = 0;  // pane bitmap size
  int leftBar = 0;
  double scale = 5;
  bool timeSharing = false, volumePane = false;
  bool fsAll = false, pr10 = false;
  int fsCol = 10;
  int fsCount = 100;
  int cursorBar = -1;         // bar of the title values (-1: last visible)
  TQuanStyle quan = qsNone;
  bool hideDates = false;     // the time axis numbers the bars instead of dating them
};

// Lays one pane out and computes everything it draws into `out`; the pane and
// its published result are only read.
void BuildPaneScene(const TChartPane& pane, const SceneInput& in, const TextMetrics& metrics, PaneScene& out);

// Title items of a pane at bar `bar` (the cursor's bar or the last visible one).
std::vector<TitleItem> ComputeTitleItems(const PaneScene& scene, int bar);
// The pane's title text ("训练(日线.前复权)", "MACD(12_26_9)").
std::string PaneTitle(const TChartPane& pane, bool barView, TQuanStyle quan);
// High and low positions of the visible bars (true: high) by the neighbourhood rule.
struct HighLowPoint {
  int bar = 0;
  bool high = true;
};
std::vector<HighLowPoint> FindHighsLows(const double* high, const double* low, int len, int nLeft, int nRight);

}  // namespace corvane
