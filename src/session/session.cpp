#include "session/session.h"

#include <algorithm>

#include "common/format.h"
#include "common/ini.h"
#include "common/paths.h"
#include "market/homedata.h"

namespace corvane {
namespace {

constexpr const char* kConfigFile = "config.ini";
constexpr const char* kChartConfig = "Main";

std::uint64_t clockSeed() {
  return static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

}  // namespace

TrainingSession::TrainingSession(MessageSink& sink, Options options)
    : sink_(sink),
      options_(std::move(options)),
      rng_(options_.seed ? *options_.seed : clockSeed()),
      stock_(&sink),
      sxf_(10, 0.2, 0.003, 0.003, sink),
      account_(10000, 0, 0, 0, 0),
      store_(context_, sink, {}, options_.clock),
      chart_(options_.catalogue, options_.mainFormulas) {
  account_.sxf = sxf_.defsxf;
  funclist_ = InitialLookupEntries();
  settings_.tips = true;  // the flag is on until the settings are read
  chart_.OnError = [this](const std::string& error) { chartError(error); };
}

TrainingSession::~TrainingSession() = default;

void TrainingSession::tip(const std::string& text) {
  if (settings_.tips) sink_.show(MessageKind::Tip, text);
}

void TrainingSession::refuse(const std::string& text) { sink_.show(MessageKind::Refusal, text); }

void TrainingSession::note(const std::string& text) {
  statusNote_.text = text;
  statusNote_.showMs = kStatusNoteMs;
  ++statusNote_.serial;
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

std::filesystem::path TrainingSession::configPath() const { return homePath(kConfigFile); }

// --- start-up and shut-down ---

bool TrainingSession::LoginWithoutService(const std::string& typedName) {
  const std::string name(trimBlanks(typedName));
  context_.userName = name;
  context_.loginKey = "kvt" + name;
  if (!createSxfDatabase(homePath(kSxfFileName), sink_)) return false;
  if (!store_.CreateArchiveDatabase()) return false;
  return store_.LoginArchive(context_.loginKey);
}

void TrainingSession::Startup() {
  if (!instruments_.Loaded()) instruments_.Load(homePath("qhwinbase.dat"));
  xtcsh();
  startedFresh_ = false;
  if (freshArchive_) {
    startFreshArchive();
  } else {
    ApplyContract(settings_.code);
    LoadCurrent();
  }
  chart_.SetShowBottom(settings_.showDateCode);
}

// A fresh archive (range 0..0 on no file) would open on a one-bar chart, where
// indicators that need some bars (SAR, long averages) fail. It starts like
// "随机训练" instead, and the archive keeps the range from now on.
void TrainingSession::startFreshArchive() {
  std::string code(trimBlanks(settings_.code));
  const std::string configured = code;
  if (!code.empty()) {
    settings_.code = code;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(DataFilePath(), ec)) code.clear();
  }
  // An empty code: xtcsh has already looked for data files (and said so when none).
  if (code.empty() && !configured.empty()) code = PickRandomCode();
  settings_.code = code.empty() ? configured : code;
  if (code.empty()) {  // no data at all: nothing to load, as without an archive
    ApplyContract(settings_.code);
    LoadCurrent();
    return;
  }
  LoadRandomStart();  // with the contract of the code
  startedFresh_ = true;
  freshArchive_ = false;
  saveReplayState();
}

void TrainingSession::xtcsh() {
  chart_.LoadConfig(kChartConfig);
  std::string error;
  if (!MakeDirs(programDir(), &error)) sink_.show(MessageKind::Error, error);
  const std::string& section = context_.loginKey;
  if (section.empty()) return;

  IniFile ini;
  if (!ini.load(configPath(), &error)) sink_.show(MessageKind::Error, error);
  SessionSettings read = readUserSettings(ini, section);
  // Boxes that config.ini does not hold keep what they show.
  read.quantity = settings_.quantity;
  const double stop = read.stopDistance, target = read.targetDistance;
  settings_ = read;
  if (settings_.code.empty()) settings_.code = PickRandomCode();
  applyLoadedSettings();
  // The distances go through their boxes' change handlers (percent warning included).
  settingsEditor_.SetStopDistance(formatNum(stop));
  settingsEditor_.SetTargetDistance(formatNum(target));

  ResumeArchive(context_.currentArchive);
  active_ = true;
}

// What the change handlers of the controls do when start-up fills them.
void TrainingSession::applyLoadedSettings() {
  DataFilePath();
  account_.nmode = settings_.feeMode;
  account_.huaPoint = strToIntDef(settings_.slippage, 0);
  chart_.SetShowHighLow(settings_.showHighLow);
  settingsEditor_.SetShowDateCode(settings_.showDateCode);
  intervalMs_ = playIntervalMs(settings_);
  chart_.SetTechWindows(settings_.techWindows);
  if (!settings_.tips) chart_.Pointer().ClearHint();
}

void TrainingSession::xttc() {
  const std::string& section = context_.loginKey;
  if (!section.empty()) {
    IniFile ini;
    std::string error;
    if (!ini.load(configPath(), &error)) sink_.show(MessageKind::Error, error);
    SessionSettings s = settings_;
    s.techWindows = chart_.TechWindows();
    writeUserSettings(ini, section, s, account_.zcc() > 0 ? account_.scode : settings_.code);
    if (!ini.saveAs(configPath(), &error)) sink_.show(MessageKind::Error, error);
  }
  saveReplayState();
}

void TrainingSession::SaveSettings() {
  xttc();
  tip("设置保存成功！");
}

std::string TrainingSession::CloseQuestion() const {
  return account_.zcc() > 0 ? "您还未清仓,确定要退出吗？ " : "确定要退出吗？ ";
}

void TrainingSession::Shutdown() { chart_.saveConFig(kChartConfig); }

void TrainingSession::writeUserValue(const char* key, const std::string& value) {
  const std::string& section = context_.loginKey;
  if (section.empty()) return;
  IniFile ini;
  std::string error;
  if (!ini.load(configPath(), &error)) {
    sink_.show(MessageKind::Error, error);
    return;
  }
  ini.writeString(section, key, value);
  if (!ini.saveAs(configPath(), &error)) sink_.show(MessageKind::Error, error);
}

void TrainingSession::writeInitialFunds() { writeUserValue("初始资金", settings_.initialFunds); }

}  // namespace corvane
