/*
 * Supplies the names, icons and button order of the chart's drawing tools, and builds the strip
 * that drives them. DrawingToolName and drawToolPicture use the same tool numbers, and StripTools
 * fixes which of those numbers get a button. DrawingToolIcon wraps each picture in a palette-aware
 * icon. DrawingToolStrip adds one action per picture to the given tool bar, plus a colour box, a
 * width spinner and a continuous-drawing check box. Every click becomes a call on the chart
 * widget's capture or line list. The delete-last button is re-checked after each choice and on the
 * chart's mouse and key signals.
 */
#include "app/drawing_tool_strip.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <cmath>

#include "app/icons.h"
#include "chart/userlines.h"
#include "chartview/chart_renderer.h"
#include "chartview/chart_widget.h"
#include "chartview/userline_renderer.h"

namespace corvane {

// Numbers with no case here, such as 2, 13 or 14, get an empty name.
QString DrawingToolName(int picture) {
  switch (picture) {
    case kToolMouse: return QStringLiteral("鼠标（退出划线）");
    case 1: return QStringLiteral("线段");
    case 3: return QStringLiteral("箭头线");
    case 4: return QStringLiteral("射线");
    case 5: return QStringLiteral("通道线");
    case 6: return QStringLiteral("平行线");
    case 7: return QStringLiteral("圆弧线");
    case 8: return QStringLiteral("黄金价位线");
    case 9: return QStringLiteral("黄金目标线");
    case 10: return QStringLiteral("黄金延长线");
    case 11: return QStringLiteral("黄金回调线");
    case 12: return QStringLiteral("百分比线");
    case 15: return QStringLiteral("区间线");
    case 16: return QStringLiteral("等周期线");
    case 17: return QStringLiteral("斐波那契周期线");
    case 18: return QStringLiteral("数列周期线");
    case 19: return QStringLiteral("速阻线");
    case 20: return QStringLiteral("江恩角度线");
    case 21: return QStringLiteral("矩形");
    case 22: return QStringLiteral("上涨标记");
    case 23: return QStringLiteral("下跌标记");
    case 24: return QStringLiteral("文字");
    case 29: return QStringLiteral("水平线");
    case 30: return QStringLiteral("垂直线");
    case kToolRuler: return QStringLiteral("测量尺（按住鼠标左键拖动）");
    case kToolHide: return QStringLiteral("隐藏/显示画线");
    case kToolClear: return QStringLiteral("清除所有画线");
    case kToolDeleteLast: return QStringLiteral("删除最后一条画线");
    default: return QString();
  }
}

// A function-local static built on first call; its order is the button order after the browse
// button, with the ruler last.
const std::vector<int>& StripTools() {
  static const std::vector<int> tools = {1,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 15,
                                         16, 17, 18, 19, 20, 21, 22, 23, 24, 29, 30, kToolRuler};
  return tools;
}

namespace {

// Strokes in ink and accent made to read on the skin's tool bar; fills keep their colours.
void drawToolPicture(QPainter& p, int t, const QPalette& palette) {
  // Strokes go through InkOnBars with the palette so they read on the bar; the white pointer fill
  // and the yellow ruler fill are used as given.
  const QColor ink = InkOnBars(QColor(30, 60, 140), palette), accent = InkOnBars(QColor(200, 60, 30), palette);
  QPen pen(ink, 1.4);
  p.setPen(pen);
  // Switches to a 1-px dotted pen for one line, then restores the solid pen so later strokes in
  // the same case stay solid.
  auto dotted = [&](QPointF a, QPointF b) {
    QPen d(ink, 1, Qt::DotLine);
    p.setPen(d);
    p.drawLine(a, b);
    p.setPen(pen);
  };
  // save and restore keep the accent brush and the empty pen from leaking into the strokes that
  // follow.
  auto dot = [&](QPointF c) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawEllipse(c, 1.8, 1.8);
    p.restore();
  };
  // All coordinates are in a 20×20 square, the size DrawingToolIcon asks PaletteIcon for.
  switch (t) {
    case 0: {  // browse: an arrow pointer
      QPolygonF a;
      a << QPointF(5, 2) << QPointF(5, 16) << QPointF(8.5, 12.5) << QPointF(11, 18) << QPointF(13, 17)
        << QPointF(10.5, 11.5) << QPointF(15, 11.5);
      p.setBrush(Qt::white);
      p.drawPolygon(a);
      break;
    }
    case 1: p.drawLine(QPointF(3, 16), QPointF(17, 4)); dot({3, 16}); dot({17, 4}); break;
    case 3:
      p.drawLine(QPointF(3, 16), QPointF(17, 4));
      p.drawLine(QPointF(17, 4), QPointF(11.5, 5.5));
      p.drawLine(QPointF(17, 4), QPointF(15.5, 9.5));
      break;
    case 4: p.drawLine(QPointF(3, 16), QPointF(19, 2)); dot({3, 16}); dot({10, 10}); break;
    // Parallel (6) draws two lines; channel (5) adds a third one, drawn dotted across its full
    // length and solid over its first part.
    case 5: case 6:
      p.drawLine(QPointF(1, 12), QPointF(19, 4));
      p.drawLine(QPointF(1, 17), QPointF(19, 9));
      if (t == 5) dotted(QPointF(1, 7), QPointF(19, -1));
      if (t == 5) p.drawLine(QPointF(1, 7), QPointF(13, 1.7));
      break;
    case 7: p.drawArc(QRectF(3, 4, 14, 14), 0, 180 * 16); dot({3, 11}); dot({10, 4}); break;
    case 8: case 9: case 10: case 11: case 12: {
      const double rows[] = {3, 7, 10, 13, 17};
      // The outer rows at 3 and 17 are solid, and the three inner rows are dotted.
      for (double y : rows) (y == 3 || y == 17) ? (void)p.drawLine(QPointF(2, y), QPointF(18, y)) : dotted({2, y}, {18, y});
      p.setFont(QFont(p.font().family(), 6));
      p.setPen(accent);
      // The array is indexed directly by t, and only 8 to 12 reach this case, so t = 10 draws "E"
      // and t = 12 draws "%"; the empty slots just fill indices 0 to 7.
      const char* marks[] = {"", "", "", "", "", "", "", "", "G", "P", "E", "R", "%"};
      p.drawText(QRectF(12, 5, 8, 10), Qt::AlignCenter, QString::fromLatin1(marks[t]));
      break;
    }
    case 15: p.drawLine(QPointF(5, 2), QPointF(5, 18)); p.drawLine(QPointF(15, 2), QPointF(15, 18));
      p.drawLine(QPointF(5, 14), QPointF(15, 6)); break;
    case 16: for (double x : {3.0, 8.0, 13.0, 18.0}) p.drawLine(QPointF(x, 3), QPointF(x, 17)); break;
    case 17: for (double x : {2.0, 3.5, 5.5, 8.5, 13.5}) p.drawLine(QPointF(x, 3), QPointF(x, 17)); break;
    case 18: for (double x : {2.0, 4.0, 8.0, 11.0, 16.0}) p.drawLine(QPointF(x, 3), QPointF(x, 17)); break;
    case 19: p.drawLine(QPointF(2, 17), QPointF(18, 3)); dotted({2, 17}, {18, 8}); dotted({2, 17}, {18, 13}); break;
    case 20:
      p.drawLine(QPointF(2, 17), QPointF(18, 3));
      for (double y : {7.0, 11.0, 14.0}) dotted({2, 17}, {18, y});
      for (double x : {8.0, 12.0}) dotted({2, 17}, {x, 2});
      break;
    case 21: p.drawRect(QRectF(3, 5, 14, 10)); break;
    case 22: case 23: {
      // The chart's up and down marks, in their colours as they read on the bar.
      QPolygonF arrow;
      if (t == 22)
        arrow << QPointF(8, 0) << QPointF(15, 8) << QPointF(11, 8) << QPointF(11, 15) << QPointF(5, 15)
              << QPointF(5, 8) << QPointF(1, 8);
      else
        arrow << QPointF(8, 15) << QPointF(15, 7) << QPointF(11, 7) << QPointF(11, 0) << QPointF(5, 0)
              << QPointF(5, 7) << QPointF(1, 7);
      p.setPen(Qt::NoPen);
      p.setBrush(InkOnBars(t == 22 ? QColor(230, 30, 30) : QColor(20, 200, 60), palette));
      // The arrow spans about 1..15 by 0..15, and shifting it by 2,2 puts it near the middle of
      // the 20×20 square.
      p.drawPolygon(arrow.translated(2, 2));
      break;
    }
    case 24: {
      QFont f = p.font();
      f.setPixelSize(15);
      f.setBold(true);
      p.setFont(f);
      p.drawText(QRectF(0, 0, 20, 20), Qt::AlignCenter, QStringLiteral("A"));
      break;
    }
    case 29: p.drawLine(QPointF(1, 10), QPointF(19, 10)); dot({10, 10}); break;
    case 30: p.drawLine(QPointF(10, 1), QPointF(10, 19)); dot({10, 10}); break;
    case kToolRuler:
      p.save();
      // The ruler is drawn around the centre (10,10) and tilted 35 degrees. Ticks fall every 3
      // units from -6 to 6, and i % 2 alternates their ends: -6 ends at 0.5, -3 at -0.5, 0 at 0.5,
      // 3 at -0.5 and 6 at 0.5.
      p.translate(10, 10);
      p.rotate(-35);
      p.setBrush(QColor(250, 220, 120));
      p.drawRect(QRectF(-9, -3.5, 18, 7));
      for (int i = -6; i <= 6; i += 3) p.drawLine(QPointF(i, -3.5), QPointF(i, i % 2 ? -0.5 : 0.5));
      p.restore();
      break;
    case kToolClear:  // a cross over two lines
      p.drawLine(QPointF(2, 14), QPointF(12, 4));
      p.drawLine(QPointF(4, 18), QPointF(16, 8));
      p.setPen(QPen(accent, 2));
      p.drawLine(QPointF(11, 11), QPointF(18, 18));
      p.drawLine(QPointF(18, 11), QPointF(11, 18));
      break;
    case kToolHide:  // an eye
      p.drawEllipse(QRectF(2, 6, 16, 8));
      p.setBrush(ink);
      p.drawEllipse(QPointF(10, 10), 2.5, 2.5);
      break;
    case kToolDeleteLast:  // a line and a back arrow
      p.drawLine(QPointF(2, 17), QPointF(11, 8));
      p.setPen(QPen(accent, 1.6));
      // The arc starts at 90° and sweeps -250° in Qt's sixteenths of a degree; the two short lines
      // from (13.5,3) form its head.
      p.drawArc(QRectF(9, 3, 9, 9), 90 * 16, -250 * 16);
      p.drawLine(QPointF(13.5, 3), QPointF(11, 1));
      p.drawLine(QPointF(13.5, 3), QPointF(11, 5.5));
      break;
    default: break;
  }
}

}  // namespace

