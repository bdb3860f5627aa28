// Page "资金曲线": the current archive's equity points, the drawdown from the
// running peak shaded.
#pragma once

#include <QWidget>

#include "trading/archive.h"

namespace corvane {

class EquityChart;

class EquityCurvePage : public QWidget {
  Q_OBJECT
 public:
  explicit EquityCurvePage(ArchiveStore& store, QWidget* parent = nullptr);
  // Reads the current archive's points again (also whenever the page is shown).
  void reload();
  EquityChart* chart() const { return chart_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  ArchiveStore& store_;
  EquityChart* chart_;
};

}  // namespace corvane
