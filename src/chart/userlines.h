// User lines: the tools' point counts, anchors (bar, price) <-> pane pixels,
// the figure every tool draws, handles and hit areas, capturing a new line,
// and selecting, moving and reshaping stored lines. Pure model code: a view
// hands over mouse positions and paints the figures computed here.
//
// Coordinates: figures, handles and hit areas are in pane pixels (rows from
// the pane's top, as PaneGeometry counts them); the input side converts the
// control's rows with the pane's top.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "chart/chart_parts.h"
#include "chart/chart_types.h"
#include "chart/layout.h"

namespace corvane {

class TGP;

// Tool pictures of the strip that are not tools.
inline constexpr int kToolMouse = 0, kToolClear = 25, kToolHide = 26, kToolContinuous = 85, kToolDeleteLast = 86;
inline constexpr int kToolRuler = 32;
inline constexpr int kToolText = 24;

// Number of points a tool captures: 3 for 5, 6, 9; 1 for 22, 23, 24, 29 ... 32,
// 50, 51; 2 otherwise.
int ToolPointCount(int type);
// Tools a strip button may choose (1 ... 24, 27 ... 50).
bool IsDrawingTool(int type);

struct Pt {
  int x = 0, y = 0;
  bool operator==(const Pt&) const = default;
};

// --- anchors ---
// The bar and price of pane pixel (x, y) as a finished line stores them.
int AnchorBar(const PaneGeometry& g, int x);
float AnchorPrice(const PaneGeometry& g, int y);
// Pane pixel of an anchor: the bar's centre and the price's row.
Pt AnchorPixel(const PaneGeometry& g, int bar, double price);
// The drawn points of a stored line (one for type 51).
int DrawnPointCount(const XXLine& l);
std::array<Pt, 3> LinePixels(const XXLine& l, const PaneGeometry& g);

// --- figures ---
enum class FigKind : std::uint8_t { Line, Arc, Rect, Text, UpArrow, DownArrow };
enum class FigPen : std::uint8_t { Own, Solid, Dot };

struct FigureItem {
  FigKind kind = FigKind::Line;
  Pt a, b;                   // line ends; rect corners; arc: bounding box of the ellipse; marks: top-left
  int startAngle = 0;        // arc, degrees counterclockwise from 3 o'clock
  int spanAngle = 0;
  FigPen pen = FigPen::Own;  // Own: the line's pen style
  int width = 0;             // 0: the line's width
  bool ownColour = false;    // colour below instead of the line's
  std::uint32_t colour = 0;
  std::string text;          // Text: drawn with its top-left at a
  bool clipped = false;      // Text: clipped to clip
  TRect clip{};
  int fontSize = 0;          // Text: 0 = the chart font
  double value = 0;          // level lines: their price (for the labels and tests)
};

struct Figure {
  std::vector<FigureItem> items;
};

// The figure of tool `type` from its pixel points (pane coordinates), in the
// pane laid out by g. lineHeight: one text line (labels sit one line above
// their level). `construction`: the line being drawn (an arc shows its chord).
Figure BuildFigure(const XXLine& line, const std::array<Pt, 3>& p, const PaneGeometry& g, int lineHeight,
                   bool construction = false);
// The same into f, replacing its items (a pane's lines reuse one figure).
void BuildFigure(Figure& f, const XXLine& line, const std::array<Pt, 3>& p, const PaneGeometry& g, int lineHeight,
                 bool construction = false);
// The ruler's measurement text between two pane pixels.
std::string RulerText(const PaneGeometry& g, Pt from, Pt to);

// --- handles and hit areas ---
struct LineHandles {
  std::array<TRect, 8> rec{};  // grab handles (only the first `count`)
  int count = 0;
  TRect body{};                // hit area of the whole line
};
LineHandles ComputeHandles(const XXLine& line, const std::array<Pt, 3>& p, const PaneGeometry& g);
bool RectContains(const TRect& r, int x, int y);
// Outline of a selected line: one point: its handle; two: the rectangle of
// the two points; three: the triangle (pane pixels, closed when 3).
std::vector<Pt> SelectionOutline(const XXLine& line, const std::array<Pt, 3>& p, const LineHandles& h);

// --- selection and editing (one pane) ---
// A press at pane pixel (x, y) in browse mode: clears the selection, keeps the
// anchors as the move's start, selects the lines under the press. Returns
// ctPan (a body hit), ctEdit (a handle hit) or ctNone. Lines of another period
// and hidden lines are not hit; marks of types 50 and 51 are never selected.
TCursorType PressOnLines(TChartPane& pane, const PaneGeometry& g, int x, int y);
// The button held at (x, y) after a press at (px, py): moves (ctPan) or
// reshapes (ctEdit) the selected lines from their anchors at the press.
void DragLines(TChartPane& pane, const PaneGeometry& g, TCursorType mode, int px, int py, int x, int y);
// The release: the new anchors become the start of the next move.
void EndDrag(TChartPane& pane);

// --- capturing a new line ---
// What the tool strip hands over when a tool is chosen.
struct ToolChoice {
  int picture = 0;
  std::uint32_t colour = clYellow;
  int width = 1;
  std::string hint;  // the button's hint (FName)
};

class LineCapture {
 public:
  explicit LineCapture(LineCaptureHost& chart) : chart_(chart) {}

  // A strip button: 0 browse, 25 clear all lines, 26 hide (hidden = pressed),
  // 1 ... 24 and 27 ... 50 a tool (the main pane receives the line).
  void Choose(const ToolChoice& c, bool hidden = false);
  // The last chosen tool again (continuous drawing); false when there is none.
  bool Rechoose();
  int LastTool() const { return last_.picture; }

  // Input in ctDrawLine mode (control pixels); pane: the pane under the press.
  // False when the press captured nothing (no pane under it).
  bool Press(int x, int y);
  void Move(int x, int y);
  void Release(int x, int y);
  // Esc or another tool: the line being drawn is dropped.
  void Cancel();

  // The pane whose plotting rectangle holds the mouse while a line is drawn
  // (control pixels), or false when no line is under way.
  bool ConfineRect(TRect& r) const;
  TChartPane* Pane() const { return pane_; }
  int PaneIndex() const { return paneIndex_; }

  // Finishing a text box asks for its text, colour and size ("添加文字");
  // false (cancelled) stores nothing. Without a handler the line keeps its text.
  std::function<bool(XXLine&)> OnAskText;
  // A line was stored (after the text dialog).
  std::function<void(const XXLine&)> OnLineAdded;
  int lineHeight = 16;

 private:
  void finish();

  LineCaptureHost& chart_;
  ToolChoice last_;
  TChartPane* pane_ = nullptr;
  int paneIndex_ = -1;
};

// The line being drawn in control pixels -> its pixel points in pane coordinates.
std::array<Pt, 3> ConstructionPixels(const TGP& chart, int paneTop);

}  // namespace corvane