QIcon DrawingToolIcon(int picture) {
  // picture is captured by value, so the painter lambda still works after this function has
  // returned.
  return PaletteIcon(20, [picture](QPainter& p, const QPalette& palette) { drawToolPicture(p, picture, palette); });
}

DrawingToolStrip::DrawingToolStrip(QToolBar* bar, ChartWidget* chart, QObject* parent)
    : QObject(parent), bar_(bar), chart_(chart) {
  // Each action is appended to actions_ in creation order, which is the order Action() searches.
  auto add = [this](int picture) {
    // Each button tells its tool's name; the line it draws keeps no name (FName
    // stays empty, as the user-line files expect).
    QAction* a = bar_->addAction(DrawingToolIcon(picture), QString());
    a->setToolTip(DrawingToolName(picture));
    a->setObjectName(QStringLiteral("tool%1").arg(picture));
    connect(a, &QAction::triggered, this, [this, picture] { Choose(picture); });
    actions_.push_back({picture, a});
    return a;
  };
  // Browse comes first, then the StripTools in order, then hide, clear and delete last between
  // separators.
  add(kToolMouse);
  for (int t : StripTools()) add(t);
  bar_->addSeparator();
  hide_ = add(kToolHide);
  // Hide is the only checkable action; its checked state goes along with every later Choose call.
  hide_->setCheckable(true);
  add(kToolClear);
  deleteLast_ = add(kToolDeleteLast);
  bar_->addSeparator();

  colourBox_ = new QToolButton(bar_);
  colourBox_->setToolTip(QStringLiteral("画线的颜色"));
  colourBox_->setFixedSize(22, 22);
  connect(colourBox_, &QToolButton::clicked, this, [this] {
    const QColor c = QColorDialog::getColor(ToQColor(colour_), bar_, QStringLiteral("画线的颜色"));
    // Channels are packed with red in the low byte, green in the next and blue in the third, so
    // yellow (255,255,0) becomes 0x00FFFF. A cancelled dialog returns an invalid colour and
    // changes nothing.
    if (c.isValid()) SetColour(static_cast<std::uint32_t>(c.red() | (c.green() << 8) | (c.blue() << 16)));
  });
  bar_->addWidget(colourBox_);
  width_ = new QSpinBox(bar_);
  width_->setRange(1, 10);
  width_->setValue(1);
  // A new width applies at once to the chart's selected lines; a new tool reads width_->value()
  // when it is chosen.
  connect(width_, &QSpinBox::valueChanged, this, [this](int w) { chart_->chart().Lines().SetSelectedWidth(w); });
  bar_->addWidget(width_);
  continuous_ = new QCheckBox(QStringLiteral("连续\n划线"), bar_);
  connect(continuous_, &QCheckBox::toggled, this, [this](bool on) { chart_->chart().Pointer().SetContinuousDrawing(on); });
  bar_->addWidget(continuous_);
  // Paints the colour box with the starting colour and hands that colour to the chart's selected
  // lines.
  SetColour(colour_);

  // Presses, releases and keys on the chart can add or remove lines or change the pressed pane, so
  // the delete button is re-checked after each of them.
  connect(chart_, &ChartWidget::mousePressed, this, [this] { UpdateButtons(); });
  connect(chart_, &ChartWidget::mouseReleased, this, [this] { UpdateButtons(); });
  connect(chart_, &ChartWidget::keyPressed, this, [this] { UpdateButtons(); });
  UpdateButtons();
}

