#include "app/equity_chart.h"

#include <QAreaSeries>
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
  chart->legend()->hide();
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
    drawdown_->setName(QStringLiteral("回撤"));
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
  marker_ = new QLineSeries;  // the hovered point, drawn as one marker
  marker_->setPointsVisible(true);
  marker_->setMarkerSize(8);
  marker_->setColor(QColor(200, 30, 30));
  chart->addSeries(marker_);
  marker_->attachAxis(x_);
  marker_->attachAxis(y_);
  setChart(chart);
  setRenderHint(QPainter::Antialiasing, false);
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  setValues({});
}

void EquityChart::setValues(const std::vector<double>& values) {
  values_ = values;
  hoverText_.clear();
  marker_->clear();
  QList<QPointF> points, peaks;
  points.reserve(static_cast<qsizetype>(values.size()));
  double low = 0, high = 0, peak = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double v = values[i];
    if (i == 0) low = high = peak = v;
    low = std::min(low, v);
    high = std::max(high, v);
    peak = std::max(peak, v);
    points.append(QPointF(static_cast<double>(i), v));
    if (peak_) peaks.append(QPointF(static_cast<double>(i), peak));
  }
  line_->replace(points);
  if (peak_) {
    peak_->replace(peaks);
    floor_->replace(points);
  }
  const double span = high - low;
  const double pad = span > 0 ? span * 0.05 : std::max(1.0, std::abs(high) * 0.01);
  x_->setRange(0, std::max<double>(1, static_cast<double>(values.size()) - 1));
  y_->setRange(low - pad, high + pad);
  x_->setTickCount(std::clamp(static_cast<int>(values.size()), 2, 6));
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
