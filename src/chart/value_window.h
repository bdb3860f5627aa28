// The floating value window (THintWin): its text for the bar under the cursor
// and where it opens. The window itself belongs to the view.
#pragma once

#include <string>

namespace corvane {

class TGP;

// Size and colours of the window.
inline constexpr int kValueWindowWidth = 175;
inline constexpr int kValueWindowHeightAtCreation = 230;
inline constexpr int kValueWindowBarHeight = 215;
inline constexpr int kValueWindowFsHeight = 120;
inline constexpr unsigned kValueWindowBackground = 0x878787;

// Text of the window for the cursor bar (the pointer state's, of K_Main, or of
// FS_Main in the time-sharing view), lines separated by CR LF; empty when the bar lies
// outside the series.
std::string ValueWindowText(TGP& chart);
std::string ValueWindowBarText(TGP& chart, int c);
std::string ValueWindowTickText(TGP& chart, int c);
// An amount as the window shows it: whole below 10,000, else in 万 or 亿 with two
// decimals ("1234", "3.37万", "2.50亿").
std::string ValueWindowAmount(double amount);

// Where the window opens, relative to the control's origin, and its height.
struct ValueWindowPlace {
  int dx = 0, dy = 0, height = kValueWindowBarHeight;
};
ValueWindowPlace ValueWindowPlacement(const TGP& chart);

}  // namespace corvane
