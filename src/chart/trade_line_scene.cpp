// Layout of the trade lines over the price pane: a function of the lines, the
// pointer's drag and selection and the pane's scene.
#include "chart/trade_line_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "chart/chart_scene.h"
#include "chart/tgp.h"
#include "formula/tbian.h"

namespace corvane {

namespace {

constexpr int kMaxDecimals = 4;
constexpr int kLabelInset = 12;  // a piece of every line shows left of the label column
constexpr int kLabelGap = 1;     // rows between stacked labels

// The fewest decimals (up to four) that hold every visible close: the prices
// the trader picks on the chart keep to the instrument's own grid. Closes are
// stored as floats, so a digit counts when it is within a hundredth of a unit.
int closeDecimals(const PaneScene& s) {
  const PlotArg& close = s.close;
  if (!close.series || close.len <= 0) return 2;
  int decimals = 0;
  const int from = std::max(s.nLeft, 0), to = std::min(s.nRight, close.len);
  for (int i = from; i < to && decimals < kMaxDecimals; ++i) {
    const double v = close.series[i];
    if (!std::isfinite(v) || !isValid(v)) continue;
    while (decimals < kMaxDecimals) {
      const double scaled = v * std::pow(10.0, decimals);
      if (std::abs(scaled - std::round(scaled)) < 0.01) break;
      ++decimals;
    }
  }
  return decimals;
}

std::optional<double> lastCloseOf(const PaneScene& s) {
  const PlotArg& close = s.close;
  for (int i = close.series ? close.len - 1 : -1; i >= 0; --i)
    if (std::isfinite(close.series[i]) && isValid(close.series[i])) return close.series[i];
  return std::nullopt;
}

double roundTo(double v, int decimals) {
  const double f = std::pow(10.0, decimals);
  return std::round(v * f) / f;
}

const ShownPaneScene* pricePane(const ChartScene& scene) {
  const TradeLinesScene& t = scene.trades;
  if (t.pane < 0 || t.pane >= static_cast<int>(scene.panes.size())) return nullptr;
  return &scene.panes[t.pane];
}

}  // namespace

std::string FormatTradePrice(const TradeLinesScene& trades, double price) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", std::clamp(trades.decimals, 0, kMaxDecimals), price);
  return buf;
}

std::vector<int> StackBoxes(const std::vector<int>& wanted, int height, int gap, int lo, int hi) {
  std::vector<int> tops(wanted);
  const int n = static_cast<int>(tops.size());
  const int step = height + gap;
  // Down past the one above, up from the foot, and down from the head again:
  // when they do not all fit, the lowest run past the foot.
  for (int i = 0; i < n; ++i) tops[i] = std::max({tops[i], lo, i > 0 ? tops[i - 1] + step : lo});
  for (int i = n - 1; i >= 0; --i)
    tops[i] = std::min({tops[i], hi - height, i + 1 < n ? tops[i + 1] - step : hi - height});
  for (int i = 0; i < n; ++i) tops[i] = std::max({tops[i], lo, i > 0 ? tops[i - 1] + step : lo});
  return tops;
}

