// Painting the trade lines: each on the row of its price in its colour as it
// reads on each theme, dashed for orders, the label box filled with a readable
// text, the price tag on the axis and the arrow tag of an order off the chart.
#include <gtest/gtest.h>

#include <vector>

#include "chart/theme.h"
#include "chartview/trade_line_renderer.h"
#include "render_fixture.h"

namespace corvane {
namespace {

using viewtest::hex;
using viewtest::px;

// 120 bars rising from 3000 by 2 a bar.
struct TradeLinePicture : viewtest::ChartFixture {
  TradeLinePicture() : ChartFixture(1000, 618) {
    std::vector<viewtest::Bar> bars;
    for (int i = 0; i < 120; ++i) {
      const double c = 3000 + 2 * i;
      bars.push_back({c - 1, c + 3, c - 3, c});
    }
    feed(bars);
  }
  const PaneScene& main() const { return scene(0); }
  const TradeLineShape& shape(int index) const {
    for (const TradeLineShape& s : chart->Scene().trades.lines)
      if (s.index == index) return s;
    ADD_FAILURE() << "line " << index << " not laid out";
    static const TradeLineShape none;
    return none;
  }
};

// Typical colours of the trading side: buy red, sell green, position gold, stop blue, target magenta.
constexpr std::uint32_t kBuy = 0x3030FF, kSell = 0x20B020, kPosition = 0x00D7FF, kStop = 0xFF9020,
                        kTarget = 0xFF40FF;

TEST(TradeLinePainting, LinesLabelsAndTagsOnEveryTheme) {
  for (const ChartTheme& theme : ChartThemes()) {
    SCOPED_TRACE(std::string(theme.caption));
    TradeLinePicture f;
    f.chart->Look().background = theme.background;
    // Prices near the top of the range: the candles at the left lie far below them.
    const double lo = f.main().geo.MinValue, hi = f.main().geo.MaxValue;
    auto at = [&](double share) { return static_cast<double>(static_cast<int>(lo + share * (hi - lo))); };
    std::vector<TradeLine> lines = {
        {TradeLineKind::PendingOrder, 1, at(0.8), "卖出限价 1手", kSell, true, true},
        {TradeLineKind::Position, 0, at(0.6), "多 1手 均价", kPosition, false, false},
        {TradeLineKind::Stop, 0, at(0.4), "止损", kStop, true, false},
        {TradeLineKind::Target, 0, at(0.2), "止盈", kTarget, true, false},
    };
    const QImage bare = f.draw();
    lines.push_back({TradeLineKind::PendingOrder, 2, hi + 100, "突破买入 1手", kBuy, true, true});
    f.chart->Trades().Set(lines);
    const QImage img = f.draw();

    for (int i = 0; i < 4; ++i) {
      const TradeLineShape& s = f.shape(i);
      SCOPED_TRACE(s.line.label);
      const std::uint32_t ink = TradeLineInk(s.line.colour, theme.background);
      EXPECT_GE(ContrastRatio(ink, theme.background), kMinChartContrast);
      EXPECT_EQ(s.y, f.main().geo.ValueToY(s.line.price));
      // On its row from the left of the plotting area; a dashed line has its gaps.
      EXPECT_EQ(hex(px(img, s.left + 1, s.y)), hex(ink));
      if (s.dashed) {
        EXPECT_EQ(hex(px(img, s.left + 6, s.y)), hex(px(bare, s.left + 6, s.y)));
        EXPECT_EQ(hex(px(img, s.left + 9, s.y)), hex(ink));
      } else {
        EXPECT_EQ(hex(px(img, s.left + 6, s.y)), hex(ink));
      }
      EXPECT_NE(hex(px(img, s.left + 1, s.y - 2)), hex(ink));  // one pixel thick
      // The label box filled with the ink, its text in a colour that reads on it.
      EXPECT_EQ(hex(px(img, s.label.Left + 1, s.label.Top + 1)), hex(ink));
      const std::uint32_t text = TradeLabelTextColour(ink);
      EXPECT_GE(ContrastRatio(text, ink), kMinChartContrast);
      int textPixels = 0;
      for (int x = s.label.Left; x < s.label.Right; ++x)
        for (int y = s.label.Top; y < s.label.Bottom; ++y) textPixels += px(img, x, y) == text;
      EXPECT_GT(textPixels, 10);
      // The price tag on the right axis.
      EXPECT_EQ(s.tag.Left, f.main().e);
      EXPECT_EQ(hex(px(img, s.tag.Right - 2, s.tag.Top + 1)), hex(ink));
    }
    // The close box of the order: the ink and a cross in the text colour.
    const TradeLineShape& order = f.shape(0);
    ASSERT_GT(order.close.Right, order.close.Left);
    EXPECT_EQ(hex(px(img, order.close.Right - 2, order.close.Top + 1)), hex(TradeLineInk(kSell, theme.background)));
    const int cx = (order.close.Left + order.close.Right) / 2, cy = (order.close.Top + order.close.Bottom) / 2;
    EXPECT_EQ(hex(px(img, cx, cy)), hex(TradeLabelTextColour(TradeLineInk(kSell, theme.background))));
    // The order above the chart: a marker at the top edge.
    const TradeLineShape& edge = f.shape(4);
    EXPECT_EQ(edge.edge, TradeLineEdge::Top);
    EXPECT_EQ(hex(px(img, edge.label.Right - 2, edge.label.Top + 1)), hex(TradeLineInk(kBuy, theme.background)));
  }
}

TEST(TradeLinePainting, LinesBeyondTheVisiblePricesAreMarkersAtTheEdges) {
  for (const ChartTheme& theme : ChartThemes()) {
    SCOPED_TRACE(std::string(theme.caption));
    TradeLinePicture f;
    f.chart->Look().background = theme.background;
    const double lo = f.main().geo.MinValue;
    f.chart->Trades().Set({{TradeLineKind::PendingOrder, 1, 99999, "卖出限价 1手 99999", kSell, true, true},
                           {TradeLineKind::Stop, 0, lo - 500, "止损 2500", kStop, true, false}});
    const QImage img = f.draw();
    const TradeLinesScene& t = f.chart->Scene().trades;
    const TradeLineShape& far = f.shape(0);
    const TradeLineShape& stop = f.shape(1);
    ASSERT_EQ(far.edge, TradeLineEdge::Top);
    ASSERT_EQ(stop.edge, TradeLineEdge::Bottom);
    EXPECT_EQ(far.label.Top, t.plotTop + 1);
    EXPECT_EQ(stop.label.Bottom, t.plotBottom);
    for (const TradeLineShape* m : {&far, &stop}) {
      SCOPED_TRACE(m->line.label);
      const std::uint32_t ink = TradeLineInk(m->line.colour, theme.background);
      const std::uint32_t text = TradeLabelTextColour(ink);
      const TRect& b = m->label;
      // The box filled with the ink, after its text.
      EXPECT_EQ(hex(px(img, b.Right - 2, b.Top + 1)), hex(ink));
      EXPECT_EQ(hex(px(img, b.Left + 1, b.Bottom - 1)), hex(ink));
      // The arrow in its first square, in the text colour, pointing out of the chart.
      const int side = b.Bottom - b.Top;
      const int tip = m->edge == TradeLineEdge::Top ? b.Top + 5 : b.Bottom - 6;
      const int base = m->edge == TradeLineEdge::Top ? b.Bottom - 5 : b.Top + 4;
      EXPECT_EQ(hex(px(img, b.Left + side / 2, tip)), hex(text));
      EXPECT_EQ(hex(px(img, b.Left + 5, base)), hex(text));
      EXPECT_EQ(hex(px(img, b.Left + 4, tip)), hex(ink));  // beside the tip: the box
      int textPixels = 0;
      for (int x = b.Left + side; x < b.Right; ++x)
        for (int y = b.Top; y < b.Bottom; ++y) textPixels += px(img, x, y) == text;
      EXPECT_GT(textPixels, 10);
    }
    // The far order's close box: the ink and a cross in the text colour.
    ASSERT_EQ(far.close.Right - far.close.Left, far.close.Bottom - far.close.Top);
    const std::uint32_t sell = TradeLineInk(kSell, theme.background);
    EXPECT_EQ(hex(px(img, far.close.Right - 2, far.close.Top + 1)), hex(sell));
    EXPECT_EQ(hex(px(img, (far.close.Left + far.close.Right) / 2, (far.close.Top + far.close.Bottom) / 2)),
              hex(TradeLabelTextColour(sell)));
  }
}

TEST(TradeLinePainting, TheDraggedLineIsDrawnWhereItIsDraggedWithItsNewPrice) {
  TradeLinePicture f;
  const double lo = f.main().geo.MinValue, hi = f.main().geo.MaxValue;
  const double price = static_cast<int>(lo + 0.8 * (hi - lo)), to = price + 10;
  f.chart->Trades().Set({{TradeLineKind::Stop, 0, price, "止损", kStop, true, false}});
  f.chart->Pointer().tradeDragged = TradeLinePick::Of(f.chart->Trades().Lines()[0]);
  f.chart->Pointer().tradeDragPrice = to;
  const QImage img = f.draw();
  const TradeLineShape& s = f.shape(0);
  EXPECT_EQ(s.y, f.main().geo.ValueToY(to));
  EXPECT_EQ(s.tagText, std::to_string(static_cast<int>(to)));
  const std::uint32_t ink = TradeLineInk(kStop, f.chart->Look().background);
  // Thicker while dragged; nothing left on the row of the old price.
  EXPECT_EQ(hex(px(img, s.left + 3, s.y)), hex(ink));
  EXPECT_EQ(hex(px(img, s.left + 3, s.y - 1)), hex(ink));
  EXPECT_NE(hex(px(img, s.left + 3, f.main().geo.ValueToY(price))), hex(ink));
}

}  // namespace
}  // namespace corvane
