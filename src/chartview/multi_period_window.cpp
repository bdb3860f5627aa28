/*
 * Hosts the multi-period view as a borderless black widget that holds one ChartWidget for each
 * chart of the MultiPeriodView it owns. ShowOver stores the replay series, assigns the periods,
 * shows the window and places the charts; Redraw and RedrawLater then refeed every chart from the
 * stored series. Layout changes and resizes go through place, which asks DzqSlots for each chart's
 * rectangle and shows or hides each chart. Esc on the window, or caught by the event filter on any
 * chart, hides the window and emits closed; the same filter keeps the window over the followed
 * area.
 */
#include "chartview/multi_period_window.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QMenu>
#include <QResizeEvent>
#include <QTimer>

#include "chartview/chart_widget.h"
#include "market/periods.h"

namespace corvane {

// Each widget wraps view_'s chart n and is filtered by this window, so an Esc pressed on any chart
// ends the view. The window starts hidden until ShowOver.
MultiPeriodWindow::MultiPeriodWindow(const FormulaCatalogue* catalogue, QWidget* parent)
    : QWidget(parent), view_(catalogue) {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  setFocusPolicy(Qt::StrongFocus);
  // One menu is shared by all charts and is rebuilt by MenuFor on each request.
  pm1_ = new QMenu(this);
  for (int n = 0; n < kDzqCharts; ++n) {
    auto* w = new ChartWidget(view_.Chart(n), this);
    w->setToolTip(QStringLiteral("按Esc键退出 多周期模式！"));
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    w->installEventFilter(this);
    connect(w, &QWidget::customContextMenuRequested, this,
            [this, n, w](const QPoint& at) { MenuFor(n)->exec(w->mapToGlobal(at)); });
    widgets_[n] = w;
  }
  hide();
}

QMenu* MultiPeriodWindow::MenuFor(int n) {
  // clear deletes the actions the menu owns, together with their connections, so lambdas bound to
  // an earlier chart can no longer fire.
  pm1_->clear();
  TGP& target = view_.Chart(n);
  // Every period of the period table; the charts follow the replay and never step.
  for (const PeriodRow& p : PeriodTable()) {
    const TWeekStyle ws = p.period;
    QAction* a = pm1_->addAction(QString::fromUtf8(p.chartCaption.data(), static_cast<int>(p.chartCaption.size())));
    a->setCheckable(true);
    // The tick marks the chart's current period; choosing a period sets it on that chart and
    // refeeds every chart.
    a->setChecked(target.Options().period == ws);
    connect(a, &QAction::triggered, this, [this, &target, ws] {
      target.SetOption(&ChartOptions::period, ws);
      Redraw();
    });
  }
  pm1_->addSeparator();
  const std::pair<const char*, int> layouts[] = {
      {"二图左右", kDzqSideBySide}, {"二图上下", kDzqStacked}, {"四图", kDzq4}, {"六图", kDzq6}, {"九图", kDzq9}};
  for (auto [caption, layout] : layouts) {
    QAction* a = pm1_->addAction(QString::fromUtf8(caption));
    a->setCheckable(true);
    a->setChecked(view_.Layout() == layout);
    const int l = layout;
    connect(a, &QAction::triggered, this, [this, l] { SetLayout(l); });
  }
  // The chart's commands (恢复默认指标, 删除窗口, the pane menu) come from the host's command set.
  if (extendMenu) extendMenu(pm1_, n);
  return pm1_;
}

void MultiPeriodWindow::ShowOver(const QRect& area, int basePeriod, int techWindows, const Tstock& stock,
                                 const std::string& name, const std::string& label) {
  // Only a pointer to the series is kept, and Redraw dereferences it later, so the series must
  // stay alive while the view can redraw.
  stock_ = &stock;
  name_ = name;
  label_ = label;
  // Periods are assigned before Redraw, and the geometry is set before place, so the slots are
  // computed for the new size.
  view_.AssignPeriods(basePeriod, techWindows);
  setGeometry(area);
  setLive(true);
  show();
  raise();
  place();
  Redraw();
  setFocus();
}

void MultiPeriodWindow::Redraw() {
  // Until the first ShowOver there is no series, and nothing is drawn. With no wholeNewest hook
  // set, the newest bar counts as whole.
  if (!stock_) return;
  view_.drawdzq(view_.BasePeriod(), *stock_, name_, label_, !wholeNewest || wholeNewest());
}

void MultiPeriodWindow::RedrawLater() {
  // Coalesces requests: while one call is queued, later calls return at once, so several requests
  // in one pass of the event loop give one Redraw. The queued call skips drawing if the window has
  // been hidden in the meantime.
  if (redrawPending_) return;
  redrawPending_ = true;
  QTimer::singleShot(0, this, [this] {
    redrawPending_ = false;
    if (isVisible()) Redraw();
  });
}

void MultiPeriodWindow::Follow(QWidget* area) {
  // The filter moves from the old area to the new one, so only one area reports resizes and moves;
  // area_ is a QPointer and reads as null once its widget is deleted.
  if (area_) area_->removeEventFilter(this);
  area_ = area;
  if (area_) area_->installEventFilter(this);
}

void MultiPeriodWindow::SetLayout(int layout) {
  // When view_.SetLayout returns false, the widgets are not placed again.
  if (!view_.SetLayout(layout)) return;
  place();
}

void MultiPeriodWindow::place() {
  const auto places = DzqSlots(view_.Layout(), width(), height());
  // The view repositions its charts for the full size, alongside the widgets' own geometry.
  view_.RePosition(width(), height());
  for (int n = 0; n < kDzqCharts; ++n) {
    ChartWidget* w = widgets_[n];
    if (places[n].shown) {
      w->setGeometry(places[n].x, places[n].y, places[n].w, places[n].h);
      w->show();
    } else {
      w->hide();
    }
  }
}

void MultiPeriodWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void MultiPeriodWindow::HideLiveCharts() { setLive(false); }

void MultiPeriodWindow::setLive(bool live) {
  live_ = live;
  for (ChartWidget* w : widgets_) {
    // While not live, clicks pass through the charts to this window, whose mousePressEvent makes
    // them live again.
    w->setAttribute(Qt::WA_TransparentForMouseEvents, !live);
    w->setFocusPolicy(live ? Qt::StrongFocus : Qt::NoFocus);
    if (!live && w->hasFocus()) setFocus();  // Esc still reaches the view
  }
}

void MultiPeriodWindow::mousePressEvent(QMouseEvent* event) {
  if (!live_) setLive(true);
  QWidget::mousePressEvent(event);
}

void MultiPeriodWindow::leave() {
  hide();
  emit closed();
}

void MultiPeriodWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    leave();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool MultiPeriodWindow::eventFilter(QObject* watched, QEvent* event) {
  // Events of the followed area: a resize or move copies the area's geometry onto this window
  // while it is visible, and the event is never consumed.
  if (watched == area_) {
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && isVisible())
      setGeometry(area_->geometry());
    return QWidget::eventFilter(watched, event);
  }
  // Any other watched object is one of the charts; an Esc there is consumed and closes the view.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    leave();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace corvane
