// Pictures of the chart through the chart renderer: the trade picture of the
// archive, the current pane, the whole control to a file or to the clipboard.
#pragma once

#include <QImage>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "chart/tgp.h"
#include "chartview/chart_renderer.h"

namespace corvane {

// The trade picture: tab bar off and cursor cleared, the whole control drawn and
// saved as a JPEG of quality 100 under `file` whatever its extension; the tab
// bar switch and the pane heights are then put back as they were.
bool SaveToBmpAll(TGP& chart, ChartRenderer& renderer, const std::filesystem::path& file,
                  std::string* error = nullptr);

// Only the current pane (in the time-sharing view the current one of its two),
// at the control's width and the pane's height, without cursor, as a bitmap file.
bool SaveToBmp(TGP& chart, ChartRenderer& renderer, const std::filesystem::path& file, std::string* error = nullptr);

// The control's image (as on the screen) as a 24-bit bitmap file, or on the clipboard.
bool BmpSaveToFile(const QImage& screen, const std::filesystem::path& file, std::string* error = nullptr);
bool BmpSaveToclipboard(const QImage& screen, std::string* error = nullptr);

// The whole chart at width x height (the chart's own size when 0) saved as PNG
// or JPEG by the extension (".png", ".jpg", ".jpeg"); the chart's size and pane
// heights are put back afterwards.
bool SaveChartPicture(TGP& chart, ChartRenderer& renderer, const std::filesystem::path& file, int width = 0,
                      int height = 0, std::string* error = nullptr);

// The one writer of an order's picture, whichever route placed the order (the
// main window, corvane-sim): the training session's snapshot hook, writing
// SaveToBmpAll's picture of the chart.
std::function<bool(const std::filesystem::path&)> MakeSnapshotWriter(TGP& chart,
                                                                      std::shared_ptr<ChartRenderer> renderer);
// The same over a renderer the caller keeps alive (a chart widget's own).
std::function<bool(const std::filesystem::path&)> MakeSnapshotWriter(TGP& chart, ChartRenderer& renderer);

}  // namespace corvane
