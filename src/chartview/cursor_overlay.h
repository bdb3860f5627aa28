// Paints the cursor overlay of the chart (cross lines, axis boxes and HintInf)
// over a finished picture of the chart, with QtGui only. What it paints was
// computed by ComputeCursorOverlay; the painter never writes into the model.
#pragma once

#include <QFont>
#include <QImage>
#include <QRegion>

#include "chart/cursor.h"

namespace corvane {

class TGP;

class CursorOverlayPainter {
 public:
  // font: the chart's font (axis boxes are written with it).
  explicit CursorOverlayPainter(const QFont& font = QFont());

  void SetFont(const QFont& font);
  const QFont& font() const { return font_; }

  // Measures and number formats for ComputeCursorOverlay: the line height and
  // text widths of the font, and each pane's axis format.
  CursorOverlayStyle Style(TGP& chart) const;

  // Paints the overlay onto image; returns the pixels it touched.
  QRegion Paint(QImage& image, const CursorOverlay& overlay) const;
  // The pixels Paint would touch.
  QRegion Region(const CursorOverlay& overlay) const;

 private:
  QRect hintRect(const CursorOverlay& overlay) const;
  QFont font_, decimalFont_, hintFont_;
};

}  // namespace corvane
