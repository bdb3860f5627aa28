// The typed compiled form: every compiled line reads back to its own text, the
// run reads a line as its text always read, and the drawing list a run makes
// is typed exactly as its texts read.
#include <gtest/gtest.h>

#include "common/paths.h"
#include "formula/compiled_line.h"
#include "formula/funcstr.h"
#include "formula_fixture.h"
#include "library_fixture.h"

namespace corvane {
namespace {

using testing::feedBars;
using testing::sampleBars;

// How the run read a compiled text before lines were typed: the whole line in
// lower case, ":=" first, then a ':' with no quote before it, the attributes
// after the first ',' behind the last ')', a call from the first '(' to the last ')'.
struct TextReading {
  bool skip = false;
  std::string target, expr, attrs, name, argText;
  bool call = false;
};
TextReading readText(const std::string& text) {
  TextReading r;
  std::string line = text;
  while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.pop_back();
  while (!line.empty() && static_cast<unsigned char>(line.front()) <= ' ') line.erase(0, 1);
  line = toLowerAscii(line);
  if (line.empty() || std::string("#*{").find(line[0]) != std::string::npos) {
    r.skip = true;
    return r;
  }
  if (std::size_t p = line.find(":="); p != std::string::npos) {
    r.target = line.substr(0, p);
    r.expr = line.substr(p + 2);
  } else if (std::size_t p = line.find(':'); p != std::string::npos && !(line.find('\'') < p)) {
    r.target = line.substr(0, p);
    r.expr = line.substr(p + 1);
  } else {
    r.expr = line;
  }
  std::size_t lastClose = r.expr.rfind(')');
  std::size_t comma = r.expr.find(',', lastClose == std::string::npos ? 0 : lastClose);
  if (comma != std::string::npos) {
    r.attrs = r.expr.substr(comma + 1);
    r.expr.resize(comma);
  }
  std::size_t open = r.expr.find('('), close = r.expr.rfind(')');
  if (open != std::string::npos && close != std::string::npos && close > open) {
    r.call = true;
    r.name = r.expr.substr(0, open);
    r.argText = r.expr.substr(open + 1, close - open - 1);
  }
  return r;
}

// The line's text reads back to the same line, and the run's reading of the
// typed line is the reading its text always had.
void expectTypedAsItsText(const CompiledLine& line, const std::string& text) {
  SCOPED_TRACE(text);
  EXPECT_EQ(line.Text(), text);
  EXPECT_EQ(CompiledLine::FromText(text).Text(), text);
  const TextReading r = readText(text);
  EXPECT_EQ(line.action == LineAction::Skip, r.skip);
  if (r.skip) return;
  EXPECT_EQ(line.runTarget, r.target);
  EXPECT_EQ(line.runExpr, r.expr);
  EXPECT_EQ(line.runAttributes, r.attrs);
  EXPECT_EQ(line.style, ParseAttributes(r.attrs));
  const bool special = r.target == "techtitle" || r.target == "techname" || r.target == "drawk";
  if (special || !r.call) return;
  EXPECT_EQ(line.runName, r.name);
  EXPECT_EQ(line.runArgText, r.argText);
  std::vector<std::string> args;
  if (!r.argText.empty()) args = splitOutsideQuotes(r.argText, ',');
  EXPECT_EQ(line.runArgs, args);
}

// The entries of a run: typed as their texts read, and written as those texts.
void expectEntriesTypedAsTheirTexts(const TGS& gs, const std::string& what) {
  ASSERT_EQ(gs.DrawList.size(), gs.LineName.size()) << what;
  for (std::size_t i = 0; i < gs.LineName.size(); ++i) {
    SCOPED_TRACE(what + " " + gs.LineName[i]);
    EXPECT_EQ(gs.DrawList[i].Text(), gs.LineName[i]);
    EXPECT_EQ(gs.DrawList[i], ParseDrawEntry(gs.LineName[i]));
  }
}

TEST(CompiledLines, EveryCatalogueIndicatorIsTypedAsItsCompiledText) {
  const TFuncStr& cat = builtinCatalogue();
  auto bars = sampleBars();
  for (int i = 0; i < cat.Count(); ++i) {
    SCOPED_TRACE(cat.FNameList[i]);
    TGS gs;
    feedBars(gs, bars);
    ASSERT_TRUE(gs.SetProgText(cat.FFuncStr[i])) << gs.FErrorString;
    ASSERT_EQ(gs.program.size(), gs.pg1.size());
    for (std::size_t k = 0; k < gs.pg1.size(); ++k) expectTypedAsItsText(gs.program[k], gs.pg1[k]);
    expectEntriesTypedAsTheirTexts(gs, cat.FNameList[i]);
  }
}

TEST(CompiledLines, PartsActionsAndStylesOfATableOfLines) {
  struct Case {
    const char* text;
    LineAction action;
    LineAssign assign;
    const char* target;
    const char* name;  // the call's name; empty: an operand
    std::vector<std::string> args;
    const char* attributes;
    std::uint32_t colour;
    int width;
    PenStyle pen;
    LineStyle style;
  } cases[] = {
      {"MA5:MA(CLOSE,5),COLORRED,LINETHICK2", LineAction::BuiltIn, LineAssign::Output, "MA5", "MA",
       {"CLOSE", "5"}, "COLORRED,LINETHICK2", 0x0000FF, 2, PenStyle::Solid, LineStyle::Line},
      {"@L_1_2:=BIAO(C,*,2);", LineAction::BuiltIn, LineAssign::Define, "@L_1_2", "BIAO", {"C", "*", "2"}, "",
       kPlotWhite, 1, PenStyle::Solid, LineStyle::Line},
      {"VOL,VOLSTICK", LineAction::Operand, LineAssign::None, "", "", {}, "VOLSTICK", kPlotWhite, 1,
       PenStyle::Solid, LineStyle::VolStick},
      {"0,LINEDOT", LineAction::Operand, LineAssign::None, "", "", {}, "LINEDOT", kPlotWhite, 1, PenStyle::Dot,
       LineStyle::Line},
      // A ':' inside quotes names no output line; commas inside quotes cut no argument.
      {"DRAWTEXT(@P_1_0,L,'a,b:c'),COLORYELLOW", LineAction::BuiltIn, LineAssign::None, "", "DRAWTEXT",
       {"@P_1_0", "L", "'a,b:c'"}, "COLORYELLOW", 0x00FFFF, 1, PenStyle::Solid, LineStyle::Line},
      {"DRAWICON(@P_1_0,L,1)", LineAction::BuiltIn, LineAssign::None, "", "DRAWICON", {"@P_1_0", "L", "1"}, "",
       kPlotWhite, 1, PenStyle::Solid, LineStyle::Line},
      {"K1:\"KDJ.K\"(9,3,3),LINEDASH", LineAction::Reference, LineAssign::Output, "K1", "\"KDJ.K\"",
       {"9", "3", "3"}, "LINEDASH", kPlotWhite, 1, PenStyle::Dash, LineStyle::Line},
      {"TECHTITLE:=MY", LineAction::TechTitle, LineAssign::Define, "TECHTITLE", "", {}, "", kPlotWhite, 1,
       PenStyle::Solid, LineStyle::Line},
      {"DRAWK:=TRUE", LineAction::DrawK, LineAssign::Define, "DRAWK", "", {}, "", kPlotWhite, 1, PenStyle::Solid,
       LineStyle::Line},
      {"F:BARSCOUNT()", LineAction::BuiltIn, LineAssign::Output, "F", "BARSCOUNT", {}, "", kPlotWhite, 1,
       PenStyle::Solid, LineStyle::Line},
      {"M:C,COLOR0080FF,CROSSDOT,LINETHICK9", LineAction::Operand, LineAssign::Output, "M", "", {},
       "COLOR0080FF,CROSSDOT,LINETHICK9", 0x0080FF, 9, PenStyle::Solid, LineStyle::CrossDot},
      {"  X:C  ", LineAction::Operand, LineAssign::Output, "X", "", {}, "", kPlotWhite, 1, PenStyle::Solid,
       LineStyle::Line},
      {"{ a comment", LineAction::Skip, LineAssign::None, "", "", {}, "", kPlotWhite, 1, PenStyle::Solid,
       LineStyle::Line},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CompiledLine l = CompiledLine::FromText(c.text);
    expectTypedAsItsText(l, c.text);
    EXPECT_EQ(l.action, c.action);
    EXPECT_EQ(l.assign, c.assign);
    EXPECT_EQ(l.target, c.target);
    EXPECT_EQ(l.call, *c.name != 0);
    EXPECT_EQ(l.name, c.name);
    EXPECT_EQ(l.args, c.args);
    EXPECT_EQ(l.attributes, c.attributes);
    EXPECT_EQ(l.style.colour, c.colour);
    EXPECT_EQ(l.style.width, c.width);
    EXPECT_EQ(l.style.pen, c.pen);
    EXPECT_EQ(l.style.style, c.style);
  }
  EXPECT_EQ(CompiledLine::FromText("@L_1_2:=BIAO(C,*,2);").tail, ";");
  EXPECT_TRUE(CompiledLine::FromText("DRAWICON(A,L,1)").directive);
  EXPECT_FALSE(CompiledLine::FromText("X:MA(C,5)").directive);
  CompiledLine ref = CompiledLine::FromText("K1:\"KDJ.K\"(9,3,3)");
  EXPECT_EQ(ref.formula, "kdj");
  EXPECT_EQ(ref.output, "k");
  EXPECT_TRUE(CompiledLine::FromText("DRAWK:=TRUE").drawK);
  EXPECT_EQ(CompiledLine::FromText("TECHTITLE:=MY").runExpr, "my");
}

// Whatever a line holds, its typed form writes the same text back (the compiler
// writes its lines through the typed form, so their texts are what it built).
TEST(CompiledLines, OddTextsReadBackToThemselves) {
  const char* texts[] = {"A:=B:=C", "X(Y)Z(W)", "'q:r'(a,b)", "F(a,,b),", ",", "()", "A:B,C,D", "F('a,b)",
                         "  ", "", "*x", "A:(B)", "F(G(H)),I(J)", "X:'a'b'c':d", "\tY:=Z\t", "F(),,,", "A:B)("};
  for (const char* t : texts) expectTypedAsItsText(CompiledLine::FromText(t), t);
}

// Output lines, constants and directives with and without attributes, default
// colours, quotes and empty arguments: the run's typed entries are what their
// texts read as.
TEST(CompiledLines, RunEntriesOfATableOfFormulas) {
  const char* formulas[] = {
      "X:C;Y:C,COLORRED,LINETHICK3;Z:C,POINTDOT;0,LINEDOT;W:C,COLORSTICK;V:C,VOLSTICK;U:C,NODRAW;",
      "A:C;B:C;D:C;E:C;F:C;G:C;H:C,LINEDASHDOTDOT;",
      "M:=5;M,COLORBLUE;10;",
      "STICKLINE(C>O,C,O,2,0),COLORRED;S:STICKLINE(C>O,C,O,2,0);",
      "DRAWTEXT(C>O,L,'a:b'),COLORGREEN;DRAWTEXT(C>O,L,'x');DRAWTEXT(C>O,L,'p,q::r'),LINETHICK2;",
      "DRAWICON(C>O,L,1);DRAWNUMBER(C>O,H,C),COLORYELLOW;DRAWRECTREL(0,0,500,500,255);",
      "DRAWLINE(C>O,H,C<O,L,0),COLORRED;DRAWLINE(C>O,H,C<O,L,1);",
      "MA(C,3);C>O;SMA(C,3,1),COLORMAGENTA;",
      "DRAWBAND(C,COLORRED,O,COLORGREEN);STICKBAR(C,O,COLORRED,COLORGREEN),LINETHICK2;",
  };
  auto bars = sampleBars();
  for (const char* f : formulas) {
    TGS gs;
    feedBars(gs, bars);
    ASSERT_TRUE(gs.SetProgText(f)) << f << " " << gs.FErrorString;
    EXPECT_FALSE(gs.DrawList.empty()) << f;
    expectEntriesTypedAsTheirTexts(gs, f);
    for (std::size_t k = 0; k < gs.pg1.size(); ++k) expectTypedAsItsText(gs.program[k], gs.pg1[k]);
  }
  // A directive read from the text as it stands when its arguments are odd.
  DrawEntry odd = ParseDrawEntry("drawtext=a,'x,::colorred");
  EXPECT_EQ(odd.args, (std::vector<std::string>{"a", "'x,::colorred"}));
  EXPECT_EQ(odd.Text(), "drawtext=a,'x,::colorred");
}

}  // namespace
}  // namespace corvane
