// Drawing-list entries parsed into typed plots: kind, arguments, attributes, colours.
#include <gtest/gtest.h>

#include "chart/pane_scene.h"
#include "chart/plots.h"
#include "chart/tgp.h"
#include "chart_fixture.h"
#include "common/paths.h"
#include "formula/tables.h"
#include "formula/tgs.h"
#include "support/testsupport.h"

namespace corvane {
namespace {

// Each case pins what ParseDrawEntry makes of one entry text. With no attribute words, an entry
// gets white 0xFFFFFF, width 1 and a solid pen. Unreadable words such as "linethick0",
// "linethickx" or "colorpink" leave those defaults. When two colours are given, the later one
// ("colorblue") wins.
TEST(PlotParsing, KindArgumentsAndAttributes) {
  struct Case {
    const char* entry;
    PlotKind kind;
    std::vector<std::string> args;
    // Expected colour with red in the low byte, as COLORRED is 0x0000FF and COLORBLUE is 0xFF0000
    // in these cases.
    std::uint32_t colour;
    int width;
    PenStyle pen;
  } cases[] = {
      {"syline=ma1::colorred,linethick2", PlotKind::SyLine, {"ma1"}, 0x0000FF, 2, PenStyle::Solid},
      // The attribute separator leaves a trailing comma behind the arguments.
      {"stickline=@tt_3,3.3,4,2,0,::colorgreen,linethick3", PlotKind::StickLine, {"@tt_3", "3.3", "4", "2", "0"},
       0x00FF00, 3, PenStyle::Solid},
      // Commas and "::" inside quotes stay in the argument.
      {"drawtext=@tt_1,close,'a,b::c'::coloryellow", PlotKind::DrawText, {"@tt_1", "close", "'a,b::c'"}, 0x00FFFF,
       1, PenStyle::Solid},
      {"drawtext=c,l,'x'", PlotKind::DrawText, {"c", "l", "'x'"}, 0xFFFFFF, 1, PenStyle::Solid},
      {"DRAWICON=b,c,1,::", PlotKind::DrawIcon, {"b", "c", "1"}, 0xFFFFFF, 1, PenStyle::Solid},
      {"syline=a::linedash", PlotKind::SyLine, {"a"}, 0xFFFFFF, 1, PenStyle::Dash},
      {"syline=a::linedashdot", PlotKind::SyLine, {"a"}, 0xFFFFFF, 1, PenStyle::DashDot},
      {"syline=a::linedashdotdot", PlotKind::SyLine, {"a"}, 0xFFFFFF, 1, PenStyle::DashDotDot},
      {"syline=a::dotline", PlotKind::SyLine, {"a"}, 0xFFFFFF, 1, PenStyle::Dot},
      {"syline=a::colorred,colorblue,linethick9", PlotKind::SyLine, {"a"}, 0xFF0000, 9, PenStyle::Solid},
      {"syline=a::linethick0,linethickx", PlotKind::SyLine, {"a"}, 0xFFFFFF, 1, PenStyle::Solid},
      {"syline=a::color0080ff", PlotKind::SyLine, {"a"}, 0x0080FF, 1, PenStyle::Solid},
      {"syline=a::colorpink", PlotKind::SyLine, {"a"}, 0xFFFFFF, 1, PenStyle::Solid},
      {"syline=macd::colorstick", PlotKind::SyLine, {"macd"}, 0xFFFFFF, 1, PenStyle::Solid},
      {"twr=x", PlotKind::Twr, {"x"}, 0xFFFFFF, 1, PenStyle::Solid},
      {"nosuchthing=x", PlotKind::Unknown, {"x"}, 0xFFFFFF, 1, PenStyle::Solid},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE labels any failure with the entry text, so a failing case among many can be
    // told apart.
    SCOPED_TRACE(c.entry);
    // Kind names match in any case, so "DRAWICON" parses as DrawIcon. A name with no known kind
    // still keeps its arguments, as "nosuchthing=x" shows.
    ParsedEntry e = ParseDrawEntry(c.entry);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.args, c.args);
    EXPECT_EQ(e.attrs.colour, c.colour);
    EXPECT_EQ(e.attrs.width, c.width);
    EXPECT_EQ(e.attrs.pen, c.pen);
  }
}

// A style word picks one LineStyle, while linestick, stick, nodraw and linedot set their own flags
// and leave the style at Line. When two style words appear, a fixed order between them decides,
// not where they stand in the text.
TEST(PlotParsing, StyleWordsFlagsAndTheirOrder) {
  struct Case {
    const char* attrs;
    LineStyle style;
    bool lineStick, stick, nodraw, linedot;
  } cases[] = {
      {"", LineStyle::Line, false, false, false, false},
      {"pointdot", LineStyle::PointDot, false, false, false, false},
      {"circledot", LineStyle::CircleDot, false, false, false, false},
      {"crossdot", LineStyle::CrossDot, false, false, false, false},
      {"colorstick", LineStyle::ColorStick, false, false, false, false},
      {"fsstick", LineStyle::FsStick, false, false, false, false},
      {"volstick", LineStyle::VolStick, false, false, false, false},
      {"linestick", LineStyle::Line, true, false, false, false},
      {"stick", LineStyle::Line, false, true, false, false},
      {"nodraw,colorred", LineStyle::Line, false, false, true, false},
      {"linedot,colorwhite", LineStyle::Line, false, false, false, true},
      // The first word of the fixed order wins wherever it stands.
      {"colorstick,pointdot", LineStyle::PointDot, false, false, false, false},
      {"volstick,crossdot", LineStyle::CrossDot, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    // ParseAttributes takes only the attribute part after "::". An empty string gives plain Line
    // with every flag off.
    PlotAttributes a = ParseAttributes(c.attrs);
    EXPECT_EQ(a.style, c.style);
    EXPECT_EQ(a.lineStick, c.lineStick);
    EXPECT_EQ(a.stick, c.stick);
    EXPECT_EQ(a.nodraw, c.nodraw);
    EXPECT_EQ(a.linedot, c.linedot);
  }
}

TEST(PlotParsing, ColourNamesAndNamedConstants) {
  struct Case {
    const char* name;
    std::uint32_t value;
  } names[] = {
      {"COLORBLACK", 0x000000},  {"COLORBLUE", 0xFF0000},      {"COLORGREEN", 0x00FF00},  {"COLORCYAN", 0xFFFF00},
      {"COLORRED", 0x0000FF},    {"COLORMAGENTA", 0xFF00FF},   {"COLORBROWN", 0x008080},  {"COLORYELLOW", 0x00FFFF},
      {"colorligray", 0xC0C0C0}, {"COLORGRAY", 0x808080},      {"COLORLIBLUE", 0xC0C000}, {"COLORLIGREEN", 0x40C040},
      {"COLORLICYAN", 0x808000}, {"COLORLIRED", 0x8080FF},     {"COLORLIMAGENTA", 0xFF00FF},
      {"COLORWHITE", 0xFFFFFF},  {"COLOR123456", 0x123456},    {"COLOR12345G", 0xFFFFFF}, {"COLOR1234", 0xFFFFFF},
  };
  // Colour names match in any case ("colorligray"). "COLOR" followed by exactly six hex digits is
  // read as the value itself. A bad digit or too few digits falls back to white.
  for (const Case& c : names) EXPECT_EQ(ResolveColourName(c.name), c.value) << c.name;
  ScalarTable ls;
  // With a table, a name that is not a colour word is looked up there. A stored number ("255") is
  // the colour, and a stored colour word ("colorgreen") is resolved in turn.
  ls.set("mycol", "255");
  ls.set("other", "colorgreen");
  EXPECT_EQ(ResolveColourName("mycol", &ls), 0x0000FFu);
  // The key lookup ignores case: "OTHER" finds "other".
  EXPECT_EQ(ResolveColourName("OTHER", &ls), 0x00FF00u);
  // An unknown name, or a table name asked for without passing the table, gives white.
  EXPECT_EQ(ResolveColourName("missing", &ls), 0xFFFFFFu);
  EXPECT_EQ(ResolveColourName("mycol"), 0xFFFFFFu);
}

// Update with a list equal to the last one returns the kept plots without parsing again; parses()
// counts the actual parses.
TEST(PlotParsing, TheCacheParsesAgainOnlyWhenTheListChanges) {
  PlotCache cache;
  std::vector<std::string> list = {"syline=a::colorred", "syline=b::"};
  EXPECT_EQ(cache.Update(list).size(), 2u);
  cache.Update(list);
  // Two Updates of the same list count as one parse.
  EXPECT_EQ(cache.parses(), 1u);
  // A changed list makes the next Update parse again, and the result follows the new list, ending
  // with the Twr entry.
  list.push_back("twr=a");
  EXPECT_EQ(cache.Update(list).back().kind, PlotKind::Twr);
  EXPECT_EQ(cache.parses(), 2u);
}

// The arguments painters take as colours or picture numbers are read when the
// entries are bound: colour names, named constants of the pane, numbers.
TEST(PlotBinding, ColourAndIconArgumentsAreReadWhenBound) {
  // The pane holds one series, close, and two named constants: mycol as a number and named as a
  // colour word, both referred to by the cases.
  TGS pane;
  std::vector<double> c = {1, 2, 3};
  pane.AddAll("close", c.data(), 3);
  pane.ls.set("mycol", "255");
  pane.ls.set("named", "colorgreen");
  // Builds a DrawEntry directly, so kind and arguments are set with no text to parse.
  auto entry = [](PlotKind kind, std::vector<std::string> args) {
    DrawEntry e;
    e.kind = kind;
    e.args = std::move(args);
    return e;
  };
  // arg is the index of the argument whose bound colour is checked. Numbers bind as their value
  // (65280 is 0x00FF00), and a quoted colour word is read inside its quotes. An unknown name binds
  // to kPlotWhite, while DrawRectRel falls back to 255 when its colour argument is missing or
  // unreadable.
  struct Case {
    DrawEntry entry;
    std::size_t arg;
    std::uint32_t colour;
  } cases[] = {
      {entry(PlotKind::StickBar, {"close", "close", "colorred", "colorgreen"}), 2, 0x0000FF},
      {entry(PlotKind::StickBar, {"close", "close", "colorred", "colorgreen"}), 3, 0x00FF00},
      {entry(PlotKind::PartLine, {"close", "mycol", "named"}), 1, 0x0000FF},
      {entry(PlotKind::PartLine, {"close", "mycol", "named"}), 2, 0x00FF00},
      {entry(PlotKind::DrawGbk, {"1", "65280", "'colorblue'"}), 1, 0x00FF00},
      {entry(PlotKind::DrawGbk, {"1", "65280", "'colorblue'"}), 2, 0xFF0000},
      {entry(PlotKind::DrawBand, {"close", "nosuch", "close", "color123456"}), 1, kPlotWhite},
      {entry(PlotKind::DrawBand, {"close", "nosuch", "close", "color123456"}), 3, 0x123456},
      // DRAWRECTREL: a named constant, else a number, else red.
      {entry(PlotKind::DrawRectRel, {"0", "0", "9", "9", "mycol"}), 4, 0x0000FF},
      {entry(PlotKind::DrawRectRel, {"0", "0", "9", "9", "65280"}), 4, 0x00FF00},
      {entry(PlotKind::DrawRectRel, {"0", "0", "9", "9", "'abc'"}), 4, 255},
      {entry(PlotKind::DrawRectRel, {"0", "0", "9", "9"}), 4, 255},
  };
  // An entry bound as the chart binds it: through the result of a run that drew it.
  std::shared_ptr<const FormulaRunResult> run;
  // Each call replaces the pane's drawing list with the one entry and builds a run result from a
  // snapshot of the main series. It then binds that run's drawing list. run lives outside the
  // lambda so the result stays alive while the returned plots are checked.
  auto bind = [&](const DrawEntry& e) {
    pane.DrawList = {e};
    run = MakeRunResult(pane, SnapshotSeries(*pane.mainbian));
    return BindPlots(*run, run->drawList);
  };
  for (const Case& k : cases) {
    // The last argument labels the case, together with the index streamed after the check, since
    // some cases share their whole entry.
    SCOPED_TRACE(k.entry.args.back());
    std::vector<Plot> plots = bind(k.entry);
    ASSERT_EQ(plots.size(), 1u);
    EXPECT_EQ(plots[0].arg(k.arg).colour, k.colour) << k.arg;
  }
  // A quoted picture number binds to its integer: '7' gives icon 7.
  std::vector<Plot> icon = bind(entry(PlotKind::DrawIcon, {"1", "close", "'7'"}));
  EXPECT_EQ(icon[0].arg(2).icon, 7);
}

// The chart draws the typed entries of the run: what the entry texts say is
// never read again at layout.
TEST(PlotBinding, TheChartLaysOutTheRunsTypedEntriesNotTheirTexts) {
  corvane::testing::TempDir dir;
  // Points the program directory at a temporary folder before the chart is made.
  setProgramDir(dir.path());
  charttest::TestCatalogue catalogue;
  TGP chart(&catalogue, charttest::mainGroup());
  chart.SetSize(1000, 618);
  charttest::feedBars(chart, 60);
  // The formula gives one named line and one STICKLINE call, with colours and width set in the
  // formula text.
  ASSERT_TRUE(chart.Formulas().SetWFCString(2, "X:CLOSE,COLORRED,LINETHICK2;STICKLINE(CLOSE>5,CLOSE,5,2,0),COLORGREEN;"));
  // LineName is overwritten with entries of other kinds and colours; the plots checked below must
  // match the formula, not these texts.
  chart.GS(1).LineName = {"twr=nothing::colorblue", "drawicon=a,b,1,::"};
  chart.ReDraw();
  const PaneScene* s = chart.Scene().Of(chart.GS(1));
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->plots.size(), 2u);
  // The first plot is the named output X, held as "x", with red and width 2 from the formula. Its
  // first argument is bound to a series.
  EXPECT_EQ(s->plots[0].kind, PlotKind::SyLine);
  EXPECT_EQ(s->plots[0].name, "x");
  EXPECT_EQ(s->plots[0].attrs.colour, 0x0000FFu);
  EXPECT_EQ(s->plots[0].attrs.width, 2);
  ASSERT_NE(s->plots[0].arg(0).series, nullptr);
  // The STICKLINE call becomes the second plot, green from its COLORGREEN.
  EXPECT_EQ(s->plots[1].kind, PlotKind::StickLine);
  EXPECT_EQ(s->plots[1].attrs.colour, 0x00FF00u);
}

}  // namespace
}  // namespace corvane
