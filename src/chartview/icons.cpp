/*
 * Draws the numbered chart icons with plain QPainter calls rather than from image files. A fixed
 * table gives each number from 1 to 41 a shape, a colour and, for letter shapes, a character,
 * while number 100 is built on the spot as a yellow dollar sign. DrawChartIcon checks the number
 * with HasIcon, saves the painter, moves the origin to the requested corner and turns on
 * anti-aliasing. drawShape then paints inside a 16 x 16 box in local coordinates, and the painter
 * is restored.
 */
#include "chartview/icons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

namespace corvane {
namespace {

// Dollar has no table entry; it is used only for number 100 and shares the text path of Letter.
enum class Shape { UpArrow, DownArrow, Letter, Dot, Ring, Square, UpTriangle, DownTriangle, Diamond, Star, Cross, Plus, Flag, Dollar };

// One table entry: letter is read only by the Letter and Dollar shapes, and every other entry
// carries 0 there.
struct Icon {
  Shape shape;
  QRgb colour;
  char letter;
};

// ARGB values in the form QColor::fromRgba takes in drawShape.
constexpr QRgb kRed = 0xFFFF0000, kGreen = 0xFF00C000, kYellow = 0xFFFFFF00, kCyan = 0xFF00FFFF,
               kMagenta = 0xFFFF00FF, kWhite = 0xFFFFFFFF, kOrange = 0xFFFF8000, kBlue = 0xFF4080FF;

// 1 red up arrow, 2 green down arrow, 7 red B, 8 green S; the rest are simple
// marks in the chart colours.
const Icon kIcons[41] = {
    {Shape::UpArrow, kRed, 0},        {Shape::DownArrow, kGreen, 0},   {Shape::UpArrow, kYellow, 0},
    {Shape::DownArrow, kCyan, 0},     {Shape::Dot, kRed, 0},           {Shape::Dot, kGreen, 0},
    {Shape::Letter, kRed, 'B'},       {Shape::Letter, kGreen, 'S'},    {Shape::Star, kYellow, 0},
    {Shape::Diamond, kMagenta, 0},    {Shape::UpTriangle, kRed, 0},    {Shape::DownTriangle, kGreen, 0},
    {Shape::Square, kRed, 0},         {Shape::Square, kGreen, 0},      {Shape::Cross, kWhite, 0},
    {Shape::Plus, kWhite, 0},         {Shape::Flag, kRed, 0},          {Shape::Flag, kGreen, 0},
    {Shape::Ring, kYellow, 0},        {Shape::Ring, kWhite, 0},        {Shape::Letter, kYellow, 'T'},
    {Shape::Letter, kCyan, 'P'},      {Shape::Letter, kRed, 'K'},      {Shape::Letter, kGreen, 'D'},
    {Shape::Star, kRed, 0},           {Shape::Star, kGreen, 0},        {Shape::Diamond, kRed, 0},
    {Shape::Diamond, kGreen, 0},      {Shape::UpArrow, kOrange, 0},    {Shape::DownArrow, kBlue, 0},
    {Shape::Dot, kYellow, 0},         {Shape::Dot, kCyan, 0},          {Shape::Square, kYellow, 0},
    {Shape::Square, kBlue, 0},        {Shape::UpTriangle, kYellow, 0}, {Shape::DownTriangle, kCyan, 0},
    {Shape::Letter, kRed, '+'},       {Shape::Letter, kGreen, '-'},    {Shape::Letter, kYellow, '!'},
    {Shape::Letter, kWhite, '?'},     {Shape::Flag, kYellow, 0},
};

// Paints one entry inside a box of pixels 0..15. Pen and brush both take the entry's colour, so
// polygons come out filled. Ring, Cross, Plus and the text shapes then change the pen width or
// drop the brush, and the caller's save/restore undoes these changes.
void drawShape(QPainter& p, const Icon& ic) {
  const QColor c = QColor::fromRgba(ic.colour);
  p.setPen(QPen(c, 1));
  p.setBrush(c);
  switch (ic.shape) {
    case Shape::UpArrow:
      p.drawPolygon(QPolygon({QPoint(8, 1), QPoint(14, 8), QPoint(10, 8), QPoint(10, 14), QPoint(6, 14),
                              QPoint(6, 8), QPoint(2, 8)}));
      break;
    case Shape::DownArrow:
      p.drawPolygon(QPolygon({QPoint(8, 14), QPoint(14, 7), QPoint(10, 7), QPoint(10, 1), QPoint(6, 1),
                              QPoint(6, 7), QPoint(2, 7)}));
      break;
    case Shape::Dot: p.drawEllipse(QRect(3, 3, 10, 10)); break;
    case Shape::Ring:
      // A ring is the Dot's circle as an outline only: no fill and a 2-pixel pen.
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(c, 2));
      p.drawEllipse(QRect(3, 3, 10, 10));
      break;
    case Shape::Square: p.drawRect(QRect(3, 3, 9, 9)); break;
    case Shape::UpTriangle: p.drawPolygon(QPolygon({QPoint(8, 2), QPoint(14, 13), QPoint(2, 13)})); break;
    case Shape::DownTriangle: p.drawPolygon(QPolygon({QPoint(8, 13), QPoint(14, 2), QPoint(2, 2)})); break;
    case Shape::Diamond: p.drawPolygon(QPolygon({QPoint(8, 1), QPoint(14, 8), QPoint(8, 14), QPoint(2, 8)})); break;
    case Shape::Star:
      p.drawPolygon(QPolygon({QPoint(8, 1), QPoint(10, 6), QPoint(15, 6), QPoint(11, 9), QPoint(13, 14),
                              QPoint(8, 11), QPoint(3, 14), QPoint(5, 9), QPoint(1, 6), QPoint(6, 6)}));
      break;
    case Shape::Cross:
      p.setPen(QPen(c, 2));
      p.drawLine(3, 3, 12, 12);
      p.drawLine(3, 12, 12, 3);
      break;
    case Shape::Plus:
      p.setPen(QPen(c, 2));
      p.drawLine(8, 2, 8, 13);
      p.drawLine(2, 8, 13, 8);
      break;
    case Shape::Flag:
      // The pole is a line drawn with the 1-pixel pen; the pennant beside it is a filled triangle.
      p.drawLine(3, 1, 3, 14);
      p.drawPolygon(QPolygon({QPoint(4, 2), QPoint(13, 5), QPoint(4, 8)}));
      break;
    case Shape::Letter:
    case Shape::Dollar: {
      // The character is centred in the full 16 x 16 box and drawn with the pen colour set at the
      // top.
      QFont f("DejaVu Sans");
      f.setPixelSize(14);
      f.setBold(true);
      p.setFont(f);
      p.setBrush(Qt::NoBrush);
      p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(QChar(ic.letter)));
      break;
    }
  }
}

}  // namespace

// Valid numbers are 1..41, matching the table's size, and 100; for example 0, 42 and 99 are
// rejected.
bool HasIcon(int number) { return (number >= 1 && number <= 41) || number == 100; }

void DrawChartIcon(QPainter& p, int number, QPoint at) {
  if (!HasIcon(number)) return;
  // save/restore limits the translation, the anti-aliasing hint and the pen, brush and font that
  // drawShape sets to this one icon.
  p.save();
  p.translate(at);
  p.setRenderHint(QPainter::Antialiasing, true);
  // Number n sits at index n - 1, so IC1 is kIcons[0], the red up arrow; the HasIcon check above
  // keeps the index within 0..40.
  if (number == 100) drawShape(p, {Shape::Dollar, kYellow, '$'});
  else drawShape(p, kIcons[number - 1]);
  p.restore();
}

}  // namespace corvane
