// A line chart of equity points (x = point number from 0, y = equity), optionally
// with the drawdown below the running peak shaded. Hovering shows the point under
// the mouse.
#pragma once

#include <QChartView>
#include <QString>
#include <vector>

class QLineSeries;
class QAreaSeries;
class QValueAxis;

namespace corvane {

class EquityChart : public QChartView {
  Q_OBJECT
 public:
  explicit EquityChart(const QString& title, bool shadeDrawdown, QWidget* parent = nullptr);

  void setValues(const std::vector<double>& values);
  void clear() { setValues({}); }
  int pointCount() const { return static_cast<int>(values_.size()); }
  // The text shown for the point nearest to x in the chart's value coordinates.
  QString pointText(int index) const;
  // What hovering shows now (empty when the mouse is off the curve).
  QString hoverText() const { return hoverText_; }
  // The widget position of point `index` (tests move the mouse there).
  QPointF pointPosition(int index) const;
  QValueAxis* xAxis() const { return x_; }

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::vector<double> values_;
  QLineSeries* line_ = nullptr;
  QLineSeries* peak_ = nullptr;
  QLineSeries* floor_ = nullptr;
  QAreaSeries* drawdown_ = nullptr;
  QLineSeries* marker_ = nullptr;
  QValueAxis* x_ = nullptr;
  QValueAxis* y_ = nullptr;
  QString hoverText_;
  int columns_ = 0;  // pixel columns the drawn points were chosen for
};

}  // namespace corvane
