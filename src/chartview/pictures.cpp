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

bool fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// Encodes the image and writes it beside the file first, so a failed write
// leaves no half picture behind.
bool writeImage(const QImage& image, const std::filesystem::path& file, const char* format, int quality,
                std::string* error) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, format, quality)) return fail(error, "图片编码失败: " + file.string());
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  std::string why;
  if (!replaceFileBytes(file, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), &why))
    return fail(error, "图片保存失败: " + file.string() + (why.empty() ? "" : " (" + why + ")"));
  return true;
}

// Runs `draw` with the layout changed by `change`, then puts the layout back.
class LayoutKeeper {
 public:
  explicit LayoutKeeper(TGP& chart)
      : chart_(chart), heights_(chart.PaneHeightList()), fsh_(chart.FSH()), volh_(chart.VOLH()),
        width_(chart.Width()), height_(chart.Height()), tab_(chart.ShowTab()) {}
  ~LayoutKeeper() {
    chart_.BeginUpdate();
    if (chart_.Width() != width_ || chart_.Height() != height_) chart_.SetSize(width_, height_);
    if (chart_.ShowTab() != tab_) chart_.SetShowTab(tab_);
    chart_.SetPaneHeights(heights_);
    chart_.SetTimeSharingHeights(fsh_, volh_);
    chart_.EndUpdate();
  }

 private:
  TGP& chart_;
  PaneHeights heights_;
  std::int32_t fsh_, volh_;
  int width_, height_;
  bool tab_;
};

}  // namespace

bool SaveToBmpAll(TGP& chart, ChartRenderer& renderer, const std::filesystem::path& file, std::string* error) {
  QImage image;
  {
    LayoutKeeper keep(chart);
    chart.curx = chart.cury = -1;
    chart.BeginUpdate();
    chart.SetShowTab(false);
    chart.EndUpdate();
    renderer.render(chart, image);
  }
  return writeImage(image, file, "JPEG", 100, error);
}

bool SaveToBmp(TGP& chart, ChartRenderer& renderer, const std::filesystem::path& file, std::string* error) {
  const int curx = chart.curx, cury = chart.cury;
  chart.curx = chart.cury = -1;
  chart.ReDraw();
  QImage whole;
  renderer.render(chart, whole);
  chart.curx = curx;
  chart.cury = cury;
  int top = 0, height = 0;
  if (chart.ShowFs()) {
    const bool volume = chart.FCurWindow == &chart.FS_VOL();
    top = volume ? chart.FSH() : 0;
    height = volume ? chart.VOLH() : chart.FSH();
  } else {
    top = chart.PaneTop(chart.CURGS());
    height = chart.GSH(chart.CURGS());
  }
  if (height <= 0) return fail(error, "当前窗口没有可保存的图像");
  QImage pane = whole.copy(0, top, whole.width(), height).convertToFormat(QImage::Format_RGB888);
  return writeImage(pane, file, "BMP", -1, error);
}

bool BmpSaveToFile(const QImage& screen, const std::filesystem::path& file, std::string* error) {
  if (screen.isNull()) return fail(error, "没有可保存的图像");
  return writeImage(screen.convertToFormat(QImage::Format_RGB888), file, "BMP", -1, error);
}

bool BmpSaveToclipboard(const QImage& screen, std::string* error) {
  if (screen.isNull()) return fail(error, "没有可保存的图像");
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return fail(error, "剪贴板不可用");
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return fail(error, "剪贴板不可用");
  clipboard->setImage(screen.convertToFormat(QImage::Format_RGB888));
  return true;
}

bool SaveChartPicture(TGP& chart, ChartRenderer& renderer, const std::filesystem::path& file, int width, int height,
                      std::string* error) {
  const std::string ext = toLowerAscii(file.extension().string());
  const char* format = ext == ".png" ? "PNG" : (ext == ".jpg" || ext == ".jpeg") ? "JPEG" : nullptr;
  if (!format) return fail(error, "图片文件须以 .png、.jpg 或 .jpeg 结尾: " + file.string());
  if (width < 0 || height < 0 || width > 10000 || height > 10000)
    return fail(error, "图片大小无效: " + std::to_string(width) + "x" + std::to_string(height));
  if ((width > 0 && width < 10) || (height > 0 && height < 10))
    return fail(error, "图片太小: " + std::to_string(width) + "x" + std::to_string(height));
  QImage image;
  {
    LayoutKeeper keep(chart);
    chart.BeginUpdate();
    if (width > 0 && height > 0) chart.SetSize(width, height);
    chart.EndUpdate();
    renderer.render(chart, image);
  }
  return writeImage(image, file, format, 100, error);
}

std::function<bool(const std::filesystem::path&)> MakeSnapshotWriter(TGP& chart,
                                                                      std::shared_ptr<ChartRenderer> renderer) {
  return [&chart, renderer](const std::filesystem::path& file) {
    std::string error;
    return SaveToBmpAll(chart, *renderer, file, &error);
  };
}

}  // namespace corvane
