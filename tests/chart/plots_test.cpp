// Drawing-list entries parsed into typed plots: kind, arguments, attributes, colours.
#include <gtest/gtest.h>

#include "chart/plots.h"
#include "formula/tables.h"

namespace corvane {
namespace {

TEST(PlotParsing, KindArgumentsAndAttributes) {
  struct Case {
    const char* entry;
    PlotKind kind;
    std::vector<std::string> args;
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
    SCOPED_TRACE(c.entry);
    ParsedEntry e = ParseDrawEntry(c.entry);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.args, c.args);
    EXPECT_EQ(e.attrs.colour, c.colour);
    EXPECT_EQ(e.attrs.width, c.width);
    EXPECT_EQ(e.attrs.pen, c.pen);
  }
}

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
  for (const Case& c : names) EXPECT_EQ(ResolveColourName(c.name), c.value) << c.name;
  ScalarTable ls;
  ls.set("mycol", "255");
  ls.set("other", "colorgreen");
  EXPECT_EQ(ResolveColourName("mycol", &ls), 0x0000FFu);
  EXPECT_EQ(ResolveColourName("OTHER", &ls), 0x00FF00u);
  EXPECT_EQ(ResolveColourName("missing", &ls), 0xFFFFFFu);
  EXPECT_EQ(ResolveColourName("mycol"), 0xFFFFFFu);
}

TEST(PlotParsing, TheCacheParsesAgainOnlyWhenTheListChanges) {
  PlotCache cache;
  std::vector<std::string> list = {"syline=a::colorred", "syline=b::"};
  EXPECT_EQ(cache.Update(list).size(), 2u);
  cache.Update(list);
  EXPECT_EQ(cache.parses(), 1u);
  list.push_back("twr=a");
  EXPECT_EQ(cache.Update(list).back().kind, PlotKind::Twr);
  EXPECT_EQ(cache.parses(), 2u);
}

}  // namespace
}  // namespace corvane
