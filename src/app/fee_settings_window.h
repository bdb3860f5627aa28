// "手续费设置": the contract parameters of every instrument that has data files,
// and the four values written for the selected instruments or for all of them.
#pragma once

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/review_prompts.h"
#include "trading/sxf.h"

namespace corvane {

// The instrument list: one row per code, the stored values as "%.4f" ("0" without a row).
class FeeListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;
  void setContents(std::vector<std::string> codes, std::map<std::string, SxfTexts> rows);
  const std::vector<std::string>& codes() const { return codes_; }
  QString cell(int row, int column) const;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<std::string> codes_;
  std::map<std::string, SxfTexts> rows_;
};

class FeeSettingsWindow : public QDialog {
  Q_OBJECT
 public:
  // `homeDir` empty: the program directory (data folders and sxf.db).
  explicit FeeSettingsWindow(Prompter& prompts, QWidget* parent = nullptr, std::filesystem::path homeDir = {});

  void loadInstruments();  // "载入商品"
  void query();            // "查询"
  void lineClicked(int row);
  bool modifySelected();   // "修改选中"; true when the rows were written
  bool modifyAll();        // "全部修改"

  QComboBox* codeBox() const { return code_; }
  QTableView* list() const { return list_; }
  FeeListModel* model() const { return model_; }
  QLineEdit* multiplierEdit() const { return multiplier_; }
  QLineEdit* marginEdit() const { return margin_; }
  QLineEdit* openFeeEdit() const { return openFee_; }
  QLineEdit* closeFeeEdit() const { return closeFee_; }

 private:
  std::filesystem::path sxfPath() const;
  void reloadRows();
  // The four values when they pass the checks (reported otherwise).
  std::optional<SxfTexts> checkedValues();
  void fixMargin();

  Prompter& prompts_;
  std::filesystem::path homeDir_;
  QComboBox* code_;
  QTableView* list_;
  FeeListModel* model_;
  QLineEdit* multiplier_;
  QLineEdit* margin_;
  QLineEdit* openFee_;
  QLineEdit* closeFee_;
};

}  // namespace corvane
