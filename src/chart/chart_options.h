// ChartOptions: how the chart is shown. A plain value: read it through
// TGP::Options(); change one option through TGP::SetOption(&ChartOptions::field,
// value) (which hands it to the panes and redraws) or several at once through
// TGP::SetOptions (one redraw). The configuration file keeps each option under its stored name
// (see chart_config.h).
#pragma once

#include <cstdint>
#include <string>

#include "chart/chart_types.h"

namespace corvane {

struct ChartOptions {
  int barWidth = 50;                     // share of a bar's slot the candle body takes (percent)
  TWeekStyle period = wsDay;             // period of the bars shown
  TKStyple barStyle = ksBar;             // candles, American bars or a close line
  TQuanStyle rightsAdjustment = qsNone;  // price adjustment of the main pane
  double prevClose = -10000000.0;        // previous close the time-sharing view measures from
  bool highQuality = false;              // the panes draw in high quality
  bool showTopAxis = true;               // time axis above the main pane
  bool showBottomAxis = true;            // time axis below the lowest pane
  bool showLeftAxis = true;              // price axis on the left
  bool showRightAxis = true;             // price axis on the right
  bool showTabBar = true;                // the formula tab bar at the bottom
  bool showHighLow = true;               // marks of the highest and lowest visible prices
  bool showBar3d = true;                 // candles drawn with relief
  bool showCurrentPane = true;           // frame around the current pane
  bool showCursor = false;               // the cross cursor and its value window
  bool showInstrument = true;            // titles name the instrument (otherwise "已隐藏")
  bool showTimeSharing = false;          // the time-sharing view instead of the bar panes
  bool hideDates = false;                // a blind run: the time axis counts bars, no date is shown
  std::uint32_t lineColor = clMaroon;    // colour of the panes' frame lines
  int timeSharingPoints = 100;           // points of the time-sharing view (at least 10)
  TZuoBiao priceScale = ZbNomal;         // linear or logarithmic price scale
  std::string instrumentName;            // shown in the titles
  std::string instrumentCode = "000001"; // shown in the titles
  std::string periodCaption;             // caption of the period in the titles ("日线" ...)

  bool operator==(const ChartOptions&) const = default;
};

}  // namespace corvane
