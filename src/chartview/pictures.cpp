/*
 * Renders the chart into images and writes them to files or to the clipboard. Each chart route
 * builds a LayoutRequest from the live chart and adjusts it, for example no tab bar, no cursor or
 * another size. It then lays out a separate scene, so the live layout is untouched, and renders
 * that scene into a QImage. writeImage encodes the image in memory and hands the bytes to
 * replaceFileBytes. Failures return false, with a message in the optional error string, and
 * MakeSnapshotWriter wraps SaveToBmpAll as a callback that takes a path and drops the message.
 */
#include "chartview/pictures.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <system_error>

#include "common/paths.h"
#include "common/text.h"

namespace corvane {

namespace {

// Stores the message only when the caller asked for one, and returns false so callers can write
// return fail(...) in one line.
bool fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// Encodes the image and writes it beside the file first, so a failed write
// leaves no half picture behind.
bool writeImage(const QImage& image, const std::filesystem::path& file, const char* format, int quality,
                std::string* error) {
  // Encoding into a memory buffer first means that a failed encoding never touches the file.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, format, quality)) return fail(error, "图片编码失败: " + file.string());
  std::error_code ec;
  // A failure to create the folders is not reported on its own; the write below decides success.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  std::string why;
  if (!replaceFileBytes(file, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), &why))
    return fail(error, "图片保存失败: " + file.string() + (why.empty() ? "" : " (" + why + ")"));
  return true;
}

}  // namespace

// Each picture lays out a scene of its own (LayoutChart) and paints that: the
// live chart's layout is never changed for it.
bool SaveToBmpAll(TGP& chart, ChartRenderer& renderer, const std::filesystem::path& file, std::string* error) {
  LayoutRequest request = LiveLayoutRequest(chart);
  // The tab bar is switched off and the cursor position set to -1 only in this request; the live
  // chart keeps its own settings.
  request.showTab = false;
  request.curx = request.cury = -1;
  const ChartScene scene = LayoutChart(chart, request);
  QImage image;
  renderer.render(chart, scene, image);
  // The trade picture also takes the cursor off the chart on the screen.
  const bool cursor = chart.Pointer().CursorShown();
  // The flag is read before hiding, so the chart is redrawn only when a cursor was actually
  // showing.
  chart.Pointer().HideCursor();
  if (cursor) chart.ReDraw();
  // Always JPEG at quality 100, whatever extension the file has.
  return writeImage(image, file, "JPEG", 100, error);
}

bool SaveToBmp(TGP& chart, ChartRenderer& renderer, const std::filesystem::path& file, std::string* error) {
  LayoutRequest request = LiveLayoutRequest(chart);
  request.curx = request.cury = -1;
  const ChartScene scene = LayoutChart(chart, request);
  QImage whole;
  renderer.render(chart, scene, whole);
  const TChartPane* current = nullptr;
  // The pane to cut out: in the time-sharing view, the volume pane if it is current and otherwise
  // the main pane; in other views, GS(CURGS()).
  if (chart.Options().showTimeSharing)
    current = chart.Lines().Current == &chart.FS_VOL() ? &chart.FS_VOL() : &chart.FS_Main();
  else
    current = &chart.GS(chart.CURGS());
  const int i = scene.IndexOf(current);
  // A pane missing from the scene gives a height of 0, and the save fails with a message instead
  // of writing an empty picture.
  const int top = i >= 0 ? scene.panes[i].top : 0, height = i >= 0 ? scene.panes[i].height : 0;
  if (height <= 0) return fail(error, "当前窗口没有可保存的图像");
  // The strip keeps the full width and only the pane's rows; RGB888 makes the bitmap 24-bit.
  QImage pane = whole.copy(0, top, whole.width(), height).convertToFormat(QImage::Format_RGB888);
  return writeImage(pane, file, "BMP", -1, error);
}

bool BmpSaveToFile(const QImage& screen, const std::filesystem::path& file, std::string* error) {
  if (screen.isNull()) return fail(error, "没有可保存的图像");
  return writeImage(screen.convertToFormat(QImage::Format_RGB888), file, "BMP", -1, error);
}

bool BmpSaveToclipboard(const QImage& screen, std::string* error) {
  if (screen.isNull()) return fail(error, "没有可保存的图像");
  // The clipboard needs a GUI application. Under a core-only application the call fails before
  // QGuiApplication::clipboard is reached.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return fail(error, "剪贴板不可用");
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return fail(error, "剪贴板不可用");
  clipboard->setImage(screen.convertToFormat(QImage::Format_RGB888));
  return true;
}

bool SaveChartPicture(TGP& chart, ChartRenderer& renderer, const std::filesystem::path& file, int width, int height,
                      std::string* error) {
  const std::string ext = toLowerAscii(file.extension().string());
  // The extension is compared in lower case, so .PNG and .Jpg are accepted too; any other
  // extension gives no format and an error.
  const char* format = ext == ".png" ? "PNG" : (ext == ".jpg" || ext == ".jpeg") ? "JPEG" : nullptr;
  if (!format) return fail(error, "图片文件须以 .png、.jpg 或 .jpeg 结尾: " + file.string());
  // Each side must be 0 or in 10..10000, where 0 keeps the chart's size; for example 5x300 is
  // refused as too small and 20000x100 as invalid.
  if (width < 0 || height < 0 || width > 10000 || height > 10000)
    return fail(error, "图片大小无效: " + std::to_string(width) + "x" + std::to_string(height));
  if ((width > 0 && width < 10) || (height > 0 && height < 10))
    return fail(error, "图片太小: " + std::to_string(width) + "x" + std::to_string(height));
  LayoutRequest request = LiveLayoutRequest(chart);
  // The size is replaced only when both sides are positive: 800x0 keeps the chart's own width and
  // height.
  if (width > 0 && height > 0) {
    request.width = width;
    request.height = height;
  }
  const ChartScene scene = LayoutChart(chart, request);
  QImage image;
  renderer.render(chart, scene, image);
  // JPEG at its best quality; PNG compressed (for PNG, Qt reads 100 as "no compression").
  return writeImage(image, file, format, std::string_view(format) == "PNG" ? -1 : 100, error);
}

// The shared_ptr captured by the callback keeps the renderer alive as long as the callback lives;
// the chart is captured by reference and must outlive it.
std::function<bool(const std::filesystem::path&)> MakeSnapshotWriter(TGP& chart,
                                                                      std::shared_ptr<ChartRenderer> renderer) {
  return [&chart, renderer](const std::filesystem::path& file) {
    std::string error;
    return SaveToBmpAll(chart, *renderer, file, &error);
  };
}

// Chart and renderer are both captured by reference, so the caller must keep both alive while the
// callback can still run.
std::function<bool(const std::filesystem::path&)> MakeSnapshotWriter(TGP& chart, ChartRenderer& renderer) {
  return [&chart, &renderer](const std::filesystem::path& file) {
    std::string error;
    return SaveToBmpAll(chart, renderer, file, &error);
  };
}

}  // namespace corvane