// A linear search over the few actions; a picture without a button yields nullptr.
QAction* DrawingToolStrip::Action(int picture) const {
  for (const auto& [p, a] : actions_)
    if (p == picture) return a;
  return nullptr;
}

int DrawingToolStrip::Width() const { return width_->value(); }
void DrawingToolStrip::SetWidth(int w) { width_->setValue(w); }

void DrawingToolStrip::SetColour(std::uint32_t c) {
  colour_ = c;
  // The icon is a 16×16 swatch filled with the chosen colour.
  QPixmap pm(16, 16);
  pm.fill(ToQColor(c));
  colourBox_->setIcon(QIcon(pm));
  chart_->chart().Lines().SetSelectedColor(c);
}

void DrawingToolStrip::Choose(int picture) {
  TGP& chart = chart_->chart();
  // Delete last acts directly on the line list and leaves the current tool as it is. Every other
  // picture, including browse, hide and clear, goes to the capture with the current colour and
  // width and an empty name.
  if (picture == kToolDeleteLast) {
    chart.Lines().DeleteLastOfPressedPane();
  } else {
    // hide_ is tested before use because it is assigned only after the earlier actions already
    // exist.
    chart_->input().capture().Choose({picture, colour_, width_->value(), ""}, hide_ && hide_->isChecked());
    // Focus moves to the chart only for drawing tools, so key presses then reach the chart.
    if (IsDrawingTool(picture)) chart_->setFocus();
  }
  UpdateButtons();
}

void DrawingToolStrip::UpdateButtons() {
  const TGP& chart = chart_->chart();
  // A null LastPressed or an empty FLine disables the button.
  deleteLast_->setEnabled(chart.Lines().LastPressed && !chart.Lines().LastPressed->FLine.empty());
}

}  // namespace corvane
