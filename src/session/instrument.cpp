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

std::filesystem::path InstrumentLoader::DataFilePath() {
  const std::string code(trimBlanks(session_.settings_.code));
  session_.FCode = code;
  session_.replay_.ShowBasePeriod();
  return homePath(std::string(dataDir(session_.settings_.basePeriod)) + "\\" + code + ".TXT");
}

std::string InstrumentLoader::PickRandomCode() {
  const std::filesystem::path dir = homePath(dataDir(session_.settings_.basePeriod));
  const auto files = listDataFiles(dir);
  if (files.empty()) {
    session_.refuse("路径" + quotedDir(dir) + "没有数据文件，请先导入数据文件！");
    return {};
  }
  session_.codeList_.clear();
  session_.funclist_.clear();
  for (const auto& file : files) {
    const std::string code = file.stem().string();
    session_.codeList_.push_back(code);
    session_.funclist_.push_back(code + "=" + session_.instruments_.NameOf(code) + "=9");
  }
  std::uniform_int_distribution<std::size_t> pick(0, files.size() - 1);
  return files[pick(session_.rng_)].stem().string();
}

void InstrumentLoader::ApplyContract(const std::string& code) {
  session_.sxf_.defsxf = Rsxf{"", 10, 1.0, 0.0006, 0.0006};
  session_.sxf_.getSxf(code);
  session_.account_.nmode = session_.settings_.feeMode;
  session_.account_.sxf = session_.sxf_.cursxf;
  session_.account_.sxf.sCode = code;
  session_.account_.scode = code;
  session_.account_.huaPoint = strToIntDef(session_.settings_.slippage, 0);
}

void InstrumentLoader::LoadCurrent() {
  session_.chart_.SetOption(&ChartOptions::showHighLow, session_.settings_.showHighLow);
  const auto path = session_.blind_ ? session_.blind_->file : DataFilePath();
  if (session_.clock_.Load(path)) {
    session_.account_.scode = path.stem().string();
    session_.disguiseBars();
    session_.ticks_.clear();
    session_.orderDesk_.marksFromArchive();
    session_.fillChart();
  }
  session_.orderDesk_.GetCondition();
}

void InstrumentLoader::LoadRandomStart() {
  session_.chart_.K_Main().BSMark.clear();  // marks belong to the bars they were made on
  const auto path = session_.blind_ ? session_.blind_->file : DataFilePath();
  session_.clock_.LoadRandom(path, strToIntDef(session_.settings_.initialBars, 300), session_.rng_);
  session_.ticks_.clear();
  session_.replay_.showTimeSharing(false);
  if (session_.blind_) {
    session_.disguiseBars();  // the contract comes with the disguise
  } else {
    session_.account_.sxf.sCode = session_.settings_.code;
    ApplyContract(session_.settings_.code);
  }
  session_.fillChart();
  session_.orderDesk_.GetCondition();
  session_.saveReplayState();  // a restart resumes the new instrument at this start
  session_.keepLoadedRows();
}

bool TrainingSession::instrumentLocked() {
  if (blind_) {
    refuse("盲训中不能更换品种，结束训练后即可揭晓！");
    return true;
  }
  if (account_.zcc() > 0) {
    refuse(kPositionOpen);
    return true;
  }
  if (!orderDesk_.pendingOrders().empty()) {
    refuse("当前有挂单，请撤单后更换！");
    return true;
  }
  return false;
}

void InstrumentLoader::EnterCode(const std::string& code) {
  if (!session_.instrumentLocked()) {
    session_.settings_.code = code;
    const auto path = DataFilePath();
    if (fileExists(path)) {
      session_.account_.nmode = session_.settings_.feeMode;
      session_.replay_.ClearChart();
      LoadRandomStart();
      session_.positionMoved();
      session_.tip("数据载入成功！");
    } else {
      session_.refuse("文件：" + path.string() + "不存在");
    }
  }
  session_.settings_.code = session_.account_.scode;
}

void InstrumentLoader::PickListEntry(const std::string& entry) {
  const auto first = entry.find('=');
  const auto second = first == std::string::npos ? first : entry.find('=', first + 1);
  if (second == std::string::npos || entry.substr(second + 1) != "9") return;
  if (session_.instrumentLocked()) return;
  session_.settings_.code = entry.substr(0, first);
  const auto path = DataFilePath();
  if (fileExists(path)) {
    session_.replay_.ClearChart();
    session_.account_.nmode = session_.settings_.feeMode;
    LoadRandomStart();
    session_.positionMoved();
  } else {
    session_.refuse("文件：" + path.string() + "不存在");
  }
}

void InstrumentLoader::RandomTraining() {
  if (session_.instrumentLocked()) return;
  const std::string code = PickRandomCode();
  session_.settings_.code = code;
  const auto path = DataFilePath();
  if (!code.empty() && fileExists(path)) {
    session_.account_.scode = code;
    session_.replay_.ClearChart();
    LoadRandomStart();
    session_.positionMoved();
  }
}

void InstrumentLoader::LoadAtRange(const std::string& code, int start, int last) {
  if (session_.instrumentLocked()) return;
  session_.settings_.code = code;
  const auto path = DataFilePath();
  if (!fileExists(path)) {
    session_.refuse("文件：" + path.string() + "不存在");
    session_.settings_.code = session_.account_.scode;
    return;
  }
  session_.clock_.SetRange(start, last);
  session_.replay_.ClearChart();
  session_.chart_.K_Main().BSMark.clear();
  ApplyContract(session_.settings_.code);
  LoadCurrent();
  session_.saveReplayState();
  session_.keepLoadedRows();
  session_.positionMoved();
}

const std::string& InstrumentLoader::CurCode() const { return session_.FCode; }
const std::vector<std::string>& InstrumentLoader::codeList() const { return session_.codeList_; }
const std::vector<std::string>& InstrumentLoader::funclist() const { return session_.funclist_; }

}  // namespace corvane
