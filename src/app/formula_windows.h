// The small windows around the formulas: the parameter input window of the
// editor (可调变量辅助输入), the parameter window of a pane (指标参数调整) and
// the usage notes window of a pane.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <functional>
#include <vector>

#include "formula/editor_text.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace corvane {

class TGP;
class TChartPane;

// A flat panel button: green border, hand cursor, a grey-to-white gradient
// along one side while the mouse is over it; a click sets the window's result.
class TFlatGP : public QPushButton {
  Q_OBJECT
 public:
  enum FlatSide { FxLeft, FxTop, FxRight, FxBottom };
  TFlatGP(const QString& caption, QWidget* parent = nullptr, FlatSide side = FxTop);
};

class TFInput : public QDialog {
  Q_OBJECT
 public:
  explicit TFInput(QWidget* parent = nullptr);
  InputParam param() const;
  // Refusals go through this (tests answer it).
  std::function<void(const QString&)> showError;
  QLineEdit* nameEdit() const { return name_; }
  QSpinBox *minBox = nullptr, *maxBox = nullptr, *defaultBox = nullptr;  // "最小值：", "最大值：", "缺省值："
  QSpinBox* currentBox = nullptr;  // "当前值：", read-only, follows the default
  void done(int r) override;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  QLineEdit* name_ = nullptr;
  QPoint dragFrom_;
};

// 指标参数调整: a row per named parameter of the pane; every change is written
// into the pane's INPUT statements and the pane runs and redraws at once.
class TTTiao : public QDialog {
  Q_OBJECT
 public:
  TTTiao(TGP& chart, TChartPane& pane, QWidget* parent = nullptr);
  const std::vector<QSpinBox*>& spins() const { return spins_; }
  void restoreDefaults();  // 恢复缺省

 private:
  void apply();
  TGP& chart_;
  TChartPane& pane_;
  std::vector<ParamValue> rows_;
  std::vector<QSpinBox*> spins_;
  bool filling_ = false;
};

// The usage notes of a pane: the "*" lines of its program.
class TNotes : public QDialog {
  Q_OBJECT
 public:
  TNotes(TGP& chart, TChartPane& pane, QWidget* parent = nullptr);
  QPlainTextEdit* memo() const { return memo_; }
  bool save();  // 保存
  std::function<void(const QString&)> showError;

 private:
  TGP& chart_;
  TChartPane& pane_;
  QPlainTextEdit* memo_ = nullptr;
};

}  // namespace corvane
