// TGP: the drawing data of every shown pane, computed at each layout.
#include "chart/tgp.h"

namespace corvane {

std::vector<const TChartPane*> TGP::ShownPanes() const {
  std::vector<const TChartPane*> out;
  if (FShowFs) {
    out = {FS_Main_.get(), FS_VOL_.get()};
  } else {
    for (int i = 0; i < FTechWindows; ++i) out.push_back(GS_[i].get());
  }
  return out;
}

void TGP::buildScenes() {
  std::vector<std::string> tell;
  auto build = [&](TChartPane& pane, int height, bool ts, bool volume, int cursorBar) {
    if (!pane.Scene) pane.Scene = std::make_shared<PaneScene>();
    SceneInput in;
    in.width = width_;
    in.height = height;
    in.leftBar = ts ? 0 : FLeftBar;
    in.scale = FScale;
    in.timeSharing = ts;
    in.volumePane = volume;
    in.fsAll = FsAll;
    in.pr10 = PR10;
    in.fsCol = FsCol;
    in.fsCount = FfsCount;
    in.cursorBar = cursorBar;
    in.quan = FQuanStyle;
    BuildPaneScene(pane, in, Metrics, *pane.Scene);
    // A directive's error is told once for a program, not at every layout.
    PaneScene& sc = *pane.Scene;
    const std::string key = sc.drawError.empty() ? std::string() : pane.pgs + "\n" + sc.drawError;
    if (key != sc.toldDrawError) {
      sc.toldDrawError = key;
      if (!key.empty()) tell.push_back(sc.drawError);
    }
  };

  if (FShowFs) {
    // Title values follow the cursor's tick while the cursor is shown.
    int tick = -1;
    const int m = FS_Main_->ShowLeft ? FBarWidth : 0, r = FS_Main_->ShowRight ? FBarWidth : 0;
    const double scale = FfsCount > 0 ? static_cast<double>(width_ - r - m) / FfsCount : 0;
    if (FShowCursor && cury >= 0 && curx >= m && scale > 0) tick = static_cast<int>((curx - m) / scale);
    build(*FS_Main_, FFSH, true, false, tick);
    build(*FS_VOL_, FVOLH, true, true, tick);
  } else {
    // Title values follow the cursor's bar while the cursor is shown.
    int cursorBar = -1;
    if (FShowCursor && curx >= 0) {
      if (cury == -2) {
        cursorBar = curx;
      } else if (cury >= 0) {
        const int m = GS_[0]->ShowLeft ? FBarWidth : 0;
        if (curx >= m && FScale > 0) cursorBar = static_cast<int>((curx - m) / FScale) + FLeftBar;
      }
    }
    for (int i = 0; i < FTechWindows; ++i) build(*GS_[i], FGSH[i], false, false, cursorBar);
  }
  // Told after every pane is laid out: a listener may show a window and draw again.
  if (OnError)
    for (const auto& e : tell) OnError(e);
}

}  // namespace corvane
