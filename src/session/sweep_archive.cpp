// Sweep runs played again into training archives.
#include "session/sweep_archive.h"

#include <algorithm>

#include "common/format.h"
#include "common/messages.h"
#include "common/paths.h"
#include "common/text.h"
#include "trading/sxf.h"

namespace corvane {
namespace {

bool setError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// What the played run refused or failed at, each text once, the first few.
class RunSink final : public MessageSink {
 public:
  void show(MessageKind kind, const std::string& text) override {
    if (kind == MessageKind::Tip || texts_.size() >= 6) return;
    if (std::find(texts_.begin(), texts_.end(), text) == texts_.end()) texts_.push_back(text);
  }
  std::string text() const {
    std::string all;
    for (const std::string& t : texts_) all += (all.empty() ? "" : "；") + t;
    return all;
  }

 private:
  std::vector<std::string> texts_;
};

std::string percentText(double v) {
  std::string t = formatFixed(v, 2);
  return t == "-0.00" ? "0.00" : t;
}

}  // namespace

std::optional<std::string> PlaySweepRunIntoArchive(const SweepRequest& rq, const std::vector<int>& values,
                                                   const SweepStart& start, const std::string& memo,
                                                   const SweepArchiveOwner& owner, std::string* error) {
  auto fail = [&](std::string text) -> std::optional<std::string> {
    setError(error, std::move(text));
    return std::nullopt;
  };
  if (trimBlanks(owner.userName).empty()) return fail("没有登录的用户，不能生成存档");
  if (values.size() != rq.grid.size()) return fail("参数个数与参数网格不符");
  if (rq.bars < 1 || rq.bars > kMaxSweepBars) return fail("每段K线数须为1到" + std::to_string(kMaxSweepBars));
  if (!(rq.funds > 0)) return fail("初始资金须大于0");
  if (!CheckSweepFormula(rq.formulaText, rq.grid, rq.catalogue, error)) return std::nullopt;

  RunSink sink;
  SessionOptions options;
  options.catalogue = rq.catalogue;
  options.seed = rq.seed;  // the run draws nothing; fixed all the same
  TrainingSession s(sink, options);
  // No login key: the user's section of config.ini (the exit prices every
  // trade keeps there) belongs to the run the user has open.
  s.context().userName = owner.userName;
  if (!createSxfDatabase(homePath(kSxfFileName), sink) || !s.archive().CreateArchiveDatabase())
    return fail("不能打开训练存档：" + sink.text());
  s.instruments().Load(homePath("qhwinbase.dat"));  // the instrument's name on the chart, as start-up loads it
  s.chart().SetSize(1000, 600);
  if (owner.pictures) s.snapshot = owner.pictures(s.chart());

  // A new user's settings, with the request's fees and slippage.
  s.settingsEditor().SetTips(false);
  s.settingsEditor().SetFeeMode(rq.feeMode);
  s.settingsEditor().SetSlippage(std::to_string(rq.slippage));
  s.settingsEditor().SetBasePeriod(rq.base);
  s.lifeCycle().NewTraining(formatNum(rq.funds), memo, [](const std::string&) { return false; });
  const std::string archive = s.context().currentArchive;
  if (archive.empty()) return fail("不能新建存档：" + sink.text());
  s.instrumentLoader().LoadAtRange(start.code, start.row, start.row);
  if (!equalsIgnoreCase(s.account().scode, start.code) || s.stock().fcount <= start.row) {
    // Nothing to play: the empty archive goes again.
    const std::string why = sink.text();
    s.context().currentArchive.clear();
    s.archive().DeleteArchive(archive);
    return fail("不能载入" + start.code + "第" + std::to_string(start.row) + "行" + (why.empty() ? "" : "：" + why));
  }
  s.settings().quantity = formatNum(rq.lots);
  s.chart().Formulas().Install(s.chart().K_Main(), SweepFormulaText(rq.formulaText, rq.grid, values));
  // Automatic play's ticks (ReplayControl::AutoPlayTick) with the sweep's lots
  // at every opening: a CW of the formula does not size them here either.
  for (int i = 0; i < rq.bars && s.active(); ++i) {
    s.replay().NextBar();
    s.orderDesk().SignalTrade(rq.lots);
  }
  // Finished: the user's next login or new run never takes it for the run to go on with.
  if (!s.archive().StopArchive()) return fail("不能结束存档" + archive + "：" + sink.text());
  return archive;
}

std::optional<SweepArchives> MakeSweepArchives(const SweepRequest& rq, const std::vector<int>& values,
                                               const std::string& formulaName, const SweepArchiveOwner& owner,
                                               std::string* error) {
  if (values.size() != rq.grid.size()) {
    setError(error, "参数个数与参数网格不符");
    return std::nullopt;
  }
  SweepRequest one = rq;
  for (std::size_t i = 0; i < values.size(); ++i) one.grid[i] = {rq.grid[i].name, values[i], values[i], 1};
  one.keepDetail = false;
  one.progress = nullptr;
  one.setDone = nullptr;
  auto r = RunSweep(one, error);
  if (!r) return std::nullopt;
  std::size_t best = 0, worst = 0;
  for (std::size_t k = 1; k < r->runs.size(); ++k) {
    if (r->runs[k].returnPct > r->runs[best].returnPct) best = k;
    if (r->runs[k].returnPct < r->runs[worst].returnPct) worst = k;
  }
  std::string label = formulaName;
  for (std::size_t i = 0; i < r->paramNames.size(); ++i)
    label += " " + r->paramNames[i] + "=" + std::to_string(values[i]);
  auto play = [&](const char* which, std::size_t k) -> std::optional<SweepArchivedRun> {
    const SweepStart& st = r->starts[k];
    const double ret = r->runs[k].returnPct;
    const std::string memo = std::string("策略扫描（") + which + "）" + label + "，" + st.code + "第" +
                             std::to_string(st.row) + "行起，收益" + percentText(ret) + "%";
    auto archive = PlaySweepRunIntoArchive(rq, values, st, memo, owner, error);
    if (!archive) return std::nullopt;
    return SweepArchivedRun{*archive, st, ret};
  };
  SweepArchives made;
  auto b = play(best == worst ? "最好即最差" : "最好", best);
  if (!b) return std::nullopt;
  made.best = *b;
  if (best == worst) {
    made.worst = made.best;
    return made;
  }
  auto w = play("最差", worst);
  if (!w) return std::nullopt;
  made.worst = *w;
  return made;
}

}  // namespace corvane
