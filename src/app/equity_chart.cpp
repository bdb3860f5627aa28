#include "app/equity_chart.h"

#include "chart/axis_ticks.h"

#include <QAreaSeries>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace corvane {

EquityChart::EquityChart(const QString& title, bool shadeDrawdown, QWidget* parent) : QChartView(parent) {
  auto* chart = new QChart;
  chart->setTitle(title);
  chart->legend()->setVisible(shadeDrawdown);  // names the shading; the curve itself has no entry
  chart->legend()->setAlignment(Qt::AlignTop);
  chart->setMargins(QMargins(4, 4, 4, 4));
  chart->setBackgroundRoundness(0);
  x_ = new QValueAxis;
  y_ = new QValueAxis;
  x_->setLabelFormat(QStringLiteral("%d"));
  y_->setLabelFormat(QStringLiteral("%.0f"));
  chart->addAxis(x_, Qt::AlignBottom);
  chart->addAxis(y_, Qt::AlignLeft);
  if (shadeDrawdown) {
    peak_ = new QLineSeries;
    floor_ = new QLineSeries;
    drawdown_ = new QAreaSeries(peak_, floor_);
    drawdown_->setName(QStringLiteral("回撤（距前期最高资金）"));
    drawdown_->setPen(Qt::NoPen);
    drawdown_->setBrush(QColor(230, 60, 60, 90));
    chart->addSeries(drawdown_);
    drawdown_->attachAxis(x_);
    drawdown_->attachAxis(y_);
  }
  line_ = new QLineSeries;
  line_->setName(title);
  line_->setPen(QPen(QColor(20, 70, 200), 1.5));
  chart->addSeries(line_);
  line_->attachAxis(x_);
  line_->attachAxis(y_);
  if (shadeDrawdown) {
    for (auto* m : chart->legend()->markers(line_)) m->setVisible(false);
  }
  marker_ = new QLineSeries;  // the hovered point, drawn as one marker
  marker_->setPointsVisible(true);
  marker_->setMarkerSize(8);
  marker_->setColor(QColor(200, 30, 30));
  chart->addSeries(marker_);
  for (auto* m : chart->legend()->markers(marker_)) m->setVisible(false);
  marker_->attachAxis(x_);
  marker_->attachAxis(y_);
  setChart(chart);
  setRenderHint(QPainter::Antialiasing, false);
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  setValues({});
}

namespace {

// The points a line of `values` needs at `columns` pixel columns: per column its
// first, lowest, highest and last point in order, so the drawn line looks the same
// as with every point while a long curve draws in a few thousand segments.
QList<QPointF> visiblePoints(const std::vector<double>& values, int columns) {
  QList<QPointF> points;
  const std::size_t n = values.size();
  const std::size_t buckets = static_cast<std::size_t>(std::max(columns, 100));
  if (n <= buckets * 4) {
    points.reserve(static_cast<qsizetype>(n));
    for (std::size_t i = 0; i < n; ++i) points.append(QPointF(static_cast<double>(i), values[i]));
    return points;
  }
  points.reserve(static_cast<qsizetype>(buckets * 4));
  for (std::size_t b = 0; b < buckets; ++b) {
    const std::size_t from = b * n / buckets, to = (b + 1) * n / buckets;
    if (from >= to) continue;
    std::size_t lo = from, hi = from;
    for (std::size_t i = from; i < to; ++i) {
      if (values[i] < values[lo]) lo = i;
      if (values[i] > values[hi]) hi = i;
    }
    std::size_t picks[4] = {from, std::min(lo, hi), std::max(lo, hi), to - 1};
    for (int k = 0; k < 4; ++k)
      if (k == 0 || picks[k] != picks[k - 1])
        points.append(QPointF(static_cast<double>(picks[k]), values[picks[k]]));
  }
  return points;
}

}  // namespace

