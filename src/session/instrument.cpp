// Choosing and loading an instrument: its data file, the list of codes, the
// contract parameters, and the three loads (at a range, at a random start).
#include <algorithm>
#include <deque>
#include <system_error>

#include "chart/chart_feed.h"
#include "common/format.h"
#include "common/paths.h"
#include "session/periods.h"
#include "session/session.h"

namespace corvane {
namespace {

constexpr const char* kPositionOpen = "当前未清仓，请清仓后更换！";

const char* dataDir(BasePeriod base) { return base == BasePeriod::Minute ? "MinData" : "DayData"; }

// Every "*.txt" below dir, breadth first: a directory's own files (by name) before
// those of its subdirectories.
std::vector<std::filesystem::path> listDataFiles(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  std::deque<std::filesystem::path> pending{dir};
  while (!pending.empty()) {
    const std::filesystem::path current = pending.front();
    pending.pop_front();
    std::vector<std::filesystem::path> here, subdirs;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(current, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code typeError;
      if (it->is_directory(typeError))
        subdirs.push_back(it->path());
      else if (equalsIgnoreCase(it->path().extension().string(), ".txt"))
        here.push_back(it->path());
    }
    std::sort(here.begin(), here.end());
    std::sort(subdirs.begin(), subdirs.end());
    files.insert(files.end(), here.begin(), here.end());
    pending.insert(pending.end(), subdirs.begin(), subdirs.end());
  }
  return files;
}

// A directory as the path message quotes it: single quotes, inner quotes doubled.
std::string quotedDir(const std::filesystem::path& dir) {
  std::string text = "'";
  for (char c : (dir / "").string()) {
    if (c == '\'') text += '\'';
    text += c;
  }
  return text + "'";
}

bool fileExists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::filesystem::path TrainingSession::DataFilePath() {
  const std::string code(trimBlanks(settings_.code));
  FCode = code;
  const TWeekStyle base = basePeriodOf(settings_.basePeriod);
  stock_.speriod = base;
  chart_.SetZhouQi(base);
  return homePath(std::string(dataDir(settings_.basePeriod)) + "\\" + code + ".TXT");
}

std::string TrainingSession::PickRandomCode() {
  const std::filesystem::path dir = homePath(dataDir(settings_.basePeriod));
  const auto files = listDataFiles(dir);
  if (files.empty()) {
    refuse("路径" + quotedDir(dir) + "没有数据文件，请先导入数据文件！");
    return {};
  }
  codeList_.clear();
  funclist_.clear();
  for (const auto& file : files) {
    const std::string code = file.stem().string();
    codeList_.push_back(code);
    funclist_.push_back(code + "=" + instruments_.NameOf(code) + "=9");
  }
  std::uniform_int_distribution<std::size_t> pick(0, files.size() - 1);
  return files[pick(rng_)].stem().string();
}

void TrainingSession::ApplyContract(const std::string& code) {
  sxf_.defsxf = Rsxf{"", 10, 1.0, 0.0006, 0.0006};
  sxf_.getSxf(code);
  account_.nmode = settings_.feeMode;
  account_.sxf = sxf_.cursxf;
  account_.sxf.sCode = code;
  account_.scode = code;
  account_.huaPoint = strToIntDef(settings_.slippage, 0);
}

void TrainingSession::LoadCurrent() {
  chart_.SetShowHighLow(settings_.showHighLow);
  const auto path = DataFilePath();
  stock_.fileName = path;
  if (fileExists(path)) {
    stock_.period = 1;
    stock_.LoadBars();
    // A saved range can reach past the end of the file: after a date search moved the cursor
    // back, every step still advances the last row. Show up to the last bar instead of nothing.
    if (stock_.fcount > 0 && stock_.startrow >= 0 && stock_.startrow <= stock_.fcount - 1 &&
        stock_.lastrow() > stock_.fcount - 1)
      stock_.Setlastrow(stock_.fcount - 1);
    stock_.RevealRange();
    account_.scode = path.stem().string();
    ticks_.clear();
    fillChart();
  }
  orderDesk_.GetCondition();
}

void TrainingSession::LoadRandomStart() {
  const auto path = DataFilePath();
  stock_.fileName = path;
  stock_.period = 1;
  stock_.sjload(strToIntDef(settings_.initialBars, 300), rng_);
  ticks_.clear();
  chart_.SetShowFs(false);
  fillChart();
  account_.sxf.sCode = settings_.code;
  ApplyContract(settings_.code);
  orderDesk_.GetCondition();
  saveReplayState();  // a restart resumes the new instrument at this start
}

bool TrainingSession::instrumentLocked() {
  if (account_.zcc() == 0) return false;
  refuse(kPositionOpen);
  return true;
}

void TrainingSession::EnterCode(const std::string& code) {
  if (!instrumentLocked()) {
    settings_.code = code;
    const auto path = DataFilePath();
    if (fileExists(path)) {
      account_.nmode = settings_.feeMode;
      replay_.ClearChart();
      LoadRandomStart();
      positionMoved();
      tip("数据载入成功！");
    } else {
      refuse("文件：" + path.string() + "不存在");
    }
  }
  settings_.code = account_.scode;
}

void TrainingSession::PickListEntry(const std::string& entry) {
  const auto first = entry.find('=');
  const auto second = first == std::string::npos ? first : entry.find('=', first + 1);
  if (second == std::string::npos || entry.substr(second + 1) != "9") return;
  if (instrumentLocked()) return;
  settings_.code = entry.substr(0, first);
  const auto path = DataFilePath();
  if (fileExists(path)) {
    replay_.ClearChart();
    account_.nmode = settings_.feeMode;
    LoadRandomStart();
    positionMoved();
  } else {
    refuse("文件：" + path.string() + "不存在");
  }
}

void TrainingSession::RandomTraining() {
  if (instrumentLocked()) return;
  const std::string code = PickRandomCode();
  settings_.code = code;
  const auto path = DataFilePath();
  if (!code.empty() && fileExists(path)) {
    account_.scode = code;
    replay_.ClearChart();
    LoadRandomStart();
    positionMoved();
  }
}

void TrainingSession::LoadAtRange(const std::string& code, int start, int last) {
  if (instrumentLocked()) return;
  settings_.code = code;
  const auto path = DataFilePath();
  if (!fileExists(path)) {
    refuse("文件：" + path.string() + "不存在");
    settings_.code = account_.scode;
    return;
  }
  stock_.startrow = start;
  stock_.Setlastrow(last);
  replay_.ClearChart();
  ApplyContract(settings_.code);
  LoadCurrent();
  saveReplayState();
  positionMoved();
}

}  // namespace corvane
