// TGP: user lines of the panes.
#include "chart/tgp.h"
#include "chart/xxline_file.h"
#include "common/paths.h"
#include "common/text.h"

namespace corvane {

namespace {
// Each pane index has its own file, so pane 2's lines go to set/2.DGS; saving and loading both
// walk indices 0 to kPaneCount-1.
std::filesystem::path lineFile(int pane) { return homePath("set/" + std::to_string(pane) + ".DGS"); }
}  // namespace

// Only pane 0's lines move, by n bars on all three anchor points: with n = -5, anchors at bars
// 100, 120 and 140 become 95, 115 and 135.
void TGP::LeftLineMove(int n) {
  for (XXLine& l : GS_[0]->FLine)
    for (int i = 0; i < 3; ++i) {
      l.FXX[i] += n;
      l.oldfxx[i] += n;  // a move in progress keeps its starting bars
    }
  ReDraw();
}

void TGP::ClearLine() {
  forEachPane([](TChartPane& p) { p.FLine.clear(); });
  ReDraw();
}

void TGP::HideLine(bool Value) {
  forEachPane([Value](TChartPane& p) { p.FShowLine = Value; });
  ReDraw();
}

void TGP::delLastline() {
  // Removes the line added last to the last window; when there is no such window or its list is
  // empty, only the redraw runs.
  if (FlastWindow && !FlastWindow->FLine.empty()) FlastWindow->FLine.pop_back();
  ReDraw();
}

void TGP::ChangeLineColor(std::uint32_t acolor) {
  // Only lines marked Bedit in the current pane change; with no current pane, only the redraw
  // runs.
  if (FCurWindow)
    for (XXLine& l : FCurWindow->FLine)
      if (l.Bedit) l.FColor = acolor;
  ReDraw();
}

void TGP::ChangeLinewide(int aWide) {
  if (FCurWindow)
    for (XXLine& l : FCurWindow->FLine)
      if (l.Bedit) l.FLineWidth = aWide;
  ReDraw();
}

void TGP::ChangeLineStyle(std::uint32_t acolor, int aWide) {
  if (FCurWindow)
    for (XXLine& l : FCurWindow->FLine)
      if (l.Bedit) {
        l.FColor = acolor;
        l.FLineWidth = aWide;
      }
  ReDraw();
}

bool TGP::SaveUserLine() {
  bool ok = true;
  for (int i = 0; i < kPaneCount; ++i) {
    std::filesystem::path path = lineFile(i);
    std::error_code ec;
    if (GS_[i]->FLine.empty()) {
      // The pane's last line was deleted: its old file must not bring the lines back.
      if (std::filesystem::remove(path, ec); ec && std::filesystem::exists(path)) {
        ok = false;
        if (OnError) OnError("画线文件无法删除: " + path.string() + " " + ec.message());
      }
      continue;
    }
    std::filesystem::create_directories(path.parent_path(), ec);
    std::string error;
    // The whole file is replaced by the encoding of the pane's lines; a failing pane sets ok to
    // false, and the later panes are still saved.
    if (!replaceFileBytes(path, EncodeXXLineFile(GS_[i]->FLine), &error)) {
      ok = false;
      if (OnError) OnError("画线文件无法保存: " + path.string() + " " + error);
    }
  }
  return ok;
}

bool TGP::LoadUserline() {
  for (int i = 0; i < kPaneCount; ++i) {
    std::string bytes;
    if (!readFileBytes(lineFile(i), bytes)) continue;
    // Decoded lines are appended to the lines the pane already holds; an unreadable file is
    // skipped and the method still returns true.
    for (XXLine& l : DecodeXXLineFile(bytes)) GS_[i]->FLine.push_back(std::move(l));
  }
  ReDraw();
  return true;
}

}  // namespace corvane
