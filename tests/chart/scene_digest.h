// A text of everything a chart scene places and prints, for tests that compare
// two layouts (equal texts: the same picture would be drawn).
#pragma once

#include <cstdio>
#include <string>

#include "chart/chart_scene.h"

namespace corvane::charttest {

inline std::string SceneDigest(const ChartScene& s) {
  std::string out;
  char buf[256];
  auto add = [&](const char* fmt, auto... v) {
    std::snprintf(buf, sizeof buf, fmt, v...);
    out += buf;
  };
  add("size %dx%d ts=%d tab=%d left=%d scale=%.6f k=%d\n", s.width, s.height, s.timeSharing, s.showTab,
      s.window.FLeftBar, s.window.FScale, s.window.visibleCount);
  for (const ShownPaneScene& p : s.panes) {
    const PaneScene& c = p.scene;
    const PaneGeometry& g = c.geo;
    add("pane %p top=%d h=%d m=%d r=%d t=%d b=%d W=%d H=%d min=%.9g max=%.9g scale=%.6f bars=%d..%d of %d\n",
        static_cast<const void*>(p.pane), p.top, p.height, g.m, g.r, g.t, g.b, g.W, g.H, g.MinValue, g.MaxValue,
        g.scale, c.nLeft, c.nRight, g.barCount);
    out += " title " + c.title + "\n";
    for (const TitleItem& t : c.titleItems) out += " item " + t.text + "\n";
    for (const AxisLabel& l : c.labels) add(" label %d %d %s|%s\n", l.y, l.top, l.text.c_str(), l.right.c_str());
    for (const HighLowLabel& l : c.highLow) add(" extreme %d %d %d %s\n", l.bar, l.x, l.y, l.text.c_str());
    for (const DateMark& d : c.dateMarks) add(" date %d %d %s\n", d.x, d.tick, d.text.c_str());
    for (const auto& mk : c.marks) add(" mark %d %d %d\n", mk.x, mk.y, mk.icon);
    add(" plots %zu last=%d/%d/%s\n", c.plots.size(), c.lastPrice.shown, c.lastPrice.top, c.lastPrice.text.c_str());
    if (!c.errors.empty()) out += " errors " + c.errors + "\n";
  }
  return out;
}

}  // namespace corvane::charttest
