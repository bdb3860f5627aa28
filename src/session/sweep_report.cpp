// The files of a strategy sweep.
#include "session/sweep_report.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <system_error>

#include "common/format.h"
#include "common/text.h"

namespace corvane {
namespace {

// Written first in both CSV files, ahead of the header row.
constexpr const char* kBom = "\xEF\xBB\xBF";
// Above this many parameter sets, heatMap writes a note pointing to sweep.csv instead of a table.
constexpr std::size_t kMostHeatCells = 4000;
// Most rows in the ranking table of index.html; its heading adds the "first 50" note only when
// there are more sets than this.
constexpr std::size_t kMostTableRows = 50;

// Two decimals, without "-0.00".
std::string fixed2(double v) {
  // Infinities get their own text before formatting, so a profit factor with no losing runs shows
  // as "inf".
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  return formatShown(v, 2);
}

// Escapes the four characters that matter in element text and in the double-quoted title
// attributes built below; every other byte, including multi-byte Chinese text, is copied
// unchanged.
std::string html(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A CSV field: quoted when it holds a comma, a quote or a line break.
std::string csv(const std::string& field) {
  // Plain fields go out as they are; otherwise each quote is doubled inside surrounding quotes,
  // e.g. a"b becomes "a""b".
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string out = "\"";
  for (char c : field) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// Joins name=value pairs for set `set`, e.g. "N=10 M=3"; an empty grid has no names, so the fixed
// label for the formula's own values is used.
std::string setLabel(const SweepResult& r, std::size_t set) {
  std::string label;
  for (std::size_t i = 0; i < r.paramNames.size(); ++i)
    label += (i ? " " : "") + r.paramNames[i] + "=" + std::to_string(r.sets[set].values[i]);
  return label.empty() ? std::string("公式原值") : label;
}

// Any base other than Minute is shown as the daily base.
const char* baseName(BasePeriod base) { return base == BasePeriod::Minute ? "一分钟" : "日线"; }

}  // namespace

std::vector<std::string> SweepSetCells(const SweepSetResult& s) {
  // A failed set still yields one empty cell per column, so its CSV and table rows keep the same
  // column count as the others.
  if (!s.error.empty()) return std::vector<std::string>(kSweepSetColumns.size());
  return {fixed2(s.meanReturn), fixed2(s.medianReturn),   fixed2(s.worstDrawdown),  fixed2(s.profitFactor),
          fixed2(s.winRate),    std::to_string(s.trades), fixed2(s.profitableShare)};
}

std::string SweepTimingText(const SweepTimingInfo& t) {
  switch (t.timing) {
    case SweepTiming::Once: return "公式的历史值不随新K线改变：每段只算一次，逐根读取";
    case SweepTiming::AfterCount:
      return "K线不足时" + t.because + "少算周期：前面的K线逐根重算，其后只算一次";
    case SweepTiming::EveryBar: return "公式用到未来函数" + t.because + "：每根K线重算，与图表一致";
  }
  // Reached only for a timing value outside the three cases above.
  return {};
}

namespace {

// Red for a gain, green for a loss, the deeper the larger.
std::string cellColour(double v, double scale) {
  // t is |v| relative to the largest |mean return|, clamped to 1; e.g. v=5, scale=10 gives t=0.5,
  // fade=255-88=167, colour "#ffa7a7". The fade never goes below 80, so the deepest cell stays
  // readable.
  const double t = scale > 0 ? std::min(1.0, std::fabs(v) / scale) : 0;
  const int fade = 255 - static_cast<int>(std::lround(t * 175));
  char buf[16];
  if (v > 0)
    std::snprintf(buf, sizeof buf, "#ff%02x%02x", fade, fade);
  else if (v < 0)
    std::snprintf(buf, sizeof buf, "#%02xff%02x", fade, fade);
  else
    std::snprintf(buf, sizeof buf, "#ffffff");
  return buf;
}

const auto& kColumns = kSweepSetColumns;

// Same cells as SweepSetCells, in kColumns order, which the tooltips and tables pair with kColumns
// by index.
std::vector<std::string> metrics(const SweepSetResult& s) { return SweepSetCells(s); }

std::string heatMap(const SweepResult& r) {
  if (r.sets.size() > kMostHeatCells)
    return "<p>参数组合有" + std::to_string(r.sets.size()) + "组，热力图从略，请看 sweep.csv。</p>\n";
  const std::size_t n = r.paramNames.size();
  // The grid is laid out with the last parameter in columns: cols counts sets from the first until
  // the last parameter's value comes back to the first set's value. E.g. A=1..2, B=5..7 with B
  // changing fastest: (1,5),(1,6),(1,7),(2,5) stops at the fourth, so cols=3 and two rows. With no
  // parameters there is a single column.
  std::size_t cols = 1;
  if (n > 0) {
    cols = 0;
    for (std::size_t i = 0; i < r.sets.size() && (i == 0 || r.sets[i].values[n - 1] != r.sets[0].values[n - 1]); ++i)
      ++cols;
  }
  // Scale comes only from sets without errors, so a failed set's figures never set the colour
  // depth.
  double scale = 0;
  for (const auto& s : r.sets)
    if (s.error.empty()) scale = std::max(scale, std::fabs(s.meanReturn));
  std::string out = "<table class=\"heat\">\n<tr><th>";
  // Corner header: the other parameters' names, then a backslash and the column parameter's name.
  for (std::size_t i = 0; i + 1 < n; ++i) out += html(r.paramNames[i]) + (i + 2 < n ? " " : "");
  out += n > 0 ? " \\ " + html(r.paramNames[n - 1]) : std::string();
  out += "</th>";
  for (std::size_t c = 0; c < cols; ++c)
    out += "<th>" + (n > 0 ? std::to_string(r.sets[c].values[n - 1]) : std::string("平均收益%")) + "</th>";
  out += "</tr>\n";
  for (std::size_t row = 0; row * cols < r.sets.size(); ++row) {
    out += "<tr><th>";
    for (std::size_t i = 0; i + 1 < n; ++i)
      out += (i ? " " : "") + std::to_string(r.sets[row * cols].values[i]);
    out += "</th>";
    for (std::size_t c = 0; c < cols; ++c) {
      const std::size_t set = row * cols + c;
      const SweepSetResult& s = r.sets[set];
      std::string tip = html(setLabel(r, set));
      const auto m = metrics(s);
      // A failed set gets a grey cell whose tooltip carries the error instead of the figures.
      if (!s.error.empty()) {
        out += "<td style=\"background:#dddddd\" title=\"" + tip + "&#10;" + html(kSweepErrorColumn) + " " +
               html(s.error) + "\">出错</td>";
        continue;
      }
      // "&#10;" puts each figure on its own line in the tooltip.
      for (std::size_t k = 0; k < m.size(); ++k) tip += "&#10;" + std::string(kColumns[k]) + " " + m[k];
      out += "<td style=\"background:" + cellColour(s.meanReturn, scale) + "\" title=\"" + tip + "\">" +
             fixed2(s.meanReturn) + "</td>";
    }
    out += "</tr>\n";
  }
  return out + "</table>\n";
}

std::string resultTable(const SweepResult& r, const std::vector<std::size_t>& order) {
  std::string out = "<table class=\"list\">\n<tr><th>名次</th>";
  for (const auto& name : r.paramNames) out += "<th>" + html(name) + "</th>";
  for (const char* c : kColumns) out += "<th>" + std::string(c) + "</th>";
  out += "</tr>\n";
  // Rank is the position in `order`, starting at 1.
  for (std::size_t i = 0; i < order.size(); ++i) {
    const SweepSetResult& s = r.sets[order[i]];
    out += "<tr><td>" + std::to_string(i + 1) + "</td>";
    for (int v : s.values) out += "<td>" + std::to_string(v) + "</td>";
    for (const auto& m : metrics(s)) out += "<td>" + m + "</td>";
    out += "</tr>\n";
  }
  return out + "</table>\n";
}

}  // namespace

std::vector<std::size_t> BestSweepSets(const SweepResult& result, std::size_t count) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < result.sets.size(); ++i)
    if (result.sets[i].error.empty()) order.push_back(i);
  // stable_sort keeps the lower set index first when mean returns are equal; failed sets never
  // enter the list, so fewer than `count` may come back.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return result.sets[a].meanReturn > result.sets[b].meanReturn;
  });
  if (order.size() > count) order.resize(count);
  return order;
}

