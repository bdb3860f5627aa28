/*
 * Acts on the user lines that each chart pane holds, reaching the panes through the host:
 * shifting, clearing, showing, deleting and restyling them, and saving and loading one file per
 * bar pane. Every action ends with a redraw by the host. Save and Load only cover the kPaneCount
 * bar panes, while ClearAll and SetShown also reach both time-sharing panes. Current and
 * LastPressed are set by whoever holds the store and may be null, in which case the actions that
 * need them only redraw.
 */
#include "chart/user_line_store.h"

#include "chart/chart_types.h"
#include "chart/layout.h"
#include "chart/xxline_file.h"
#include "common/paths.h"
#include "common/text.h"

namespace corvane {

namespace {
// The file of bar pane i under the home path, for example "set/3.DGS" for pane 3.
std::filesystem::path lineFile(int pane) { return homePath("set/" + std::to_string(pane) + ".DGS"); }

// Calls f on every bar pane, then on both time-sharing panes.
template <class F>
void forEachPane(ChartPaneHost& host, F f) {
  for (int i = 0; i < kPaneCount; ++i) f(host.BarPane(i));
  f(host.TimeSharingPane(false));
  f(host.TimeSharingPane(true));
}
}  // namespace

void UserLineStore::ShiftMainPane(int n) {
  // Only bar pane 0 is shifted; the other panes and the time-sharing panes keep their bars.
  for (XXLine& l : host_.BarPane(0).FLine)
    for (int i = 0; i < 3; ++i) {
      l.FXX[i] += n;
      l.oldfxx[i] += n;  // a move in progress keeps its starting bars
    }
  host_.Redraw();
}

void UserLineStore::ClearAll() {
  forEachPane(host_, [](TChartPane& p) { p.FLine.clear(); });
  host_.Redraw();
}

void UserLineStore::SetShown(bool shown) {
  forEachPane(host_, [shown](TChartPane& p) { p.FShowLine = shown; });
  host_.Redraw();
}

void UserLineStore::DeleteLastOfPressedPane() {
  // With no pressed pane, or no lines in it, this only redraws.
  if (LastPressed && !LastPressed->FLine.empty()) LastPressed->FLine.pop_back();
  host_.Redraw();
}

void UserLineStore::SetSelectedColor(std::uint32_t color) {
  // Only the lines flagged Bedit in Current change; the lines of other panes stay as they are.
  if (Current)
    for (XXLine& l : Current->FLine)
      if (l.Bedit) l.FColor = color;
  host_.Redraw();
}

void UserLineStore::SetSelectedWidth(int width) {
  if (Current)
    for (XXLine& l : Current->FLine)
      if (l.Bedit) l.FLineWidth = width;
  host_.Redraw();
}

void UserLineStore::SetSelectedStyle(std::uint32_t color, int width) {
  if (Current)
    for (XXLine& l : Current->FLine)
      if (l.Bedit) {
        l.FColor = color;
        l.FLineWidth = width;
      }
  host_.Redraw();
}

bool UserLineStore::Save() {
  bool ok = true;
  for (int i = 0; i < kPaneCount; ++i) {
    std::filesystem::path path = lineFile(i);
    std::error_code ec;
    if (host_.BarPane(i).FLine.empty()) {
      // The pane's last line was deleted: its old file must not bring the lines back.
      if (std::filesystem::remove(path, ec); ec && std::filesystem::exists(path)) {
        ok = false;
        host_.ReportError("画线文件无法删除: " + path.string() + " " + ec.message());
      }
      continue;
    }
    // An error here is not reported by itself; it shows up as a failed write just below.
    std::filesystem::create_directories(path.parent_path(), ec);
    std::string error;
    if (!replaceFileBytes(path, EncodeXXLineFile(host_.BarPane(i).FLine), &error)) {
      ok = false;
      host_.ReportError("画线文件无法保存: " + path.string() + " " + error);
    }
  }
  return ok;
}

bool UserLineStore::Load() {
  for (int i = 0; i < kPaneCount; ++i) {
    std::string bytes;
    // A missing or unreadable file is skipped without a report.
    if (!readFileBytes(lineFile(i), bytes)) continue;
    // The decoded lines are appended, not substituted: loading twice doubles every pane's lines,
    // and the result is always true.
    for (XXLine& l : DecodeXXLineFile(bytes)) host_.BarPane(i).FLine.push_back(std::move(l));
  }
  host_.Redraw();
  return true;
}

}  // namespace corvane
