// Choosing and loading an instrument: its data file, the list of codes, the
// contract parameters, and the three loads (at a range, at a random start).
#include <algorithm>
#include <deque>
#include <system_error>

#include "chart/chart_feed.h"
#include "common/format.h"
#include "common/paths.h"
#include "session/periods.h"
#include "market/instruments.h"
#include "market/replay_clock.h"
#include "session/instrument_loader.h"
#include "session/keys.h"
#include "session/order_desk.h"
#include "session/replay_control.h"
#include "trading/account.h"
#include "trading/sxf.h"

namespace corvane {
namespace {

constexpr const char* kPositionOpen = "当前未清仓，请清仓后更换！";

// The minute base period reads MinData and every other base period reads DayData. DataFilePath and
// PickRandomCode both build on this, so the random pick and the load look in the same folder.
const char* dataDir(BasePeriod base) { return base == BasePeriod::Minute ? "MinData" : "DayData"; }

// Every "*.txt" below dir, breadth first: a directory's own files (by name) before
// those of its subdirectories.
std::vector<std::filesystem::path> listDataFiles(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  // The deque serves as a FIFO queue, which gives the breadth-first order. Files and
  // subdirectories are sorted separately, so a level's files come first. For example, b.txt, a.TXT
  // and sub/c.txt list as a.TXT, b.txt, sub/c.txt.
  std::deque<std::filesystem::path> pending{dir};
  while (!pending.empty()) {
    const std::filesystem::path current = pending.front();
    pending.pop_front();
    std::vector<std::filesystem::path> here, subdirs;
    std::error_code ec;
    // An error while opening or stepping through a directory ends that directory's listing without
    // throwing. Entries already read are kept.
    for (std::filesystem::directory_iterator it(current, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code typeError;
      // If is_directory fails it reads as false, and the entry is then judged by its extension.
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
  // Appending "" adds the trailing separator, and each single quote is doubled.
  for (char c : (dir / "").string()) {
    if (c == '\'') text += '\'';
    text += c;
  }
  return text + "'";
}

bool fileExists(const std::filesystem::path& path) {
  std::error_code ec;
  // With the error_code overload, any failure reads as missing instead of throwing; a directory
  // also counts as missing.
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

InstrumentLoader::InstrumentLoader(const Links& links)
    : settings_(links.settings),
      account_(links.account),
      sxf_(links.fees),
      clock_(links.clock),
      chart_(links.chart),
      instruments_(links.instruments),
      rng_(links.rng),
      blind_(links.blind),
      orderDesk_(links.orderDesk),
      replay_(links.replay),
      calls_(links.calls),
      funclist_(InitialLookupEntries()) {}

std::filesystem::path InstrumentLoader::DataFilePath() {
  // Besides building the path, this records the trimmed code as CurCode() and makes the replay
  // show the base period.
  const std::string code(trimBlanks(settings_.code));
  FCode = code;
  replay_.ShowBasePeriod();
  return homePath(std::string(dataDir(settings_.basePeriod)) + "\\" + code + ".TXT");
}

std::string InstrumentLoader::PickRandomCode() {
  const std::filesystem::path dir = homePath(dataDir(settings_.basePeriod));
  const auto files = listDataFiles(dir);
  // With no files, the previous codeList_ and funclist_ are left as they were.
  if (files.empty()) {
    calls_.refuse("路径" + quotedDir(dir) + "没有数据文件，请先导入数据文件！");
    return {};
  }
  codeList_.clear();
  funclist_.clear();
  for (const auto& file : files) {
    const std::string code = file.stem().string();
    codeList_.push_back(code);
    // The KIND 9 is the one PickListEntry accepts.
    funclist_.push_back(code + "=" + instruments_.NameOf(code) + "=9");
  }
  // files is not empty here, so size() - 1 is a valid upper bound.
  std::uniform_int_distribution<std::size_t> pick(0, files.size() - 1);
  return files[pick(rng_)].stem().string();
}

void InstrumentLoader::ApplyContract(const std::string& code) {
  // The default contract (10 a lot, full margin, 0.0006 to open and close) is reset before every
  // lookup. The account then takes cursxf, stamped with `code`.
  sxf_.defsxf = Rsxf{"", 10, 1.0, 0.0006, 0.0006};
  sxf_.getSxf(code);
  account_.nmode = settings_.feeMode;
  account_.sxf = sxf_.cursxf;
  account_.sxf.sCode = code;
  account_.scode = code;
  account_.huaPoint = strToIntDef(settings_.slippage, 0);
}

void InstrumentLoader::LoadCurrent() {
  chart_.SetOption(&ChartOptions::showHighLow, settings_.showHighLow);
  // A blind run loads its hidden file, never the settings' code.
  const auto path = blind_ ? blind_->file : DataFilePath();
  if (clock_.Load(path)) {
    // disguiseBars, which runs next, replaces this with the blind name during a blind run.
    account_.scode = path.stem().string();
    calls_.disguiseBars();
    replay_.forgetTicks();
    orderDesk_.marksFromArchive();
    replay_.fillChart();
  }
  // This runs whether or not the load succeeded.
  orderDesk_.GetCondition();
}

void InstrumentLoader::LoadRandomStart() {
  // The marks are cleared before the new bars replace the old ones.
  chart_.K_Main().BSMark.clear();  // marks belong to the bars they were made on
  const auto path = blind_ ? blind_->file : DataFilePath();
  clock_.LoadRandom(path, strToIntDef(settings_.initialBars, 300), rng_);
  replay_.forgetTicks();
  replay_.showBarView();
  // In a blind run the contract comes from disguiseBars; otherwise ApplyContract sets it.
  if (blind_) {
    calls_.disguiseBars();  // the contract comes with the disguise
  } else {
    account_.sxf.sCode = settings_.code;
    ApplyContract(settings_.code);
  }
  replay_.fillChart();
  orderDesk_.GetCondition();
  // Both calls come after the load so they record the new start.
  calls_.saveReplayState();  // a restart resumes the new instrument at this start
  calls_.keepLoadedRows();
}

// The checks run in order and refuse only the first that holds: a blind run, an open position,
// then waiting orders.
bool InstrumentLoader::instrumentLocked() {
  if (blind_) {
    calls_.refuse("盲训中不能更换品种，结束训练后即可揭晓！");
    return true;
  }
  if (account_.zcc() > 0) {
    calls_.refuse(kPositionOpen);
    return true;
  }
  if (!orderDesk_.pendingOrders().empty()) {
    calls_.refuse("当前有挂单，请撤单后更换！");
    return true;
  }
  return false;
}

void InstrumentLoader::EnterCode(const std::string& code) {
  if (!instrumentLocked()) {
    settings_.code = code;
    const auto path = DataFilePath();
    if (fileExists(path)) {
      account_.nmode = settings_.feeMode;
      replay_.ClearChart();
      LoadRandomStart();
      calls_.positionMoved();
      calls_.tip("数据载入成功！");
    } else {
      calls_.refuse("文件：" + path.string() + "不存在");
    }
  }
  // The code is always restored: after a load it equals the new code, since ApplyContract set
  // account_.scode; after a refusal or a missing file, the typed code is dropped.
  settings_.code = account_.scode;
}

void InstrumentLoader::PickListEntry(const std::string& entry) {
  const auto first = entry.find('=');
  const auto second = first == std::string::npos ? first : entry.find('=', first + 1);
  // Only CODE=NAME=9 is accepted. For example, "RB=name=9" loads "RB", while an entry with fewer
  // than two '=' or another kind is ignored.
  if (second == std::string::npos || entry.substr(second + 1) != "9") return;
  if (instrumentLocked()) return;
  settings_.code = entry.substr(0, first);
  const auto path = DataFilePath();
  if (fileExists(path)) {
    replay_.ClearChart();
    account_.nmode = settings_.feeMode;
    LoadRandomStart();
    calls_.positionMoved();
  } else {
    calls_.refuse("文件：" + path.string() + "不存在");
  }
}

void InstrumentLoader::RandomTraining() {
  if (instrumentLocked()) return;
  const std::string code = PickRandomCode();
  settings_.code = code;
  const auto path = DataFilePath();
  // Even an empty pick is written into settings_.code, but the load only happens for a non-empty
  // code whose file exists.
  if (!code.empty() && fileExists(path)) {
    account_.scode = code;
    replay_.ClearChart();
    LoadRandomStart();
    calls_.positionMoved();
  }
}

void InstrumentLoader::LoadAtRange(const std::string& code, int start, int last) {
  if (instrumentLocked()) return;
  settings_.code = code;
  const auto path = DataFilePath();
  if (!fileExists(path)) {
    calls_.refuse("文件：" + path.string() + "不存在");
    settings_.code = account_.scode;
    return;
  }
  // The range is set on the clock before LoadCurrent so the load covers start..last; the contract
  // is applied before the bars are loaded.
  clock_.SetRange(start, last);
  replay_.ClearChart();
  chart_.K_Main().BSMark.clear();
  ApplyContract(settings_.code);
  LoadCurrent();
  calls_.saveReplayState();
  calls_.keepLoadedRows();
  calls_.positionMoved();
}

const std::string& InstrumentLoader::CurCode() const { return FCode; }
const std::vector<std::string>& InstrumentLoader::codeList() const { return codeList_; }
const std::vector<std::string>& InstrumentLoader::funclist() const { return funclist_; }

}  // namespace corvane
