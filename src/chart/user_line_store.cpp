#include "chart/user_line_store.h"

#include "chart/tgp.h"
#include "chart/xxline_file.h"
#include "common/paths.h"
#include "common/text.h"

namespace corvane {

namespace {
std::filesystem::path lineFile(int pane) { return homePath("set/" + std::to_string(pane) + ".DGS"); }

template <class F>
void forEachPane(TGP& chart, F f) {
  for (int i = 0; i < kPaneCount; ++i) f(chart.GS(i));
  f(chart.FS_Main());
  f(chart.FS_VOL());
}
}  // namespace

void UserLineStore::ShiftMainPane(int n) {
  for (XXLine& l : chart_.K_Main().FLine)
    for (int i = 0; i < 3; ++i) {
      l.FXX[i] += n;
      l.oldfxx[i] += n;  // a move in progress keeps its starting bars
    }
  chart_.ReDraw();
}

void UserLineStore::ClearAll() {
  forEachPane(chart_, [](TChartPane& p) { p.FLine.clear(); });
  chart_.ReDraw();
}

void UserLineStore::SetShown(bool shown) {
  forEachPane(chart_, [shown](TChartPane& p) { p.FShowLine = shown; });
  chart_.ReDraw();
}

void UserLineStore::DeleteLastOfPressedPane() {
  if (LastPressed && !LastPressed->FLine.empty()) LastPressed->FLine.pop_back();
  chart_.ReDraw();
}

void UserLineStore::SetSelectedColor(std::uint32_t color) {
  if (Current)
    for (XXLine& l : Current->FLine)
      if (l.Bedit) l.FColor = color;
  chart_.ReDraw();
}

void UserLineStore::SetSelectedWidth(int width) {
  if (Current)
    for (XXLine& l : Current->FLine)
      if (l.Bedit) l.FLineWidth = width;
  chart_.ReDraw();
}

void UserLineStore::SetSelectedStyle(std::uint32_t color, int width) {
  if (Current)
    for (XXLine& l : Current->FLine)
      if (l.Bedit) {
        l.FColor = color;
        l.FLineWidth = width;
      }
  chart_.ReDraw();
}

bool UserLineStore::Save() {
  bool ok = true;
  for (int i = 0; i < kPaneCount; ++i) {
    std::filesystem::path path = lineFile(i);
    std::error_code ec;
    if (chart_.GS(i).FLine.empty()) {
      // The pane's last line was deleted: its old file must not bring the lines back.
      if (std::filesystem::remove(path, ec); ec && std::filesystem::exists(path)) {
        ok = false;
        if (chart_.OnError) chart_.OnError("画线文件无法删除: " + path.string() + " " + ec.message());
      }
      continue;
    }
    std::filesystem::create_directories(path.parent_path(), ec);
    std::string error;
    if (!replaceFileBytes(path, EncodeXXLineFile(chart_.GS(i).FLine), &error)) {
      ok = false;
      if (chart_.OnError) chart_.OnError("画线文件无法保存: " + path.string() + " " + error);
    }
  }
  return ok;
}

bool UserLineStore::Load() {
  for (int i = 0; i < kPaneCount; ++i) {
    std::string bytes;
    if (!readFileBytes(lineFile(i), bytes)) continue;
    for (XXLine& l : DecodeXXLineFile(bytes)) chart_.GS(i).FLine.push_back(std::move(l));
  }
  chart_.ReDraw();
  return true;
}

}  // namespace corvane