std::string SweepCsv(const SweepResult& r) {
  std::string out = kBom;
  for (const auto& name : r.paramNames) out += csv(name) + ",";
  // Column headers are fixed text without commas, so they skip csv(); parameter names go through
  // it.
  for (std::size_t k = 0; k < std::size(kColumns); ++k) out += std::string(k ? "," : "") + kColumns[k];
  // The failures in a column of their own, when there are any.
  const bool failures = std::any_of(r.sets.begin(), r.sets.end(), [](const SweepSetResult& s) {
    return !s.error.empty();
  });
  // The error column is added only when some set failed, and then appears on every row, empty for
  // sets that ran.
  if (failures) out += std::string(",") + kSweepErrorColumn;
  out += "\n";
  for (const SweepSetResult& s : r.sets) {
    // Each parameter value carries its own trailing comma, so the figures follow directly.
    for (int v : s.values) out += std::to_string(v) + ",";
    const auto m = metrics(s);
    for (std::size_t k = 0; k < m.size(); ++k) out += (k ? "," : "") + m[k];
    if (failures) out += "," + csv(s.error);
    out += "\n";
  }
  return out;
}

std::string SweepTradesCsv(const SweepResult& r) {
  std::string out = kBom;
  out += "组号,";
  for (const auto& name : r.paramNames) out += csv(name) + ",";
  out += "起点号,代码,起始行,第几根,日期,时间,方向,手数,价格,平仓盈亏,手续费,可用资金\n";
  // Runs are stored set by set, K per set: set index 1, start index 2 with K=4 is runs[6]. The set
  // and start numbers written are 1-based.
  const std::size_t K = r.starts.size();
  for (std::size_t set = 0; set < r.sets.size(); ++set)
    for (std::size_t start = 0; start < K; ++start) {
      std::string head = std::to_string(set + 1) + ",";
      for (int v : r.sets[set].values) head += std::to_string(v) + ",";
      head += std::to_string(start + 1) + "," + csv(r.starts[start].code) + "," +
              std::to_string(r.starts[start].row) + ",";
      for (const SweepTrade& t : r.runs[set * K + start].trades)
        out += head + std::to_string(t.step) + "," + std::to_string(t.date) + "," + std::to_string(t.time) + "," +
               t.direction + "," + formatNum(t.lots) + "," + formatNum(t.price) + "," + formatNum(t.profit) + "," +
               formatNum(t.fee) + "," + formatNum(t.remain) + "\n";
    }
  return out;
}

