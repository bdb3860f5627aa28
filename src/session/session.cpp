#include "session/session.h"

#include <algorithm>

#include "chart/chart_config.h"
#include "common/format.h"
#include "common/ini.h"
#include "common/paths.h"
#include "market/homedata.h"

namespace corvane {
namespace {

constexpr const char* kConfigFile = "config.ini";
constexpr const char* kChartConfig = "Main";

std::filesystem::path configFile() { return homePath(kConfigFile); }

std::uint64_t clockSeed() {
  return static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

}  // namespace

TrainingSession::TrainingSession(MessageSink& sink, Options options)
    : sink_(sink),
      options_(std::move(options)),
      rng_(options_.seed ? *options_.seed : clockSeed()),
      clock_(&sink),
      sxf_(10, 0.2, 0.003, 0.003, sink),
      account_(10000, 0, 0, 0, 0),
      store_(context_, sink, {}, options_.clock),
      chart_(options_.catalogue, options_.mainFormulas) {
  account_.sxf = sxf_.defsxf;
  settings_.tips = true;  // the flag is on until the settings are read
  chart_.OnError = [this](const std::string& error) { chartError(error); };
}

TrainingSession::~TrainingSession() = default;

void TrainingSession::tip(const std::string& text) {
  if (settings_.tips) sink_.show(MessageKind::Tip, text);
}

void TrainingSession::refuse(const std::string& text) {
  if (refusalRoute_) refusalRoute_(text);
  else sink_.show(MessageKind::Refusal, text);
}

TrainingSession::RefusalRoute::RefusalRoute(TrainingSession& session, std::function<void(const std::string&)> to)
    : session_(session), previous_(std::move(session.refusalRoute_)) {
  TrainingSession* const s = &session;
  session_.refusalRoute_ = to ? std::move(to) : [s](const std::string& text) { s->note(text); };
}

TrainingSession::RefusalRoute::~RefusalRoute() { session_.refusalRoute_ = std::move(previous_); }

void TrainingSession::note(const std::string& text, int showMs) {
  statusNote_.text = text;
  statusNote_.showMs = showMs;
  ++statusNote_.serial;
  if (onNote) onNote(text);
}

SessionCalls TrainingSession::makeCalls() {
  SessionCalls calls;
  calls.onTip = [this](const std::string& text) { tip(text); };
  calls.onRefuse = [this](const std::string& text) { refuse(text); };
  calls.onNote = [this](const std::string& text, int showMs) { note(text, showMs); };
  calls.onChanged = [this] { changed(); };
  calls.onPositionMoved = [this] { positionMoved(); };
  calls.onSaveReplayState = [this] { saveReplayState(); };
  calls.onKeepLoadedRows = [this] { lifeCycle_.keepLoadedRows(); };
  calls.onDisguiseBars = [this] { lifeCycle_.disguiseBars(); };
  calls.onWriteExitPrices = [this] { writeExitPrices(); };
  calls.onWriteUserValues = [this](const SessionCalls::UserValues& values) { writeUserValues(values); };
  calls.onSnapshot = [this](const std::filesystem::path& file) {
    if (snapshot) snapshot(file);
  };
  calls.onNow = [this] { return now(); };
  return calls;
}

void TrainingSession::changed() {
  if (onChanged) onChanged();
}

void TrainingSession::chartError(const std::string& error) {
  sink_.show(MessageKind::Error, error);
  // A copy: a listener may remove itself.
  const auto listeners = chartErrorListeners_;
  for (const auto& [id, listener] : listeners)
    if (listener) listener(error);
}

int TrainingSession::AddChartErrorListener(ChartErrorListener listener) {
  chartErrorListeners_.emplace_back(nextListenerId_, std::move(listener));
  return nextListenerId_++;
}

void TrainingSession::RemoveChartErrorListener(int id) {
  std::erase_if(chartErrorListeners_, [id](const auto& entry) { return entry.first == id; });
}

std::chrono::system_clock::time_point TrainingSession::now() const {
  return options_.clock ? options_.clock() : std::chrono::system_clock::now();
}

// --- start-up and shut-down ---

bool RunLifeCycle::LoginWithoutService(const std::string& typedName) {
  const std::string name(trimBlanks(typedName));
  // As the service's login reply names the user: the login key, "kvt" + the name.
  context_.loginKey = "kvt" + name;
  context_.userName = context_.loginKey;
  if (!createSxfDatabase(homePath(kSxfFileName), sink_)) return false;
  if (!store_.CreateArchiveDatabase()) return false;
  return store_.LoginArchive(context_.loginKey);
}

void RunLifeCycle::Startup() {
  if (!instruments_.Loaded()) instruments_.Load(homePath("qhwinbase.dat"));
  xtcsh();
  startedFresh_ = false;
  if (freshArchive_) {
    startFreshArchive();
  } else {
    instrumentLoader_.ApplyContract(settings_.code);
    instrumentLoader_.LoadCurrent();
  }
  chart_.SetOption(&ChartOptions::showBottomAxis, settings_.showDateCode);
}

// A fresh archive (range 0..0 on no file) would open on a one-bar chart, where
// indicators that need some bars (SAR, long averages) fail. It starts like
// "随机训练" instead, and the archive keeps the range from now on.
void RunLifeCycle::startFreshArchive() {
  std::string code(trimBlanks(settings_.code));
  const std::string configured = code;
  if (!code.empty()) {
    settings_.code = code;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(instrumentLoader_.DataFilePath(), ec)) code.clear();
  }
  // An empty code: xtcsh has already looked for data files (and said so when none).
  if (code.empty() && !configured.empty()) code = instrumentLoader_.PickRandomCode();
  settings_.code = code.empty() ? configured : code;
  if (code.empty()) {  // no data at all: nothing to load, as without an archive
    instrumentLoader_.ApplyContract(settings_.code);
    instrumentLoader_.LoadCurrent();
    return;
  }
  instrumentLoader_.LoadRandomStart();  // with the contract of the code
  startedFresh_ = true;
  freshArchive_ = false;
  saveReplayState();
}

void RunLifeCycle::xtcsh() {
  LoadChartConfig(chart_, kChartConfig);
  std::string error;
  if (!MakeDirs(programDir(), &error)) sink_.show(MessageKind::Error, error);
  const std::string& section = context_.loginKey;
  if (section.empty()) return;

  IniFile ini;
  if (!ini.load(configFile(), &error)) sink_.show(MessageKind::Error, error);
  SessionSettings read = readUserSettings(ini, section);
  // The quantity box as the trader left it; a config.ini without it keeps what the box shows.
  if (!ini.valueExists(section, "买卖数量")) read.quantity = settings_.quantity;
  const double stop = read.stopDistance, target = read.targetDistance;
  settings_ = read;
  if (settings_.code.empty()) settings_.code = instrumentLoader_.PickRandomCode();
  applyLoadedSettings();
  // The distances go through their boxes' change handlers (percent warning included).
  settingsEditor_.SetStopDistance(formatNum(stop));
  settingsEditor_.SetTargetDistance(formatNum(target));

  ResumeArchive(context_.currentArchive);
  active_ = true;
}

// What the change handlers of the controls do when start-up fills them.
void RunLifeCycle::applyLoadedSettings() {
  instrumentLoader_.DataFilePath();
  account_.nmode = settings_.feeMode;
  account_.huaPoint = strToIntDef(settings_.slippage, 0);
  chart_.SetOption(&ChartOptions::showHighLow, settings_.showHighLow);
  settingsEditor_.SetShowDateCode(settings_.showDateCode);
  replay_.readPlayInterval();
  chart_.SetTechWindows(settings_.techWindows);
  if (!settings_.tips) chart_.Pointer().ClearHint();
}

void RunLifeCycle::xttc() {
  const std::string& section = context_.loginKey;
  if (!section.empty()) {
    IniFile ini;
    std::string error;
    if (!ini.load(configFile(), &error)) sink_.show(MessageKind::Error, error);
    SessionSettings s = settings_;
    s.techWindows = chart_.TechWindows();
    writeUserSettings(ini, section, s, account_.zcc() > 0 ? account_.scode : settings_.code);
    if (!ini.saveAs(configFile(), &error)) sink_.show(MessageKind::Error, error);
  }
  saveReplayState();
}

void RunLifeCycle::SaveSettings() {
  xttc();
  calls_.tip("设置保存成功！");
}

std::string RunLifeCycle::CloseQuestion() const {
  return account_.zcc() > 0 ? "您还未清仓,确定要退出吗？ " : "确定要退出吗？ ";
}

void RunLifeCycle::Shutdown() { SaveChartConfig(chart_, kChartConfig); }

void TrainingSession::writeUserValue(const char* key, const std::string& value) {
  writeUserValues({{key, value}});
}

void TrainingSession::writeUserValues(const SessionCalls::UserValues& values) {
  const std::string& section = context_.loginKey;
  if (section.empty()) return;
  IniFile ini;
  std::string error;
  if (!ini.load(configFile(), &error)) {
    sink_.show(MessageKind::Error, error);
    return;
  }
  for (const auto& [key, value] : values) ini.writeString(section, key, value);
  if (!ini.saveAs(configFile(), &error)) sink_.show(MessageKind::Error, error);
}

// The exit prices of the open position are kept as soon as they change, like the
// archive: after a crash the position comes back with its own stop and target,
// never with the ones of an earlier run.
void TrainingSession::writeExitPrices() {
  // Whether they act goes with them: a bracket or a trailing stop switches it on.
  writeUserValues({{"止损价", settings_.stopPrice}, {"止盈价", settings_.targetPrice},
                   {"自动盈损", settings_.autoStops ? "1" : "0"}});
}

void TrainingSession::writeInitialFunds() { writeUserValue("初始资金", settings_.initialFunds); }

}  // namespace corvane
