// Which formula each pane of a chart runs: installing a program by name (from
// the chart's catalogue), from a formula file or from its text, into a pane by
// number (WIN, 1-based: GS[WIN - 1]) or into the current pane, saving a pane's
// program and restoring the default indicators. A failed run is told through
// the chart's OnError.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "chart/chart_parts.h"

namespace corvane {

class FormulaCatalogue;

class FormulaBinding {
 public:
  // What the binding asks of its chart besides the panes.
  class Host : public virtual ChartPaneHost {
   public:
    // Where formulas are looked up by name (null: none).
    virtual const FormulaCatalogue* FormulaSource() const = 0;
    // The main formula group (the default indicators of GS[2..9]).
    virtual const std::vector<std::string>& MainFormulas() const = 0;
    // GS[CURGS], or FS_Main / FS_VOL in the time-sharing view.
    virtual TChartPane& CurrentPane() = 0;
    // Before a pane's formula runs: what the chart supplies to it.
    virtual void PrepareRun(TChartPane& pane) = 0;
    // After it ran (or failed to): the pane shows what it made.
    virtual void RunFinished(TChartPane& pane) = 0;

   protected:
    ~Host() = default;
  };

  explicit FormulaBinding(Host& host) : host_(host) {}
  FormulaBinding(const FormulaBinding&) = delete;
  FormulaBinding& operator=(const FormulaBinding&) = delete;

  // The catalogue's formula `Wfc` into `pane`; false when the catalogue has no such formula.
  bool LoadWfc(TChartPane& pane, std::string_view Wfc);
  // A program text into `pane`; an empty text leaves the pane without indicator.
  // A run that fails only because no bars are loaded yet is not an error.
  bool Install(TChartPane& pane, const std::string& text);
  bool SetWFCFile(int WIN, const std::string& FileName);
  bool SetWFCString(int WIN, const std::string& Text);
  bool SetWFCZY(int WIN, std::string_view Name);
  // The current pane: GS[CURGS], or FS_Main / FS_VOL in the time-sharing view.
  bool SetWFCCurFile(const std::string& FileName);
  bool SetWFCCurString(const std::string& Text);
  bool SetWFCCurZY(std::string_view Name);
  // Writes the program of pane WIN as a formula file (relative: under the home directory).
  bool SaveWfcFile(int WIN, const std::string& FileName);
  // The default indicators: FS, FSVOL, MA, VOL and the main group on GS[2..9]
  // (a pane beyond the group starts without indicator); then redraws.
  void ReStoreWfc();

  // Digest of the password that guards editing the panes' formulas ("" none;
  // see formulaPasswordRequired).
  std::string passwordDigest;

 private:
  TChartPane* paneOfWin(int WIN);
  // A file's program into `pane`, as SetWFCFile.
  bool installFile(TChartPane& pane, const std::string& FileName);

  Host& host_;
};

}  // namespace corvane
