// The multi-period view "多周期同列": a borderless window laid over the chart
// area with nine live charts in their periods (two, four, six or nine shown),
// their pop-up menu and Esc to leave.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

#include "chart/multi_period.h"

class QMenu;

namespace corvane {

class ChartWidget;

class MultiPeriodWindow : public QWidget {
  Q_OBJECT

 public:
  explicit MultiPeriodWindow(const FormulaCatalogue* catalogue = nullptr, QWidget* parent = nullptr);

  MultiPeriodView& view() { return view_; }
  ChartWidget* chartWidget(int n) const { return widgets_[n]; }

  // Shows the view over `area` (parent coordinates) for the replay series:
  // periods assigned for the base data, configuration "dzq", every chart fed.
  void ShowOver(const QRect& area, int basePeriod, int techWindows, const Tstock& stock, const std::string& name,
                const std::string& label);
  // Refeeds every chart from the replay position (while shown).
  void Redraw();
  // Whether the replay's newest base bar is known whole (none: always); while it
  // is not, the charts show its open only, as the main chart does.
  std::function<bool()> wholeNewest;
  // The same once control returns to the event loop: a replay step and the
  // change notification that follows it cost one refeed, not two.
  void RedrawLater();
  // Keeps the window over `area` (a sibling, in the same parent) when it is
  // resized or moved, e.g. with the main window.
  void Follow(QWidget* area);
  // A layout (4, 6, 9, 21, 22).
  void SetLayout(int layout);
  // The pop-up menu built for chart n (periods, layouts, chart commands).
  QMenu* MenuFor(int n);
  // Called at the end of MenuFor: the host adds the chart's commands for chart n.
  std::function<void(QMenu*, int)> extendMenu;
  // Closes the view (Esc), as from its own charts.
  void Leave() { leave(); }
  // "播放": the nine charts stop taking the mouse and the keys; they stay in
  // view and follow the replay. A click on the view makes them live again.
  void HideLiveCharts();
  bool ChartsLive() const { return live_; }

 signals:
  void closed();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();
  void leave();

  MultiPeriodView view_;
  std::array<ChartWidget*, kDzqCharts> widgets_{};
  QMenu* pm1_ = nullptr;
  const Tstock* stock_ = nullptr;
  std::string name_, label_;
  QPointer<QWidget> area_;
  bool redrawPending_ = false;
  bool live_ = true;
  void setLive(bool live);
};

}  // namespace corvane