void EquityChart::setValues(const std::vector<double>& values) {
  if (values == values_ && columns_ == std::max(width(), 100)) return;  // nothing new to draw
  values_ = values;
  hoverText_.clear();
  marker_->clear();
  double low = 0, high = 0, peak = 0;
  std::vector<double> peaks;
  if (peak_) peaks.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double v = values[i];
    if (i == 0) low = high = peak = v;
    low = std::min(low, v);
    high = std::max(high, v);
    peak = std::max(peak, v);
    if (peak_) peaks.push_back(peak);
  }
  columns_ = std::max(width(), 100);
  const QList<QPointF> points = visiblePoints(values, columns_);
  line_->setPointsVisible(values.size() == 1);  // a single point has no line to draw
  line_->setMarkerSize(7);
  line_->replace(points);
  if (peak_) {
    peak_->replace(visiblePoints(peaks, columns_));
    floor_->replace(points);
  }
  const double span = high - low;
  const double pad = span > 0 ? span * 0.05 : std::max(1.0, std::abs(high) * 0.01);
  // Each axis leaves its dynamic ticks while range and interval change: with the
  // old interval a new range of a million would lay out a million ticks.
  const auto placeTicks = [](QValueAxis* axis, double min, double max, double interval) {
    axis->setTickType(QValueAxis::TicksFixed);
    axis->setRange(min, max);
    axis->setTickAnchor(0);
    axis->setTickInterval(interval);
    axis->setTickType(QValueAxis::TicksDynamic);
  };
  // The labels stand on whole point numbers: a tick count spread over the range
  // would put "4" at point 4.8.
  placeTicks(x_, 0, std::max<double>(1, static_cast<double>(values.size()) - 1),
             equityAxisStep(static_cast<int>(values.size())));
  // Round ticks from zero, as many decimals as the step needs (small returns
  // read 0.5, not "0" twice, and zero never reads "-0").
  const AxisTicks ticks = NiceAxisTicks(low - pad, high + pad, 6);
  placeTicks(y_, ticks.min, ticks.max, ticks.step);
  y_->setLabelFormat(QStringLiteral("%.%1f").arg(ticks.decimals));
  // Without points the axes would only show a meaningless -1 .. 1.
  x_->setLabelsVisible(!values.empty());
  y_->setLabelsVisible(!values.empty());
}

void EquityChart::resizeEvent(QResizeEvent* event) {
  QChartView::resizeEvent(event);
  // A wider chart needs more of the points of a long curve.
  if (values_.size() > 400 && width() > columns_) setValues(std::vector<double>(values_));
}

QString EquityChart::pointText(int index) const {
  if (index < 0 || index >= pointCount()) return {};
  return QStringLiteral("第%1点  资金：%2").arg(index).arg(values_[static_cast<std::size_t>(index)], 0, 'f', 2);
}

QPointF EquityChart::pointPosition(int index) const {
  if (index < 0 || index >= pointCount()) return {};
  const QPointF scene = chart()->mapToPosition(QPointF(index, values_[static_cast<std::size_t>(index)]), line_);
  return mapFromScene(chart()->mapToScene(scene));
}

void EquityChart::mouseMoveEvent(QMouseEvent* event) {
  QChartView::mouseMoveEvent(event);
  if (values_.empty()) return;
  const QPointF inChart = chart()->mapFromScene(mapToScene(event->position().toPoint()));
  if (!chart()->plotArea().contains(inChart)) {
    leaveEvent(nullptr);
    return;
  }
  const double x = chart()->mapToValue(inChart, line_).x();
  const int index = std::clamp(static_cast<int>(std::lround(x)), 0, pointCount() - 1);
  hoverText_ = pointText(index);
  marker_->replace(QList<QPointF>{QPointF(index, values_[static_cast<std::size_t>(index)])});
  QToolTip::showText(event->globalPosition().toPoint(), hoverText_, this);
}

void EquityChart::leaveEvent(QEvent* event) {
  if (event) QChartView::leaveEvent(event);
  hoverText_.clear();
  marker_->clear();
  QToolTip::hideText();
}

}  // namespace corvane
