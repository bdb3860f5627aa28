// corvane-sim sweep: parses the options, runs the sweep with its progress on
// standard error and writes the report; with Qt the best sets' equity curves
// are drawn as PNG files.
#include "sweep_mode.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "common/format.h"
#include "common/paths.h"
#include "session/sweep.h"
#include "session/sweep_report.h"

#ifdef CORVANE_SIM_PICTURES
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#endif

namespace corvane {
namespace {

// kSweepHelp is printed unchanged for the sweep's --help. The limits it states must match the
// checks in SweepMain.
constexpr const char* kSweepHelp = R"(Usage:
  corvane-sim sweep --formula NAME|FILE --params GRID --starts K --out DIR
                    [--codes A,B,...] [--base min|day] [--bars B] [--seed S]
                    [--jobs J] [--funds F] [--qty Q] [--home DIR]

The strategy sweep ("策略扫描"): every parameter set of GRID trades the formula's
signals (B/S, closes at ZS/ZY) over the same K random starts, exactly as
automatic play of a stepped replay would: each run is

  new F / load CODE base=B start=R last=R / qty Q / formula 0 NAME P=V ... / play BARS

for a new user, except that every opening trades Q lots: a CW the formula
defines (automatic play's share of the lots the funds allow) is not followed.
A parameter set whose formula fails in one of its runs gets no figures: the
failure stands in the last column of sweep.csv (and on standard error); when it
fails for every set the sweep stops with the failure (exit code 1). Progress goes to standard error; DIR receives sweep.csv (one row
per parameter set), trades.csv (every trade of every run), index.html (a heat
map of the mean return over the grid, the best sets with their equity curves
and the script that replays one of their runs) and best1.png ... when the
program was built with Qt. The same options and seed give the same files.

Options:
  --formula NAME|FILE  a formula of the catalogue, or a formula file (Base64 or text)
  --params GRID        "N1=5:30:5,N2=20:120:10": NAME=FROM:TO:STEP, NAME=FROM:TO or
                       NAME=VALUE for INPUT parameters of the formula; "" for none
  --starts K           random starts (1 to 100000)
  --codes A,B          instrument codes (default: every data file of the base period)
  --base min|day       base period of the data (default: min)
  --bars B             automatic-play ticks of each run (1 to 10000, default 300)
  --seed S             seed of the random starts (default: from the clock, printed)
  --jobs J             worker threads (default: the processors)
  --funds F            initial funds of each run (default 1000000)
  --qty Q              the quantity box: lots of each opening (default 1)
  --out DIR            folder of the report (made when missing)
  --home DIR           program directory (default: CORVANE_HOME or the program's own)
)";

// Equity points the runs keep in memory before only the best sets' are kept (about 400 MB).
constexpr double kMostKeptValues = 5e7;
// The memory cap below which every run's detail is kept may not exceed the limit the sweep itself
// accepts.
static_assert(kMostKeptValues <= kMaxSweepKeptPoints);

// The defaults are held as text and parsed like given values. paramsGiven is kept separately
// because an empty GRID ("") is a valid value.
struct SweepArgs {
  std::string formula, params, starts, codes, base = "min", bars = "300", seed, jobs, funds = "1000000", qty = "1",
                                                  out, home;
  bool paramsGiven = false, help = false;
};

int usage(const std::string& text) {
  std::fprintf(stderr, "corvane-sim sweep: %s (see corvane-sim sweep --help)\n", text.c_str());
  return 2;
}

// Exit code 1 is for failures after the options were accepted; usage() gives 2 for option errors.
int failure(const std::string& text) {
  std::fprintf(stderr, "corvane-sim sweep: %s\n", text.c_str());
  return 1;
}

std::string clockText(double seconds) {
  // The value is rounded to whole seconds and clamped at zero. Minutes are not wrapped into hours:
  // 125.4 gives "2:05" and 3725 gives "62:05".
  const long s = std::lround(std::max(0.0, seconds));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
  return buf;
}

void showProgress(const SweepProgress& p) {
  // Example: 37 of 200 runs done in 10 seconds gives a rate of 3.7, 18 percent (integer division)
  // and about 44 seconds left. A total of 0 shows 100 percent.
  const double rate = p.seconds > 0 ? static_cast<double>(p.done) / p.seconds : 0;
  const int percent = p.total ? static_cast<int>(p.done * 100 / p.total) : 100;
  std::string left = rate > 0 ? clockText(static_cast<double>(p.total - p.done) / rate) : std::string("--:--");
  // The leading '\r' rewrites the same terminal line. A newline is written only once done reaches
  // total.
  std::fprintf(stderr, "\r扫描 %3d%%  %.0f 次/秒  剩余 %s   ", percent, rate, left.c_str());
  if (p.done == p.total) std::fputc('\n', stderr);
  std::fflush(stderr);
}

#ifdef CORVANE_SIM_PICTURES
// The curves of one set: every start thin in its own hue, their mean thick and
// dark, the zero line grey; the vertical axis in percent of the funds.
bool drawCurves(const std::filesystem::path& file, const std::vector<std::vector<double>>& curves, std::string* error) {
  // The image is 800 x 400 pixels, with margins that leave room for the percent labels at the left
  // and the bar numbers below.
  constexpr int W = 800, H = 400, left = 64, right = 16, top = 16, bottom = 32;
  QImage image(W, H, QImage::Format_RGB32);
  image.fill(Qt::white);
  std::size_t points = 0;
  // The range starts at 0 in both directions, so the zero line drawn later is always inside the
  // plot.
  double lo = 0, hi = 0;
  for (const auto& c : curves) {
    points = std::max(points, c.size());
    for (double v : c) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  // A flat range is widened to a span of 1, which avoids a division by zero in y().
  if (hi - lo < 1e-9) hi = lo + 1;
  const double pad = (hi - lo) * 0.05;
  lo -= pad;
  hi += pad;
  const double plotW = W - left - right, plotH = H - top - bottom;
  // The points are spread across the plot width. A single point sits at the left edge.
  auto x = [&](std::size_t i) { return left + (points > 1 ? plotW * i / (points - 1) : 0.0); };
  auto y = [&](double v) { return top + plotH * (hi - v) / (hi - lo); };
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  // Grid lines at a round step, labelled in percent.
  const double raw = (hi - lo) / 6;
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  // Example: a padded range of -1.5 to 31.5 gives raw 5.5, mag 1 and raw/mag 5.5, so the step is
  // 10 and lines are drawn at 0, 10, 20 and 30.
  const double step = raw / mag < 2 ? 2 * mag : raw / mag < 5 ? 5 * mag : 10 * mag;
  QFont font = p.font();
  font.setPixelSize(11);
  p.setFont(font);
  for (double v = std::ceil(lo / step) * step; v <= hi; v += step) {
    p.setPen(QPen(QColor(230, 230, 230), 1));
    p.drawLine(QPointF(left, y(v)), QPointF(W - right, y(v)));
    p.setPen(QColor(90, 90, 90));
    p.drawText(QRectF(0, y(v) - 8, left - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
               QString::fromStdString(formatFixed(std::fabs(v) < step / 1e6 ? 0 : v, step < 1 ? 1 : 0) + "%"));
  }
  p.setPen(QPen(QColor(150, 150, 150), 1));
  p.drawLine(QPointF(left, y(0)), QPointF(W - right, y(0)));
  p.drawRect(QRectF(left, top, plotW, plotH));
  p.drawText(QRectF(left, H - bottom + 4, plotW, 16), Qt::AlignLeft, "0");
  // The horizontal axis is labelled with the first and last point indexes, 0 and points-1.
  p.drawText(QRectF(left, H - bottom + 4, plotW, 16), Qt::AlignRight, QString::number(points ? points - 1 : 0));
  std::vector<double> mean(points, 0);
  for (std::size_t c = 0; c < curves.size(); ++c) {
    QPainterPath path;
    for (std::size_t i = 0; i < curves[c].size(); ++i) {
      // Each curve adds its share, value divided by the curve count, at every index it has. The
      // mean is built in the same pass that draws the thin curves.
      mean[i] += curves[c][i] / static_cast<double>(curves.size());
      if (i == 0)
        path.moveTo(x(i), y(curves[c][i]));
      else
        path.lineTo(x(i), y(curves[c][i]));
    }
    // Hues are spread evenly over the circle: 4 curves get 0, 90, 180 and 270.
    const int hue = static_cast<int>(c * 360 / std::max<std::size_t>(curves.size(), 1));
    p.setPen(QPen(QColor::fromHsv(hue, 140, 220), 1));
    p.drawPath(path);
  }
  QPainterPath avg;
  for (std::size_t i = 0; i < points; ++i) i == 0 ? avg.moveTo(x(i), y(mean[i])) : avg.lineTo(x(i), y(mean[i]));
  p.setPen(QPen(QColor(30, 30, 30), 2.5));
  p.drawPath(avg);
  p.end();
  if (!image.save(QString::fromStdString(file.string()), "PNG")) {
    // The error text is filled only when a pointer was passed.
    if (error) *error = "不能写入图片" + file.string();
    return false;
  }
  return true;
}
#endif

}  // namespace

int SweepMain(int argc, char** argv) {
  SweepArgs a;
  // Parsing starts at index 2, past the program name and the word "sweep". An unknown argument
  // returns at once with code 2.
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    bool ok = true;
    if (arg == "--help" || arg == "-h") a.help = true;
    else if (arg == "--formula") ok = value(a.formula);
    else if (arg == "--params") ok = a.paramsGiven = value(a.params);
    else if (arg == "--starts") ok = value(a.starts);
    else if (arg == "--codes") ok = value(a.codes);
    else if (arg == "--base") ok = value(a.base);
    else if (arg == "--bars") ok = value(a.bars);
    else if (arg == "--seed") ok = value(a.seed);
    else if (arg == "--jobs") ok = value(a.jobs);
    else if (arg == "--funds") ok = value(a.funds);
    else if (arg == "--qty") ok = value(a.qty);
    else if (arg == "--out") ok = value(a.out);
    else if (arg == "--home") ok = value(a.home);
    else return usage("unexpected argument '" + arg + "'");
    if (!ok) return usage(arg + " needs a value");
  }
  // Help is printed only after every argument was parsed, so a bad argument anywhere still ends
  // with the usage error.
  if (a.help) {
    std::fputs(kSweepHelp, stdout);
    return 0;
  }
  if (a.formula.empty()) return usage("--formula NAME|FILE is required");
  if (!a.paramsGiven) return usage("--params GRID is required (\"\" for the formula's own values)");
  if (a.starts.empty()) return usage("--starts K is required");
  if (a.out.empty()) return usage("--out DIR is required");

  SweepRequest rq;
  auto whole = [](const std::string& text, long long lo, long long hi) -> std::optional<long long> {
    auto v = parseInt(text);
    if (!v || *v < lo || *v > hi) return std::nullopt;
    return *v;
  };
  if (auto v = whole(a.starts, 1, kMaxSweepStarts)) rq.starts = static_cast<int>(*v);
  else return usage("--starts needs a whole number from 1 to " + std::to_string(kMaxSweepStarts));
  if (auto v = whole(a.bars, 1, kMaxSweepBars)) rq.bars = static_cast<int>(*v);
  else return usage("--bars needs a whole number from 1 to " + std::to_string(kMaxSweepBars));
  // hardware_concurrency may return 0, so at least 1 worker is used.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  if (a.jobs.empty()) rq.jobs = static_cast<int>(cores);
  else if (auto v = whole(a.jobs, 1, 1024)) rq.jobs = static_cast<int>(*v);
  else return usage("--jobs needs a whole number from 1 to 1024");
  if (a.base == "min" || a.base == "day") rq.base = a.base == "min" ? BasePeriod::Minute : BasePeriod::Day;
  else return usage("--base is min or day");
  if (a.seed.empty()) {
    rq.seed = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  } else if (auto v = parseInt(a.seed)) {
    rq.seed = static_cast<std::uint64_t>(*v);
  } else {
    return usage("--seed needs an integer");
  }
  const auto funds = parseDouble(a.funds), qty = parseDouble(a.qty);
  if (!funds || !(*funds > 0) || !std::isfinite(*funds)) return usage("--funds needs an amount above 0");
  // The quantity must be whole lots above 0 and at most 1e9. "--qty 1.5" is refused.
  if (!qty || !(*qty > 0) || *qty != std::trunc(*qty) || *qty > 1e9) return usage("--qty needs whole lots above 0");
  rq.funds = *funds;
  rq.lots = *qty;
  std::string why;
  auto grid = ParseSweepGrid(a.params, &why);
  if (!grid) return usage(why);
  rq.grid = std::move(*grid);
  if (!a.codes.empty()) {
    std::string code;
    // The appended comma ends the last code. Every code is trimmed, and an empty one is refused,
    // so "A,,B" and "A," both fail.
    for (char c : a.codes + ",") {
      if (c != ',') {
        code += c;
        continue;
      }
      const std::string trimmed(trimBlanks(code));
      if (trimmed.empty()) return usage("--codes holds an empty code");
      rq.codes.push_back(trimmed);
      code.clear();
    }
  }
  // The home directory is set before SweepFormulaSource, so a catalogue name is looked up in the
  // given home.
  if (!a.home.empty()) setProgramDir(a.home);

  auto text = SweepFormulaSource(a.formula, nullptr, &why);
  if (!text) return failure(why);
  rq.formulaText = *text;
  rq.progress = showProgress;
  std::fprintf(stderr, "随机种子 %llu，%d 个线程\n", static_cast<unsigned long long>(rq.seed), rq.jobs);

#ifdef CORVANE_SIM_PICTURES
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // Only a build with Qt passes a drawing function. Otherwise the picture is left empty and no PNG
  // files are made.
  const SweepPicture picture = drawCurves;
#else
  const SweepPicture picture;
#endif
  // Every run's trades and equity curve, unless they would take too much memory:
  // then only the best sets', run again for them alone (the same starts, the
  // same runs).
  const double values = static_cast<double>(SweepSets(rq.grid).size()) * rq.starts * (rq.bars + 1);
  rq.keepDetail = values <= kMostKeptValues;
  auto result = RunSweep(rq, &why);
  if (!result) return failure(why);
  // Each best set is run again with every grid entry pinned to that set's values. It uses the same
  // request and seed, so it gets the same starts, and its K runs replace that set's slots at
  // best*K to best*K+K-1.
  if (!rq.keepDetail) {
    const std::size_t K = result->starts.size();
    for (std::size_t best : BestSweepSets(*result, kSweepBestSets)) {
      SweepRequest one = rq;
      one.keepDetail = true;
      // The reruns print no progress line.
      one.progress = nullptr;
      for (std::size_t i = 0; i < one.grid.size(); ++i)
        one.grid[i].from = one.grid[i].to = result->sets[best].values[i];
      auto detail = RunSweep(one, &why);
      if (!detail) return failure(why);
      for (std::size_t i = 0; i < K; ++i) result->runs[best * K + i] = std::move(detail->runs[i]);
    }
  }
  // The rate is bar steps per second, and 0 when no time was measured.
  const double rate = result->seconds > 0 ? static_cast<double>(result->barSteps) / result->seconds : 0;
  std::fprintf(stderr, "%zu 组参数 × %zu 个起点，%lld 根K线步，用时 %.2f 秒（每秒 %.0f 根）\n", result->sets.size(),
               result->starts.size(), result->barSteps, result->seconds, rate);
  std::fprintf(stderr, "计算方式：%s\n", SweepTimingText(result->timing).c_str());
  for (const auto& w : result->warnings) std::fprintf(stderr, "提示：%s\n", w.c_str());
  if (result->failedSets > 0)
    std::fprintf(stderr, "公式出错：%zu 组参数的公式运行出错，不计收益（见 sweep.csv 的“公式出错”列）：%s\n",
                 result->failedSets, result->formulaError.c_str());
  // The third field tells the report whether only the best sets' detail was kept.
  if (!WriteSweepReport(a.out, rq, *result, {a.formula, a.params, !rq.keepDetail}, picture, &why))
    return failure(why);
  // The path of index.html is the only line written to standard output.
  std::printf("%s\n", (std::filesystem::path(a.out) / "index.html").string().c_str());
  return 0;
}

}  // namespace corvane
