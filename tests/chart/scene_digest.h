// A text of everything a chart scene places and prints, for tests that compare
// two layouts (equal texts: the same picture would be drawn).
#pragma once

#include <cstdio>
#include <string>

#include "chart/chart_scene.h"
#include "chart/tgp.h"

namespace corvane::charttest {

// The digest opens with one line of chart size, time-sharing and tab flags and the window's left
// bar, scale and visible count. Then comes a block per shown pane, in the order of s.panes. Two
// scenes give equal texts only if every listed field matches, in the same order.
inline std::string SceneDigest(const ChartScene& s) {
  std::string out;
  char buf[256];
  // Every call formats into the one shared buffer and appends it at once, so each call's text is
  // complete before the next overwrites buf.
  auto add = [&](const char* fmt, auto... v) {
    std::snprintf(buf, sizeof buf, fmt, v...);
    out += buf;
  };
  add("size %dx%d ts=%d tab=%d left=%d scale=%.6f k=%d\n", s.width, s.height, s.timeSharing, s.showTab,
      s.window.FLeftBar, s.window.FScale, s.window.visibleCount);
  for (const ShownPaneScene& p : s.panes) {
    const PaneScene& c = p.scene;
    const PaneGeometry& g = c.geo;
    // The pane is printed by address with %p, so equal digests also need the same pane objects in
    // the same places, not only equal contents.
    add("pane %p top=%d h=%d m=%d r=%d t=%d b=%d W=%d H=%d min=%.9g max=%.9g scale=%.6f bars=%d..%d of %d\n",
        static_cast<const void*>(p.pane), p.top, p.height, g.m, g.r, g.t, g.b, g.W, g.H, g.MinValue, g.MaxValue,
        g.scale, c.nLeft, c.nRight, g.barCount);
    // Titles and items are appended directly rather than through buf, so their length is not
    // bounded by the 256-byte buffer.
    out += " title " + c.title + "\n";
    for (const TitleItem& t : c.titleItems) out += " item " + t.text + "\n";
    for (const AxisLabel& l : c.labels) add(" label %d %d %s|%s\n", l.y, l.top, l.text.c_str(), l.right.c_str());
    for (const HighLowLabel& l : c.highLow) add(" extreme %d %d %d %s\n", l.bar, l.x, l.y, l.text.c_str());
    for (const DateMark& d : c.dateMarks) add(" date %d %d %s\n", d.x, d.tick, d.text.c_str());
    for (const auto& mk : c.marks) add(" mark %d %d %d\n", mk.x, mk.y, mk.icon);
    // Only the number of plots goes in, not their points; the last-price tag gives its shown flag,
    // top row and text.
    add(" plots %zu last=%d/%d/%s\n", c.plots.size(), c.lastPrice.shown, c.lastPrice.top, c.lastPrice.text.c_str());
    // An empty error text adds no line, so a scene without errors prints nothing here.
    if (!c.errors.empty()) out += " errors " + c.errors + "\n";
  }
  return out;
}

// Everything of the panes: names, flags, error text, drawing list and series.
inline std::string PanesDigest(const TGP& chart) {
  char buf[256];
  std::string out;
  std::vector<const TChartPane*> panes;
  // The order is fixed: all kPaneCount GS panes, including any beyond the shown ones, then FS_Main
  // and FS_VOL. Digests therefore line up pane by pane.
  for (int i = 0; i < kPaneCount; ++i) panes.push_back(&chart.GS(i));
  panes.push_back(&chart.FS_Main());
  panes.push_back(&chart.FS_VOL());
  for (const TChartPane* p : panes) {
    std::snprintf(buf, sizeof buf, "\npane gs=%d bottom=%d lines=%zu len=%d ", p->CurGS, p->ShowBottom,
                  p->FLine.size(), p->getdatalen());
    // The text fields are joined with '|' so that a value moving from one field to the next
    // changes the digest.
    out += buf + p->StkName + "|" + p->StkLabel + "|" + p->Week + "|" + p->FErrorString + "|";
    for (const std::string& l : p->LineName) out += l + ";";
    std::vector<std::pair<std::string, const Tbian*>> series;
    // GetBianList fills name and series pairs; each series then contributes its first b->len
    // values.
    p->GetBianList(series);
    for (const auto& [name, b] : series) {
      out += " " + name + ":";
      for (int i = 0; i < b->len; ++i) out += std::to_string(b->value[i]) + ",";
    }
  }
  return out;
}

// Everything of the model a layout could have written: the chart's view state
// and, pane by pane, its names, flags, error text, drawing list and series.
inline std::string ModelDigest(const TGP& chart) {
  char buf[256];
  // Left bar and scale come with their old values, and the pointer position and redraw count are
  // included too. A layout that ran one extra time or moved the cursor therefore shows as a
  // difference.
  std::snprintf(buf, sizeof buf, "%dx%d left=%d/%d scale=%.9g/%.9g wd=%d hd=%d fs=%d/%d tab=%d cur=%d,%d k=%d n=%d\n",
                chart.Width(), chart.Height(), chart.View().LeftBar(), chart.View().OldLeftBar(), chart.View().Scale(),
                chart.View().OldFScale(), chart.View().OLDWD(), chart.View().OLDHD(), chart.View().FSH(),
                chart.View().VOLH(), chart.Options().showTabBar, chart.Pointer().curx, chart.Pointer().cury,
                chart.View().VisibleCount(), chart.RedrawCount());
  std::string out = buf + chart.Options().instrumentName + "|" + chart.Options().instrumentCode + "|" +
                    chart.Options().periodCaption + "\n";
  // The pane heights are separated by spaces with no newline; PanesDigest's own leading '\n' ends
  // the line.
  for (int h : chart.View().PaneHeightList()) out += std::to_string(h) + " ";
  return out + PanesDigest(chart);
}

}  // namespace corvane::charttest
