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

void LayoutTradeLines(const TGP& chart, ChartScene& scene) {
  TradeLinesScene& t = scene.trades;
  t.lines.clear();
  t.edges.clear();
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
  int edgeRight[2] = {t.plotRight, t.plotRight};  // next free column of the top and bottom edge tags

  const std::vector<TradeLine>& lines = chart.Trades().Lines();
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    const TradeLine& line = lines[i];
    const bool dragged = pointer.tradeDragged.Is(line);
    const double price = dragged ? pointer.tradeDragPrice : line.price;
    if (!std::isfinite(price)) continue;
    const int y = paneTop + s.Y(price);
    if (y < t.plotTop || y > t.plotBottom) {
      // Only an order waiting beyond the visible prices is shown, by a tag at the edge.
      if (line.kind != TradeLineKind::PendingOrder) continue;
      TradeEdgeTag tag;
      tag.index = i;
      tag.above = y < t.plotTop;
      tag.text = line.label;
      tag.colour = line.colour;
      const int w = g + metrics.TextWidth(tag.text) + 6;
      int& right = edgeRight[tag.above ? 0 : 1];
      if (right - w < t.plotLeft) continue;  // no room left on that edge
      const int top = tag.above ? t.plotTop + 1 : t.plotBottom - g;
      tag.box = {right - w, top, right, top + g};
      right -= w + 4;
      t.edges.push_back(std::move(tag));
      continue;
    }
    TradeLineShape shape;
    shape.index = i;
    shape.line = line;
    shape.price = price;
    shape.y = y;
    shape.left = t.plotLeft;
    shape.right = t.plotRight + 1;
    shape.dashed = line.kind == TradeLineKind::PendingOrder;
    shape.dragged = dragged;
    shape.selected = pointer.tradeSelected.Is(line);
    shape.text = line.label;
    if (dragged && price != line.price) shape.text += " → " + FormatTradePrice(t, price);
    // The label (and the close box) at the right end, kept inside the pane.
    const int boxTop = std::clamp(y - g / 2, paneTop, std::max(paneTop, paneBottom - g));
    int right = t.plotRight;
    if (line.closable) {
      shape.close = {right - g, boxTop, right, boxTop + g};
      right -= g;
    }
    const int w = metrics.TextWidth(shape.text) + 8;
    shape.label = {std::max(right - w, t.plotLeft), boxTop, right, boxTop + g};
    if (bandRight > bandLeft) {
      shape.tagText = FormatTradePrice(t, price);
      if (metrics.TextWidth(shape.tagText) > bandRight - bandLeft - 4) {
        // Too wide for the band: the axis's own format, made to fit it.
        shape.tagText = s.format.Format(price);
        shape.tagText.erase(0, shape.tagText.find_first_not_of(' '));
      }
      shape.tag = {bandLeft, boxTop, bandRight, boxTop + g};
    }
    t.lines.push_back(std::move(shape));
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