std::string SweepReplayScript(const SweepRequest& rq, const SweepResult& r, const SweepReportInfo& info,
                              std::size_t set, std::size_t start) {
  std::string params;
  for (std::size_t i = 0; i < r.paramNames.size(); ++i)
    params += " " + r.paramNames[i] + "=" + std::to_string(r.sets[set].values[i]);
  // start= and last= take the same row, so the replay loads from exactly the run's start; fee mode
  // pze becomes "turnover", any other mode "lot". The steps follow those PlaySweepRunIntoArchive
  // performs.
  return "set tips off\nset mode close\nauto off\nset fee " +
         std::string(rq.feeMode == FeeModel::pze ? "turnover" : "lot") + "\nset slippage " +
         std::to_string(rq.slippage) + "\nnew " + formatShort(rq.funds) + "\nload " + r.starts[start].code +
         " base=" + (rq.base == BasePeriod::Minute ? "min" : "day") + " start=" + std::to_string(r.starts[start].row) +
         " last=" + std::to_string(r.starts[start].row) + "\nqty " + formatShort(rq.lots) + "\nformula 0 " +
         info.formula + params + "\nplay " + std::to_string(rq.bars) + " lots=" + formatShort(rq.lots) + "\nshow\n";
}

std::string SweepHtml(const SweepRequest& rq, const SweepResult& r, const SweepReportInfo& info,
                      const std::vector<std::string>& pictures) {
  std::string codes;
  // No codes in the request means every data file was used.
  if (rq.codes.empty()) {
    codes = "全部数据文件";
  } else {
    for (const auto& c : rq.codes) codes += (codes.empty() ? "" : "、") + c;
  }
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n<title>策略扫描：" + html(info.formula) +
      "</title>\n<style>\nbody{font-family:sans-serif;margin:20px;color:#222}\n"
      "table{border-collapse:collapse;margin:8px 0}\nth,td{border:1px solid #bbb;padding:3px 8px;text-align:right}\n"
      "th{background:#eee}\ntable.info th,table.info td{text-align:left}\npre{background:#f6f6f6;padding:8px}\n"
      "</style>\n</head>\n<body>\n<h1>策略扫描：" +
      html(info.formula) + "</h1>\n<table class=\"info\">\n";
  auto row = [&](const std::string& key, const std::string& value) {
    // Keys are fixed text and go in unescaped; only values pass through html().
    out += "<tr><th>" + key + "</th><td>" + html(value) + "</td></tr>\n";
  };
  row("公式", info.formula);
  row("参数网格", info.gridText.empty() ? std::string("（公式原值）") : info.gridText);
  row("参数组数", std::to_string(r.sets.size()));
  row("起点数", std::to_string(r.starts.size()));
  row("品种", codes);
  row("基础周期", baseName(rq.base));
  row("每段K线数", std::to_string(rq.bars));
  row("随机种子", std::to_string(rq.seed));
  row("初始资金", formatShort(rq.funds));
  row("每次手数", formatShort(rq.lots));
  row("手续费", rq.feeMode == FeeModel::pze ? "按成交额" : "按手");
  row("滑点", std::to_string(rq.slippage));
  row("计算方式", SweepTimingText(r.timing));
  out += "</table>\n";
  if (r.failedSets > 0)
    out += "<p>" + std::to_string(r.failedSets) + "组参数的公式运行出错，不计收益：" + html(r.formulaError) + "</p>\n";
  if (info.bestDetailOnly)
    out += "<p>运行次数太多，trades.csv 只列出最好的" + std::to_string(kSweepBestSets) + "组参数的交易。</p>\n";
  if (!r.warnings.empty()) {
    out += "<ul>\n";
    for (const auto& w : r.warnings) out += "<li>" + html(w) + "</li>\n";
    out += "</ul>\n";
  }
  out += "<h2>平均收益%热力图</h2>\n" + heatMap(r);

  const auto best = BestSweepSets(r, kSweepBestSets);
  out += "<h2>最好的参数组</h2>\n";
  for (std::size_t i = 0; i < best.size(); ++i) {
    const SweepSetResult& s = r.sets[best[i]];
    out += "<h3>第" + std::to_string(i + 1) + "名：" + html(setLabel(r, best[i])) + "</h3>\n<p>";
    const auto m = metrics(s);
    for (std::size_t k = 0; k < m.size(); ++k) out += std::string(k ? "，" : "") + kColumns[k] + " " + m[k];
    out += "</p>\n";
    // Pictures are matched to ranks by position, so a shorter list leaves the later best sets
    // without an image.
    if (i < pictures.size())
      out += "<p><img src=\"" + html(pictures[i]) + "\" alt=\"各起点的权益曲线\"></p>\n";
  }
  // The replay script is shown only for the top set at the first start, and only when both exist.
  if (!best.empty() && !r.starts.empty())
    out += "<p>第1名在第1个起点（" + html(r.starts[0].code) + " 第" + std::to_string(r.starts[0].row) +
           "行）的交易，可用 corvane-sim 逐根重放（新用户）：</p>\n<pre>" +
           html(SweepReplayScript(rq, r, info, best[0], 0)) + "</pre>\n";

  std::vector<std::size_t> order = BestSweepSets(r, kMostTableRows);
  out += "<h2>按平均收益排名" + std::string(r.sets.size() > kMostTableRows ? "（前50组）" : "") + "</h2>\n" +
         resultTable(r, order);
  out += "<h2>起点</h2>\n<table class=\"list\">\n<tr><th>起点号</th><th>代码</th><th>起始行</th></tr>\n";
  for (std::size_t i = 0; i < r.starts.size(); ++i)
    out += "<tr><td>" + std::to_string(i + 1) + "</td><td>" + html(r.starts[i].code) + "</td><td>" +
           std::to_string(r.starts[i].row) + "</td></tr>\n";
  out += "</table>\n</body>\n</html>\n";
  return out;
}

