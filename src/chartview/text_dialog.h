// The dialog "添加文字": the text, colour and size of a new text box.
#pragma once

#include <QDialog>

#include "chart/chart_types.h"

class QLineEdit;
class QSpinBox;
class QPushButton;

namespace corvane {

class LineTextDialog : public QDialog {
 public:
  explicit LineTextDialog(const XXLine& line, QWidget* parent = nullptr);
  // Text (at most 255 characters), colour and size into the line.
  void Apply(XXLine& line) const;

  QLineEdit* textEdit() const { return text_; }
  QSpinBox* sizeBox() const { return size_; }
  QPushButton* colourButton() const { return colourButton_; }
  QPushButton* okButton() const { return ok_; }
  void SetColour(std::uint32_t c);

 private:
  QLineEdit* text_;
  QSpinBox* size_;
  QPushButton* colourButton_;
  QPushButton* ok_;
  std::uint32_t colour_;
};

// Shows the dialog for a new text box; false when it was closed without "确定".
bool AskLineText(QWidget* parent, XXLine& line);

}  // namespace corvane