void LayoutTradeLines(const TGP& chart, ChartScene& scene) {
  TradeLinesScene& t = scene.trades;
  t.lines.clear();
  t.pane = -1;
  t.lastClose.reset();
  if (scene.panes.empty()) return;
  const ShownPaneScene& sp = scene.panes[0];  // K_Main, or FS_Main in the time-sharing view
  const PaneScene& s = sp.scene;
  if (!s.drawable || s.volumePane || s.geo.PixelsPerValue() <= 0) return;
  t.pane = 0;
  t.plotLeft = s.m + 1;
  t.plotRight = s.e - 2;
  t.plotTop = sp.top + s.t;
  t.plotBottom = sp.top + s.H - s.b;
  t.decimals = closeDecimals(s);
  t.lastClose = lastCloseOf(s);

  const TextMetrics& metrics = chart.Metrics;
  const ChartPointer& pointer = chart.Pointer();
  const int g = s.g;
  const int paneTop = sp.top, paneBottom = sp.top + s.H;
  // The price axis the tags go on: the right band, else the left one.
  int bandLeft = 0, bandRight = 0;
  if (s.showRight && s.r > 0) {
    bandLeft = s.e;
    bandRight = s.W;
  } else if (s.showLeft && s.m > 0) {
    bandRight = s.m;
  }

  // Every line: on its row when its price is in view, else a marker at the edge it lies beyond.
  const std::vector<TradeLine>& lines = chart.Trades().Lines();
  std::vector<int> labelWidth;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    const TradeLine& line = lines[i];
    const bool dragged = pointer.tradeDragged.Is(line);
    const double price = dragged ? pointer.tradeDragPrice : line.price;
    if (!std::isfinite(price)) continue;
    TradeLineShape shape;
    shape.index = i;
    shape.line = line;
    shape.price = price;
    shape.dragged = dragged;
    shape.selected = pointer.tradeSelected.Is(line);
    shape.dashed = line.kind == TradeLineKind::PendingOrder;
    shape.text = line.label;
    const int y = paneTop + s.Y(price);
    if (y < t.plotTop || y > t.plotBottom) {
      shape.edge = y < t.plotTop ? TradeLineEdge::Top : TradeLineEdge::Bottom;
      shape.y = shape.edge == TradeLineEdge::Top ? t.plotTop : t.plotBottom;
      labelWidth.push_back(g + metrics.TextWidth(shape.text) + 6);  // the arrow's square, then the text
    } else {
      shape.y = y;
      shape.left = t.plotLeft;
      shape.right = t.plotRight + 1;
      if (dragged && price != line.price) shape.text += " → " + FormatTradePrice(t, price);
      labelWidth.push_back(metrics.TextWidth(shape.text) + 8);
      if (bandRight > bandLeft) {
        shape.tagText = FormatTradePrice(t, price);
        if (metrics.TextWidth(shape.tagText) > bandRight - bandLeft - 4) {
          // Too wide for the band: the axis's own format, made to fit it.
          shape.tagText = s.format.Format(price);
          shape.tagText.erase(0, shape.tagText.find_first_not_of(' '));
        }
      }
    }
    t.lines.push_back(std::move(shape));
  }
  if (t.lines.empty()) return;

  // Labels one under another in the order of their prices, the highest at the
  // top, each as near its row as the others leave it; a marker wants its edge.
  std::vector<int> order(t.lines.size());
  for (int k = 0; k < static_cast<int>(order.size()); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return t.lines[a].price > t.lines[b].price; });
  std::vector<int> wanted, tagged, wantedTag;
  for (int k : order) {
    const TradeLineShape& l = t.lines[k];
    wanted.push_back(l.edge == TradeLineEdge::Top ? t.plotTop + 1
                     : l.edge == TradeLineEdge::Bottom ? t.plotBottom - g
                                                       : l.y - g / 2);
    if (l.tagText.empty()) continue;
    tagged.push_back(k);
    wantedTag.push_back(l.y - g / 2);
  }
  const std::vector<int> tops = StackBoxes(wanted, g, kLabelGap, t.plotTop, t.plotBottom);
  // The price tags on the axis the same way, each as near its row as the others leave it.
  const std::vector<int> tagTops = StackBoxes(wantedTag, g, kLabelGap, paneTop, paneBottom);
  for (std::size_t k = 0; k < tagged.size(); ++k)
    t.lines[tagged[k]].tag = {bandLeft, tagTops[k], bandRight, tagTops[k] + g};

  // One column of labels, beside the newest bars rather than over them: left of
  // them when the column fits there, else right of them, else where more room is.
  int widest = 0;
  for (std::size_t k = 0; k < t.lines.size(); ++k)
    widest = std::max(widest, labelWidth[k] + (t.lines[k].line.closable ? g : 0));
  int column = t.plotLeft + kLabelInset;
  const int first = std::max(s.nLeft, s.nRight - kTradeLabelClearBars);
  if (s.nRight > first) {
    const int newestLeft = s.X(first) - 2;
    const int newestRight = s.X(s.nRight - 1) + static_cast<int>(std::ceil(s.Q)) + 3;
    const int leftRoom = newestLeft - t.plotLeft, rightRoom = t.plotRight + 1 - newestRight;
    if (widest + kLabelInset > leftRoom && (widest + kLabelInset <= rightRoom || rightRoom > leftRoom))
      column = std::min(newestRight + kLabelInset, std::max(t.plotLeft, t.plotRight + 1 - widest));
  }

  for (std::size_t k = 0; k < order.size(); ++k) {
    TradeLineShape& l = t.lines[order[k]];
    const int top = tops[k];
    l.label = {column, top, column + labelWidth[order[k]], top + g};
    if (l.line.closable) l.close = {l.label.Right, top, l.label.Right + g, top + g};
  }
}

std::optional<double> TradePriceAtRow(const ChartScene& scene, int y) {
  const ShownPaneScene* sp = pricePane(scene);
  const TradeLinesScene& t = scene.trades;
  if (!sp || y < t.plotTop || y > t.plotBottom) return std::nullopt;
  // The value at the middle of the row: a price drawn on row y is read back from it.
  const PaneGeometry& g = sp->scene.geo;
  return roundTo(g.YToValue(y - sp->top) + 0.5 / g.PixelsPerValue(), t.decimals);
}

std::optional<double> TradePriceAt(const ChartScene& scene, int x, int y) {
  const TradeLinesScene& t = scene.trades;
  if (!pricePane(scene) || x < t.plotLeft || x > t.plotRight) return std::nullopt;
  return TradePriceAtRow(scene, y);
}

}  // namespace corvane