bool WriteSweepReport(const std::filesystem::path& dir, const SweepRequest& rq, const SweepResult& r,
                      const SweepReportInfo& info, const SweepPicture& picture, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // create_directories reports no error for a folder that already exists; is_directory then checks
  // that the path really is a folder.
  if (ec || !std::filesystem::is_directory(dir, ec)) {
    if (error) *error = "不能创建输出目录" + dir.string();
    return false;
  }
  std::vector<std::string> pictures;
  const std::size_t K = r.starts.size();
  const auto best = BestSweepSets(r, kSweepBestSets);
  // Curves are drawn only when the first start's run of every best set kept its equity; with no
  // usable set the loop below draws nothing.
  const bool curves = K > 0 && std::all_of(best.begin(), best.end(), [&](std::size_t set) {
    return !r.runs[set * K].equity.empty();
  });
  if (picture && curves) {
    for (std::size_t i = 0; i < best.size(); ++i) {
      std::vector<std::vector<double>> lines;
      for (std::size_t start = 0; start < K; ++start) {
        std::vector<double> line;
        // Equity becomes percent gain on the starting funds, e.g. 110000 on 100000 funds gives 10,
        // so the first point is 0 when a curve starts at the funds.
        for (double e : r.runs[best[i] * K + start].equity) line.push_back((e / rq.funds - 1) * 100);
        lines.push_back(std::move(line));
      }
      const std::string name = "best" + std::to_string(i + 1) + ".png";
      // A failed picture stops before any of the three files is written.
      if (!picture(dir / name, lines, error)) return false;
      pictures.push_back(name);
    }
  }
  // The files are written in this order, and the first failed write stops the rest, leaving its
  // reason in `error`.
  return replaceFileBytes(dir / "sweep.csv", SweepCsv(r), error) &&
         replaceFileBytes(dir / "trades.csv", SweepTradesCsv(r), error) &&
         replaceFileBytes(dir / "index.html", SweepHtml(rq, r, info, pictures), error);
}

}  // namespace corvane
