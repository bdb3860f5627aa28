/*
 * Shows the current archive's equity curve with its drawdown shaded, and reads the points from the
 * store again each time the page is shown.
 */
#include "app/equity_curve_page.h"

#include <QVBoxLayout>

#include "app/equity_chart.h"

namespace corvane {

EquityCurvePage::EquityCurvePage(ArchiveStore& store, QWidget* parent) : QWidget(parent), store_(store) {
  chart_ = new EquityChart(QStringLiteral("资金曲线"), true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(chart_);
}

void EquityCurvePage::reload() {
  std::vector<double> values;
  // A missing curve leaves values empty, and setValues then clears the chart.
  if (auto points = store_.LoadEquityCurve(store_.context().currentArchive))
    for (const auto& p : *points) values.push_back(p.value);
  chart_->setValues(values);
}

void EquityCurvePage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  reload();
}

}  // namespace corvane
